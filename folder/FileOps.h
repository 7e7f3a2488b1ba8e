#pragma once

#include "folder/FileError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every operation on the game's files, working copies, temporaries and journal goes
// through FileOps, so that tests can make any single step fail (CI runs as root:
// permissions cannot make a write fail there) or keep only what was forced to the disk.
// (The lock, GameLock, holds its file through the folder's handle itself: a lock the
// kernel holds until the process ends is nothing a seam could stand in for.) A FileOps
// works in one game folder: every name handed to it is relative to that folder and beneath
// it ("players.dat", "art/six.bmp"), and no operation follows a link; only status() looks
// where a link leads. All failures are thrown as FileError.

// Who owns a file and who may do what with it.
struct FileMetadata
{
    unsigned mode = 0; // the permission bits
    unsigned owner = 0;
    unsigned group = 0;
};

class InputFile
{
public:
    virtual ~InputFile() = default;
    // Reads up to size bytes; 0 means the end of the file.
    virtual std::size_t read(char *buffer, std::size_t size) = 0;
    // The size the file had when it was opened.
    virtual std::uint64_t size() const = 0;
    // The open file's descriptor, for a reader that must seek (the picture codec); -1
    // where there is none.
    virtual int descriptor() const = 0;
    // The metadata of the file opened (not of whatever has its name by now).
    virtual FileMetadata metadata() const = 0;
};

// Whether a finished file must survive a power cut (the game's own files), or only a crash
// of the editor (its working copies, which every start-up makes anew).
enum class Durability { Durable, Volatile };

class OutputFile
{
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    // Goes on bytes further, as if that many zero bytes were written: a hole where the
    // file system keeps them, so that a sparse file's copy costs what its data costs.
    virtual void skip(std::uint64_t bytes) = 0;
    // Gives the file these read, write and run bits (never setuid, setgid or sticky), and
    // this owner and group where the process may set them; without metadata, the bits a
    // new file of this user gets. What the file system cannot keep is no failure.
    virtual void adopt(const std::optional<FileMetadata> &metadata) = 0;
    // The bits a new file of this user gets, less any that original lacks: a copy is never
    // readable by anyone who cannot read original.
    virtual void adoptAtMost(const FileMetadata &original) = 0;
    // Flushes and closes; a Durable file is on the disk once it returns.
    virtual void finish() = 0;
    // The open file's descriptor, for a writer of its own (the picture decoder); -1 where
    // there is none. Written through it, the file is finished here all the same.
    virtual int descriptor() const { return -1; }
};

// What is at a name, and what replacing it by a rename would meet.
struct FileStatus
{
    bool exists = false;         // something is at place
    bool isLink = false;         // the name is a link that stays beneath the folder
    bool leadsOut = false;       // the name is a link that leads out of the folder
    std::string pointsTo;        // where that link points
    std::filesystem::path place; // where the file itself is: the name, or where its link leads
    bool regular = false;
    FileError::Kind kind = FileError::Kind::Other; // what it is when not a regular file
    FileMetadata metadata;     // permission bits as found (setuid and all), owner, group
    unsigned links = 1;        // its hard links
    std::uint64_t size = 0;    // its length in bytes
    std::int64_t modified = 0; // its modification time, in nanoseconds since 1970; 0: unknown
    bool writable = true;      // the system lets this user write it
    bool immutable = false;    // where the file system reports these
    bool appendOnly = false;
    bool mountPoint = false; // something is mounted on it
    bool inStickyFolder = false;
    unsigned folderOwner = 0; // of the folder that holds it
    // The name's own entry, a link or not, and the folder it is in: what a rename over the
    // name, or its removal, meets.
    bool entryExists = false;
    unsigned entryOwner = 0;
    bool entryInStickyFolder = false;
    unsigned entryFolderOwner = 0;
};

class FileOps
{
public:
    virtual ~FileOps() = default;
    // Opens a regular file for reading without ever blocking or following a link: a link,
    // folder, pipe, device or socket is refused (FileError NotAFile) before it is opened.
    virtual std::unique_ptr<InputFile> openRead(const std::filesystem::path &name) = 0;
    // Creates a file that must not exist yet, not even as a link, so nothing is ever
    // written through a link or into someone else's file. Only this user can read it
    // until adopt().
    virtual std::unique_ptr<OutputFile> createNew(const std::filesystem::path &name,
                                                  Durability durability) = 0;
    // Atomically puts from in the place of to; a link at to is replaced, not followed.
    virtual void rename(const std::filesystem::path &from, const std::filesystem::path &to) = 0;
    // Returns false when there was nothing to remove.
    virtual bool remove(const std::filesystem::path &name) = 0;
    // What is at name, a link followed as far as it stays beneath the folder.
    virtual FileStatus status(const std::filesystem::path &name) = 0;
    // Forces a folder's entries (names made, renamed or removed) to the disk; an empty
    // name is the game folder.
    virtual void syncFolder(const std::filesystem::path &folder) = 0;
    // The names in a folder (empty: the game folder) that wanted accepts.
    virtual std::vector<std::string>
    list(const std::filesystem::path &folder,
         const std::function<bool(std::string_view name)> &wanted) = 0;
};
