#include "folder/SystemFileOps.h"

#include "folder/Descriptor.h"
#include "folder/OpenRegular.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The mask new files get; umask can only be read by setting it, so that is done once.
mode_t processUmask()
{
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

// Answers of a file system that cannot keep or report a mode, owner or flag: no failure.
bool isUnsupported(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOTTY ||
           error == EINVAL || error == ENOSYS;
}

FileMetadata metadataOf(const struct stat &st)
{
    return {st.st_mode & 07777u, st.st_uid, st.st_gid};
}

class SystemInput : public InputFile
{
public:
    SystemInput(fs::path name, Descriptor fd, const struct stat &st)
        : name_(std::move(name)), fd_(std::move(fd)), size_(static_cast<std::uint64_t>(st.st_size)),
          metadata_(metadataOf(st))
    {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw FileError::system(name_, FileAction::Read, errno);
        }
    }
    std::uint64_t size() const override { return size_; }
    int descriptor() const override { return fd_.get(); }
    FileMetadata metadata() const override { return metadata_; }

private:
    fs::path name_;
    Descriptor fd_;
    std::uint64_t size_;
    FileMetadata metadata_;
};

class SystemOutput : public OutputFile
{
public:
    SystemOutput(fs::path name, int fd, Durability durability,
                 std::function<int(int, const fs::path &)> close)
        : name_(std::move(name)), fd_(fd), durability_(durability), close_(std::move(close))
    {}
    void write(std::string_view bytes) override
    {
        if (fd_.get() < 0)
            throw FileError::system(name_, FileAction::Write, EBADF);
        passHole();
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw FileError::system(name_, FileAction::Write, n < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void skip(std::uint64_t bytes) override
    {
        if (fd_.get() < 0)
            throw FileError::system(name_, FileAction::Write, EBADF);
        // Gone past when something is written after it, or at the end.
        hole_ += bytes;
    }
    void adopt(const std::optional<FileMetadata> &metadata) override
    {
        if (!metadata) {
            setBits(0666 & ~processUmask());
            return;
        }
        // Owner and group where this user may set them; the group alone where only that is
        // allowed; neither, and the file is this user's as any new file of theirs would be.
        if (::fchown(fd_.get(), metadata->owner, metadata->group) != 0) [[maybe_unused]]
            const int kept = ::fchown(fd_.get(), static_cast<uid_t>(-1), metadata->group);
        // The bits come last, since a change of owner clears some of them. Only read, write
        // and run: another user's setuid file must not become a setuid file of this user's.
        setBits(metadata->mode & 0777);
    }
    void adoptAtMost(const FileMetadata &original) override
    {
        mode_t bits = 0666 & ~processUmask() & original.mode;
        // The group may read it only where it is the original's group.
        struct stat st = {};
        if (::fchown(fd_.get(), static_cast<uid_t>(-1), original.group) != 0 &&
            (::fstat(fd_.get(), &st) != 0 || st.st_gid != original.group))
            bits &= ~static_cast<mode_t>(0070);
        setBits(bits);
    }
    int descriptor() const override { return fd_.get(); }
    void finish() override
    {
        if (fd_.get() >= 0 && hole_ > 0) {
            // A file that ends in a hole: its last byte written, so its length is right
            // without a truncation the file system may not offer.
            hole_ -= 1;
            write(std::string_view("\0", 1));
        }
        if (fd_.get() < 0)
            return;
        if (durability_ == Durability::Durable && ::fsync(fd_.get()) != 0)
            throw FileError::system(name_, FileAction::Flush, errno);
        const int fd = fd_.release();
        if ((close_ ? close_(fd, name_) : ::close(fd)) != 0)
            throw FileError::system(name_, FileAction::Close, errno);
    }

private:
    // Past the zeros skipped: the kernel keeps them as a hole, or fills them in.
    void passHole()
    {
        if (hole_ == 0)
            return;
        if (::lseek(fd_.get(), static_cast<off_t>(hole_), SEEK_CUR) < 0)
            throw FileError::system(name_, FileAction::Write, errno);
        hole_ = 0;
    }

    void setBits(mode_t bits)
    {
        // A file system that keeps no modes (FAT, NTFS through FUSE) leaves the file as
        // created: readable by this user alone.
        if (::fchmod(fd_.get(), bits) != 0 && !isUnsupported(errno))
            throw FileError::system(name_, FileAction::Write, errno);
    }

    fs::path name_;
    Descriptor fd_;
    Durability durability_;
    std::function<int(int, const fs::path &)> close_;
    std::uint64_t hole_ = 0; // zeros skipped, not yet gone past
};

} // namespace

FileError::Kind kindOfFile(unsigned mode)
{
    if (S_ISDIR(mode))
        return FileError::Kind::Folder;
    if (S_ISFIFO(mode))
        return FileError::Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileError::Kind::Device;
    if (S_ISSOCK(mode))
        return FileError::Kind::Socket;
    if (S_ISLNK(mode))
        return FileError::Kind::Link;
    return FileError::Kind::Other;
}

SystemFileOps::SystemFileOps(FolderHandle folder) : folder_(std::move(folder)) {}

std::unique_ptr<InputFile> SystemFileOps::openRead(const fs::path &name)
{
    const Parent parent(folder_.descriptor(), name);
    const KnownFile file = lookAt(parent.descriptor(), parent.leaf(), name, false);
    return std::make_unique<SystemInput>(name, openKnown(file, name, O_RDONLY), file.facts);
}

std::unique_ptr<OutputFile> SystemFileOps::createNew(const fs::path &name, Durability durability)
{
    const Parent parent(folder_.descriptor(), name);
    // O_EXCL also refuses an existing link.
    const int fd = ::openat(parent.descriptor(), parent.leaf().c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        throw FileError::system(name, FileAction::Create, errno);
    return std::make_unique<SystemOutput>(name, fd, durability, closeWritten);
}

void SystemFileOps::rename(const fs::path &from, const fs::path &to)
{
    const Parent source(folder_.descriptor(), from);
    const Parent target(folder_.descriptor(), to);
    if (::renameat(source.descriptor(), source.leaf().c_str(), target.descriptor(),
                   target.leaf().c_str()) != 0)
        throw FileError::system(to, FileAction::Replace, errno);
}

bool SystemFileOps::remove(const fs::path &name)
{
    const Parent parent(folder_.descriptor(), name);
    if (::unlinkat(parent.descriptor(), parent.leaf().c_str(), 0) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw FileError::system(name, FileAction::Delete, errno);
}

FileStatus SystemFileOps::status(const fs::path &name)
{
    FileStatus status;
    try {
        const Parent own(folder_.descriptor(), name);
        struct stat entry = {}, folder = {};
        if (::fstatat(own.descriptor(), own.leaf().c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(own.descriptor(), &folder) == 0) {
            status.entryExists = true;
            status.entryOwner = entry.st_uid;
            status.entryInStickyFolder = folder.st_mode & S_ISVTX;
            status.entryFolderOwner = folder.st_uid;
        }
    } catch (const FileError &) {
        // A folder on the way is no plain folder: resolving the name says what it is.
    }
    const Resolution where = resolveBeneath(folder_.descriptor(), name);
    status.isLink = where.isLink;
    if (where.leadsOut) {
        status.exists = true;
        status.leadsOut = true;
        status.pointsTo = where.pointsTo;
        status.kind = FileError::Kind::Link;
        return status;
    }
    status.place = where.place;
    const Parent parent(folder_.descriptor(), where.place);
    const char *leaf = parent.leaf().c_str();
    struct statx sx = {};
    if (::statx(parent.descriptor(), leaf, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS, &sx) != 0) {
        if (errno == ENOENT)
            return status;
        throw FileError::system(name, FileAction::Open, errno);
    }
    status.exists = true;
    status.regular = S_ISREG(sx.stx_mode);
    status.kind = kindOfFile(sx.stx_mode);
    status.metadata = {sx.stx_mode & 07777u, sx.stx_uid, sx.stx_gid};
    status.links = sx.stx_nlink;
    status.size = sx.stx_size;
    status.modified = std::int64_t(sx.stx_mtime.tv_sec) * 1'000'000'000 + sx.stx_mtime.tv_nsec;

    const auto attribute = [&](std::uint64_t which) -> std::optional<bool> {
        if (!(sx.stx_attributes_mask & which))
            return std::nullopt;
        return (sx.stx_attributes & which) != 0;
    };
    const auto immutable = attribute(STATX_ATTR_IMMUTABLE);
    const auto appendOnly = attribute(STATX_ATTR_APPEND);
    if (immutable && appendOnly) {
        status.immutable = *immutable;
        status.appendOnly = *appendOnly;
    } else if (status.regular) {
        // Not reported with the status: ask the file itself, where the file system can say.
        try {
            const Descriptor fd =
                openKnown(lookAt(parent.descriptor(), parent.leaf(), name, false), name, O_RDONLY);
            int flags = 0;
            if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0) {
                status.immutable = flags & FS_IMMUTABLE_FL;
                status.appendOnly = flags & FS_APPEND_FL;
            }
        } catch (const FileError &) {
            // Unreadable for this user: the rename will tell.
        }
    }

    struct stat folder = {};
    if (::fstat(parent.descriptor(), &folder) != 0)
        throw FileError::system(name, FileAction::Open, errno);
    status.mountPoint = attribute(STATX_ATTR_MOUNT_ROOT).value_or(false) ||
                        makedev(sx.stx_dev_major, sx.stx_dev_minor) != folder.st_dev;
    status.inStickyFolder = folder.st_mode & S_ISVTX;
    status.folderOwner = folder.st_uid;
    status.writable =
        ::faccessat(parent.descriptor(), leaf, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    return status;
}

void SystemFileOps::syncFolder(const fs::path &folder)
{
    Descriptor fd(openFolderBeneath(folder_.descriptor(), folder));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw FileError::system(folder.empty() ? fs::path(".") : folder, FileAction::Flush, errno);
}

std::vector<std::string> SystemFileOps::list(const fs::path &folder,
                                             const std::function<bool(std::string_view)> &wanted)
{
    const fs::path shown = folder.empty() ? fs::path(".") : folder;
    Descriptor fd(openFolderBeneath(folder_.descriptor(), folder));
    if (fd.get() < 0)
        throw FileError::system(shown, FileAction::Open, errno);
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::fdopendir(fd.get()), ::closedir);
    if (!entries)
        throw FileError::system(shown, FileAction::Open, errno);
    fd.release();
    std::vector<std::string> names;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(entries.get());
        if (!entry) {
            error = errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && wanted(name))
            names.emplace_back(name);
    }
    if (error != 0)
        throw FileError::system(shown, FileAction::Read, error);
    return names;
}

std::unique_ptr<InputFile> openPickedFile(const fs::path &file)
{
    const KnownFile known = lookAt(AT_FDCWD, file.string(), file, true);
    return std::make_unique<SystemInput>(file, openKnown(known, file, O_RDONLY), known.facts);
}
