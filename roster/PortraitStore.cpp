#include "roster/PortraitStore.h"

#include "folder/ReplaceRule.h"
#include "folder/Replacement.h"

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

void PortraitStore::openWorkingCopy(int player)
{
    openWorkingCopy(player, ops_.status(portraitName(player)));
}

void PortraitStore::openWorkingCopy(int player, const FileStatus &portrait)
{
    const std::string name = portraitName(player);
    if (portrait.leadsOut)
        throw FileError::linkOut(name, portrait.pointsTo);
    const std::string copyName = workingCopyName(player);
    if (auto taken = takenRefusal(copyName, ops_.status(copyName), ::geteuid()))
        throw *taken;
    try {
        // Working copies are made anew at every start: a power cut cannot cost anything there.
        // Held to the file copied, whatever has its name by now.
        FileMetadata copied;
        auto copy =
            stageCopy(ops_, portrait.place, workingCopyName(player), Durability::Volatile, &copied);
        copy->finishAtMost(copied);
        copy->commit();
    } catch (const FileError &e) {
        // Named as the user knows it, also where it is a link to another name.
        throw e.file == portrait.place ? e.about(name) : e;
    }
}

void PortraitStore::storeWorkingCopy(int player, std::string_view bytes,
                                     const std::optional<FileMetadata> &picked)
{
    const std::string copyName = workingCopyName(player);
    if (auto taken = takenRefusal(copyName, ops_.status(copyName), ::geteuid()))
        throw *taken;
    FileMetadata limit = limitOf(ops_.status(portraitName(player)));
    if (picked) {
        // A private photo tried in the chooser stays private while it is a working copy.
        limit.mode &= picked->mode;
        if (picked->group != limit.group)
            limit.mode &= ~0070u;
    }
    Replacement out(ops_, workingCopyName(player), Durability::Volatile);
    out.write(bytes);
    out.finishAtMost(limit);
    out.commit();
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
