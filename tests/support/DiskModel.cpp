/*
 * An in-memory disk behind FileOps that models what a power cut keeps: every operation first calls
 * step(), which counts it and throws PowerCut from a chosen step on. Each file is an inode holding
 * its current bytes and the bytes forced to the disk, if any. names_ maps names to inodes as the
 * program sees them, forced_ as the disk holds them, and unforced_ keeps, in order, each name
 * change that no syncFolder has forced yet. afterPowerCut() lays subsets of those changes over
 * forced_ to give the folders a cut could leave.
 */
#include "DiskModel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// It keeps an inode index rather than a reference, because inodes_ may grow and move while the
// file is open.
class ModelOutput : public OutputFile
{
public:
    ModelOutput(DiskModel &disk, int id, Durability durability)
        : disk_(disk), id_(id), durability_(durability)
    {}
    void write(std::string_view bytes) override
    {
        // Each write is a step of its own, so a cut can fall between any two writes of one file.
        disk_.step();
        disk_.inode(id_).bytes.append(bytes);
    }
    void skip(std::uint64_t bytes) override
    {
        disk_.step();
        disk_.inode(id_).bytes.append(bytes, '\0');
    }
    // Metadata is not modelled: adopting costs a step and changes nothing.
    void adopt(const std::optional<FileMetadata> &) override { disk_.step(); }
    void adoptAtMost(const FileMetadata &) override { disk_.step(); }
    void finish() override
    {
        disk_.step();
        // Only a Durable finish copies the bytes to the disk; a file made by createNew and never
        // finished this way stays without forced bytes and reads as Lost after a cut.
        if (durability_ == Durability::Durable)
            disk_.inode(id_).forced = disk_.inode(id_).bytes;
    }

private:
    DiskModel &disk_;
    int id_;
    Durability durability_;
};

} // namespace

std::size_t BytesInput::read(char *buffer, std::size_t size)
{
    // Returns 0 once every byte has been read.
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

FileMetadata BytesInput::metadata() const
{
    // Mode 0644, owned by the effective user and group.
    return {0644, ::geteuid(), ::getegid()};
}

DiskModel::DiskModel(const Files &files, const Links &links) : links_(links)
{
    for (const auto &[name, bytes] : files) {
        // A file given at construction is already on the disk: its forced bytes equal its bytes,
        // and both name maps hold it.
        inodes_.push_back({bytes, bytes});
        names_[name] = forced_[name] = static_cast<int>(inodes_.size()) - 1;
    }
}

void DiskModel::step()
{
    ++steps_;
    // cutAt_ of 0 never cuts. After cutAfter(2) with steps_ at 3, cutAt_ is 6: steps 4 and 5 run,
    // step 6 throws.
    if (cutAt_ && steps_ >= cutAt_) {
        // Held at the cut, so every later step throws too and steps() keeps reporting the cut
        // point.
        steps_ = cutAt_; // nothing more happens
        throw PowerCut{};
    }
}

void DiskModel::settle()
{
    for (Inode &inode : inodes_)
        inode.forced = inode.bytes;
    forced_ = names_;
    unforced_.clear();
}

void DiskModel::change(Change names)
{
    // An empty id removes the name, any other id points it at that inode.
    for (const auto &[name, id] : names) {
        if (id)
            names_[name] = *id;
        else
            names_.erase(name);
    }
    // The whole change is kept as one entry, so both names of a rename are kept or lost together.
    unforced_.push_back(std::move(names));
}

DiskModel::Files DiskModel::files() const
{
    Files files;
    for (const auto &[name, id] : names_)
        files[name] = inodes_.at(static_cast<std::size_t>(id)).bytes;
    return files;
}

std::vector<DiskModel::Files> DiskModel::afterPowerCut() const
{
    const std::size_t n = unforced_.size();
    // The change sets tried are none, all, then each change alone and all but each; for n changes
    // that is 2n+2 sets, and with n of 1 the sets repeat.
    std::vector<std::vector<bool>> kept = {std::vector<bool>(n, false), std::vector<bool>(n, true)};
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<bool> alone(n, false), allBut(n, true);
        alone[i] = true;
        allBut[i] = false;
        kept.push_back(alone);
        kept.push_back(allBut);
    }
    std::vector<Files> outcomes;
    for (const auto &which : kept) {
        std::map<std::string, int> names = forced_;
        // The kept changes are laid over forced_ in the order they were made.
        for (std::size_t i = 0; i < n; ++i) {
            if (!which[i])
                continue;
            for (const auto &[name, id] : unforced_[i]) {
                if (id)
                    names[name] = *id;
                else
                    names.erase(name);
            }
        }
        Files files;
        for (const auto &[name, id] : names)
            files[name] = inodes_.at(static_cast<std::size_t>(id)).forced.value_or(Lost);
        // Sets of changes that lead to the same folder give one outcome.
        if (std::find(outcomes.begin(), outcomes.end(), files) == outcomes.end())
            outcomes.push_back(files);
    }
    return outcomes;
}

