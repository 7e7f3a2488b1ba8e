#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Who holds a game's lock, as its lock file says: enough for another editor to tell a live
// holder from a dead one on the same machine, and to tell the user who has the game open
// on another.
struct LockHolder
{
    std::string host;           // the machine's name
    std::string machine;        // the installation's identity (/etc/machine-id); may be empty
    std::string boot;           // the machine's boot identity: a name alone may be shared
    std::string user;           // who started the editor
    long pid = 0;               // the editor's process
    long long processStart = 0; // when that process started, in the machine's clock ticks
    std::int64_t since = 0;     // when the lock was taken, seconds since 1970
    std::string token;          // unique to this lock: a lock file is ours only if it holds ours

    bool operator==(const LockHolder &) const = default;
};

// The text of a lock file.
std::string encodeLockHolder(const LockHolder &holder);
// What a lock file says; nothing for an empty, cut or foreign text (an editor killed while
// writing it, or an older editor's lock). Only shown and compared, so anything odd in a
// field (control characters, great lengths) makes the text unreadable rather than trusted.
std::optional<LockHolder> decodeLockHolder(std::string_view text);

// This machine and this editor, as the lock sees them. Tests stand in for another machine
// or another process here.
struct LockSite
{
    LockHolder self; // this editor's holder, with a fresh token
    // Whether the process pid, started at processStart (0: unknown), runs on this machine.
    std::function<bool(long pid, long long processStart)> isRunning;
    // Whether to hold and consult flock(2), which this machine's kernel keeps. Off stands
    // in for a lock another machine holds, whose flock nothing here can see.
    bool fileLocks = true;
    // Called at each step of taking the lock ("placed"): a test can act there as another
    // editor would in between.
    std::function<void(const char *step)> onStep;

    static LockSite here();
};

// What this machine's file lock (flock) says of a lock file.
enum class FileLockSeen {
    Held,    // another process of this machine holds it
    NotHeld, // nobody here holds it, and the file system keeps such locks
    Unknown, // the file system refuses them: only the process named can tell
};

// What an existing lock file means to an editor that wants the game.
enum class LockState {
    Free,          // nobody holds it: a dead editor's, or unreadable (taken over at once)
    HeldHere,      // an editor on this machine runs and holds it
    HeldElsewhere, // an editor on another machine holds it, as far as can be known from here
    HeldUnseen,    // of this machine, its editor gone, but its file lock held: a process this
                   // editor cannot see (another namespace, a sandbox) or someone holding the
                   // file; asked about, as another machine's lock is, never refused for good
};

// This installation's lasting identity (/etc/machine-id): what tells this computer after a
// restart from another of the same name.
std::string thisMachine();

// found: what the lock file says (nothing: unreadable). fileLock: what this machine's
// file lock says of it. running: found's process runs on this machine (as
// LockSite::isRunning says). Of this computer (the same machine identity, or where none is
// recorded the same host) and this boot, the process named decides: a running one holds the
// game, whatever the file lock says (two mounts of one share keep a file lock each); gone,
// the file lock held means a process unseen from here (asked about), free means a dead
// editor's lock (taken over). The same computer before a restart: all its editors ended.
// Another computer's lock cannot be judged from here. Unreadable, a file lock held is asked
// about (someone holds the file), none is an editor killed while writing it.
LockState judgeLock(const std::optional<LockHolder> &found, const LockHolder &self,
                    FileLockSeen fileLock, bool running);
