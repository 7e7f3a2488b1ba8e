#pragma once

#include "folder/FileOps.h"
#include "folder/KeyedHash.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Writes a file safely: into a fresh temporary file beside it, flushed, then renamed over
// it. Until commit(), the old file is untouched; a Replacement that is dropped without
// commit() removes its temporary file. Failures name the target, never the temporary.
class Replacement
{
public:
    Replacement(FileOps &ops, std::filesystem::path target, Durability durability);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    void write(std::string_view bytes);
    // bytes of zeros, kept as a hole where the file system allows (OutputFile::skip).
    void skip(std::uint64_t bytes);
    // Flushes, gives it the metadata (OutputFile::adopt), and closes it; it is then ready
    // to be renamed.
    void finish(const std::optional<FileMetadata> &metadata = std::nullopt);
    // The same, readable by no one who cannot read original (OutputFile::adoptAtMost).
    void finishAtMost(const FileMetadata &original);
    // Renames the finished file over its target.
    void commit();

    const std::filesystem::path &temporary() const { return temporary_; }
    // The temporary's descriptor until finish(), for a writer of its own; -1 where none.
    int descriptor() const { return out_ ? out_->descriptor() : -1; }
    const std::filesystem::path &target() const { return target_; }
    // Leaves the finished temporary in place for someone else to rename.
    void release() { committed_ = true; }

private:
    template <typename Step> void step(Step &&run);

    FileOps &ops_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<OutputFile> out_;
    bool committed_ = false;
};

// The largest players.dat can be: 48 lines typed by hand are a few kilobytes, and a file
// just under this costs well under 100 MiB of memory in the editor.
inline constexpr std::uint64_t WholeFileLimit = 1 << 20;

// The largest picture worth copying: an 80 by 80 portrait is 19 KiB, and the largest
// picture the toolkit decodes in the chooser (128 MiB of pixels) becomes a bitmap of at
// most that and its header; a copy never fills the disk.
inline constexpr std::uint64_t CopyLimit = std::uint64_t(160) << 20;

// Whole-file helpers built on FileOps.
// Reads a file of at most limit bytes; a larger one is refused before it is read.
std::string readWholeFile(FileOps &ops, const std::filesystem::path &name,
                          std::uint64_t limit = WholeFileLimit);
void replaceFile(FileOps &ops, const std::filesystem::path &target, std::string_view bytes,
                 Durability durability);
// Copies from into a new temporary file beside to, to be finished and committed. The
// metadata of the file copied (the one opened) goes to source where given.
// A file past limit bytes is refused (FileError TooLarge); one that ends before the size it
// had when opened is a failure, never half a copy. The bytes copied go to copied, and
// through hash where given.
std::unique_ptr<Replacement> stageCopy(FileOps &ops, const std::filesystem::path &from,
                                       const std::filesystem::path &to, Durability durability,
                                       FileMetadata *source = nullptr,
                                       std::uint64_t limit = CopyLimit,
                                       std::uint64_t *copied = nullptr, CopyHash *hash = nullptr);

// A fresh name for a temporary beside target, as Replacement gives them: hidden, and
// unforeseeable, so that nobody can take it first.
std::filesystem::path newTemporaryName(const std::filesystem::path &target);
// True for the names Replacement gives its temporary files.
bool isTemporaryName(const std::filesystem::path &name);
// The temporary's target: "art/player3.bmp" for "art/.player3.bmp.varnoth-0123456789ab.tmp".
std::filesystem::path targetOfTemporary(const std::filesystem::path &temporary);
// Removes from folder the temporary files a killed editor left for the files named targets
// there; nothing else, however it is named.
void removeLeftoverTemporaries(FileOps &ops, const std::filesystem::path &folder,
                               const std::set<std::string> &targets);