std::unique_ptr<InputFile> DiskModel::openRead(const fs::path &name)
{
    step();
    // A link name is refused as a link before its target is looked up.
    if (links_.count(name.string())) // never followed
        throw FileError::notAFile(name, FileError::Kind::Link);
    const auto it = names_.find(name.string());
    if (it == names_.end())
        throw FileError::system(name, FileAction::Open, ENOENT);
    return std::make_unique<BytesInput>(inode(it->second).bytes);
}

std::unique_ptr<OutputFile> DiskModel::createNew(const fs::path &name, Durability durability)
{
    step();
    if (names_.count(name.string()) || links_.count(name.string()))
        throw FileError::system(name, FileAction::Create, EEXIST);
    // A new inode starts with no forced bytes.
    inodes_.push_back({});
    const int id = static_cast<int>(inodes_.size()) - 1;
    change({{name.string(), id}});
    return std::make_unique<ModelOutput>(*this, id, durability);
}

void DiskModel::rename(const fs::path &from, const fs::path &to)
{
    step();
    if (links_.count(from.string()) || links_.count(to.string()))
        throw std::logic_error("the model's links never change: " + from.string());
    const auto it = names_.find(from.string());
    if (it == names_.end())
        throw FileError::system(to, FileAction::Replace, ENOENT);
    // One change: the target takes the inode and the source name goes.
    change({{to.string(), it->second}, {from.string(), std::nullopt}});
}

bool DiskModel::remove(const fs::path &name)
{
    step();
    if (!names_.count(name.string()))
        return false;
    change({{name.string(), std::nullopt}});
    return true;
}

FileStatus DiskModel::status(const fs::path &name)
{
    step();
    FileStatus status;
    const auto link = links_.find(name.string());
    status.isLink = link != links_.end();
    // A link reports the file it leads to: its existence and size are the target's.
    status.place = status.isLink ? fs::path(link->second) : name;
    status.exists = status.regular = names_.count(status.place.string()) > 0;
    if (status.exists)
        status.size =
            inodes_.at(static_cast<std::size_t>(names_.at(status.place.string()))).bytes.size();
    // Everything here is this user's, as in a game folder of their own.
    status.metadata = {0644, ::geteuid(), ::getegid()};
    status.folderOwner = ::geteuid();
    status.entryExists = status.isLink || status.exists;
    status.entryOwner = status.entryFolderOwner = ::geteuid();
    return status;
}

void DiskModel::syncFolder(const fs::path &folder)
{
    step();
    for (Change &names : unforced_) {
        std::erase_if(names, [&](const auto &entry) {
            // A name is forced only when its parent path is exactly this folder; a rename between
            // two folders is forced one name at a time.
            if (fs::path(entry.first).parent_path() != folder)
                return false; // another folder's: as unforced as before
            if (entry.second)
                forced_[entry.first] = *entry.second;
            else
                forced_.erase(entry.first);
            return true;
        });
    }
    // A change whose names have all been forced is dropped.
    std::erase_if(unforced_, [](const Change &names) { return names.empty(); });
}

std::vector<std::string> DiskModel::list(const fs::path &folder,
                                         const std::function<bool(std::string_view)> &wanted)
{
    step();
    std::vector<std::string> names;
    for (const auto &[name, id] : names_) {
        const fs::path path(name);
        // Only names directly inside folder are listed, as bare file names, in the map's sorted
        // order.
        if (path.parent_path() == folder && wanted(path.filename().string()))
            names.push_back(path.filename().string());
    }
    return names;
}
