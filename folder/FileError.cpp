/*
 * Builds FileError values through named factories, each setting the problem, the action and only
 * the fields that problem uses. Every factory and about() ends in finished(), which rebuilds
 * what() from plainText once those fields are set. plainText picks one English sentence per
 * problem, from the file's last name component and the fields, with actionText and fieldText
 * giving the phrases.
 */
#include "folder/FileError.h"

#include <system_error>

namespace {

// Gives the phrase for System failures. The return after the switch covers a value outside the
// enumerators, which an enum class can still hold through a cast.
const char *actionText(FileAction action)
{
    switch (action) {
    case FileAction::Open:
        return "could not be opened";
    case FileAction::Read:
        return "could not be read";
    case FileAction::Create:
        return "could not be created";
    case FileAction::Write:
        return "could not be written";
    case FileAction::Flush:
        return "could not be forced to the disk";
    case FileAction::Close:
        return "could not be closed";
    case FileAction::Replace:
        return "could not be replaced";
    case FileAction::Delete:
        return "could not be deleted";
    }
    return "failed";
}

// Names which player text held a line break, for LineBreak; "text" answers any value outside the
// three fields.
const char *fieldText(FileError::Field field)
{
    switch (field) {
    case FileError::Field::Name:
        return "name";
    case FileError::Field::Description:
        return "description";
    case FileError::Field::PowerName:
        return "power name";
    }
    return "text";
}

// runtime_error keeps its own copy of the text; the fields are what callers look at.
FileError finished(FileError error)
{
    // Only the base's message is replaced; the derived fields stay as set. This must come after
    // the factory has filled them, since plainText reads them: the constructor could not make the
    // real text yet.
    static_cast<std::runtime_error &>(error) = std::runtime_error(plainText(error));
    return error;
}

} // namespace

// The "file error" message is only a placeholder until finished() replaces it. The constructor is
// private, so callers get a FileError only through the factories.
FileError::FileError(std::filesystem::path file_, Problem problem_, FileAction action_)
    : std::runtime_error("file error"), file(std::move(file_)), problem(problem_), action(action_)
{}

FileError FileError::system(std::filesystem::path file, FileAction action, int systemError)
{
    // systemError is an errno value; zero makes plainText say "unknown error".
    FileError e(std::move(file), Problem::System, action);
    e.systemError = systemError;
    return finished(std::move(e));
}

FileError FileError::missingLine(std::filesystem::path file, int line)
{
    FileError e(std::move(file), Problem::MissingLine, FileAction::Read);
    e.line = line;
    return finished(std::move(e));
}

FileError FileError::badNumber(std::filesystem::path file, int line, std::string found)
{
    FileError e(std::move(file), Problem::BadNumber, FileAction::Read);
    e.line = line;
    e.found = std::move(found);
    return finished(std::move(e));
}

FileError FileError::lineBreak(std::filesystem::path file, int player, Field field)
{
    // LineBreak is filed under Write: the text is refused as it is saved, not as it is read.
    FileError e(std::move(file), Problem::LineBreak, FileAction::Write);
    e.player = player;
    e.field = field;
    return finished(std::move(e));
}

FileError FileError::notAFile(std::filesystem::path file, Kind kind)
{
    FileError e(std::move(file), Problem::NotAFile, FileAction::Open);
    e.kind = kind;
    return finished(std::move(e));
}

FileError FileError::tooLarge(std::filesystem::path file, std::uint64_t limit)
{
    FileError e(std::move(file), Problem::TooLarge, FileAction::Read);
    e.limit = limit;
    return finished(std::move(e));
}

FileError FileError::damaged(std::filesystem::path file)
{
    return finished(FileError(std::move(file), Problem::Damaged, FileAction::Read));
}

FileError FileError::linkOut(std::filesystem::path file, std::string pointsTo)
{
    FileError e(std::move(file), Problem::LinkOut, FileAction::Open);
    e.found = std::move(pointsTo);
    return finished(std::move(e));
}

FileError FileError::linkInside(std::filesystem::path file, std::string pointsTo)
{
    FileError e(std::move(file), Problem::LinkInside, FileAction::Open);
    e.found = std::move(pointsTo);
    return finished(std::move(e));
}

