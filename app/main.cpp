// Starts the editor on a game folder: the one given, the one asked for, or the one it is
// run in.
#include "app/CommandLine.h"
#include "app/OpenGame.h"
#include "app/Signals.h"
#include "app/Startup.h"
#include "editor/Form1.h"
#include "host/Failure.h"

#include <QDir>
#include <QLockFile>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help and version on standard output; a refusal on standard error, with the status of a
// command line misused.
int answer(const CommandLine &command)
{
    const bool refused = command.action == CommandLine::Action::Refuse;
    std::fputs(command.output.toLocal8Bit().constData(), refused ? stderr : stdout);
    return refused ? 2 : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char **argv)
{
    // Read before the window system is touched: help, version and a refusal need no
    // display and open no window.
    const CommandLine command = readCommandLine(argumentsOf(argc, argv));
    if (command.action != CommandLine::Action::Open)
        return answer(command);

    host::Application app(argc, argv);
    setUpApplication();

    QString folder = command.folder;
    if (folder.isEmpty() && command.askForFolder) {
        const std::optional<QString> chosen = askForGameFolder();
        if (!chosen)
            return EXIT_SUCCESS; // Cancel: the user changed their mind
        folder = *chosen;
    }
    if (!folder.isEmpty() && !enterGameFolder(folder))
        return EXIT_FAILURE;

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
    const int status = QApplication::exec();
    // Remembered at the end: writing settings forces them to the disk, which would delay
    // the window at start.
    rememberGame(QDir::currentPath());
    return status;
}
