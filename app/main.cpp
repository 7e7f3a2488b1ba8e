// Starts the editor in the game folder it is run in.
#include "app/Startup.h"
#include "editor/Form1.h"
#include "host/Failure.h"

#include <QLockFile>

#include <cstdlib>

int main(int argc, char **argv)
{
    host::Application app(argc, argv);
    setUpApplication();

    QLockFile lock(QString::fromLatin1(GameLockName));
    if (!lockGame(lock))
        return EXIT_FAILURE;
    const auto main = openEditor();
    if (!main)
        return EXIT_FAILURE;
    QObject::connect(main.get(), &Form1::defect, &endOnDefect);
    app.onFailure = [&main](std::exception_ptr failure) { main->reportDefect(failure); };
    main->show();
    return QApplication::exec();
}
