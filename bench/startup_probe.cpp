// Starts like the editor (or, built with EMPTY_WINDOW, shows an empty window of the same
// size, with ONE_LABEL a window with one line of text), then reports on standard output the moment
// its window is first painted and its resident memory once idle, and ends.
#ifndef EMPTY_WINDOW
#include "app/GameSession.h"
#include "app/Startup.h"
#include "editor/Form1.h"
#include "host/Application.h"
#include "host/FolderWorker.h"
#endif

#include "app/StartupTrace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

QElapsedTimer sinceMain;

// A figure of /proc/self/status in KiB: VmRSS (resident now), VmHWM (resident at most).
long statusKiB(const QByteArray &key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Idle for a while, as a user reading the window, then report the memory and close the
// window as a user does (the editor removes its working copies then, so the next run starts
// as a user's next start would).
void idleThenEnd(QWidget *window)
{
    QTimer::singleShot(500, [window] {
        std::printf("peak %ld\nrss %ld\n", statusKiB("VmHWM"), statusKiB("VmRSS"));
        std::fflush(stdout);
        window->close();
        QCoreApplication::quit();
    });
}

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            startupTrace::mark("first paint");
            std::fputs(startupTrace::table().c_str(), stderr);
            std::printf("shown\n");
            std::fprintf(stderr, "painted %.1f ms\n", sinceMain.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            auto *window = static_cast<QWidget *>(watched);
#ifdef EMPTY_WINDOW
            idleThenEnd(window);
#else
            // The first portrait, decoded apart, arrives after the first paint: when; then
            // the idle moment.
            auto *portrait = window->findChild<QLabel *>(QStringLiteral("Image1"));
            auto *arrival = new QTimer(window);
            QElapsedTimer waited;
            waited.start();
            QObject::connect(arrival, &QTimer::timeout, [portrait, arrival, window, waited] {
                const bool given = !portrait->pixmap().isNull() || !portrait->toolTip().isEmpty();
                if (!given && waited.elapsed() < 5000)
                    return;
                arrival->stop();
                std::printf("portrait %.1f %s\n", sinceMain.nsecsElapsed() / 1e6,
                            portrait->pixmap().isNull() ? "empty" : "shown");
                std::fflush(stdout);
                idleThenEnd(window);
            });
            arrival->start(1);
#endif
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    sinceMain.start();
    startupTrace::begin();
#ifdef EMPTY_WINDOW
    QApplication app(argc, argv);
    startupTrace::mark("application object");
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(578, 297);
#ifdef ONE_LABEL
    new QLabel(QStringLiteral("Varnoth"), window.get());
#endif
    startupTrace::mark("window built");
#else
    host::Application app(argc, argv);
    setUpApplication();
    std::fprintf(stderr, "application %.1f ms\n", sinceMain.nsecsElapsed() / 1e6);
    // As the program opens a game: the folder, the lock, then the editor.
    host::FolderWorker worker;
    const auto game = GameSession::open(worker);
    std::fprintf(stderr, "editor opened %.1f ms\n", sinceMain.nsecsElapsed() / 1e6);
    if (!game)
        return 1;
    QWidget *window = &game->editor();
#endif
    FirstPaint probe;
    window->installEventFilter(&probe);
    window->show();
    startupTrace::mark("shown");
    return QApplication::exec();
}
