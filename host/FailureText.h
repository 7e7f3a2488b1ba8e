#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <vector>

class FileError;
struct LockHolder;
class UnfinishedSave;

namespace pictures {
class PictureError;
}

namespace host {

using pictures::PictureError;

// The one place where failures become the sentences the user reads. A file is named as
// the user knows it; a bad line is quoted, at most about 60 characters of it.
QString failureText(const FileError &error);
// Several, one a line.
QString failureText(const std::vector<FileError> &errors);
QString failureText(const PictureError &error);
// Why the portrait in the file named portrait shows empty, for its box's tooltip and
// accessible description: "player6.bmp is not shown: it would take too long to decode".
QString notShownText(const QString &portrait, const PictureError &error);
QString notShownText(const QString &portrait, const FileError &error);
// Which game files a save that could not finish has saved, which not, and what stops it.
QString failureText(const UnfinishedSave &error);
// Any failure: the two above in their words, anything else (a defect, a lack of memory)
// in words that say what it is, never as a bare exception name.
QString failureText(std::exception_ptr failure);

// Who holds the game now that it was taken over, as its lock file says: "Varnoth on
// faraway (user ada)".
QString newHolder(const std::optional<LockHolder> &holder);

// A user as people know them: the account's name, or its number where it has none here.
QString userName(unsigned uid);

// Whether a failure to open a game means the folder holds no game at all.
bool meansNoGame(const FileError &error);
// Whether the failure is the game folder refusing a new file: the lock, the first file the
// editor makes there.
bool meansFolderNotWritable(const FileError &error);
// Whether doing the same again may work (a passing fault), or something must be changed
// first (a read-only file, a full disk, another user's file...).
bool retryMayHelp(const FileError &error);

// How much of a bad line a message quotes.
inline constexpr int QuoteLimit = 60;

} // namespace host
