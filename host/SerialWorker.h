#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the jobs handed to it one after another, in the order they
// were given: work the window must not wait for, whose order matters (a draft written,
// then removed).
class SerialWorker
{
public:
    SerialWorker();
    // Runs every job already handed over, then ends.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // A job that throws is its own affair: the failure is dropped, the next job runs.
    void post(std::function<void()> job);
    // Returns once every job handed over so far has run.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};
