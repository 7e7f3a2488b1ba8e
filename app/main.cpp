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

    // An end requested from outside (a logout, a closed terminal, Ctrl+C) ends whatever is
    // showing as its close button would: the editor, with its working copies and lock, a
    // message, the folder dialog.
    EndRequests ends;
    std::unique_ptr<QLockFile> lock; // before the editor, so that it outlives it
    std::unique_ptr<Form1> main;
    bool ended = false;
    QObject::connect(&ends, &EndRequests::requested, &app, [&main, &ended] {
        ended = true;
        if (main)
            main->close();
        QCoreApplication::exit(EXIT_SUCCESS); // every event loop, a dialog's or a box's too
    });

    // Asked for, as from the desktop menu, a folder that does not open is reported and
    // asked for again; given, or the working directory, it ends the program.
    const bool asking = command.folder.isEmpty() && command.askForFolder;
    QString folder = command.folder;
    QString askAt = lastGame();
    while (!main) {
        if (asking) {
            const std::optional<QString> chosen = askForGameFolder(askAt);
            if (!chosen || ended)
                return EXIT_SUCCESS; // Cancel: the user changed their mind
            folder = askAt = *chosen;
        }
        if (folder.isEmpty() || enterGameFolder(folder)) {
            lock = std::make_unique<QLockFile>(
                QDir::current().absoluteFilePath(QString::fromLatin1(GameLockName)));
            if (lockGame(*lock))
                main = openEditor();
            if (!main)
                lock.reset(); // unlocked
        }
        if (ended)
            return EXIT_SUCCESS;
        if (!main && !asking)
            return EXIT_FAILURE;
    }
    QObject::connect(main.get(), &Form1::defect, &endOnDefect);
    app.onFailure = [&main](std::exception_ptr failure) { main->reportDefect(failure); };
    main->show();
    const int status = QApplication::exec();
    // Remembered at the end: writing settings forces them to the disk, which would delay
    // the window at start.
    rememberGame(QDir::currentPath());
    return status;
}
