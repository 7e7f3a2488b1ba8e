// Starts the editor in the game folder it is run in.
#include "app/Signals.h"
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
    // From here on an end requested from outside waits for the event loop.
    EndRequests ends;
    const auto main = openEditor();
    if (!main)
        return EXIT_FAILURE;
    QObject::connect(main.get(), &Form1::defect, &endOnDefect);
    app.onFailure = [&main](std::exception_ptr failure) { main->reportDefect(failure); };
    // Ended from outside: as a close of the window, so the working copies and the lock go.
    QObject::connect(&ends, &EndRequests::requested, main.get(), [&main] {
        main->close();
        QCoreApplication::quit(); // also out of a message box the editor may be showing
    });
    main->show();
    return QApplication::exec();
}
