#pragma once

#include "support/FaultyFileOps.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>

// A folder that stops answering at one step: the first operation of ops whose log entry
// starts with step waits there, on whatever thread runs it, until released.
class Hold
{
public:
    Hold(FaultyFileOps &ops, std::string step) : ops_(ops)
    {
        ops.onStep = [this, step = std::move(step)](const std::string &entry) {
            std::unique_lock lock(mutex_);
            if (used_ || !entry.starts_with(step))
                return;
            used_ = reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            if (failing_) // as a process killed there: the step never comes back
                throw FileError::system(entry, FileAction::Read, EIO);
        };
    }
    // Released; the operations go on unheld (the folder's thread must be idle by then).
    ~Hold()
    {
        release();
        ops_.onStep = nullptr;
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

    bool reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The step fails once released, as if the program had ended there.
    void releaseFailing()
    {
        {
            std::lock_guard lock(mutex_);
            failing_ = true;
        }
        release();
    }

private:
    FaultyFileOps &ops_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool used_ = false;
    bool reached_ = false;
    bool released_ = false;
    bool failing_ = false;
};
