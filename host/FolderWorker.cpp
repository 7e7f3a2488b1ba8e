/*
 * Runs steps on the game folder on one worker thread, in the order post() queues them, while the
 * window's thread waits without freezing. post() appends to steps_ under mutex_ and wakes loop().
 * loop() takes one step at a time, marks busy_, clears saying_, and signals idle_ when each step
 * ends. waitFor() first waits briefly on idle_, then runs a local event loop polled every 20 ms
 * that blocks input and, after ShowAfter, shows saying_ or the stalled text in a progress box.
 * endWithin() and endAfter() arm a one-shot SIGALRM whose handler writes a note to standard error
 * and exits the process.
 */
#include "host/FolderWorker.h"

#include "host/Texts.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <csignal>
#include <cstring>

#include <sys/time.h>
#include <unistd.h>

namespace host {

namespace {

// Steady clock, so a change to the wall clock cannot make a step look stalled or bring the box on
// early.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes no input for the program's windows while a step it waits for runs: a click or a
// key would act on what the step is changing. A close still goes through.
class InputHold : public QObject
{
public:
    InputHold() { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    // The filter sits on the application, so it sees events for every object, and returning true
    // swallows them; close events fall to the default and pass.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

// Installed as the SIGALRM handler: it uses only write() and _exit() with status 0, and no stdio
// or Qt; sizeof said - 1 leaves out the terminating nul.
void endNow(int)
{
    static const char said[] =
        "varnoth: the game's folder is not answering: the editor ended without waiting for "
        "it; what it could not remove (working copies, the lock) goes at the next start\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, said, sizeof said - 1);
    ::_exit(0);
}

} // namespace

void endWithin(std::chrono::milliseconds wait)
{
    struct sigaction action
    {
    };
    action.sa_handler = endNow;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    endAfter(wait);
}

void endAfter(std::chrono::milliseconds wait)
{
    // A system call and nothing more: fit for a signal handler.
    itimerval timer{};
    // it_interval stays zero, so the timer fires once. 800 ms gives 0 s and 800000 µs; 1500 ms
    // gives 1 s and 500000 µs; 0 ms disarms any timer already set.
    timer.it_value.tv_sec = static_cast<time_t>(wait.count() / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(wait.count() % 1000 * 1000);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

FolderWorker::FolderWorker(QObject *parent)
    : QObject(parent), lastAnswer_(nowMs()), thread_([this] { loop(); })
{}

FolderWorker::~FolderWorker()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so loop() cannot miss it between its check and its wait; loop() still
        // runs every queued step before returning, so join() waits for them all.
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FolderWorker::post(std::function<void()> step)
{
    {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
    }
    wake_.notify_one();
}

void FolderWorker::then(QObject *context, std::function<void()> done)
{
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}

void FolderWorker::loop()
{
    for (;;) {
        std::function<void()> step;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !steps_.empty(); });
            // The queue is empty here only when ending_ is set, so steps queued before the end
            // still run.
            if (steps_.empty())
                return;
            step = std::move(steps_.front());
            steps_.pop_front();
            // Popped and marked busy under one lock, so finishWithin() never sees an empty queue
            // and an idle thread while a step is about to run.
            busy_ = true;
            saying_.clear();
        }
        // Stall time counts from the step's start until the step calls answered().
        lastAnswer_ = nowMs();
        try {
            step();
        } catch (...) {
            // A step that throws is its own affair; run() catches for its caller.
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        // notify_all, since finishWithin(), run() and waitFor() may all be waiting on idle_.
        idle_.notify_all();
    }
}

bool FolderWorker::finishWithin(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, wait, [this] { return steps_.empty() && !busy_; });
}

void FolderWorker::say(const QString &what)
{
    std::lock_guard lock(mutex_);
    saying_ = what;
}

void FolderWorker::answered()
{
    lastAnswer_ = nowMs();
}

bool FolderWorker::waitFor(const std::atomic<bool> &done)
{
    // Most steps end within a moment: no event loop for them.
    {
        std::unique_lock lock(mutex_);
        if (idle_.wait_for(lock, std::chrono::milliseconds(20), [&] { return done.load(); }))
            return true;
    }
    // Once the application is ending, no new event loop is started; run() then waits on idle_
    // without one.
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
        return false;
    InputHold hold;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const qint64 began = nowMs();
    // QPointer: if the active window is destroyed along with its child dialog, shown turns null
    // and the dialog is made again.
    QPointer<QProgressDialog> shown;
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
            return;
        }
        // Nothing shows before ShowAfter, so a 300 ms step only changes the cursor.
        if (nowMs() - began < ShowAfter.count())
            return;
        QString what;
        {
            std::lock_guard lock(mutex_);
            what = saying_;
        }
        // Example: the step last called answered() at 500 ms and it is now 5000 ms; 4500 exceeds
        // StalledAfter's 4000, so the stalled text replaces saying_.
        if (nowMs() - lastAnswer_ > StalledAfter.count())
            what = texts::FolderStalledText();
        if (!shown) {
            // No button to click away: it goes by itself once the step ends.
            shown = new QProgressDialog(QApplication::activeWindow());
            shown->setObjectName(QStringLiteral("FolderProgress"));
            shown->setWindowTitle(texts::MainTitle());
            shown->setCancelButton(nullptr);
            // A 0..0 range shows a busy indicator instead of a percentage, and a minimum duration
            // of 0 shows the box at once, since ShowAfter has already passed.
            shown->setRange(0, 0);
            shown->setMinimumDuration(0);
            shown->setAutoClose(false);
            shown->setWindowModality(Qt::NonModal);
        }
        shown->setLabelText(what.isEmpty() ? texts::FolderWorkingText() : what);
        shown->show();
    });
    watch.start(20);
    loop.exec();
    if (shown)
        delete shown;
    QApplication::restoreOverrideCursor();
    // False when loop.exec() returned before the step ended for another reason, such as the
    // application being told to exit.
    return done;
}

} // namespace host
