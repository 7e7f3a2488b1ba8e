#pragma once

#include "folder/FileOps.h"
#include "folder/FolderHandle.h"

// The real file system, in the folder the handle holds open.
class SystemFileOps : public FileOps
{
public:
    explicit SystemFileOps(FolderHandle folder);

    const FolderHandle &folder() const { return folder_; }

    std::unique_ptr<InputFile> openRead(const std::filesystem::path &name) override;
    std::unique_ptr<OutputFile> createNew(const std::filesystem::path &name,
                                          Durability durability) override;
    void rename(const std::filesystem::path &from, const std::filesystem::path &to) override;
    bool remove(const std::filesystem::path &name) override;
    FileStatus status(const std::filesystem::path &name) override;
    void syncFolder(const std::filesystem::path &folder) override;
    std::vector<std::string> list(const std::filesystem::path &folder,
                                  const std::function<bool(std::string_view)> &wanted) override;

    // How a file this wrote is closed; ::close where empty. A network or FUSE file system
    // may report a write error only at close, which no local disk can be made to do: tests
    // stand in such a close here.
    std::function<int(int descriptor, const std::filesystem::path &name)> closeWritten;

private:
    FolderHandle folder_;
};

// Opens a file the user picked anywhere (the chooser's picture) for reading, its links
// followed as the user meant them, without ever blocking: it is known to be a regular file
// before it is opened, and a folder, pipe, device or socket is refused with FileError
// NotAFile.
std::unique_ptr<InputFile> openPickedFile(const std::filesystem::path &file);

// What kind of thing a file's mode says it is.
FileError::Kind kindOfFile(unsigned mode);
