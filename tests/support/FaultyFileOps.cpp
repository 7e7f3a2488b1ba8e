#include "FaultyFileOps.h"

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
        ops_.step("write", file_);
        real_->write(bytes);
    }
    void finish() override
    {
        ops_.step("finish", file_);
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
        ops_.step("read", file_);
        return real_->read(buffer, size);
    }

private:
    FaultyFileOps &ops_;
    fs::path file_;
    std::unique_ptr<InputFile> real_;
};

} // namespace

void FaultyFileOps::step(const std::string &what, const fs::path &file)
{
    log.push_back(what + " " + file.filename().string());
    if (count() == failAt || (failIf && failIf(log.back())))
        throw FileError::withReason(file, what + " failed", "injected failure");
}

std::unique_ptr<InputFile> FaultyFileOps::openRead(const fs::path &file)
{
    step("open", file);
    return std::make_unique<FaultyInput>(*this, file, systemFileOps().openRead(file));
}

std::unique_ptr<OutputFile> FaultyFileOps::createNew(const fs::path &file, Durability durability)
{
    step("create", file);
    created.push_back(durability);
    return std::make_unique<FaultyOutput>(*this, file, systemFileOps().createNew(file, durability));
}

void FaultyFileOps::rename(const fs::path &from, const fs::path &to)
{
    step("rename", to);
    systemFileOps().rename(from, to);
}

bool FaultyFileOps::remove(const fs::path &file)
{
    step("remove", file);
    return systemFileOps().remove(file);
}
