/*
 * Wraps a FileOps of its own and makes each operation pass through step() before it is forwarded.
 * step() logs the operation with the file's name, tells onStep, and throws an EIO FileError when
 * count() reaches failAt or failIf accepts the entry. The open files it returns step on every
 * read, write, skip, adopt and finish, so a single fault can be placed at any one operation.
 * countCloses() makes a SystemFileOps' close of a written file a step as well.
 */
#include "FaultyFileOps.h"

#include <cerrno>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FaultyOutput : public OutputFile
{
public:
    FaultyOutput(FaultyFileOps &ops, fs::path name, std::unique_ptr<OutputFile> real)
        : ops_(ops), name_(std::move(name)), real_(std::move(real))
    {}
    void write(std::string_view bytes) override
    {
        // The step comes first: when it fails, the real write never happens.
        ops_.step("write", FileAction::Write, name_);
        real_->write(bytes);
    }
    void skip(std::uint64_t bytes) override
    {
        ops_.step("write", FileAction::Write, name_);
        real_->skip(bytes);
    }
    void adopt(const std::optional<FileMetadata> &metadata) override
    {
        ops_.step("adopt", FileAction::Write, name_);
        real_->adopt(metadata);
    }
    void adoptAtMost(const FileMetadata &original) override
    {
        ops_.step("adopt", FileAction::Write, name_);
        real_->adoptAtMost(original);
    }
    void finish() override
    {
        ops_.step("finish", FileAction::Flush, name_);
        real_->finish();
    }
    // Handed to a writer of its own (the picture decoder): what it writes is one write.
    int descriptor() const override
    {
        ops_.step("write", FileAction::Write, name_);
        return real_->descriptor();
    }

private:
    FaultyFileOps &ops_;
    fs::path name_;
    std::unique_ptr<OutputFile> real_;
};

class FaultyInput : public InputFile
{
public:
    FaultyInput(FaultyFileOps &ops, fs::path name, std::unique_ptr<InputFile> real)
        : ops_(ops), name_(std::move(name)), real_(std::move(real))
    {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        ops_.step("read", FileAction::Read, name_);
        return real_->read(buffer, size);
    }
    // Size, descriptor and metadata are not steps and never fail.
    std::uint64_t size() const override { return real_->size(); }
    int descriptor() const override { return real_->descriptor(); }
    FileMetadata metadata() const override { return real_->metadata(); }

private:
    FaultyFileOps &ops_;
    fs::path name_;
    std::unique_ptr<InputFile> real_;
};

} // namespace

FaultyFileOps::~FaultyFileOps()
{
    // The close hook points back at this object, so it is taken off the SystemFileOps before this
    // object goes.
    if (closing_)
        closing_->closeWritten = nullptr;
}

void FaultyFileOps::countCloses(SystemFileOps &system)
{
    closing_ = &system;
    system.closeWritten = [this](int descriptor, const fs::path &name) {
        // The descriptor is really closed whatever the step decides; a failing step only turns the
        // result into -1 with errno EIO, so no descriptor is left open.
        const int closed = ::close(descriptor);
        bool failing = false;
        try {
            step("close", FileAction::Close, name);
        } catch (const FileError &) {
            failing = true;
        }
        if (!failing)
            return closed;
        errno = EIO;
        return -1;
    };
}

void FaultyFileOps::step(const std::string &what, FileAction action, const fs::path &name)
{
    // Entries hold the file name without its folder, such as "write player6.bmp".
    log.push_back(what + " " + name.filename().string());
    if (onStep)
        onStep(log.back());
    // The count is taken after this entry is logged, and failAt and failIf each fail a step on
    // their own.
    if (count() == failAt || (failIf && failIf(log.back())))
        throw FileError::system(name, action, EIO);
}

std::unique_ptr<InputFile> FaultyFileOps::openRead(const fs::path &name)
{
    step("open", FileAction::Open, name);
    return std::make_unique<FaultyInput>(*this, name, real_.openRead(name));
}

std::unique_ptr<OutputFile> FaultyFileOps::createNew(const fs::path &name, Durability durability)
{
    step("create", FileAction::Create, name);
    // Each create's durability is recorded once its step passes, before the wrapped create runs.
    created.push_back(durability);
    return std::make_unique<FaultyOutput>(*this, name, real_.createNew(name, durability));
}

void FaultyFileOps::rename(const fs::path &from, const fs::path &to)
{
    // A rename is logged and reported under its target's name.
    step("rename", FileAction::Replace, to);
    real_.rename(from, to);
}

bool FaultyFileOps::remove(const fs::path &name)
{
    step("remove", FileAction::Delete, name);
    return real_.remove(name);
}

FileStatus FaultyFileOps::status(const fs::path &name)
{
    step("status", FileAction::Open, name);
    FileStatus status = real_.status(name);
    // A file named in readOnly is reported unwritable; the file itself is left as it is.
    if (readOnly.count(name.filename().string()))
        status.writable = false;
    return status;
}

void FaultyFileOps::syncFolder(const fs::path &folder)
{
    // An empty folder is logged as "." but passed on empty.
    step("sync", FileAction::Flush, folder.empty() ? fs::path(".") : folder);
    real_.syncFolder(folder);
}

std::vector<std::string> FaultyFileOps::list(const fs::path &folder,
                                             const std::function<bool(std::string_view)> &wanted)
{
    step("list", FileAction::Read, folder.empty() ? fs::path(".") : folder);
    return real_.list(folder, wanted);
}
