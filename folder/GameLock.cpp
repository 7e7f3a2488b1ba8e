#include "folder/GameLock.h"

#include "folder/Descriptor.h"
#include "folder/FileError.h"
#include "folder/OpenRegular.h"
#include "folder/SystemFileOps.h"

#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Attempts = 5;
constexpr std::size_t HolderLimit = 256; // more than a process id and a host name

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the holder wrote: its process id on the first line, its host on the second. Only
// shown, so anything odd is left out rather than trusted.
GameLock::Held holderOf(int fd)
{
    char bytes[HolderLimit];
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
    const std::string text(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t end = text.find('\n');
    long pid = 0;
    for (std::size_t i = 0; i < end && i < text.size() && i < 10; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            pid = 0;
            break;
        }
        pid = pid * 10 + (text[i] - '0');
    }
    std::string host;
    if (end != std::string::npos) {
        for (std::size_t i = end + 1; i < text.size() && text[i] != '\n' && host.size() < 64; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') {
                host.clear();
                break;
            }
            host += static_cast<char>(c);
        }
    }
    return GameLock::Held(pid, host);
}

void writeHolder(int fd)
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string text = std::to_string(::getpid()) + "\n" + host + "\n";
    // Only the message of another editor depends on it: no failure here matters.
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const auto written = ::pwrite(fd, text.data(), text.size(), 0);
}

} // namespace

GameLock::Held::Held(long pid_, std::string host_)
    : std::runtime_error("the game is open in another editor"), pid(pid_), host(std::move(host_))
{}

GameLock::GameLock(const FolderHandle &folder) : folder_(folder.descriptor())
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        Descriptor fd;
        struct stat opened = {};
        bool writable = false; // who holds it is written only into a plain file of this user's
        try {
            // Never opened unless it is a plain file: a pipe would block, a device would be
            // read for ever.
            const KnownFile file = lookAt(folder_, FileName, FileName, false);
            opened = file.facts;
            // A hard link to a file elsewhere, or another user's file, must not be truncated.
            writable = opened.st_nlink == 1 && opened.st_uid == ::geteuid();
            try {
                fd = openKnown(file, FileName, writable ? O_RDWR : O_RDONLY);
            } catch (const FileError &e) {
                if (!writable || e.systemError != EACCES)
                    throw;
                writable = false; // taking the lock needs no writing
                fd = openKnown(file, FileName, O_RDONLY);
            }
        } catch (const FileError &e) {
            if (e.problem != FileError::Problem::System || e.systemError != ENOENT)
                throw;
            fd = Descriptor(::openat(
                folder_, FileName.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644));
            if (fd.get() < 0 && errno == EEXIST)
                continue; // another editor made it first: look again
            if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0)
                throw FileError::system(FileName, FileAction::Create, errno);
            writable = true;
        }

        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw holderOf(fd.get());
            throw FileError::system(FileName, FileAction::Open, errno);
        }
        // Locked; but its last holder may have removed it just before letting go, and
        // another editor may have made a new one: only the file at the name counts.
        struct stat now = {};
        if (::fstatat(folder_, FileName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(now, opened))
            continue;
        if (writable)
            writeHolder(fd.get());
        fd_ = fd.release();
        return;
    }
    throw FileError::system(FileName, FileAction::Open, EAGAIN);
}

GameLock::~GameLock()
{
    struct stat mine = {}, there = {};
    if (::fstat(fd_, &mine) == 0 &&
        ::fstatat(folder_, FileName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(mine, there))
        ::unlinkat(folder_, FileName.c_str(), 0);
    ::close(fd_); // and with it the lock
}
