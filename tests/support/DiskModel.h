#pragma once

#include "folder/FileOps.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Bytes in memory as an open file of this user's, read from the start.
class BytesInput : public InputFile
{
public:
    explicit BytesInput(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(char *buffer, std::size_t size) override;
    std::uint64_t size() const override { return bytes_.size(); }
    int descriptor() const override { return -1; }
    FileMetadata metadata() const override;

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// The power going: thrown by every operation of a DiskModel from the cut on.
struct PowerCut
{
};

// A game folder on a disk in memory, behind the FileOps seam, that keeps only what was
// forced to it: a file's bytes once it is finished as Durable (fsync), a name made,
// renamed or removed once the folder that holds it is forced (syncFolder: that folder's
// names, no other's). Anything not forced may be kept or lost in a power cut, each name
// change alone, in any order. Files may be in folders inside it ("art/six.bmp").
class DiskModel : public FileOps
{
public:
    using Files = std::map<std::string, std::string>;
    // Links by name, each to the file it leads to ("player6.bmp" to "art/six.bmp"). They
    // are as the game came and stay so: a save replaces the files they lead to, not them.
    using Links = std::map<std::string, std::string>;
    // What a file holds whose bytes were never forced: neither old nor new.
    static inline const std::string Lost = "<lost in the power cut>";

    // A folder holding these files and links, all of them on the disk.
    explicit DiskModel(const Files &files, const Links &links = {});

    // Everything written so far is on the disk: what the kernel's write-back has done long
    // before a save, since the start that made the working copies.
    void settle();
    // The power goes when the operation after steps more starts.
    void cutAfter(int steps) { cutAt_ = steps_ + steps + 1; }
    int steps() const { return steps_; }

    // The folder as the program sees it now, links left out.
    Files files() const;
    // The folders a power cut now could leave: what was forced, with none, all, each one
    // alone, and all but each one of the name changes not forced.
    std::vector<Files> afterPowerCut() const;

    std::unique_ptr<InputFile> openRead(const std::filesystem::path &name) override;
    std::unique_ptr<OutputFile> createNew(const std::filesystem::path &name,
                                          Durability durability) override;
    void rename(const std::filesystem::path &from, const std::filesystem::path &to) override;
    bool remove(const std::filesystem::path &name) override;
    FileStatus status(const std::filesystem::path &name) override;
    void syncFolder(const std::filesystem::path &folder) override;
    std::vector<std::string> list(const std::filesystem::path &folder,
                                  const std::function<bool(std::string_view)> &wanted) override;

    struct Inode
    {
        std::string bytes;
        std::optional<std::string> forced;
    };
    // One step: throws PowerCut from the cut on.
    void step();
    Inode &inode(int id) { return inodes_.at(static_cast<std::size_t>(id)); }

private:
    // One name change, as the kernel makes it: a rename is one change of two names.
    using Change = std::vector<std::pair<std::string, std::optional<int>>>;
    void change(Change names);

    std::vector<Inode> inodes_;
    Links links_;
    std::map<std::string, int> names_;  // as the program sees them
    std::map<std::string, int> forced_; // as the disk holds them
    std::vector<Change> unforced_;      // in the order they were made
    int steps_ = 0;
    int cutAt_ = 0; // 0: never
};
