#include "folder/GameLock.h"

#include "folder/Descriptor.h"
#include "folder/FileError.h"
#include "folder/OpenRegular.h"
#include "folder/Replacement.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Attempts = 5;
constexpr std::size_t TextLimit = 1024; // far more than any holder's text
// A lock file that cannot be read may be one being written where the file system has no
// links (made in place, then written): looked at again this often before it is taken over.
constexpr int UnreadableLooks = 3;
constexpr auto UnreadablePause = std::chrono::milliseconds(100);
// A lock another mount removed a moment ago can still be listed here (a network folder's
// cache: a second on sshfs, several through a desktop's SMB folder) while opening it finds
// nothing: looked at again after this pause, for at most this long, before the start gives
// up.
constexpr auto GonePause = std::chrono::milliseconds(100);
constexpr int GoneLooks = 100;

// Nothing where it cannot be read: a network error is no empty lock. Read past the
// system's cache where it can be: a network folder's mount may keep the old text, or the
// new text cut to the old length, for many seconds after another computer replaced it.
std::optional<std::string> readText(int fd)
{
    static_assert(TextLimit <= 4096);
    alignas(4096) char bytes[4096]; // O_DIRECT wants the buffer, offset and length aligned
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const Descriptor direct(::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NONBLOCK));
    if (direct.get() >= 0) {
        const ssize_t n = ::pread(direct.get(), bytes, sizeof bytes, 0);
        if (n >= 0)
            return std::string(bytes, static_cast<std::size_t>(std::min<ssize_t>(n, TextLimit)));
    }
    const ssize_t n = ::pread(fd, bytes, TextLimit, 0);
    if (n < 0)
        return std::nullopt;
    return std::string(bytes, static_cast<std::size_t>(n));
}

std::optional<LockHolder> holderIn(int fd)
{
    const std::optional<std::string> text = readText(fd);
    return text ? decodeLockHolder(*text) : std::nullopt;
}

// Whether another process of this machine holds the file's flock. Where nobody does, this
// editor now holds it, so that no other editor here takes the same dead lock over at the
// same time. A file system that refuses flock tells nothing: the holder's process decides.
FileLockSeen fileLockOf(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return FileLockSeen::NotHeld;
    return errno == EWOULDBLOCK ? FileLockSeen::Held : FileLockSeen::Unknown;
}

// No links on this file system (exFAT, and SMB shares through a desktop's FUSE folder):
// the lock is then made in place.
bool hasNoLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
           error == EMLINK;
}

// Into a file just made, so nothing to truncate first.
bool writeAll(int fd, const std::string &text)
{
    return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

} // namespace

GameLock::Held::Held(std::optional<LockHolder> holder_, bool elsewhere_)
    : std::runtime_error("the game is open in another editor"), holder(std::move(holder_)),
      elsewhere(elsewhere_)
{}

GameLock::TakenOver::TakenOver(std::optional<LockHolder> holder_)
    : std::runtime_error("another editor has taken the game over"), holder(std::move(holder_))
{}

