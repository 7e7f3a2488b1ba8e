#include "roster/GameFiles.h"

#include "folder/GameLock.h"
#include "folder/ReplaceRule.h"
#include "folder/Replacement.h"
#include "roster/GameNames.h"
#include "roster/RosterFile.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A game file as the save finds it: where its bytes really are, and how they are kept.
struct Target
{
    fs::path name; // as the user knows it
    fs::path place;
    std::optional<FileMetadata> metadata;
};

// A working copy gone, or swapped for a link, behind the editor's back: its picture is
// lost, and the portrait stays as it is.
bool isLost(const FileError &e, const fs::path &workingCopy)
{
    return e.file == workingCopy &&
           ((e.problem == FileError::Problem::System && e.action == FileAction::Open &&
             e.systemError == ENOENT) ||
            (e.problem == FileError::Problem::NotAFile && e.kind == FileError::Kind::Link));
}

// Every name a leftover temporary of ours in the game folder can stand for.
std::set<std::string> ownNames()
{
    // The lock's own temporaries too: an editor killed while taking it leaves one.
    std::set<std::string> names = {RosterFile::FileName.string(), SaveJournal::FileName.string(),
                                   GameLock::FileName, CopyRecord::FileName};
    for (int player = 1; player <= PlayerCount; ++player) {
        names.insert(PortraitStore::portraitName(player));
        names.insert(PortraitStore::workingCopyName(player));
    }
    return names;
}

// A place as a folder that ignores letter case sees it (exFAT, SMB, a case-folding ext4),
// where PLAYER2.BMP is player2.bmp: two places that fold alike may be one file.
std::string folded(const fs::path &place)
{
    std::string text = place.string();
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The editor's own files, which no game file may be a link to (in any letter case).
bool isEditorsOwn(const fs::path &place)
{
    if (place.has_parent_path())
        return isTemporaryName(folded(place));
    const std::string name = folded(place);
    if (name == SaveJournal::FileName || name == GameLock::FileName ||
        name == CopyRecord::FileName || isTemporaryName(place))
        return true;
    for (int player = 1; player <= PlayerCount; ++player) {
        if (name == PortraitStore::workingCopyName(player))
            return true;
    }
    return false;
}

} // namespace

void GameFiles::remember(const std::vector<FileStatus> &game)
{
    seen_.clear();
    for (const FileStatus &status : game)
        seen_.emplace_back(status.size, status.modified);
}

void GameFiles::rememberNow()
{
    try {
        remember(gameFileStatuses());
    } catch (const FileError &) {
        seen_.clear(); // what cannot be looked at now, the next save looks at
    }
}

GameFiles::GameFiles(FileOps &ops, GameHooks hooks)
    : ops_(ops), hooks_(std::move(hooks)), portraits_(ops, hooks_.checkStillHeld)
{}

void GameFiles::stepDone(const char *step) const
{
    if (hooks_.stepDone)
        hooks_.stepDone(step);
}

std::vector<fs::path> GameFiles::gameFiles()
{
    std::vector<fs::path> files = {RosterFile::FileName};
    for (int player = 1; player <= PlayerCount; ++player)
        files.push_back(PortraitStore::portraitName(player));
    return files;
}

std::vector<FileStatus> GameFiles::gameFileStatuses()
{
    std::vector<FileStatus> statuses;
    // Where each file is (folded: one file, on a folder that ignores case), and the game
    // file that is there.
    std::map<std::string, fs::path> places;
    for (const fs::path &name : names_) {
        FileStatus status = ops_.status(name);
        if (status.leadsOut)
            throw FileError::linkOut(name, status.pointsTo);
        // One in the journal, the lock or a working copy would have a save overwrite the one
        // with the other.
        if (status.isLink && isEditorsOwn(status.place))
            throw FileError::linkInside(name, status.place.string());
        // Two game files in one file, whichever comes first: a save would rename both new
        // files onto it, and one of them would be lost. The link is named, and the other.
        const auto [there, fresh] = places.emplace(folded(status.place), name);
        if (!fresh) {
            const bool earlierIsLink = !status.isLink;
            throw earlierIsLink ? FileError::sameFile(there->second, name.string())
                                : FileError::sameFile(name, there->second.string());
        }
        statuses.push_back(std::move(status));
    }
    return statuses;
}

