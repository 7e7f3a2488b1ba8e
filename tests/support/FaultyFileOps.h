#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"
#include "folder/SystemFileOps.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The file operations of another FileOps (the real ones, usually), one of which can be
// made to fail: the failAt-th operation (counting from 1) throws instead of running. Every
// open, read, create, write (or a descriptor handed to a writer of its own), adopt, finish,
// rename, remove, status, folder sync and listing counts as one operation; after countCloses(), so
// does each real close of a written file.
class FaultyFileOps : public FileOps
{
public:
    explicit FaultyFileOps(FileOps &real) : real_(real) {}
    ~FaultyFileOps() override;
    FaultyFileOps(const FaultyFileOps &) = delete;
    FaultyFileOps &operator=(const FaultyFileOps &) = delete;

    // Counts the close that ends each file written through system (the real file operations
    // this wraps) as one more operation, "close NAME", which runs inside "finish NAME". One
    // that must fail closes the file all the same and reports an input/output error, as a
    // network or FUSE file system may only at close: the real file's own check must see it.
    void countCloses(SystemFileOps &system);

    int failAt = 0; // 0: nothing fails
    // Also fails every operation whose log entry ("rename 3.bmp", ...) this accepts.
    std::function<bool(const std::string &)> failIf;
    std::vector<std::string> log;    // "write players.dat", ... in the order they ran
    std::vector<Durability> created; // how each file created since the last reset must last
    // Files (by name) this user may not change, as a read-only file is for a user not root.
    std::set<std::string> readOnly;
    // Called before each operation runs, with its log entry: a test may hold the step there
    // for as long as it likes (a folder that stops answering), on whatever thread runs it.
    std::function<void(const std::string &)> onStep;

    int count() const { return static_cast<int>(log.size()); }
    void reset(int failingStep = 0)
    {
        failAt = failingStep;
        failIf = nullptr;
        created.clear();
        log.clear();
    }

    std::unique_ptr<InputFile> openRead(const std::filesystem::path &name) override;
    std::unique_ptr<OutputFile> createNew(const std::filesystem::path &name,
                                          Durability durability) override;
    void rename(const std::filesystem::path &from, const std::filesystem::path &to) override;
    bool remove(const std::filesystem::path &name) override;
    FileStatus status(const std::filesystem::path &name) override;
    void syncFolder(const std::filesystem::path &folder) override;
    std::vector<std::string> list(const std::filesystem::path &folder,
                                  const std::function<bool(std::string_view)> &wanted) override;

    // Counts one operation and throws if it is the one that must fail: an input/output
    // error, as a failing disk gives.
    void step(const std::string &what, FileAction action, const std::filesystem::path &name);

private:
    FileOps &real_;
    SystemFileOps *closing_ = nullptr;
};
