#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

class QProgressDialog;

namespace host {

// The game folder's own thread. Every step on the game's folder runs there, one after
// another in the order the window's thread hands them over, so that a folder that stops
// answering (a network folder whose server is gone) never stops the window: it answers,
// repaints and can be moved, and a close or a signal still ends the program (the program
// then ends without waiting for the step: design D16).
//
// While the window's thread waits for a step (run()), the program's windows take no input,
// and the pointer is busy at once; past a second the step is shown, in words, in a box that
// goes by itself; past a few seconds without an answer from the folder, the box says so.
class FolderWorker : public QObject
{
    Q_OBJECT

public:
    explicit FolderWorker(QObject *parent = nullptr);
    // Waits for the steps handed over to end.
    ~FolderWorker() override;
    FolderWorker(const FolderWorker &) = delete;
    FolderWorker &operator=(const FolderWorker &) = delete;

    // Runs step on the folder's thread and gives back what it gives (or throws what it
    // threw), the event loop running meanwhile. Where the event loop is told to end first
    // (a close, a signal), waits for the step without it: the program's end does not wait
    // long (see endWithin()).
    template <typename Step> auto run(Step step) -> std::invoke_result_t<Step>;
    // Hands step over, to run after those before it; nothing is heard back but what the step
    // itself sends to the window's thread (then()).
    void post(std::function<void()> step);
    // Runs done on the window's thread, with context, unless context is gone by then: for a
    // step to report back.
    static void then(QObject *context, std::function<void()> done);
    // Waits, the event loop left alone, for every step handed over to end; false when wait
    // passed first (the folder is not answering).
    bool finishWithin(std::chrono::milliseconds wait);

    // From a step: what it is doing, in words ("Saving player5.bmp, 3 of 9").
    void say(const QString &what);
    // From a step, by the file operations: the folder answered, or is being asked.
    void answered();

    // How long the window waits before it shows what a step is doing, and before it says
    // the folder is not answering.
    static constexpr std::chrono::milliseconds ShowAfter{1000};
    static constexpr std::chrono::milliseconds StalledAfter{4000};

private:
    void loop();
    // Waits, the event loop running and the windows taking no input, until done; false
    // when the event loop was told to end first.
    bool waitFor(const std::atomic<bool> &done);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> steps_;
    bool busy_ = false;
    bool ending_ = false;
    std::atomic<qint64> lastAnswer_{0}; // steady clock, milliseconds
    QString saying_;                    // guarded by mutex_
    std::thread thread_;                // last: it runs on all the above
};

template <typename Step> auto FolderWorker::run(Step step) -> std::invoke_result_t<Step>
{
    using Result = std::invoke_result_t<Step>;
    struct Outcome
    {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr failure;
        std::atomic<bool> done{false};
    };
    auto outcome = std::make_shared<Outcome>();
    post([outcome, &step] {
        try {
            if constexpr (std::is_void_v<Result>)
                step();
            else
                outcome->value = step();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    });
    if (!waitFor(outcome->done)) {
        // Ending: the step may still use what it was given, so nothing is given up before
        // it ends; the program's end (within a second) does not wait for it.
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return outcome->done.load(); });
    }
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*outcome->value);
}

// step run on worker's thread where there is one, else here.
template <typename Step> auto runOn(FolderWorker *worker, Step step) -> std::invoke_result_t<Step>
{
    return worker ? worker->run(std::move(step)) : step();
}

// The end of the program, whatever waits: if the program has not ended wait from now, it
// ends there, saying on standard error what it left (the working copies and the lock, for
// the next start). Called when a close begins the end; only the program itself calls it,
// never a test. (A zero wait puts the end's handler in place and arms nothing.)
void endWithin(std::chrono::milliseconds wait);
// The same, once endWithin() has put the handler in place: fit for a signal handler.
void endAfter(std::chrono::milliseconds wait);
// How long an end may take at most: within a second, with room for the process's own end.
inline constexpr std::chrono::milliseconds EndWait{800};

} // namespace host
