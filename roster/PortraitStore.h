#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"
#include "folder/Replacement.h"
#include "roster/PlayerRoster.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most the eight portraits may hold together: the working copies are copies of them,
// made at every start. Eight photographs of 6000 by 4000 pixels fit (69 MiB each as
// bitmaps); the game shows 80 by 80.
inline constexpr std::uint64_t PortraitsLimit = std::uint64_t(640) << 20;

// The portrait files player1.bmp to player8.bmp and their working copies 1.bmp to 8.bmp,
// all in the game folder. The editor shows and changes only the working copies; a save
// commits them (GameFiles). Player numbers here are 1 to 8.
class PortraitStore
{
public:
    explicit PortraitStore(FileOps &ops);

    static std::string portraitName(int player);    // "player3.bmp"
    static std::string workingCopyName(int player); // "3.bmp"

    // Copies playerN.bmp to N.bmp, replacing any working copy there, and gives back its
    // size. A portrait that is a link is read where it leads, only if that is inside the
    // game folder. The working copy is readable by no one who cannot read the portrait.
    std::uint64_t openWorkingCopy(int player);
    // The same, for a portrait already looked at (status of portraitName(player)), of at
    // most limit bytes (FileError TooLarge past it).
    std::uint64_t openWorkingCopy(int player, const FileStatus &portrait,
                                  std::uint64_t limit = CopyLimit);
    // Replaces N.bmp with the given bytes (a new picture from the chooser), readable by no
    // one who cannot read the portrait, nor the picture it came from (picked, where known).
    // Bytes past CopyLimit, or past PortraitsLimit with the other working copies, are
    // refused (FileError TooLarge, TooLargeTogether): a save would make a game that does
    // not open.
    void storeWorkingCopy(int player, std::string_view bytes,
                          const std::optional<FileMetadata> &picked = std::nullopt);
    // Opens N.bmp to be shown; a link there is refused, never followed.
    std::unique_ptr<InputFile> readWorkingCopy(int player);
    // Deletes the working copies of players 1 to count in order. One that cannot be
    // deleted does not stop the others; the failures are given back.
    std::vector<FileError> discard(int count = PlayerCount);

private:
    // Throws FileError Taken where e, a failure to replace the working copy copyName, was
    // met because another user's file holds the name in a shared sticky folder.
    void refuseIfTaken(const FileError &e, const std::string &copyName);

    FileOps &ops_;
};