std::vector<FileStatus> GameFiles::findGameFiles()
{
    // Where every file is there under the name taken for it (the game's own, at first),
    // that is the game: the folder is not read (100,000 files cost a start 60 ms). Else
    // the names are looked for whatever their letter case: PLAYERS.DAT from a FAT stick, or
    // a file renamed to another case while the game is open.
    std::vector<FileStatus> game = gameFileStatuses();
    if (std::all_of(game.begin(), game.end(),
                    [](const FileStatus &status) { return status.entryExists; }))
        return game;
    const std::vector<fs::path> wanted = gameFiles();
    std::vector<std::string> entries;
    try {
        entries = ops_.list({}, [&](std::string_view entry) {
            return std::any_of(wanted.begin(), wanted.end(), [&](const fs::path &name) {
                return sameButForCase(entry, name.string());
            });
        });
    } catch (const FileError &) {
        // A folder that may be entered but not read: the names as the game has them, and a
        // missing one is said as missing.
    }
    std::vector<fs::path> found = namesAsFound(wanted, entries);
    if (found == names_)
        return game;
    names_ = std::move(found);
    for (int player = 1; player <= PlayerCount; ++player)
        portraits_.setPortraitName(player, names_[static_cast<std::size_t>(player)].string());
    return gameFileStatuses();
}

PlayerRoster GameFiles::open()
{
    // Where each game file is, as the folder names it: a link out of the folder refuses the
    // game before any file is read, renamed or copied.
    const std::vector<FileStatus> game = findGameFiles();
    std::set<fs::path> places;
    for (const FileStatus &status : game)
        places.insert(status.place);
    stepDone("game files looked at");
    // The save a killed editor had committed is finished before anything is read.
    SaveJournal::finish(ops_, places, ::geteuid());
    stepDone("roll-forward");
    const fs::path rosterPlace = game.front().place;

    // What the working copies will cost, before any is made, as the portraits were looked
    // at (one grown since, or brought by the roll-forward, is held to the budget left).
    std::uint64_t together = 0;
    for (int player = 1; player <= PlayerCount; ++player) {
        const std::string name = names_[static_cast<std::size_t>(player)].string();
        const std::uint64_t size = game[static_cast<std::size_t>(player)].size;
        if (size > CopyLimit)
            throw FileError::tooLarge(name, CopyLimit);
        together += size;
        if (together > PortraitsLimit)
            throw FileError::tooLargeTogether(name, together, PortraitsLimit);
    }

    // The working copies' names hold nothing of the user's: else the game does not open,
    // and nothing has changed. The record of the copies is as readable as players.dat.
    const FileMetadata &roster = game.front().metadata;
    portraits_.claimNames(FileMetadata{(roster.mode & 0444) | 0600,
                                       static_cast<unsigned>(::geteuid()), roster.group});

    PlayerRoster players;
    std::vector<PortraitStore::StagedCopy> staged;
    std::uint64_t budget = PortraitsLimit; // what the copies may still take, as they go
    try {
        RosterFile::read(ops_, rosterPlace, players, [&](int slot) {
            const auto started = std::chrono::steady_clock::now();
            // Looked at above already: game[0] is players.dat, then the portraits.
            // A portrait grown since it was looked at is held to what is left.
            const int player = playerNumber(slot);
            if (hooks_.progress)
                hooks_.progress(GameStep::Opening,
                                names_[static_cast<std::size_t>(player)].string(), player,
                                PlayerCount);
            staged.push_back(portraits_.stageWorkingCopy(
                player, game[static_cast<std::size_t>(player)], std::min(CopyLimit, budget)));
            budget -= staged.back().made.size;
            if (hooks_.workingCopyMade)
                hooks_.workingCopyMade(std::chrono::duration<double, std::milli>(
                                           std::chrono::steady_clock::now() - started)
                                           .count());
        });
    } catch (const FileError &e) {
        // The copies staged so far go with their temporaries; nothing took a name.
        throw e.file == rosterPlace ? e.about(names_.front()) : e;
    }
    try {
        portraits_.commitWorkingCopies(staged);
    } catch (...) {
        // Leave the folder as it was found: no working copy of ours stays behind.
        portraits_.discard();
        throw;
    }
    stepDone("players.dat and working copies");
    rememberNow();
    return players;
}

