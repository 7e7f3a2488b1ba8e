// Starts the editor in the game folder it is run in.
#include "app/Startup.h"
#include "editor/Form1.h"
#include "host/Failure.h"
#include "host/Texts.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    host::Application app(argc, argv);
    QApplication::setApplicationName(texts::MainTitle);

    const auto main = openEditor();
    if (!main)
        return EXIT_FAILURE;
    main->show();
    return QApplication::exec();
}
