#include "folder/FolderHandle.h"

#include "folder/Descriptor.h"
#include "folder/FileError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Kernels before 5.6 lack openat2: the fallback walks one folder at a time.
std::atomic<bool> haveOpenat2{true};

std::vector<std::string> partsOf(const fs::path &name)
{
    std::vector<std::string> parts;
    for (const fs::path &part : name)
        parts.push_back(part.string());
    return parts;
}

// Opens the folder at a link-free relative name beneath folder; flags adds O_PATH or
// O_RDONLY. -1 with errno set on failure.
int openPlainFolder(int folder, const fs::path &name, int flags)
{
    flags |= O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    if (haveOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const long fd = ::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
            if (fd >= 0)
                return static_cast<int>(fd);
            if (errno == EAGAIN || errno == EINTR)
                continue; // a rename elsewhere raced the lookup
            // Not in this kernel, or refused by a sandbox's filter: walk instead.
            if (errno != ENOSYS && errno != EPERM)
                return -1;
            haveOpenat2.store(false, std::memory_order_relaxed);
            break;
        }
    }
    Descriptor here(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (const std::string &part : partsOf(name)) {
        if (part == "." || part == ".." || part.empty()) {
            errno = EXDEV;
            return -1;
        }
        Descriptor next(::openat(here.get(), part.c_str(), flags));
        if (next.get() < 0)
            return -1;
        here = std::move(next);
    }
    return here.release();
}

} // namespace

FolderHandle FolderHandle::open(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileError::system(folder, FileAction::Open, errno);
    return FolderHandle(fd);
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool isNameBeneath(const fs::path &name)
{
    // A NUL would end the name the system sees early: "..\0x" would pass for a name.
    if (name.empty() || name.is_absolute() || name.native().find('\0') != std::string::npos)
        return false;
    for (const std::string &part : partsOf(name)) {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

Resolution resolveBeneath(int folder, const fs::path &name)
{
    // What a game needs is a link or two of a few names ("art/six.bmp"); the bounds keep
    // what a planted chain can cost per name to a few hundred look-ups, far below the
    // kernel's (40 links of 4 KiB each).
    constexpr int MostLinks = 8;
    constexpr std::size_t LongestLink = 255;
    constexpr int MostSteps = 256;
    Resolution resolution;
    std::vector<std::string> todo = partsOf(name); // the rest, last part first
    std::reverse(todo.begin(), todo.end());
    std::vector<std::string> done;
    std::vector<Descriptor> folders; // folders[i] holds done[0..i]
    int links = 0;
    int steps = 0;
    std::string lastLink;
    while (!todo.empty()) {
        if (++steps > MostSteps)
            throw FileError::system(name, FileAction::Open, ELOOP);
        const std::string part = std::move(todo.back());
        todo.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (done.empty()) {
                resolution.leadsOut = true;
                resolution.pointsTo = lastLink.empty() ? name.string() : lastLink;
                return resolution;
            }
            done.pop_back();
            folders.pop_back();
            continue;
        }
        const int here = folders.empty() ? folder : folders.back().get();
        struct stat st = {};
        if (::fstatat(here, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && todo.empty()) {
                done.push_back(part); // a file yet to be made
                break;
            }
            throw FileError::system(name, FileAction::Open, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > MostLinks)
                throw FileError::system(name, FileAction::Open, ELOOP);
            resolution.isLink = true;
            std::string target(LongestLink + 1, '\0');
            const ssize_t size = ::readlinkat(here, part.c_str(), target.data(), target.size());
            if (size < 0)
                throw FileError::system(name, FileAction::Open, errno);
            if (static_cast<std::size_t>(size) >= target.size())
                throw FileError::system(name, FileAction::Open, ENAMETOOLONG);
            target.resize(static_cast<std::size_t>(size));
            lastLink = target;
            if (target.empty() || target.front() == '/') {
                resolution.leadsOut = true;
                resolution.pointsTo = target;
                return resolution;
            }
            std::vector<std::string> more = partsOf(target);
            todo.insert(todo.end(), more.rbegin(), more.rend());
            continue;
        }
        done.push_back(part);
        if (!todo.empty()) {
            if (!S_ISDIR(st.st_mode))
                throw FileError::system(name, FileAction::Open, ENOTDIR);
            Descriptor next(
                ::openat(here, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0)
                throw FileError::system(name, FileAction::Open, errno);
            folders.push_back(std::move(next));
        }
    }
    if (done.empty()) {
        // The name leads back to the game folder itself: no file can be there.
        throw FileError::notAFile(name, FileError::Kind::Folder);
    }
    for (const std::string &part : done)
        resolution.place /= part;
    return resolution;
}

Parent::Parent(int folder, const fs::path &name) : leaf_(name.filename().string())
{
    if (!isNameBeneath(name))
        throw FileError::system(name, FileAction::Open, EXDEV);
    const fs::path above = name.parent_path();
    if (above.empty()) {
        fd_ = folder;
        return;
    }
    fd_ = openPlainFolder(folder, above, O_PATH);
    if (fd_ < 0)
        throw FileError::system(name, FileAction::Open, errno);
    owned_ = true;
}

Parent::~Parent()
{
    if (owned_)
        ::close(fd_);
}

int openFolderBeneath(int folder, const fs::path &name)
{
    if (name.empty())
        return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!isNameBeneath(name)) {
        errno = EXDEV;
        return -1;
    }
    return openPlainFolder(folder, name, O_RDONLY);
}
