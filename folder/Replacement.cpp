#include "folder/Replacement.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <sys/random.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryMarker = ".varnoth-";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t tagSize = 12;
constexpr std::size_t tailSize = temporaryMarker.size() + tagSize + temporarySuffix.size();

// Fresh from the system each time: a name others could foresee, they could take first.
std::string randomTag()
{
    static const char digits[] = "0123456789abcdef";
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value)
        value = std::random_device{}();
    std::string tag;
    for (std::size_t i = 0; i < tagSize; ++i, value >>= 4)
        tag += digits[value & 0xF];
    return tag;
}

} // namespace

fs::path newTemporaryName(const fs::path &target)
{
    return target.parent_path() / ("." + target.filename().string() + std::string(temporaryMarker) +
                                   randomTag() + std::string(temporarySuffix));
}

bool isTemporaryName(const fs::path &name)
{
    // "." target ".varnoth-" twelve hex digits ".tmp"
    const std::string leaf = name.filename().string();
    if (leaf.size() < 2 + tailSize || leaf.front() != '.' || !leaf.ends_with(temporarySuffix))
        return false;
    const std::size_t marker = leaf.size() - tailSize;
    if (leaf.compare(marker, temporaryMarker.size(), temporaryMarker) != 0)
        return false;
    const std::string_view tag(leaf.data() + marker + temporaryMarker.size(), tagSize);
    return tag.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

fs::path targetOfTemporary(const fs::path &temporary)
{
    const std::string leaf = temporary.filename().string();
    return temporary.parent_path() / leaf.substr(1, leaf.size() - 1 - tailSize);
}

void removeLeftoverTemporaries(FileOps &ops, const fs::path &folder,
                               const std::set<std::string> &targets)
{
    const auto ours = [&](std::string_view name) {
        return isTemporaryName(fs::path(name)) &&
               targets.count(targetOfTemporary(fs::path(name)).string()) != 0;
    };
    for (const std::string &name : ops.list(folder, ours)) {
        try {
            ops.remove(folder / name);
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
        temporary_ = newTemporaryName(target_);
        try {
            out_ = ops_.createNew(temporary_, durability);
            return;
        } catch (const FileError &e) {
            // Only a clash of names is worth another try; anything else is real.
            if (attempt >= 3 || e.systemError != EEXIST)
                throw e.about(target_);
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

template <typename Step> void Replacement::step(Step &&run)
{
    try {
        run();
    } catch (const FileError &e) {
        // The user knows the game file, not our hidden temporary.
        if (e.file == temporary_)
            throw e.about(target_);
        throw;
    }
}

void Replacement::write(std::string_view bytes)
{
    step([&] { out_->write(bytes); });
}

void Replacement::skip(std::uint64_t bytes)
{
    step([&] { out_->skip(bytes); });
}

void Replacement::finish(const std::optional<FileMetadata> &metadata)
{
    step([&] {
        out_->adopt(metadata);
        out_->finish();
    });
}

void Replacement::finishAtMost(const FileMetadata &original)
{
    step([&] {
        out_->adoptAtMost(original);
        out_->finish();
    });
}

void Replacement::commit()
{
    step([&] { ops_.rename(temporary_, target_); });
    committed_ = true;
}

std::string readWholeFile(FileOps &ops, const fs::path &name, std::uint64_t limit)
{
    auto in = ops.openRead(name);
    if (in->size() > limit)
        throw FileError::tooLarge(name, limit);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(in->size()));
    char buffer[1 << 16];
    while (const std::size_t n = in->read(buffer, sizeof buffer)) {
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + n > limit)
            throw FileError::tooLarge(name, limit);
        bytes.append(buffer, n);
    }
    return bytes;
}

void replaceFile(FileOps &ops, const fs::path &target, std::string_view bytes,
                 Durability durability)
{
    Replacement out(ops, target, durability);
    out.write(bytes);
    out.finish();
    out.commit();
}

std::unique_ptr<Replacement> stageCopy(FileOps &ops, const fs::path &from, const fs::path &to,
                                       Durability durability, FileMetadata *source,
                                       std::uint64_t limit, std::uint64_t *copied, CopyHash *hash)
{
    auto in = ops.openRead(from);
    if (source)
        *source = in->metadata();
    if (in->size() > limit)
        throw FileError::tooLarge(from, limit);
    auto out = std::make_unique<Replacement>(ops, to, durability);
    // Never more than the file had when it was opened: a file that grows meanwhile cannot
    // fill the disk.
    std::uint64_t left = in->size();
    std::vector<char> buffer(std::size_t(64) << 10);
    static const std::vector<char> zeros(buffer.size());
    while (left > 0) {
        const std::size_t n = in->read(buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
        if (n == 0) // cut short meanwhile: no copy of a part
            throw FileError::system(from, FileAction::Read, ENODATA);
        // A block of zeros stays a hole: a sparse portrait's copy costs what its data does.
        const std::string_view bytes(buffer.data(), n);
        if (std::memcmp(buffer.data(), zeros.data(), n) == 0)
            out->skip(n);
        else
            out->write(bytes);
        if (hash)
            hash->add(bytes);
        left -= n;
    }
    if (copied)
        *copied = in->size();
    return out;
}
