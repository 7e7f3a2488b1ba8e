#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"
#include "folder/SaveJournal.h"
#include "roster/PlayerRoster.h"
#include "roster/PortraitStore.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What a save did besides saving.
struct SaveReport
{
    // Players whose working copy had gone (or had become a link): their portraits stayed
    // as they were.
    std::vector<int> keptPortraits;
    // Working copies that could not be made again from those portraits.
    std::vector<FileError> notRemade;
};

// The game's long steps, for what they say of themselves.
enum class GameStep { Opening, Saving };

// What the game's files tell the program around them, and ask it; any may be empty.
struct GameHooks
{
    // A file of step is being worked on: the done-th of of ("player5.bmp", 3, 9).
    std::function<void(GameStep step, const std::string &file, int done, int of)> progress;
    // A step of GameFiles::open is done ("game files looked at", "roll-forward",
    // "players.dat and working copies"), for the start-up trace.
    std::function<void(const char *step)> stepDone;
    // One working copy was made, in this many milliseconds (made one after each record).
    std::function<void(double milliseconds)> workingCopyMade;
    // Throws (GameLock::TakenOver) when this editor no longer holds the game: asked before
    // a save's commit point and before discard() removes anything.
    std::function<void()> checkStillHeld;
};

// The game in one folder, as the editor works on it: players.dat, the portraits and the
// working copies, all reached through ops. Every step the user's start-up, save and close
// take on the files.
class GameFiles
{
public:
    explicit GameFiles(FileOps &ops, GameHooks hooks = {});

    // Finds the game's files whatever their letter case (names()), finishes a save that
    // was cut short, reads players.dat and makes each player's working
    // copy right after that player's record. A game file that is a link out of the game
    // folder refuses the game before anything is read. On a failure the working copies made
    // so far are removed again; the game files have not changed, unless an UnfinishedSave
    // says which were saved.
    PlayerRoster open();

    // Removes the temporaries a killed editor left beside the game's files (none while a
    // journal is there: they are its roll-forward's). It reads the whole game folder, so
    // the editor does it once its window is up, not before.
    void removeLeftovers();

    // Saves the roster and every working copy as one transaction: first every game file
    // is checked (replaceRefusal) and staged beside its target, then a journal marks the
    // commit point, then the staged files are renamed into place. A FileError means nothing
    // changed; an UnfinishedSave that the commit point was passed. Each game file keeps its
    // permission bits, owner and group, and a game file that is a link inside the game
    // folder stays one.
    SaveReport save(const PlayerRoster &roster);

    // Deletes the working copies; the failures are given back.
    std::vector<FileError> discard();

    // The game files a save could not replace as they are now (replaceRefusal), each with
    // why: a game the user may only look at.
    std::vector<FileError> unreplaceable();

    // The game's files as they are now (each one's size and time), to tell later whether
    // anything changed them meanwhile.
    std::string fingerprint();

    PortraitStore &portraits() { return portraits_; }

    // The nine files a save replaces, players.dat first, as the game names them.
    static std::vector<std::filesystem::path> gameFiles();
    // The same as this folder names them (PLAYERS.DAT from a FAT stick): found by open(),
    // and saved back under those names.
    const std::vector<std::filesystem::path> &names() const { return names_; }

private:
    // Where each game file is, as status() says, each checked to lead to a file of its own
    // inside the folder (FileError LinkOut, LinkInside).
    std::vector<FileStatus> gameFileStatuses();
    // The same, the names looked for again in any letter case where one is not there
    // (names_, also for the portraits).
    std::vector<FileStatus> findGameFiles();
    void stepDone(const char *step) const;

    // Remembers the game's files as this editor leaves them (read, saved).
    void remember(const std::vector<FileStatus> &game);
    void rememberNow();

    FileOps &ops_;
    GameHooks hooks_;
    PortraitStore portraits_;
    std::vector<std::filesystem::path> names_ = gameFiles();
    // Each game file's size and time as this editor last read or saved it: a save over a
    // file changed since (by another editor, whatever its lock said) saves nothing, once.
    std::vector<std::pair<std::uint64_t, std::int64_t>> seen_;
};
