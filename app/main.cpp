// Starts the editor in the game folder it is run in.
#include "editor/Form1.h"
#include "host/Failure.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    host::Application app(argc, argv);
    QApplication::setApplicationName(texts::MainTitle);

    std::unique_ptr<Form1> main;
    try {
        main = std::make_unique<Form1>();
        main->Form_Load();
    } catch (...) {
        // Form_Load has removed the working copies it made; no game file has changed.
        host::showMessage(nullptr, texts::MainTitle,
                          texts::StartFailedText.arg(host::describe(std::current_exception())));
        return EXIT_FAILURE;
    }
    main->show();
    return QApplication::exec();
}
