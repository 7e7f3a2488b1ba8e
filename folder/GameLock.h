#pragma once

#include "folder/FolderHandle.h"

#include <stdexcept>
#include <string>

// One editor per game folder. The lock is a file in the game folder, reached through its
// handle without following a link and without blocking, and held with flock(2): the kernel
// lets go of it when the editor ends, however it ends, so a lock file left behind by a
// killed editor is never "held", whatever it holds. What is written in it (process and
// host) only serves the message of an editor that finds the game open.
class GameLock
{
public:
    inline static const std::string FileName = ".varnoth.lock";

    // Another running editor holds the lock.
    class Held : public std::runtime_error
    {
    public:
        Held(long pid, std::string host);
        long pid;         // 0 where the lock file does not say
        std::string host; // empty where it does not say
    };

    // Takes the lock on the game folder. Throws Held, or FileError naming the lock file
    // when it is no regular file (a link, pipe or folder is refused, never opened) or
    // cannot be made.
    explicit GameLock(const FolderHandle &folder);
    GameLock(const GameLock &) = delete;
    GameLock &operator=(const GameLock &) = delete;
    // Lets go of the lock, and removes the lock file only where it is still the file this
    // editor locked: a folder renamed while open never costs another editor its lock.
    ~GameLock();

private:
    int folder_;
    int fd_ = -1;
};
