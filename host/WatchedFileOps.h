/*
 * Wraps another FileOps so that every call into the folder, and every read or write on a file it
 * opens, reports to the FolderWorker once before it starts and once after it ends. Each public
 * method passes its call to real_ through watched(). The files it returns are wrapped in Input or
 * Output, which keep a reference back to this object and send their own calls through the same
 * watched(). The wrapper must therefore outlive every file it hands out.
 */
#pragma once

#include "folder/FileOps.h"
#include "host/FolderWorker.h"

#include <type_traits>

// The game's file operations, each telling the folder's thread that the folder answered,
// before it asks and once it has: a wait that hears nothing for long is a folder that is
// not answering, and the window says so.
class WatchedFileOps : public FileOps
{
public:
    WatchedFileOps(FileOps &real, host::FolderWorker &worker) : real_(real), worker_(worker) {}

    std::unique_ptr<InputFile> openRead(const std::filesystem::path &name) override
    {
        // Only the opening runs inside watched(), and it is finished before the wrapper is built.
        // Later reads report through the wrapper's own watched().
        return std::make_unique<Input>(watched([&] { return real_.openRead(name); }), *this);
    }
    std::unique_ptr<OutputFile> createNew(const std::filesystem::path &name,
                                          Durability durability) override
    {
        return std::make_unique<Output>(watched([&] { return real_.createNew(name, durability); }),
                                        *this);
    }
    void rename(const std::filesystem::path &from, const std::filesystem::path &to) override
    {
        watched([&] { real_.rename(from, to); });
    }
    bool remove(const std::filesystem::path &name) override
    {
        return watched([&] { return real_.remove(name); });
    }
    FileStatus status(const std::filesystem::path &name) override
    {
        return watched([&] { return real_.status(name); });
    }
    void syncFolder(const std::filesystem::path &folder) override
    {
        watched([&] { real_.syncFolder(folder); });
    }
    std::vector<std::string> list(const std::filesystem::path &folder,
                                  const std::function<bool(std::string_view)> &wanted) override
    {
        return watched([&] { return real_.list(folder, wanted); });
    }

private:
    // Reading and writing a file answer too: a long copy is no folder that stopped.
    class Input : public InputFile
    {
    public:
        // The wrapped file is owned here and closed with it.
        Input(std::unique_ptr<InputFile> real, WatchedFileOps &ops)
            : real_(std::move(real)), ops_(ops)
        {}
        std::size_t read(char *buffer, std::size_t size) override
        {
            return ops_.watched([&] { return real_->read(buffer, size); });
        }
        // These go straight to the wrapped file and are never reported; only read goes through
        // watched().
        std::uint64_t size() const override { return real_->size(); }
        int descriptor() const override { return real_->descriptor(); }
        FileMetadata metadata() const override { return real_->metadata(); }

    private:
        std::unique_ptr<InputFile> real_;
        // A reference back to the wrapper: the wrapper must outlive this file.
        WatchedFileOps &ops_;
    };
    class Output : public OutputFile
    {
    public:
        Output(std::unique_ptr<OutputFile> real, WatchedFileOps &ops)
            : real_(std::move(real)), ops_(ops)
        {}
        void write(std::string_view bytes) override
        {
            // Each write, skip, adopt and finish reports before and after, so a long series of
            // writes keeps reporting for as long as it goes on.
            ops_.watched([&] { real_->write(bytes); });
        }
        void skip(std::uint64_t bytes) override
        {
            ops_.watched([&] { real_->skip(bytes); });
        }
        void adopt(const std::optional<FileMetadata> &metadata) override
        {
            ops_.watched([&] { real_->adopt(metadata); });
        }
        void adoptAtMost(const FileMetadata &original) override
        {
            ops_.watched([&] { real_->adoptAtMost(original); });
        }
        void finish() override
        {
            ops_.watched([&] { real_->finish(); });
        }
        int descriptor() const override { return real_->descriptor(); }

    private:
        std::unique_ptr<OutputFile> real_;
        WatchedFileOps &ops_;
    };

    // Reports once before the operation and once after, even when it throws: the second report
    // sits in a local object's destructor, so stack unwinding still runs it. The return type
    // follows the operation, so calls that return nothing and calls that return a value share this
    // one template.
    template <typename Operation>
    auto watched(Operation operation) -> std::invoke_result_t<Operation>
    {
        worker_.answered();
        struct Answered
        {
            host::FolderWorker &worker;
            // Runs after the operation's result is computed, whether it returned or threw.
            ~Answered() { worker.answered(); }
        } after{worker_};
        return operation();
    }

    // Neither is owned: both must outlive the wrapper and every file it opened.
    FileOps &real_;
    host::FolderWorker &worker_;
};
