#pragma once

#include "roster/FileError.h"
#include "roster/FileOps.h"
#include "roster/PlayerRoster.h"
#include "roster/PortraitStore.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

// A save that passed its commit point but could not finish its renames: the game is
// wholly new once the save is finished, by the next save or the next start-up.
class UnfinishedSave : public std::runtime_error
{
public:
    explicit UnfinishedSave(FileError failure)
        : std::runtime_error(failure.what()), cause(std::move(failure))
    {}
    FileError cause;
};

// What a save did besides saving.
struct SaveReport
{
    // Players whose working copy had gone: their portraits stayed as they were.
    std::vector<int> keptPortraits;
    // Working copies that could not be made again from those portraits.
    std::vector<FileError> notRemade;
};

// The game in one folder, as the editor works on it: players.dat, the portraits and the
// working copies. Every step the user's start-up, save and close take on the files.
class GameFiles
{
public:
    explicit GameFiles(FileOps &ops, std::filesystem::path folder = {});

    // Finishes a save that was cut short, removes its loose temporaries, reads players.dat
    // and makes each player's working copy right after that player's record. On a failure
    // the working copies made so far are removed again and no game file has changed.
    PlayerRoster open();

    // Saves the roster and every working copy as one transaction: first every game file
    // is checked and staged beside its target, then a journal marks the commit point, then
    // the staged files are renamed into place. A FileError means nothing changed; an
    // UnfinishedSave that the commit point was passed. Each game file keeps its permission
    // bits, owner and group, and a game file that is a link stays one.
    SaveReport save(const PlayerRoster &roster);

    // Deletes the working copies; the failures are given back.
    std::vector<FileError> discard();

    PortraitStore &portraits() { return portraits_; }
    const std::filesystem::path &folder() const { return folder_; }

    // The nine files a save replaces, players.dat first.
    std::vector<std::filesystem::path> gameFiles() const;

private:
    void finishInterruptedSave();

    FileOps &ops_;
    std::filesystem::path folder_;
    PortraitStore portraits_;
};
