#include "roster/PortraitStore.h"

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

std::vector<FileError> PortraitStore::discard(int count)
{
    std::vector<FileError> failures;
    for (int player = 1; player <= count; ++player) {
        try {
            ops_.remove(workingCopyPath(player));
        } catch (const FileError &e) {
            failures.push_back(e);
        }
    }
    return failures;
}
