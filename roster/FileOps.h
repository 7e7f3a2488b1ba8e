#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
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
};

// Whether a finished file must survive a power cut (the game's own files), or only a crash
// of the editor (its working copies, which every start-up makes anew).
enum class Durability { Durable, Volatile };

class OutputFile
{
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    // Flushes and closes; a Durable file is on the disk once it returns.
    virtual void finish() = 0;
};

class FileOps
{
public:
    virtual ~FileOps() = default;
    virtual std::unique_ptr<InputFile> openRead(const std::filesystem::path &file) = 0;
    // Creates a file that must not exist yet, not even as a link, so nothing is
    // ever written through a link or into someone else's file.
    virtual std::unique_ptr<OutputFile> createNew(const std::filesystem::path &file,
                                                  Durability durability) = 0;
    // Atomically puts from in the place of to; a link at to is replaced, not followed.
    virtual void rename(const std::filesystem::path &from, const std::filesystem::path &to) = 0;
    // Returns false when there was nothing to remove.
    virtual bool remove(const std::filesystem::path &file) = 0;
};

// The real file system.
FileOps &systemFileOps();

// Writes a file safely: into a fresh temporary file beside it, flushed, then renamed over
// it. Until commit(), the old file is untouched; a Replacement that is dropped without
// commit() removes its temporary file.
class Replacement
{
public:
    Replacement(FileOps &ops, std::filesystem::path target, Durability durability);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    FileOps &ops_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<OutputFile> out_;
    bool committed_ = false;
};

// Whole-file helpers built on FileOps.
std::string readWholeFile(FileOps &ops, const std::filesystem::path &file);
void replaceFile(FileOps &ops, const std::filesystem::path &target, std::string_view bytes,
                 Durability durability);
// Copies from to a temporary file and renames it over to: to is whole before or after.
void copyReplacing(FileOps &ops, const std::filesystem::path &from, const std::filesystem::path &to,
                   Durability durability);

// True for the names Replacement gives its temporary files.
bool isTemporaryName(const std::filesystem::path &file);
// Removes the temporary files a killed editor left in folder; the others stay.
void removeLeftoverTemporaries(FileOps &ops, const std::filesystem::path &folder);
