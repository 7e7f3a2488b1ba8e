#pragma once

#include "roster/FileError.h"
#include "roster/FileOps.h"
#include "roster/PlayerRoster.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The portrait files player1.bmp to player8.bmp and their working copies 1.bmp to 8.bmp,
// all in one folder (the working directory by default). The editor shows and changes only
// the working copies; a save commits them (GameFiles). Player numbers here are 1 to 8.
class PortraitStore
{
public:
    explicit PortraitStore(FileOps &ops, std::filesystem::path folder = {});

    static std::string portraitName(int player);    // "player3.bmp"
    static std::string workingCopyName(int player); // "3.bmp"

    std::filesystem::path portraitPath(int player) const;
    std::filesystem::path workingCopyPath(int player) const;

    // Copies playerN.bmp to N.bmp, replacing any working copy there.
    void openWorkingCopy(int player);
    // Replaces N.bmp with the given bytes (a new picture from the chooser).
    void storeWorkingCopy(int player, std::string_view bytes);
    // Deletes the working copies of players 1 to count in order. One that cannot be
    // deleted does not stop the others; the failures are given back.
    std::vector<FileError> discard(int count = PlayerCount);

private:
    FileOps &ops_;
    std::filesystem::path folder_;
};
