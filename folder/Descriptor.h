/*
 * Owns one file descriptor and closes it when it goes unless release() gave it up; moves hand
 * ownership over, and copies are refused so no descriptor is closed twice.
 */
#pragma once

#include <utility>

#include <unistd.h>

// An open file descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        // Swapping hands this object's old descriptor to other, which closes it when it goes; a
        // move into itself swaps with itself and loses nothing.
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
