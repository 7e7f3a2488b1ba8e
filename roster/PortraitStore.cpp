#include "roster/PortraitStore.h"

#include "roster/FileError.h"
#include "roster/PlayerRoster.h"

#include <vector>

namespace fs = std::filesystem;

PortraitStore::PortraitStore(FileOps &ops, fs::path folder) : ops_(ops), folder_(std::move(folder))
{}

std::string PortraitStore::portraitName(int player)
{
    return "player" + std::to_string(player) + ".bmp";
}

std::string PortraitStore::workingCopyName(int player)
{
    return std::to_string(player) + ".bmp";
}

fs::path PortraitStore::portraitPath(int player) const
{
    return folder_ / portraitName(player);
}

fs::path PortraitStore::workingCopyPath(int player) const
{
    return folder_ / workingCopyName(player);
}

void PortraitStore::openWorkingCopy(int player)
{
    // Working copies are made anew at every start: a power cut cannot cost anything there.
    copyReplacing(ops_, portraitPath(player), workingCopyPath(player), Durability::Volatile);
}

void PortraitStore::storeWorkingCopy(int player, std::string_view bytes)
{
    replaceFile(ops_, workingCopyPath(player), bytes, Durability::Volatile);
}

void PortraitStore::commit(int player)
{
    // Copy, then rename over the portrait: unlike delete-then-rename, no failure can
    // leave the player without a portrait, and the working copy is never lost either.
    copyReplacing(ops_, workingCopyPath(player), portraitPath(player), Durability::Durable);
}

void PortraitStore::discardAll()
{
    discardFirst(PlayerCount);
}

void PortraitStore::discardFirst(int count)
{
    std::vector<std::string> failures;
    for (int player = 1; player <= count; ++player) {
        try {
            ops_.remove(workingCopyPath(player));
        } catch (const FileError &e) {
            failures.emplace_back(e.what());
        }
    }
    if (failures.empty())
        return;
    std::string message = "These working copies were left behind:";
    for (const auto &failure : failures)
        message += "\n" + failure;
    throw FileError(message);
}
