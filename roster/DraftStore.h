#pragma once

#include "folder/FileOps.h"
#include "folder/FolderHandle.h"
#include "roster/Draft.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where the drafts of this user are: a folder of their own, never a game folder.
struct DraftPlace
{
    std::filesystem::path folder; // $XDG_STATE_HOME/varnoth, or ~/.local/state/varnoth
    std::string machine;          // this computer (/etc/machine-id)
    std::string game;             // the game's folder, as a full path
    std::uint64_t device = 0;     // the file system that holds it

    // This user's place for the game in gameFolder; nothing where there is no home.
    static std::optional<DraftPlace> forGame(const std::filesystem::path &gameFolder);
    // The folder, made if need be, and opened only as this user's own and private (mode
    // 0700, as it is made, or made so): anything else there throws FileError naming it.
    FolderHandle open() const;
};

// The drafts in one user's drafts folder, reached through ops: for each game, its draft
// ("<id>.draft") and the pictures it keeps ("<id>.picture3-<tag>.bmp"), id telling the
// computer and the game's folder. Written as a save is written: each picture, then the
// draft, whole on the disk before it replaces the one before; so a draft is whole or is
// the previous one, never torn.
class DraftStore
{
public:
    // Drafts not written nor offered for this long are dropped.
    static constexpr std::int64_t KeptFor = 30 * 24 * 3600;

    DraftStore(FileOps &ops, std::string_view machine, std::string_view game);

    // The game's draft, if one is kept. A picture of it that is not whole, or missing, is
    // left out; a draft of another computer or game (the same name) is none.
    std::optional<Draft> read();
    // Keeps a picked picture for player: copied in under a name of its own, whole on the
    // disk, at most limit bytes (FileError TooLarge past it).
    DraftPicture keepPicture(int player, InputFile &picture, std::uint64_t limit);
    // A kept picture, opened to be read.
    std::unique_ptr<InputFile> openPicture(const DraftPicture &picture);
    // Puts draft in place of the one kept, whole; then drops the pictures it no longer names.
    void write(const Draft &draft);
    // Removes the draft and every picture it kept.
    void remove();

    // Removes, of this computer's drafts in the folder, those whose game was not opened for
    // KeptFor, and those whose game's folder is gone (isGone). Others' are left alone; one
    // that cannot be read goes once it is that old itself.
    static void tidy(FileOps &ops, std::string_view machine, std::int64_t now,
                     const std::function<bool(const Draft &draft)> &isGone);
    // Whether the game's folder of draft is gone for good: it is not there, and the folder
    // that held it is, on the same file system (a stick that is not plugged in is not gone).
    static bool folderIsGone(const Draft &draft);

private:
    void removePicturesBut(const Draft &draft);

    FileOps &ops_;
    std::string machine_;
    std::string game_;
    std::string id_;
};
