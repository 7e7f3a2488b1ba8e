#pragma once

#include "roster/FileOps.h"

#include <filesystem>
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
    std::filesystem::path temporary;
    std::filesystem::path target;
    bool operator==(const Entry &) const = default;
};

std::string encode(const std::vector<Entry> &entries);
// Throws FileError (Damaged, naming journal) for anything encode() did not write, and for
// an entry whose temporary is not Replacement's temporary of that very target: a journal
// can never make the editor rename anything else.
std::vector<Entry> decode(const std::string &text, const std::filesystem::path &journal);

// Writes the journal into folder, durably.
void write(FileOps &ops, const std::filesystem::path &folder, const std::vector<Entry> &entries);
// Renames each temporary still there over its target, forces the folders to the disk and
// removes the journal of folder: the save is then whole.
void complete(FileOps &ops, const std::filesystem::path &folder, const std::vector<Entry> &entries);
// Completes the save whose journal folder holds, if any; false when it holds none.
bool finish(FileOps &ops, const std::filesystem::path &folder);

} // namespace SaveJournal
