#include "FaultyFileOps.h"

#include <cerrno>

namespace fs = std::filesystem;

namespace {

class FaultyOutput : public OutputFile
{
public:
    FaultyOutput(FaultyFileOps &ops, fs::path file, std::unique_ptr<OutputFile> real)
        : ops_(ops), file_(std::move(file)), real_(std::move(real))
    {}
    void write(std::string_view bytes) override
    {
        ops_.step("write", FileAction::Write, file_);
        real_->write(bytes);
    }
    void adopt(const std::optional<FileMetadata> &metadata) override
    {
        ops_.step("adopt", FileAction::Write, file_);
        real_->adopt(metadata);
    }
    void finish() override
    {
        ops_.step("finish", FileAction::Flush, file_);
        real_->finish();
    }

private:
    FaultyFileOps &ops_;
    fs::path file_;
    std::unique_ptr<OutputFile> real_;
};

class FaultyInput : public InputFile
{
public:
    FaultyInput(FaultyFileOps &ops, fs::path file, std::unique_ptr<InputFile> real)
        : ops_(ops), file_(std::move(file)), real_(std::move(real))
    {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        ops_.step("read", FileAction::Read, file_);
        return real_->read(buffer, size);
    }
    std::uint64_t size() const override { return real_->size(); }

private:
    FaultyFileOps &ops_;
    fs::path file_;
    std::unique_ptr<InputFile> real_;
};

} // namespace

void FaultyFileOps::step(const std::string &what, FileAction action, const fs::path &file)
{
    log.push_back(what + " " + file.filename().string());
    if (count() == failAt || (failIf && failIf(log.back())))
        throw FileError::system(file, action, EIO);
}

std::unique_ptr<InputFile> FaultyFileOps::openRead(const fs::path &file)
{
    step("open", FileAction::Open, file);
    return std::make_unique<FaultyInput>(*this, file, systemFileOps().openRead(file));
}

std::unique_ptr<OutputFile> FaultyFileOps::createNew(const fs::path &file, Durability durability)
{
    step("create", FileAction::Create, file);
    created.push_back(durability);
    return std::make_unique<FaultyOutput>(*this, file, systemFileOps().createNew(file, durability));
}

void FaultyFileOps::rename(const fs::path &from, const fs::path &to)
{
    step("rename", FileAction::Replace, to);
    systemFileOps().rename(from, to);
}

bool FaultyFileOps::remove(const fs::path &file)
{
    step("remove", FileAction::Delete, file);
    return systemFileOps().remove(file);
}

FileStatus FaultyFileOps::status(const fs::path &file)
{
    step("status", FileAction::Open, file);
    FileStatus status = systemFileOps().status(file);
    if (readOnly.count(file.filename().string()))
        status.writable = false;
    return status;
}

void FaultyFileOps::syncFolder(const fs::path &folder)
{
    step("sync", FileAction::Flush, folder.empty() ? fs::path(".") : folder);
    systemFileOps().syncFolder(folder);
}
