/*
 * Implements FileOps over POSIX calls, with each open descriptor owned by a Descriptor that closes
 * it unless released, and builds file replacement on top. A Replacement creates a hidden temporary
 * beside the target and takes writes. On commit it adopts metadata, flushes, closes and renames
 * the temporary over the target; a Replacement dropped before commit removes its temporary.
 * readWholeFile and stageCopy read through InputFile under size limits. removeLeftoverTemporaries
 * clears temporaries a crash left behind, recognised by their fixed name pattern.
 */
#include "roster/FileOps.h"

#include "roster/FileError.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryMarker = ".varnoth-";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t tagSize = 12;

// Not copyable, so each descriptor is closed exactly once. release() hands the descriptor on and
// leaves -1, which the destructor skips.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Names what a non-regular file is, for the error that refuses it.
FileError::Kind kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return FileError::Kind::Folder;
    if (S_ISFIFO(mode))
        return FileError::Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileError::Kind::Device;
    if (S_ISSOCK(mode))
        return FileError::Kind::Socket;
    return FileError::Kind::Other;
}

// The mask new files get; umask can only be read by setting it, so that is done once.
mode_t processUmask()
{
    // umask(0) returns the old mask, which is put straight back. The static is set up once, and
    // later calls return the saved value.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

class SystemInput : public InputFile
{
public:
    SystemInput(fs::path file, int fd, std::uint64_t size)
        : file_(std::move(file)), fd_(fd), size_(size)
    {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        for (;;) {
            // Interrupted reads are retried. A return of 0 means end of file and goes back to the
            // caller as such.
            const ssize_t n = ::read(fd_.get(), buffer, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw FileError::system(file_, FileAction::Read, errno);
        }
    }
    std::uint64_t size() const override { return size_; }

private:
    fs::path file_;
    Descriptor fd_;
    std::uint64_t size_;
};

class SystemOutput : public OutputFile
{
public:
    SystemOutput(fs::path file, int fd, Durability durability)
        : file_(std::move(file)), fd_(fd), durability_(durability)
    {}
    void write(std::string_view bytes) override
    {
        // After finish() the descriptor is released to -1, so a later write fails with EBADF.
        if (fd_.get() < 0)
            throw FileError::system(file_, FileAction::Write, EBADF);
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A short write just moves on through the rest of the bytes; a write of zero bytes is
            // reported as a full disk.
            if (n <= 0)
                throw FileError::system(file_, FileAction::Write, n < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void adopt(const std::optional<FileMetadata> &metadata) override
    {
        if (!metadata) {
            // Without metadata the file gets the mode a fresh file would get under the umask,
            // replacing createNew's 0600: 0666 with umask 022 gives 0644.
            if (::fchmod(fd_.get(), 0666 & ~processUmask()) != 0)
                throw FileError::system(file_, FileAction::Write, errno);
            return;
        }
        // Owner and group where this user may set them; the group alone where only that is
        // allowed. The bits come last, since a change of owner clears some of them.
        if (::fchown(fd_.get(), metadata->owner, metadata->group) != 0 &&
            ::fchown(fd_.get(), static_cast<uid_t>(-1), metadata->group) != 0) {
            // Neither allowed: the file is this user's, as any new file of theirs would be.
        }
        if (::fchmod(fd_.get(), metadata->mode & 07777) != 0)
            throw FileError::system(file_, FileAction::Write, errno);
    }
    void finish() override
    {
        if (fd_.get() < 0)
            return;
        // fsync runs only for Durable files. A second finish() returns at once because the
        // descriptor was released.
        if (durability_ == Durability::Durable && ::fsync(fd_.get()) != 0)
            throw FileError::system(file_, FileAction::Flush, errno);
        if (::close(fd_.release()) != 0)
            throw FileError::system(file_, FileAction::Close, errno);
    }

private:
    fs::path file_;
    Descriptor fd_;
    Durability durability_;
};

class SystemFileOps : public FileOps
{
public:
    std::unique_ptr<InputFile> openRead(const fs::path &file) override
    {
        std::uint64_t size = 0;
        const int fd = openRegularFile(file, size);
        return std::make_unique<SystemInput>(file, fd, size);
    }
    std::unique_ptr<OutputFile> createNew(const fs::path &file, Durability durability) override
    {
        // O_EXCL also refuses an existing link.
        const int fd =
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0)
            throw FileError::system(file, FileAction::Create, errno);
        return std::make_unique<SystemOutput>(file, fd, durability);
    }
    void rename(const fs::path &from, const fs::path &to) override
    {
        // A failure is reported against the destination, the name the user knows.
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw FileError::system(to, FileAction::Replace, errno);
    }
    bool remove(const fs::path &file) override
    {
        if (::unlink(file.c_str()) == 0)
            return true;
        // A file that is already missing returns false instead of throwing, so removing it again
        // is no error.
        if (errno == ENOENT)
            return false;
        throw FileError::system(file, FileAction::Delete, errno);
    }
    FileStatus status(const fs::path &file) override
    {
        FileStatus status;
        struct stat st
        {
        };
        if (::lstat(file.c_str(), &st) != 0) {
            // A missing file returns the status as default-constructed, before exists is set true
            // below.
            if (errno == ENOENT)
                return status;
            throw FileError::system(file, FileAction::Open, errno);
        }
        status.isLink = S_ISLNK(st.st_mode);
        status.place = file;
        // For a link, place becomes the resolved target, and the mode, owner and group come from a
        // stat of the target, not of the link.
        if (status.isLink) {
            std::error_code ec;
            status.place = fs::canonical(file, ec);
            if (ec)
                throw FileError::system(file, FileAction::Open, ec.value());
            if (::stat(file.c_str(), &st) != 0)
                throw FileError::system(file, FileAction::Open, errno);
        }
        status.exists = true;
        status.metadata = {static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
        // AT_EACCESS checks with the effective user and group, the ones that will do the write.
        status.writable = ::faccessat(AT_FDCWD, status.place.c_str(), W_OK, AT_EACCESS) == 0;
        return status;
    }
    void syncFolder(const fs::path &folder) override
    {
        // An empty folder means the current one. An fsync on the folder's descriptor makes its
        // creates and renames durable.
        const fs::path where = folder.empty() ? fs::path(".") : folder;
        Descriptor fd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0 || ::fsync(fd.get()) != 0)
            throw FileError::system(where, FileAction::Flush, errno);
    }
};

std::string randomTag()
{
    // Seeded once from random_device. Each tag takes the low 48 bits of one draw as twelve hex
    // digits, low digit first.
    static std::mt19937_64 engine{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    auto value = engine();
    for (std::size_t i = 0; i < tagSize; ++i, value >>= 4)
        tag += digits[value & 0xF];
    return tag;
}

} // namespace

int openRegularFile(const fs::path &file, std::uint64_t &size)
{
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer. The type is then checked on
    // the opened descriptor, so the file checked is the file that will be read.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st
    {
    };
    if (fd.get() < 0) {
        const int error = errno;
        // A socket cannot be opened at all: say what it is rather than why not.
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw FileError::notAFile(file, kindOfFile(st.st_mode));
        throw FileError::system(file, FileAction::Open, error);
    }
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::system(file, FileAction::Open, errno);
    if (!S_ISREG(st.st_mode))
        throw FileError::notAFile(file, kindOfFile(st.st_mode));
    // The caller takes ownership of the returned descriptor.
    size = static_cast<std::uint64_t>(st.st_size);
    return fd.release();
}

FileOps &systemFileOps()
{
    static SystemFileOps ops;
    return ops;
}

bool isTemporaryName(const fs::path &file)
{
    // "." name ".varnoth-" twelve hex digits ".tmp"
    const std::string name = file.filename().string();
    // tail is 9 + 12 + 4 = 25, and at least two more characters are needed, the dot and one of the
    // name; ".players.dat.varnoth-0123456789ab.tmp" passes.
    const std::size_t tail = temporaryMarker.size() + tagSize + temporarySuffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(temporarySuffix))
        return false;
    const std::size_t marker = name.size() - tail;
    if (name.compare(marker, temporaryMarker.size(), temporaryMarker) != 0)
        return false;
    const std::string_view tag(name.data() + marker + temporaryMarker.size(), tagSize);
    return tag.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

fs::path targetOfTemporary(const fs::path &temporary)
{
    const std::string name = temporary.filename().string();
    const std::size_t tail = temporaryMarker.size() + tagSize + temporarySuffix.size();
    // Drops the leading dot and the 25-character tail, so ".players.dat.varnoth-0123456789ab.tmp"
    // gives "players.dat". Only meaningful for names isTemporaryName accepts.
    return temporary.parent_path() / name.substr(1, name.size() - 1 - tail);
}

void removeLeftoverTemporaries(FileOps &ops, const fs::path &folder)
{
    std::error_code ec;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    std::vector<fs::path> leftovers;
    // An error from the listing ends the walk quietly. Matches are gathered first and removed
    // afterwards, so removals do not disturb the iteration; names stay relative when folder is
    // empty.
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        if (isTemporaryName(it->path()) && it->is_regular_file(ec))
            leftovers.push_back(folder.empty() ? it->path().filename() : it->path());
    }
    for (const fs::path &file : leftovers) {
        try {
            ops.remove(file);
        } catch (const FileError &) {
            // Harmless where it stays: hidden, and never read.
        }
    }
}

Replacement::Replacement(FileOps &ops, fs::path target, Durability durability)
    : ops_(ops), target_(std::move(target))
{
    // A name nobody else uses, beside the target so that the rename stays on one file system.
    for (int attempt = 0;; ++attempt) {
        temporary_ = target_.parent_path() /
                     ("." + target_.filename().string() + std::string(temporaryMarker) +
                      randomTag() + std::string(temporarySuffix));
        try {
            out_ = ops_.createNew(temporary_, durability);
            return;
        } catch (const FileError &e) {
            // Only a clash of names is worth another try; anything else is real.
            if (attempt >= 3 || e.systemError != EEXIST)
                throw e.about(target_);
        }
    }
}

Replacement::~Replacement()
{
    if (committed_)
        return;
    // The temporary is closed before it is removed, and any failure to remove it is swallowed so
    // that the destructor does not throw.
    out_.reset();
    try {
        ops_.remove(temporary_);
    } catch (...) {
        // The failure that dropped this replacement is the one worth reporting.
    }
}

template <typename Step> void Replacement::step(Step &&run)
{
    try {
        run();
    } catch (const FileError &e) {
        // The user knows the game file, not our hidden temporary.
        if (e.file == temporary_)
            throw e.about(target_);
        throw;
    }
}

void Replacement::write(std::string_view bytes)
{
    step([&] { out_->write(bytes); });
}

void Replacement::finish(const std::optional<FileMetadata> &metadata)
{
    step([&] {
        out_->adopt(metadata);
        out_->finish();
    });
}

void Replacement::commit(const std::optional<FileMetadata> &metadata)
{
    // finish() flushes and closes before the rename, so the target name never points at a partly
    // written file. If the rename throws, committed_ stays false and the destructor removes the
    // temporary.
    finish(metadata);
    step([&] { ops_.rename(temporary_, target_); });
    committed_ = true;
}

std::string readWholeFile(FileOps &ops, const fs::path &file, std::uint64_t limit)
{
    auto in = ops.openRead(file);
    // The size is checked before reading and the running total after each read, so a file past the
    // limit either way throws tooLarge.
    if (in->size() > limit)
        throw FileError::tooLarge(file, limit);
    std::string bytes;
    char buffer[1 << 16];
    while (const std::size_t n = in->read(buffer, sizeof buffer)) {
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + n > limit)
            throw FileError::tooLarge(file, limit);
        bytes.append(buffer, n);
    }
    return bytes;
}

void replaceFile(FileOps &ops, const fs::path &target, std::string_view bytes,
                 Durability durability, const std::optional<FileMetadata> &metadata)
{
    Replacement out(ops, target, durability);
    out.write(bytes);
    out.commit(metadata);
}

std::unique_ptr<Replacement> stageCopy(FileOps &ops, const fs::path &from, const fs::path &to,
                                       Durability durability)
{
    auto in = ops.openRead(from);
    if (in->size() > CopyLimit)
        throw FileError::tooLarge(from, CopyLimit);
    auto out = std::make_unique<Replacement>(ops, to, durability);
    // Never more than the file had when it was opened: a file that grows meanwhile, or
    // a device that never ends, cannot fill the disk.
    std::uint64_t left = in->size();
    std::vector<char> buffer(std::size_t(64) << 10);
    while (left > 0) {
        // A zero read before left reaches 0 ends the copy with what was read, for a file that
        // shrank after it was opened.
        const std::size_t n = in->read(buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
        if (n == 0)
            break;
        out->write(std::string_view(buffer.data(), n));
        left -= n;
    }
    // Returned uncommitted: the caller commits it or drops it, and dropping it removes the
    // temporary.
    return out;
}

void copyReplacing(FileOps &ops, const fs::path &from, const fs::path &to, Durability durability,
                   const std::optional<FileMetadata> &metadata)
{
    stageCopy(ops, from, to, durability)->commit(metadata);
}
