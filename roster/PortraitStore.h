#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"
#include "roster/PlayerRoster.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The portrait files player1.bmp to player8.bmp and their working copies 1.bmp to 8.bmp,
// all in the game folder. The editor shows and changes only the working copies; a save
// commits them (GameFiles). Player numbers here are 1 to 8.
class PortraitStore
{
public:
    explicit PortraitStore(FileOps &ops);

    static std::string portraitName(int player);    // "player3.bmp"
    static std::string workingCopyName(int player); // "3.bmp"

    // Copies playerN.bmp to N.bmp, replacing any working copy there. A portrait that is a
    // link is read where it leads, only if that is inside the game folder. The working copy
    // is readable by no one who cannot read the portrait.
    void openWorkingCopy(int player);
    // The same, for a portrait already looked at (status of portraitName(player)).
    void openWorkingCopy(int player, const FileStatus &portrait);
    // Replaces N.bmp with the given bytes (a new picture from the chooser), readable by no
    // one who cannot read the portrait, nor the picture it came from (picked, where known).
    void storeWorkingCopy(int player, std::string_view bytes,
                          const std::optional<FileMetadata> &picked = std::nullopt);
    // Opens N.bmp to be shown; a link there is refused, never followed.
    std::unique_ptr<InputFile> readWorkingCopy(int player);
    // Deletes the working copies of players 1 to count in order. One that cannot be
    // deleted does not stop the others; the failures are given back.
    std::vector<FileError> discard(int count = PlayerCount);

private:
    FileOps &ops_;
};
