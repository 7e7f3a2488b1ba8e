#include "roster/FileOps.h"

#include "roster/FileError.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

#if __has_include(<unistd.h>)
#include <unistd.h>
#define VARNOTH_HAVE_FSYNC 1
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryMarker = ".varnoth-";
constexpr std::string_view temporarySuffix = ".tmp";

struct FileCloser
{
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class SystemInput : public InputFile
{
public:
    SystemInput(fs::path file, FileHandle handle) : file_(std::move(file)), f_(std::move(handle)) {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t n = std::fread(buffer, 1, size, f_.get());
        if (n < size && std::ferror(f_.get()))
            throw FileError::fromErrno(file_, "could not be read", errno);
        return n;
    }

private:
    fs::path file_;
    FileHandle f_;
};

class SystemOutput : public OutputFile
{
public:
    SystemOutput(fs::path file, FileHandle handle, Durability durability)
        : file_(std::move(file)), f_(std::move(handle)), durability_(durability)
    {}
    void write(std::string_view bytes) override
    {
        if (!f_)
            throw FileError::withReason(file_, "could not be written", "already closed");
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f_.get()) != bytes.size())
            throw FileError::fromErrno(file_, "could not be written", errno);
    }
    void finish() override
    {
        if (!f_)
            return;
        if (std::fflush(f_.get()) != 0)
            throw FileError::fromErrno(file_, "could not be written", errno);
#ifdef VARNOTH_HAVE_FSYNC
        if (durability_ == Durability::Durable && ::fsync(::fileno(f_.get())) != 0)
            throw FileError::fromErrno(file_, "could not be flushed to disk", errno);
#endif
        std::FILE *f = f_.release();
        if (std::fclose(f) != 0)
            throw FileError::fromErrno(file_, "could not be closed", errno);
    }

private:
    fs::path file_;
    FileHandle f_;
    Durability durability_;
};

class SystemFileOps : public FileOps
{
public:
    std::unique_ptr<InputFile> openRead(const fs::path &file) override
    {
        std::error_code ec;
        if (fs::is_directory(file, ec))
            throw FileError::withReason(file, "could not be opened", "it is a folder");
        FileHandle f(std::fopen(file.c_str(), "rb"));
        if (!f)
            throw FileError::fromErrno(file, "could not be opened", errno);
        return std::make_unique<SystemInput>(file, std::move(f));
    }
    std::unique_ptr<OutputFile> createNew(const fs::path &file, Durability durability) override
    {
        // "x": exclusive creation, which also refuses an existing link.
        FileHandle f(std::fopen(file.c_str(), "wbx"));
        if (!f)
            throw FileError::fromErrno(file, "could not be created", errno);
        return std::make_unique<SystemOutput>(file, std::move(f), durability);
    }
    void rename(const fs::path &from, const fs::path &to) override
    {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec)
            throw FileError::withReason(to, "could not be replaced", ec.message());
    }
    bool remove(const fs::path &file) override
    {
        std::error_code ec;
        const bool removed = fs::remove(file, ec);
        if (ec)
            throw FileError::withReason(file, "could not be deleted", ec.message());
        return removed;
    }
};

std::string randomTag()
{
    static std::mt19937_64 engine{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    auto value = engine();
    for (int i = 0; i < 12; ++i, value >>= 4)
        tag += digits[value & 0xF];
    return tag;
}

} // namespace

FileOps &systemFileOps()
{
    static SystemFileOps ops;
    return ops;
}

bool isTemporaryName(const fs::path &file)
{
    // "." name ".varnoth-" twelve hex digits ".tmp"
    const std::string name = file.filename().string();
    constexpr std::size_t tagSize = 12;
    const std::size_t tail = temporaryMarker.size() + tagSize + temporarySuffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(temporarySuffix))
        return false;
    const std::size_t marker = name.size() - tail;
    if (name.compare(marker, temporaryMarker.size(), temporaryMarker) != 0)
        return false;
    const std::string_view tag(name.data() + marker + temporaryMarker.size(), tagSize);
    return tag.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void removeLeftoverTemporaries(FileOps &ops, const fs::path &folder)
{
    std::error_code ec;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        if (isTemporaryName(it->path()) && it->is_regular_file(ec))
            leftovers.push_back(it->path());
    }
    for (const fs::path &file : leftovers) {
        try {
            ops.remove(file);
        } catch (const FileError &) {
            // Harmless where it stays: hidden, and never read.
        }
    }
}

Replacement::Replacement(FileOps &ops, fs::path target, Durability durability)
    : ops_(ops), target_(std::move(target))
{
    // A name nobody else uses, beside the target so that the rename stays on one file system.
    for (int attempt = 0;; ++attempt) {
        temporary_ = target_.parent_path() /
                     ("." + target_.filename().string() + std::string(temporaryMarker) +
                      randomTag() + std::string(temporarySuffix));
        try {
            out_ = ops_.createNew(temporary_, durability);
            return;
        } catch (const FileError &) {
            std::error_code ec;
            // Only a clash of names is worth another try; anything else is real.
            if (attempt >= 3 || !fs::exists(fs::symlink_status(temporary_, ec)))
                throw;
        }
    }
}

Replacement::~Replacement()
{
    if (committed_)
        return;
    out_.reset();
    try {
        ops_.remove(temporary_);
    } catch (...) {
        // The failure that dropped this replacement is the one worth reporting.
    }
}

void Replacement::write(std::string_view bytes)
{
    out_->write(bytes);
}

void Replacement::commit()
{
    out_->finish();
    ops_.rename(temporary_, target_);
    committed_ = true;
}

std::string readWholeFile(FileOps &ops, const fs::path &file)
{
    auto in = ops.openRead(file);
    std::string bytes;
    char buffer[1 << 16];
    while (const std::size_t n = in->read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

void replaceFile(FileOps &ops, const fs::path &target, std::string_view bytes,
                 Durability durability)
{
    Replacement out(ops, target, durability);
    out.write(bytes);
    out.commit();
}

void copyReplacing(FileOps &ops, const fs::path &from, const fs::path &to, Durability durability)
{
    auto in = ops.openRead(from);
    Replacement out(ops, to, durability);
    // Small enough that clearing it costs nothing next to an 80 by 80 portrait.
    std::vector<char> buffer(std::size_t(64) << 10);
    while (const std::size_t n = in->read(buffer.data(), buffer.size()))
        out.write(std::string_view(buffer.data(), n));
    out.commit();
}
