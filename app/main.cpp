// Starts the editor on a game folder: the one given, the one asked for, or the one it is
// run in.
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "app/OpenGame.h"
#include "app/Signals.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "editor/Form1.h"
#include "host/Application.h"
#include "host/FolderWorker.h"
#include "host/Texts.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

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

void sayNoDisplay(const QString &why)
{
    std::fprintf(stderr, "varnoth: %s\n", why.toLocal8Bit().constData());
}

// A display that is named but cannot be reached, or a window-system plugin that is not
// installed, makes the toolkit give up (qFatal, which aborts): say so in plain words, naming
// what is missing, and end as the man page promises.
QtMessageHandler toolkitMessages = nullptr;
QStringList toolkitSaid; // while the window system starts
void endWithoutDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        toolkitSaid << message;
        toolkitMessages(type, context, message);
        return;
    }
    // The fatal words themselves only say that no plugin could be started; what is missing
    // came before, as warnings.
    sayNoDisplay(windowSystemFailure(toolkitSaid));
    ::_exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char **argv)
{
    startupTrace::begin();
    // Read before the window system is touched: help, version and a refusal need no
    // display and open no window.
    const CommandLine command = readCommandLine(argumentsOf(argc, argv));
    startupTrace::mark("command line");
    if (command.action != CommandLine::Action::Open)
        return answer(command);
    if (!command.namesDisplay && !hasDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                             std::getenv("QT_QPA_PLATFORM"))) {
        sayNoDisplay(texts::NoDisplayText());
        return EXIT_FAILURE;
    }

    toolkitMessages = qInstallMessageHandler(endWithoutDisplay);
    host::Application app(argc, argv);
    qInstallMessageHandler(toolkitMessages);
    startupTrace::mark("application object");
    setUpApplication();

    // An end requested from outside (a logout, a closed terminal, Ctrl+C) ends whatever is
    // showing as its close button would: the editor, with its working copies and lock, a
    // message, the folder dialog. Every event loop is told to end first, so that nothing
    // the close shows can hold the end back.
    EndRequests ends;
    startupTrace::mark("signals");
    // Every step on the game's folder runs on its own thread: the window never waits on it.
    // Made before the game, gone after it.
    host::FolderWorker worker;
    std::unique_ptr<GameSession> game;
    bool ended = false;
    QObject::connect(&ends, &EndRequests::requested, &app, [&game, &ended] {
        ended = true;
        QCoreApplication::exit(EXIT_SUCCESS); // every event loop, a dialog's or a box's too
        if (game)
            game->editor().endFromOutside();
    });

    // Asked for, as from the desktop menu, a folder that does not open is reported and
    // asked for again; given, or the working directory, it ends the program.
    const bool asking = command.folder.isEmpty() && command.askForFolder;
    if (asking)
        QApplication::setWindowIcon(programIcon()); // the folder dialog comes first
    QString folder = command.folder;
    QString askAt = lastGame();
    while (!game) {
        if (asking) {
            const std::optional<QString> chosen = askForGameFolder(askAt);
            if (!chosen || ended)
                return EXIT_SUCCESS; // Cancel: the user changed their mind
            folder = askAt = *chosen;
        }
        if (folder.isEmpty() || enterGameFolder(folder, &worker))
            game = GameSession::open(worker);
        if (ended)
            return EXIT_SUCCESS;
        if (!game && !asking)
            return EXIT_FAILURE;
    }
    Form1 &main = game->editor();
    QObject::connect(&main, &Form1::defect, &endOnDefect);
    // A close ends the program within a second, whatever the folder does.
    QObject::connect(&main, &Form1::ending, &app, [] { host::endWithin(host::EndWait); });
    app.onFailure = [&main](std::exception_ptr failure) { main.reportDefect(failure); };
    QObject::connect(&main, &Form1::firstPainted, &app, [] {
        startupTrace::mark("first paint");
        if (startupTrace::isOn()) {
            std::fputs(startupTrace::table().c_str(), stderr);
            // Which window system the figures are of: a desktop may offer more than one.
            std::fprintf(stderr, "window system: %s\n",
                         QGuiApplication::platformName().toLocal8Bit().constData());
        }
        // Once the first frame is out: decoding the icon's sizes need not hold it back, and
        // the window manager takes the icon a moment later.
        QTimer::singleShot(0, [] { QApplication::setWindowIcon(programIcon()); });
    });
    main.show();
    startupTrace::mark("shown");
    const int status = QApplication::exec();
    app.onFailure = nullptr; // the editor goes before the application
    // Remembered at the end: writing settings forces them to the disk, which would delay
    // the window at start.
    rememberGame(QDir::currentPath());
    return status;
}
