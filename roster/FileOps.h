#pragma once

#include "roster/FileError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Every file operation of the roster goes through FileOps, so that tests can make any
// single step fail (CI runs as root: permissions cannot make a write fail there).
// All failures are thrown as FileError.

class InputFile
{
public:
    virtual ~InputFile() = default;
    // Reads up to size bytes; 0 means the end of the file.
    virtual std::size_t read(char *buffer, std::size_t size) = 0;
    // The size the file had when it was opened.
    virtual std::uint64_t size() const = 0;
};

// Whether a finished file must survive a power cut (the game's own files), or only a crash
// of the editor (its working copies, which every start-up makes anew).
enum class Durability { Durable, Volatile };

// Who owns a file and who may do what with it.
struct FileMetadata
{
    unsigned mode = 0; // the permission bits
    unsigned owner = 0;
    unsigned group = 0;
};

class OutputFile
{
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    // Gives the file these permission bits, and this owner and group where the process
    // may set them; without metadata, the bits a new file of this user gets.
    virtual void adopt(const std::optional<FileMetadata> &metadata) = 0;
    // Flushes and closes; a Durable file is on the disk once it returns.
    virtual void finish() = 0;
};

// What stands at a path, links followed.
struct FileStatus
{
    bool exists = false;
    bool isLink = false;         // the path itself is a symbolic link
    std::filesystem::path place; // where the file itself is (the link's target for a link)
    FileMetadata metadata;
    bool writable = true; // this user may change it
};

class FileOps
{
public:
    virtual ~FileOps() = default;
    // Opens a regular file for reading without ever blocking: a folder, pipe, device or
    // socket is refused.
    virtual std::unique_ptr<InputFile> openRead(const std::filesystem::path &file) = 0;
    // Creates a file that must not exist yet, not even as a link, so nothing is
    // ever written through a link or into someone else's file. Only this user can read it
    // until adopt().
    virtual std::unique_ptr<OutputFile> createNew(const std::filesystem::path &file,
                                                  Durability durability) = 0;
    // Atomically puts from in the place of to; a link at to is replaced, not followed.
    virtual void rename(const std::filesystem::path &from, const std::filesystem::path &to) = 0;
    // Returns false when there was nothing to remove.
    virtual bool remove(const std::filesystem::path &file) = 0;
    virtual FileStatus status(const std::filesystem::path &file) = 0;
    // Forces a folder's entries (names made, renamed or removed) to the disk.
    virtual void syncFolder(const std::filesystem::path &folder) = 0;
};

// The real file system.
FileOps &systemFileOps();

// Writes a file safely: into a fresh temporary file beside it, flushed, then renamed over
// it. Until commit(), the old file is untouched; a Replacement that is dropped without
// commit() removes its temporary file. Failures name the target, never the temporary.
class Replacement
{
public:
    Replacement(FileOps &ops, std::filesystem::path target, Durability durability);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    void write(std::string_view bytes);
    // Flushes, gives it the metadata, and closes it; it is then ready to be renamed.
    void finish(const std::optional<FileMetadata> &metadata = std::nullopt);
    void commit(const std::optional<FileMetadata> &metadata = std::nullopt);

    const std::filesystem::path &temporary() const { return temporary_; }
    const std::filesystem::path &target() const { return target_; }
    // Leaves the finished temporary in place for someone else to rename.
    void release() { committed_ = true; }

private:
    template <typename Step> void step(Step &&run);

    FileOps &ops_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<OutputFile> out_;
    bool committed_ = false;
};

// The largest players.dat can sensibly be: 48 lines of texts typed by hand.
inline constexpr std::uint64_t WholeFileLimit = 16 << 20;

// The largest picture worth copying: far past any the codec would show (it allocates at
// most 128 MiB for one), so that no copy can fill the disk.
inline constexpr std::uint64_t CopyLimit = std::uint64_t(256) << 20;

// Whole-file helpers built on FileOps.
// Reads a file of at most limit bytes; a larger one is refused before it is read.
std::string readWholeFile(FileOps &ops, const std::filesystem::path &file,
                          std::uint64_t limit = WholeFileLimit);
void replaceFile(FileOps &ops, const std::filesystem::path &target, std::string_view bytes,
                 Durability durability, const std::optional<FileMetadata> &metadata = std::nullopt);
// Copies from into a new temporary file beside to, to be finished or committed.
std::unique_ptr<Replacement> stageCopy(FileOps &ops, const std::filesystem::path &from,
                                       const std::filesystem::path &to, Durability durability);
// Copies from to a temporary file and renames it over to: to is whole before or after.
void copyReplacing(FileOps &ops, const std::filesystem::path &from, const std::filesystem::path &to,
                   Durability durability,
                   const std::optional<FileMetadata> &metadata = std::nullopt);

// Opens a regular file for reading without ever blocking (a pipe would wait for a writer)
// and gives its descriptor, and its size in size. A folder, pipe, device or socket is
// refused with FileError NotAFile; the real file system's openRead and the picture reader
// both open this way.
int openRegularFile(const std::filesystem::path &file, std::uint64_t &size);

// True for the names Replacement gives its temporary files.
bool isTemporaryName(const std::filesystem::path &file);
// The temporary's target: "player3.bmp" for ".player3.bmp.varnoth-0123456789ab.tmp".
std::filesystem::path targetOfTemporary(const std::filesystem::path &temporary);
// Removes the temporary files a killed editor left in folder; the others stay.
void removeLeftoverTemporaries(FileOps &ops, const std::filesystem::path &folder);
