#pragma once

#include "folder/CopyRecord.h"
#include "folder/FileError.h"
#include "folder/FileOps.h"
#include "folder/Replacement.h"
#include "roster/PlayerRoster.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The most the eight portraits may hold together: the working copies are copies of them,
// made at every start. Eight photographs of 6000 by 4000 pixels fit (69 MiB each as
// bitmaps); the game shows 80 by 80.
inline constexpr std::uint64_t PortraitsLimit = std::uint64_t(640) << 20;

// Files of the user's where the working copies belong (FileError UsersFile, one each): the
// game cannot open until they are moved.
class UsersFiles : public std::runtime_error
{
public:
    explicit UsersFiles(std::vector<FileError> files_)
        : std::runtime_error("files of the user's at the working copies' names"),
          files(std::move(files_))
    {}
    std::vector<FileError> files;
};

// The portrait files player1.bmp to player8.bmp and their working copies 1.bmp to 8.bmp,
// all in the game folder. The editor shows and changes only the working copies; a save
// commits them (GameFiles). Player numbers here are 1 to 8.
//
// The working copies' names are the editor's only while it made what is there: each copy
// is recorded (CopyRecord) before it takes its name, and nothing else at those names is
// ever overwritten or removed.
class PortraitStore
{
public:
    // A working copy written under a temporary name, not yet in its place.
    struct StagedCopy
    {
        int player = 0;
        std::unique_ptr<Replacement> file;
        CopyRecord::Made made;
    };

    // checkStillHeld: throws (GameLock::TakenOver) when this editor no longer holds the
    // game; asked before any working copy is written (none: never asked).
    explicit PortraitStore(FileOps &ops, std::function<void()> checkStillHeld = {});

    static std::string portraitName(int player);    // "player3.bmp"
    static std::string workingCopyName(int player); // "3.bmp"
    // The portrait of player as the folder names it ("PLAYER3.BMP"), where that differs.
    void setPortraitName(int player, std::string name);
    const std::string &portraitFile(int player) const;

    // Before the game opens: the working copies' names hold nothing, or copies an editor
    // of this game left when it was killed (the record it left names them), which become
    // this editor's to replace. Anything else there is the user's: throws UsersFiles,
    // naming each, and nothing has changed. readableAs: who may read the record, as the
    // game's own files say.
    void claimNames(const std::optional<FileMetadata> &readableAs = std::nullopt);

    // Copies playerN.bmp to a temporary for N.bmp and gives back its size. A portrait that
    // is a link is read where it leads, only if that is inside the game folder. The copy
    // is readable by no one who cannot read the portrait. limit: the most it may hold
    // (FileError TooLarge past it); portrait: its status, as looked at.
    StagedCopy stageWorkingCopy(int player, const FileStatus &portrait,
                                std::uint64_t limit = CopyLimit);
    // Records the staged copies, then puts each in its place. On a failure, those put in
    // place are the editor's own, still recorded.
    void commitWorkingCopies(std::vector<StagedCopy> &staged);

    // Makes N.bmp anew from playerN.bmp (staged and committed at once), where nothing of
    // the user's is at N.bmp (FileError UsersFile); gives back its size.
    std::uint64_t openWorkingCopy(int player);
    // A new picture for player's working copy, from the chooser: a temporary beside N.bmp
    // to be written through its descriptor (by the picture decoder), then committed.
    // Something at N.bmp that is not the editor's copy is never replaced (FileError
    // UsersFile).
    StagedCopy stageNewPicture(int player);
    // Puts the picture written into staged in place of N.bmp, readable by no one who
    // cannot read the portrait, nor the picture it came from (picked, where known). A
    // picture past CopyLimit, or past PortraitsLimit with the other working copies, is
    // refused (FileError TooLarge, TooLargeTogether, naming name, the picture the user
    // knows): a save would make a game that does not open.
    void commitNewPicture(StagedCopy &staged, const std::string &name,
                          const std::optional<FileMetadata> &picked = std::nullopt);
    // Replaces N.bmp with the given bytes (a picture put back from a draft), as the two
    // above do.
    void storeWorkingCopy(int player, std::string_view bytes,
                          const std::optional<FileMetadata> &picked = std::nullopt);
    // Opens N.bmp to be shown; a link there is refused, never followed.
    std::unique_ptr<InputFile> readWorkingCopy(int player);
    // Deletes the working copies in order 1 to 8, each only if it is still the copy this
    // editor made (or took over); then the record, once no copy of the editor's is left.
    // One that cannot be deleted does not stop the others; the failures are given back.
    std::vector<FileError> discard();

private:
    // Throws FileError Taken where e, a failure to replace the working copy copyName, was
    // met because another user's file holds the name in a shared sticky folder.
    void refuseIfTaken(const FileError &e, const std::string &copyName);
    // Throws FileError UsersFile unless N.bmp holds nothing or this editor's own copy.
    void refuseUsersFile(int player);
    // The user's file at player's working copy's name, as a failure; nothing where the name
    // holds nothing, or a copy of the editor's.
    std::optional<FileError> usersFileAt(int player, FileAction action);

    FileOps &ops_;
    std::function<void()> checkStillHeld_;
    CopyRecord record_;
    std::optional<FileMetadata> readableAs_;
    std::array<std::string, PlayerCount> portraits_; // as the folder names them
    bool wroteRecord_ = false;                       // the record in the folder is this editor's
};