FileError FileError::usersFile(std::filesystem::path file, Kind kind, int player, FileAction action)
{
    FileError e(std::move(file), Problem::UsersFile, action);
    e.kind = kind;
    e.player = player;
    return finished(std::move(e));
}

FileError FileError::changedSince(std::filesystem::path file)
{
    return finished(FileError(std::move(file), Problem::ChangedSince, FileAction::Replace));
}

FileError FileError::sameFile(std::filesystem::path file, std::string other)
{
    FileError e(std::move(file), Problem::SameFile, FileAction::Open);
    e.found = std::move(other);
    return finished(std::move(e));
}

// why becomes the problem as given; the action is Replace whatever why is.
FileError FileError::unreplaceable(std::filesystem::path file, Problem why)
{
    return finished(FileError(std::move(file), why, FileAction::Replace));
}

FileError FileError::taken(std::filesystem::path file, unsigned owner)
{
    // owner is a user number; plainText prints it as such, e.g. 1000 gives "user 1000's, in a
    // shared folder".
    FileError e(std::move(file), Problem::Taken, FileAction::Replace);
    e.owner = owner;
    return finished(std::move(e));
}

FileError FileError::tooLargeTogether(std::filesystem::path file, std::uint64_t size,
                                      std::uint64_t limit)
{
    // Both numbers are kept as data; the English form names neither.
    FileError e(std::move(file), Problem::TooLargeTogether, FileAction::Read);
    e.size = size;
    e.limit = limit;
    return finished(std::move(e));
}

FileError FileError::caseTwins(std::filesystem::path file, std::string others)
{
    FileError e(std::move(file), Problem::CaseTwins, FileAction::Open);
    e.found = std::move(others);
    return finished(std::move(e));
}

// The copy keeps every field but the path, and finished() must run again because the copied text
// still names the old file. For example, a System failure on a hidden temporary, told about
// "players.dat", reads "players.dat: could not be written: ..." instead.
FileError FileError::about(std::filesystem::path other) const
{
    FileError e = *this;
    e.file = std::move(other);
    return finished(std::move(e));
}

std::string plainText(const FileError &e)
{
    // Only the last component is shown: for "art/six.bmp" with System, Write and ENOSPC, the text
    // is "six.bmp: could not be written: No space left on device".
    const std::string file = e.file.filename().string();
    switch (e.problem) {
    case FileError::Problem::System:
        return file + ": " + actionText(e.action) + ": " +
               (e.systemError ? std::generic_category().message(e.systemError) : "unknown error");
    case FileError::Problem::MissingLine:
        return file + ", line " + std::to_string(e.line) + ": missing";
    case FileError::Problem::BadNumber:
        return file + ", line " + std::to_string(e.line) + ": not a whole number";
    case FileError::Problem::LineBreak:
        return file + ": player " + std::to_string(e.player) + ", " + fieldText(e.field) +
               ": holds a line break";
    case FileError::Problem::NotAFile:
        return file + ": not a file";
    case FileError::Problem::TooLarge:
        return file + ": too large";
    case FileError::Problem::ReadOnly:
        return file + ": read-only";
    case FileError::Problem::Damaged:
        return file + ": damaged";
    case FileError::Problem::LinkOut:
        return file + ": a link out of the game folder, to " + e.found;
    case FileError::Problem::Immutable:
        return file + ": immutable";
    case FileError::Problem::AppendOnly:
        return file + ": append-only";
    case FileError::Problem::MountPoint:
        return file + ": a mount point";
    case FileError::Problem::NotYours:
        return file + ": another user's, in a shared folder";
    case FileError::Problem::LinkInside:
        return file + ": a link to " + e.found + ", a file of the game's or the editor's own";
    case FileError::Problem::TooLargeTogether:
        return file + ": too large, with the files before it";
    case FileError::Problem::UsersFile:
        return file + ": not the editor's own, where player " + std::to_string(e.player) +
               "'s working copy belongs";
    case FileError::Problem::SameFile:
        return file + ": the same file as " + e.found;
    case FileError::Problem::ChangedSince:
        return file + ": changed since it was read";
    case FileError::Problem::CaseTwins:
        return file + ": beside " + e.found + ", names that differ only in letter case";
    case FileError::Problem::Taken:
        return file + ": user " + std::to_string(e.owner) + "'s, in a shared folder";
    }
    // Reached only for a problem value outside the enumerators: the name alone is left.
    return file;
}
