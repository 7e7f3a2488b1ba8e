#pragma once

#include "folder/Descriptor.h"
#include "folder/FolderHandle.h"
#include "folder/LockHolder.h"

#include <optional>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

// One editor per game folder, also where the folder is reached from several machines (a
// network share). The lock is a file in the game folder whose existence is the lock: it is
// made whole under a temporary name and linked into place, which fails if a lock is there,
// so no editor ever finds one half made; where the file system has no links, it is made
// in place only if absent (O_EXCL). It says who holds it (LockHolder). The editor also
// holds flock(2) on it, so that on its own machine a dead holder is told from a live one
// however it ended; the process's id and start time tell it where the file system keeps
// no such lock between two of its mounts. Everything goes through the folder's handle,
// never through a link, and without blocking.
class GameLock
{
public:
    inline static const std::string FileName = ".varnoth.lock";

    // Another running editor holds the lock: on this machine (its process is known to
    // run), or on another (nothing here can tell whether it still runs).
    class Held : public std::runtime_error
    {
    public:
        Held(std::optional<LockHolder> holder, bool elsewhere);
        std::optional<LockHolder> holder; // nothing where the lock file does not say
        bool elsewhere;          // asked about: another machine's, or a process unseen from here
        bool unseen = false;     // this machine's, its process gone but its file lock held
        bool unreadable = false; // the lock file exists, and this user may not read it
        std::optional<unsigned> owner; // the lock file's owner, where another user
    };
    // The lock file is no longer this editor's: another editor took the game over (opened
    // it anyway, from another machine) or removed it.
    class TakenOver : public std::runtime_error
    {
    public:
        explicit TakenOver(std::optional<LockHolder> holder);
        std::optional<LockHolder> holder; // the new holder, where a lock file says
    };

    enum class Elsewhere {
        Refuse,   // another machine's lock: Held
        TakeOver, // the user said that editor is no longer running
    };

    // Takes the lock on the game folder. Throws Held, or FileError naming the lock file
    // when it is no regular file (a link, pipe or folder is refused, never opened) or
    // cannot be made. approved: with TakeOver, the token of the lock the user was shown;
    // another machine's lock with another token is Held again (empty: any).
    explicit GameLock(const FolderHandle &folder, Elsewhere elsewhere = Elsewhere::Refuse,
                      LockSite site = LockSite::here(), const std::string &approved = {});
    GameLock(const GameLock &) = delete;
    GameLock &operator=(const GameLock &) = delete;
    // Lets go of the lock, and removes the lock file only where it is still this editor's
    // (its content): a folder renamed while open, or a lock taken over from elsewhere,
    // never costs another editor its lock.
    ~GameLock();

    // Throws TakenOver unless the lock file is still this editor's: asked before anything
    // is written into the folder (a save's commit point, a working copy, the sweep, the
    // close's removals). A name that holds no file (removed by hand, gone behind a network
    // cache) is no other editor's: this editor's lock is made there again, and it goes on.
    void check();
    const LockHolder &holder() const { return site_.self; }

private:
    // The lock file's text at its name, read without following a link or blocking;
    // nothing where there is no regular file.
    std::optional<std::string> textAtName() const;
    bool isOurs() const;
    // Something is at the name, or it cannot be told.
    bool nameIsTaken() const;
    // A new file at name, made only where nothing is, as readable as the game's roster
    // (whoever may open the game may read who holds it), whatever this user's umask.
    Descriptor createOnly(const std::string &name) const;
    // Makes this editor's lock where no lock file is; false where one is by then.
    bool place();
    // Locks fd, the new file at name, writes this editor's text into it and keeps it; on a
    // failure the file is removed again.
    void hold(Descriptor fd, const std::string &name);
    // Makes this editor's lock file under a temporary name, locked and written whole.
    std::string makeTemporary();
    // Puts the temporary in place where no lock file is; false where one is.
    bool placeTemporary(const std::string &temporary);
    // Holds the flock on the lock file as its name reaches it.
    void holdByName();
    void step(const char *name) const;
    // Throws FileError Taken where there, at the lock's name, is another user's file in a
    // shared sticky folder, which this user can neither replace nor remove.
    void refuseIfTaken(const struct stat &there) const;

    int folder_;
    LockSite site_;
    std::string text_; // what this editor's lock file says
    Descriptor fd_;    // this editor's lock file, flocked
};
