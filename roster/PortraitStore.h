#pragma once

#include "roster/FileOps.h"

#include <filesystem>
#include <string>
#include <string_view>

// The portrait files player1.bmp to player8.bmp and their working copies 1.bmp to 8.bmp,
// all in one folder (the working directory by default). The editor shows and changes only
// the working copies; a save commits them. Player numbers here are 1 to 8.
class PortraitStore
{
public:
    explicit PortraitStore(FileOps &ops = systemFileOps(), std::filesystem::path folder = {});

    static std::string portraitName(int player);    // "player3.bmp"
    static std::string workingCopyName(int player); // "3.bmp"

    std::filesystem::path portraitPath(int player) const;
    std::filesystem::path workingCopyPath(int player) const;

    // Copies playerN.bmp to N.bmp, replacing any working copy there.
    void openWorkingCopy(int player);
    // Replaces N.bmp with the given bytes (a new picture from the chooser).
    void storeWorkingCopy(int player, std::string_view bytes);
    // Makes playerN.bmp hold what N.bmp holds; N.bmp stays as it is. playerN.bmp is
    // replaced by one atomic rename, so it is never missing or half written.
    void commit(int player);
    // Deletes 1.bmp to 8.bmp in order. One that cannot be deleted does not stop the
    // others; the failures are thrown together, once, afterwards.
    void discardAll();
    // Deletes the working copies of players 1 to count (those made before a failure).
    void discardFirst(int count);

private:
    FileOps &ops_;
    std::filesystem::path folder_;
};
