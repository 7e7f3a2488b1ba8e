#include "roster/PortraitStore.h"

#include "folder/ReplaceRule.h"
#include "folder/Replacement.h"

#include <cerrno>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The metadata a working copy of this portrait may have at most: the portrait's own, or,
// without a portrait to compare with, this user's alone.
FileMetadata limitOf(const FileStatus &portrait)
{
    if (portrait.exists && !portrait.leadsOut)
        return portrait.metadata;
    return {0600, static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid())};
}

} // namespace

PortraitStore::PortraitStore(FileOps &ops) : ops_(ops) {}

std::string PortraitStore::portraitName(int player)
{
    return "player" + std::to_string(player) + ".bmp";
}

std::string PortraitStore::workingCopyName(int player)
{
    return std::to_string(player) + ".bmp";
}

std::uint64_t PortraitStore::openWorkingCopy(int player)
{
    return openWorkingCopy(player, ops_.status(portraitName(player)));
}

void PortraitStore::refuseIfTaken(const FileError &e, const std::string &copyName)
{
    // Tried first, and only a refusal put in these words: a network file system may show
    // this user's own files under another number.
    if (e.problem == FileError::Problem::System &&
        (e.systemError == EPERM || e.systemError == EACCES || e.systemError == EISDIR)) {
        if (auto taken = takenRefusal(copyName, ops_.status(copyName), ::geteuid()))
            throw *taken;
    }
}

std::uint64_t PortraitStore::openWorkingCopy(int player, const FileStatus &portrait,
                                             std::uint64_t limit)
{
    const std::string name = portraitName(player);
    if (portrait.leadsOut)
        throw FileError::linkOut(name, portrait.pointsTo);
    const std::string copyName = workingCopyName(player);
    try {
        // Working copies are made anew at every start: a power cut cannot cost anything there.
        // Held to the file copied, whatever has its name by now.
        FileMetadata copied;
        std::uint64_t size = 0;
        auto copy =
            stageCopy(ops_, portrait.place, copyName, Durability::Volatile, &copied, limit, &size);
        copy->finishAtMost(copied);
        copy->commit();
        return size;
    } catch (const FileError &e) {
        refuseIfTaken(e, copyName);
        // Named as the user knows it, also where it is a link to another name.
        throw e.file == portrait.place ? e.about(name) : e;
    }
}

void PortraitStore::storeWorkingCopy(int player, std::string_view bytes,
                                     const std::optional<FileMetadata> &picked)
{
    const std::string copyName = workingCopyName(player);
    // Within the game's budget: a save would make it a portrait, and a game past the budget
    // does not open.
    if (bytes.size() > CopyLimit)
        throw FileError::tooLarge(copyName, CopyLimit);
    std::uint64_t together = bytes.size();
    for (int other = 1; other <= PlayerCount; ++other) {
        if (other != player)
            together += ops_.status(workingCopyName(other)).size;
    }
    if (together > PortraitsLimit)
        throw FileError::tooLargeTogether(copyName, together, PortraitsLimit);
    FileMetadata limit = limitOf(ops_.status(portraitName(player)));
    if (picked) {
        // A private photo tried in the chooser stays private while it is a working copy.
        limit.mode &= picked->mode;
        if (picked->group != limit.group)
            limit.mode &= ~0070u;
    }
    try {
        Replacement out(ops_, copyName, Durability::Volatile);
        out.write(bytes);
        out.finishAtMost(limit);
        out.commit();
    } catch (const FileError &e) {
        refuseIfTaken(e, copyName);
        throw;
    }
}

std::unique_ptr<InputFile> PortraitStore::readWorkingCopy(int player)
{
    return ops_.openRead(workingCopyName(player));
}

std::vector<FileError> PortraitStore::discard(int count)
{
    std::vector<FileError> failures;
    for (int player = 1; player <= count; ++player) {
        try {
            ops_.remove(workingCopyName(player));
        } catch (const FileError &e) {
            failures.push_back(e);
        }
    }
    return failures;
}
