#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The commit point of a save: a small file in the game folder naming each staged
// temporary and the game file it replaces. It is written, forced to the disk and renamed
// into place only once every temporary is whole on the disk, so a start-up that finds it
// can always finish the renames, and one that does not find it may drop the temporaries.
namespace SaveJournal {

inline const std::filesystem::path FileName = ".varnoth-save.journal";

struct Entry
{
    std::filesystem::path temporary; // names beneath the game folder
    std::filesystem::path target;
    bool operator==(const Entry &) const = default;
};

std::string encode(const std::vector<Entry> &entries);
// Throws FileError (Damaged, naming the journal) for anything encode() did not write, for
// a name that is not beneath the game folder (absolute, or with ".."), and for an entry
// whose temporary is not Replacement's temporary of that very target: a journal can never
// make the editor rename anything else.
std::vector<Entry> decode(const std::string &text);

// Writes the journal, durably.
void write(FileOps &ops, const std::vector<Entry> &entries);
// Renames each temporary over its target, forces the folders to the disk and removes the
// journal: the save is then whole. Throws UnfinishedSave when a rename or a flush fails:
// the journal then stays. For a save cut short (rollForward), a temporary already gone was
// renamed before the cut; in a save going on, it is a failure.
// In a save going on, a temporary found gone at its rename may yet have been renamed: a
// network folder that lost the rename's answer asks again, and hears "no such file".
// placed(i) looks: whether entries[i]'s target now holds what was staged (then it is saved).
void complete(FileOps &ops, const std::vector<Entry> &entries, bool rollForward = false,
              const std::function<bool(std::size_t i)> &placed = {});
// Completes the save whose journal the game folder holds, if any; false when it holds none,
// or only another user's that this user may not touch (in a shared sticky folder).
// Only a save of this user's own is finished: the journal and each temporary it names are
// plain files of user's, and each target is one of targets (where the game's files are)
// that can be replaced (replaceRefusal). Anything else refuses the journal as a whole
// (FileError, Damaged or the target's refusal) before anything is renamed.
bool finish(FileOps &ops, const std::set<std::filesystem::path> &targets, unsigned user);

} // namespace SaveJournal

// A save that passed its commit point but could not finish its renames: the game is wholly
// new once the save is finished, by the next save or the next start-up, after what stops
// it is mended.
class UnfinishedSave : public std::runtime_error
{
public:
    UnfinishedSave(FileError failure, std::vector<std::filesystem::path> newFiles,
                   std::vector<std::filesystem::path> oldFiles)
        : std::runtime_error(failure.what()), cause(std::move(failure)), saved(std::move(newFiles)),
          notSaved(std::move(oldFiles))
    {}
    FileError cause;                             // what stops it
    std::vector<std::filesystem::path> saved;    // game files that are new
    std::vector<std::filesystem::path> notSaved; // game files still old
};