void GameLock::refuseIfTaken(const struct stat &there) const
{
    // In a shared sticky folder, another user's file at the name can be neither replaced
    // nor removed by this user: say whose it is, never "remove it".
    struct stat folder = {};
    if (::geteuid() != 0 && ::fstat(folder_, &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        folder.st_uid != ::geteuid() && there.st_uid != ::geteuid())
        throw FileError::taken(FileName, there.st_uid);
}

void GameLock::step(const char *name) const
{
    if (site_.onStep)
        site_.onStep(name);
}

std::optional<std::string> GameLock::textAtName() const
{
    try {
        const KnownFile file = lookAt(folder_, FileName, FileName, false);
        const Descriptor fd = openKnown(file, FileName, O_RDONLY);
        return readText(fd.get());
    } catch (const FileError &) {
        return std::nullopt;
    }
}

bool GameLock::isOurs() const
{
    // The text, not the file's number: a network file system may give one file another
    // number on each look, and the text holds this editor's own token.
    return textAtName() == text_;
}

Descriptor GameLock::createOnly(const std::string &name) const
{
    Descriptor fd(
        ::openat(folder_, name.c_str(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644));
    if (fd.get() < 0)
        return fd;
    // Read as players.dat may be read (its read bits), never less than by this user: a lock
    // the others cannot read would be taken for free by them.
    struct stat roster = {};
    mode_t mode = 0644;
    if (::fstatat(folder_, "players.dat", &roster, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(roster.st_mode))
        mode = (roster.st_mode & 0444) | 0600;
    [[maybe_unused]] const int kept = ::fchmod(fd.get(), mode); // a file system may keep none
    return fd;
}

void GameLock::hold(Descriptor fd, const std::string &name)
{
    // Refused by some network file systems: the process's id then decides (LockHolder).
    if (site_.fileLocks)
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
    if (!writeAll(fd.get(), text_)) {
        const int error = errno;
        ::unlinkat(folder_, name.c_str(), 0);
        throw FileError::system(FileName, FileAction::Write, error);
    }
    // Also where the server cannot force it: the text read back is what counts.
    ::fsync(fd.get());
    fd_ = std::move(fd);
}

std::string GameLock::makeTemporary()
{
    for (int attempt = 0;; ++attempt) {
        const std::string name = newTemporaryName(FileName).string();
        Descriptor fd = createOnly(name);
        if (fd.get() < 0 && errno == EEXIST && attempt < Attempts)
            continue;
        if (fd.get() < 0)
            throw FileError::system(FileName, FileAction::Create, errno);
        hold(std::move(fd), name);
        return name;
    }
}

bool GameLock::placeTemporary(const std::string &temporary)
{
    // A link fails where a lock file is, and shows the whole file at once.
    const int linked = ::linkat(folder_, temporary.c_str(), folder_, FileName.c_str(), 0);
    const int error = errno;
    ::unlinkat(folder_, temporary.c_str(), 0);
    if (linked == 0)
        return true;
    if (!hasNoLinks(error))
        return false; // a lock file is there (some servers give another error for it)
    // In place, only if absent: another editor can find it empty for a moment, and waits.
    Descriptor fd = createOnly(FileName);
    if (fd.get() < 0) {
        if (errno == EEXIST)
            return false;
        throw FileError::system(FileName, FileAction::Create, errno);
    }
    hold(std::move(fd), FileName);
    return true;
}

GameLock::GameLock(const FolderHandle &folder, Elsewhere elsewhere, LockSite site,
                   const std::string &approved)
    : folder_(folder.descriptor()), site_(std::move(site)), text_(encodeLockHolder(site_.self))
{
    int goneLooks = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // What is there: never opened unless it is a plain file (a pipe would block, a
        // device would be read for ever).
        std::optional<KnownFile> there;
        struct stat planted = {};
        if (::fstatat(folder_, FileName.c_str(), &planted, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(planted.st_mode))
            refuseIfTaken(planted);
        try {
            there = lookAt(folder_, FileName, FileName, false);
        } catch (const FileError &e) {
            if (e.problem != FileError::Problem::System || e.systemError != ENOENT)
                throw;
        }

        step("seen");
        if (!there) {
            if (place())
                return;
            continue;
        }

        std::optional<LockHolder> found;
        FileLockSeen fileLock = FileLockSeen::Unknown;
        Descriptor judged; // held, with its flock, until it is taken over
        try {
            judged = openKnown(*there, FileName, O_RDONLY);
            struct stat opened = {};
            if (::fstat(judged.get(), &opened) == 0 && opened.st_nlink == 0)
                continue; // removed since it was seen: no lock is there
            found = holderIn(judged.get());
            if (site_.fileLocks)
                fileLock = fileLockOf(judged.get());
            // An editor may be writing it (made in place where there are no links).
            for (int look = 0; !found && look < UnreadableLooks; ++look) {
                std::this_thread::sleep_for(UnreadablePause);
                found = holderIn(judged.get());
            }
        } catch (const FileError &e) {
            if (e.problem == FileError::Problem::System && e.systemError == ENOENT &&
                goneLooks < GoneLooks) {
                // Listed, and gone since: none is there once the listing says so too.
                ++goneLooks;
                --attempt;
                std::this_thread::sleep_for(GonePause);
                continue;
            }
            if (e.problem != FileError::Problem::System || e.systemError != EACCES)
                throw;
            // One this user may not read is held by its owner: they may be editing now.
            Held held(std::nullopt, false);
            held.unreadable = true;
            held.owner = there->facts.st_uid;
            throw held;
        }
        const bool running =
            found && site_.isRunning && site_.isRunning(found->pid, found->processStart);
        const auto asked = [&](bool unseen) {
            // Only the lock the user was told of: a newer one is another editor's to judge.
            if (elsewhere == Elsewhere::Refuse ||
                (!approved.empty() && (!found || found->token != approved))) {
                Held held(found, true);
                held.unseen = unseen;
                throw held;
            }
        };
        switch (judgeLock(found, site_.self, fileLock, running)) {
        case LockState::HeldHere: {
            Held held(found, false);
            if (there->facts.st_uid != ::geteuid())
                held.owner = there->facts.st_uid; // another user's editor: say whose
            throw held;
        }
        case LockState::HeldElsewhere:
            asked(false);
            break;
        case LockState::HeldUnseen:
            asked(true);
            break;
        case LockState::Free:
            break;
        }

        // Taken over: this editor's lock, whole, replaces the file judged, and only that
        // file (another editor may have replaced it meanwhile).
        const std::string temporary = makeTemporary();
        struct stat now = {};
        if (::fstatat(folder_, FileName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != there->facts.st_dev || now.st_ino != there->facts.st_ino ||
            decodeLockHolder(textAtName().value_or("")) != found) {
            ::unlinkat(folder_, temporary.c_str(), 0);
            fd_ = Descriptor();
            continue;
        }
        if (::renameat(folder_, temporary.c_str(), folder_, FileName.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(folder_, temporary.c_str(), 0);
            fd_ = Descriptor();
            // Tried first, and only a refusal put in those words: a network file system may
            // show this user's own lock under another number.
            if (error == EPERM || error == EACCES)
                refuseIfTaken(there->facts);
            throw FileError::system(FileName, FileAction::Replace, error);
        }
        step("placed");
        if (isOurs()) {
            holdByName();
            return;
        }
        fd_ = Descriptor();
    }
    throw FileError::system(FileName, FileAction::Open, EAGAIN);
}

void GameLock::holdByName()
{
    // The flock on the file as reached by its name: a network file system may keep the
    // temporary and its link into place as two files of its own, each with its own flock.
    try {
        const KnownFile file = lookAt(folder_, FileName, FileName, false);
        Descriptor fd = openKnown(file, FileName, O_RDONLY);
        // Refused where it is the very file this editor already holds locked.
        if (site_.fileLocks && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            fd_ = std::move(fd);
    } catch (const FileError &) {
        // The temporary's flock stays: the same file wherever links are files of their own.
    }
}

bool GameLock::place()
{
    const std::string temporary = makeTemporary();
    const bool placed = placeTemporary(temporary);
    step("placed");
    // Ours only if the name now says what this editor wrote: another editor may have been
    // quicker, or have replaced it in between.
    if (placed && isOurs()) {
        holdByName();
        return true;
    }
    fd_ = Descriptor();
    return false;
}

void GameLock::check()
{
    // A file that cannot be read now (a network error) proves nothing: only another text
    // means the game was taken over.
    const std::optional<std::string> text = textAtName();
    if (text && *text == text_)
        return;
    if (!text && nameIsTaken())
        return;
    if (!text) {
        // No lock at all: this editor's is made again, and the editor goes on; another
        // editor quicker at the name has it.
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            if (place())
                return;
            const std::optional<std::string> now = textAtName();
            if (now)
                throw TakenOver(decodeLockHolder(*now));
        }
    }
    throw TakenOver(text ? decodeLockHolder(*text) : std::nullopt);
}

bool GameLock::nameIsTaken() const
{
    struct stat there = {};
    return ::fstatat(folder_, FileName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

GameLock::~GameLock()
{
    try {
        if (isOurs())
            ::unlinkat(folder_, FileName.c_str(), 0);
    } catch (...) {
        // Left behind: the next editor of this machine takes it over (its flock is gone).
    }
    // Closing fd_ lets go of the flock.
}
