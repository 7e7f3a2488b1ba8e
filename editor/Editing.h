#pragma once

#include "editor/PageRule.h"
#include "folder/FileOps.h"
#include "roster/Draft.h"
#include "roster/GameFiles.h"
#include "roster/PlayerRoster.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace host {
class FolderWorker;
}

// The slot (0 to 7) of the player the main window shows. Program-wide because the picture
// chooser reads it at its Load (the main window hands it a function that does); only
// Editing changes it.
extern int Currentplayer;

// A player's three texts as the boxes show them.
struct ShownTexts
{
    QString name;
    QString description;
    QString powerName;
};

// What the main window edits, and the rules of editing, apart from any widget: the roster,
// the page shown and the game's files. Form1's handlers are the steps a user sees; each
// calls in here for what the step does to the game. Every step on the game's files runs on
// the folder's thread (worker): the window's thread never waits on the folder.
class Editing
{
public:
    Editing(FileOps &ops, GameHooks hooks, host::FolderWorker &worker);

    // Start-up: reads the game (GameFiles::open); the first player is the one shown, and
    // no page yet.
    void open();

    const PlayerRoster &roster() const { return roster_; }
    host::FolderWorker &worker() { return worker_; }
    // The game as last read or saved.
    const PlayerRoster &saved() const { return saved_; }
    // The roster with what the boxes show for the player shown, as storeTexts() would keep it.
    PlayerRoster rosterWith(const ShownTexts &shown) const;
    // The game's files as they are now (GameFiles::fingerprint).
    std::string fingerprint();
    // Puts a draft's texts and codes into the roster, but what was changed since the game
    // was read or saved: that work is kept.
    void restore(const Draft &draft);
    PageCode page() const { return Currentpage; }
    // For steps run on the folder's thread only.
    PortraitStore &portraits() { return files_.portraits(); }
    // N.bmp opened to be shown; a picture for it (from a draft) in its place.
    std::unique_ptr<InputFile> readWorkingCopy(int player);
    void storeWorkingCopy(int player, const std::string &bytes);

    // A player's texts, as the boxes show them.
    ShownTexts textsOf(int slot) const;
    // Keeps what the boxes hold for the player shown. A text the user did not change keeps
    // the file's exact bytes, whatever they are; a changed one is put in the file's code
    // page.
    void storeTexts(const ShownTexts &shown);
    // Makes slot the player shown.
    void switchTo(int slot);
    // Makes page the one shown: what its options show for the player shown.
    PageView showPage(PageCode page);
    // The option at index was chosen on the page shown: that attribute of the player shown
    // becomes the code index.
    void choose(int index);

    // Saves the roster and the working copies as one transaction (GameFiles::save).
    SaveReport save();
    // Deletes the working copies; the failures are given back. Thrown: TakenOver.
    std::vector<FileError> discard();
    // The same, waiting for the folder no longer than wait: nothing where it did not answer
    // in time (the copies are then left for the next start).
    struct Discarded
    {
        std::vector<FileError> failures;
        std::exception_ptr takenOver;
    };
    std::optional<Discarded> discardWithin(std::chrono::milliseconds wait);
    // Removes what a killed editor left behind (GameFiles::removeLeftovers), as far as it
    // can: it is tidying, not the user's work.
    void tidyUp();
    // The game files a save could not replace now, each with why (GameFiles::unreplaceable);
    // none where that cannot be told.
    std::vector<FileError> unsaveableFiles();

private:
    host::FolderWorker &worker_;
    GameFiles files_;
    PlayerRoster roster_;
    PlayerRoster saved_;
    PageCode Currentpage = NoPage;
};