SaveReport GameFiles::save(const PlayerRoster &roster)
{
    // 1. Check: nothing is written unless every rename after the commit point can be done.
    const std::string text = RosterFile::text(roster);
    // A game file renamed since to another letter case is saved under its name now, never
    // beside it as a second file.
    const std::vector<FileStatus> game = findGameFiles();
    const std::vector<fs::path> names = names_;
    std::set<fs::path> places;
    std::vector<Target> targets;
    for (std::size_t i = 0; i < game.size(); ++i) {
        const FileStatus &status = game[i];
        if (auto refusal = replaceRefusal(names[i], status, ::geteuid()))
            throw *refusal;
        places.insert(status.place);
        Target target{names[i], status.place, std::nullopt};
        if (status.exists)
            target.metadata = status.metadata;
        targets.push_back(std::move(target));
    }
    // Another user's journal where this one belongs: no save can pass its commit point.
    if (auto taken =
            takenRefusal(SaveJournal::FileName, ops_.status(SaveJournal::FileName), ::geteuid()))
        throw *taken;
    // Saved by someone else since this editor read or saved the game (another editor, whose
    // lock was taken over or never seen): not overwritten without a word. Said once: the
    // files as they are now are remembered, and a second save puts the changes over them.
    if (seen_.size() == game.size()) {
        for (std::size_t i = 0; i < game.size(); ++i) {
            if (seen_[i] != std::pair(game[i].size, game[i].modified)) {
                remember(game);
                throw FileError::changedSince(names[i]);
            }
        }
    }
    // One this editor could not finish earlier comes first, so the two never mix.
    SaveJournal::finish(ops_, places, ::geteuid());

    // 2. Stage, each file whole on the disk beside its target. Dropped on a failure.
    SaveReport report;
    std::vector<std::unique_ptr<Replacement>> staged;
    std::vector<CopyHash> stagedBytes; // what each staged file holds, to know it again
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target &target = targets[i];
        if (hooks_.progress)
            hooks_.progress(GameStep::Saving, target.name.string(), static_cast<int>(i) + 1,
                            static_cast<int>(targets.size()));
        try {
            std::unique_ptr<Replacement> out;
            CopyHash bytes;
            if (i == 0) {
                out = std::make_unique<Replacement>(ops_, target.place, Durability::Durable);
                out->write(text);
                bytes.add(text);
            } else {
                const int player = static_cast<int>(i);
                const fs::path workingCopy = PortraitStore::workingCopyName(player);
                try {
                    out = stageCopy(ops_, workingCopy, target.place, Durability::Durable, nullptr,
                                    CopyLimit, nullptr, &bytes);
                } catch (const FileError &e) {
                    if (!isLost(e, workingCopy))
                        throw;
                    report.keptPortraits.push_back(player);
                    continue;
                }
            }
            out->finish(target.metadata);
            staged.push_back(std::move(out));
            stagedBytes.push_back(bytes);
        } catch (const FileError &e) {
            // Named as the user knows it, also where it is a link to another name.
            throw e.file == target.place ? e.about(target.name) : e;
        }
    }

    // Their names on the disk too: a journal that reached the disk before them would take
    // a temporary whose name was lost for one already renamed.
    std::set<fs::path> folders;
    for (const auto &out : staged)
        folders.insert(out->temporary().parent_path());
    for (const fs::path &folder : folders)
        ops_.syncFolder(folder);

    // 3. The commit point, only while this editor still holds the game: another editor
    // that opened it meanwhile has its own working copies under the same names.
    if (hooks_.checkStillHeld)
        hooks_.checkStillHeld();
    std::vector<SaveJournal::Entry> entries;
    for (const auto &out : staged)
        entries.push_back({out->temporary(), out->target()});
    SaveJournal::write(ops_, entries);
    for (const auto &out : staged)
        out->release();

    // 4. Into place; an UnfinishedSave says what is saved and what is not. What this editor
    // leaves, it remembers, whether the save finished or not.
    try {
        SaveJournal::complete(ops_, entries, false, [&](std::size_t i) {
            try {
                // The staged bytes at the target, and the temporary gone: renamed after all.
                const auto in = ops_.openRead(entries[i].target);
                KeyedHash hash(stagedBytes[i].key());
                std::uint64_t size = 0;
                std::vector<char> buffer(std::size_t(64) << 10);
                while (const std::size_t n = in->read(buffer.data(), buffer.size())) {
                    hash.add(std::string_view(buffer.data(), n));
                    size += n;
                }
                return size == stagedBytes[i].size() && hash.value() == stagedBytes[i].value() &&
                       !ops_.status(entries[i].temporary).exists;
            } catch (const FileError &) {
                return false;
            }
        });
    } catch (const UnfinishedSave &) {
        rememberNow(); // what this editor left, saved in part
        throw;
    }
    rememberNow();

    for (int player : report.keptPortraits) {
        try {
            portraits_.openWorkingCopy(player);
        } catch (const FileError &e) {
            report.notRemade.push_back(e);
        }
    }
    return report;
}

