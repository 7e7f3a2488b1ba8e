/*
 * Runs posted jobs one at a time, in order, on a thread of its own. post queues a job under the
 * mutex and wakes run through wake_; run pops one job, marks busy_ while it runs outside the lock,
 * then signals idle_. drain waits on idle_ for an empty queue with nothing busy. The destructor
 * sets ending_, and run returns only once the queue is empty.
 */
#include "host/SerialWorker.h"

// thread_ is the last member, so the mutex, both conditions, the queue and the flags exist before
// run starts on the new thread.
SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialWorker::drain()
{
    std::unique_lock lock(mutex_);
    // busy_ counts the job already taken off the queue, which jobs_ no longer shows.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorker::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty())
                return; // ending, and nothing is left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        try {
            job();
        } catch (...) {
            // The job's caller chose to hear nothing back.
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        // notify_all, because more than one caller may be waiting in drain.
        idle_.notify_all();
    }
}
