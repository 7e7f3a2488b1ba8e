#pragma once

#include <filesystem>
#include <string>

// The game folder, opened once. Every file of the game is reached through this handle and
// a name relative to it ("players.dat", "art/six.bmp"), never through a path built from
// the folder's own name: a folder deeper than PATH_MAX, or one renamed while it is open,
// still means the same files.
class FolderHandle
{
public:
    // Opens folder; a link naming the folder is followed, since the user named it.
    // Throws FileError naming folder.
    static FolderHandle open(const std::filesystem::path &folder);

    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    ~FolderHandle();

    int descriptor() const { return fd_; }

private:
    explicit FolderHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A name of a file beneath the game folder: relative, with no "." or ".." and no empty
// part. Only such names are ever handed to the file operations.
bool isNameBeneath(const std::filesystem::path &name);

// Where a name leads inside the folder, its links followed, each one only as far as it
// stays beneath the folder.
struct Resolution
{
    std::filesystem::path place; // link-free and beneath the folder; the name itself if no link
    bool isLink = false;         // the name, or a folder on its way, is a link
    bool leadsOut = false;       // a link leads out of the folder (absolute, or up past it)
    std::string pointsTo;        // for leadsOut: the text of the link that leads out
};
// Throws FileError naming name for anything but a missing last part.
Resolution resolveBeneath(int folder, const std::filesystem::path &name);

// An open folder beneath the game folder, reached without following any link, and the
// last part of a name inside it.
class Parent
{
public:
    // Throws FileError naming name when the folders on its way are not plain folders.
    Parent(int folder, const std::filesystem::path &name);
    Parent(const Parent &) = delete;
    Parent &operator=(const Parent &) = delete;
    ~Parent();

    int descriptor() const { return fd_; }
    const std::string &leaf() const { return leaf_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string leaf_;
};

// Opens a folder beneath folder (an empty name: folder itself, as a new descriptor) without
// following any link; read-only, so that it can be listed and forced to the disk.
int openFolderBeneath(int folder, const std::filesystem::path &name);
