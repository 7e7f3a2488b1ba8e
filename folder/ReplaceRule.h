#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"

#include <filesystem>
#include <optional>

// Why a save may not replace the game file name, which status describes, for the user
// with this id; nothing when it may. A save asks before its commit point, so that no
// rename after it can fail for a reason the folder holds: a link out of the folder, no
// regular file, a mount point, an immutable or append-only file, no write permission (for
// root too: a file with no write bit is read-only), or another user's file in a shared
// (sticky) folder this user does not own. A missing file may be made.
std::optional<FileError> replaceRefusal(const std::filesystem::path &name, const FileStatus &status,
                                        unsigned user);

// Why the editor may not take one of its own names (a working copy, the journal), which
// status describes, for the user with this id: something of another user's is there, in
// a shared (sticky) folder this user does not own, so it can be neither replaced nor
// removed (FileError Taken, naming its owner). Nothing when the name can be taken.
std::optional<FileError> takenRefusal(const std::filesystem::path &name, const FileStatus &status,
                                      unsigned user);