void GameFiles::removeLeftovers()
{
    // Another editor's temporaries are its own once it has taken the game over.
    if (hooks_.checkStillHeld)
        hooks_.checkStillHeld();
    // A journal's temporaries are what its roll-forward renames: never swept.
    if (ops_.status(SaveJournal::FileName).exists)
        return;
    // Each folder listed once, whatever number of links lead into it: the game folder for
    // the editor's own names, and each folder that holds a link's target, for those.
    std::map<fs::path, std::set<std::string>> folders = {{fs::path(), ownNames()}};
    for (const fs::path &name : names_) {
        const FileStatus status = ops_.status(name);
        if (!status.leadsOut) // beside a link's target elsewhere in the folder too
            folders[status.place.parent_path()].insert(status.place.filename().string());
    }
    for (const auto &[folder, targets] : folders)
        removeLeftoverTemporaries(ops_, folder, targets);
}

std::string GameFiles::fingerprint()
{
    std::string text;
    for (const fs::path &name : names_) {
        try {
            const FileStatus status = ops_.status(name);
            text += std::to_string(status.size) + "." + std::to_string(status.modified) + " ";
        } catch (const FileError &) {
            text += "? ";
        }
    }
    return text;
}

std::vector<FileError> GameFiles::unreplaceable()
{
    const std::vector<fs::path> names = names_;
    const std::vector<FileStatus> game = gameFileStatuses();
    std::vector<FileError> refusals;
    for (std::size_t i = 0; i < game.size(); ++i) {
        if (auto refusal = replaceRefusal(names[i], game[i], ::geteuid()))
            refusals.push_back(std::move(*refusal));
    }
    if (auto taken =
            takenRefusal(SaveJournal::FileName, ops_.status(SaveJournal::FileName), ::geteuid()))
        refusals.push_back(std::move(*taken));
    return refusals;
}

std::vector<FileError> GameFiles::discard()
{
    // The working copies are another editor's once it has taken the game over.
    if (hooks_.checkStillHeld)
        hooks_.checkStillHeld();
    return portraits_.discard();
}
