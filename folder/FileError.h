#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

// What was being done to a file when it failed.
enum class FileAction {
    Open,
    Read,
    Create,
    Write,
    Flush, // forcing it to the disk
    Close,
    Replace,
    Delete,
};

// A failure a user can act on, kept as data: which file, what was being done, and why.
// The words the user reads are made in one place, in the toolkit layer; what() is a plain
// English form for logs and for the fuzzer.
class FileError : public std::runtime_error
{
public:
    enum class Problem {
        System,      // the system refused: systemError says why
        MissingLine, // players.dat ends before line
        BadNumber,   // line holds found, which is no number from -32768 to 32767
        LineBreak,   // a text of player holds a line break (field names it)
        NotAFile,    // a folder, pipe, device or socket where a file belongs (kind says which)
        TooLarge,    // larger than any file of its kind can be
        ReadOnly,    // this user may not change it
        Damaged,     // not as the editor wrote it, or naming files outside the game (the journal)
        LinkOut,     // a link that leads out of the game folder: found says where it points
        Immutable,   // the file system keeps it from being changed (chattr +i)
        AppendOnly,  // the file system lets it only grow (chattr +a)
        MountPoint,  // something is mounted on it: it cannot be replaced
        NotYours,    // in a shared (sticky) folder, a file of another user's
        LinkInside,  // a link to another game file, or to one of the editor's own: found says which
        Taken,       // a name the editor needs is another user's in a shared (sticky) folder
        TooLargeTogether, // with the files before it, size bytes, over limit
        SameFile,     // one file with the game file found, through a link: a save would lose one
        UsersFile,    // at a name the editor keeps a copy under, something the editor did not
                      // make (kind says what; player whose copy it is)
        ChangedSince, // changed since the editor read or saved it (another editor saved?)
        CaseTwins,    // beside files whose names differ from its only in letter case (found)
    };
    enum class Kind { Folder, Pipe, Device, Socket, Link, Other };
    // Fields of a player record, for LineBreak.
    enum class Field { Name, Description, PowerName };

    static FileError system(std::filesystem::path file, FileAction action, int systemError);
    static FileError missingLine(std::filesystem::path file, int line);
    static FileError badNumber(std::filesystem::path file, int line, std::string found);
    static FileError lineBreak(std::filesystem::path file, int player, Field field);
    static FileError notAFile(std::filesystem::path file, Kind kind);
    static FileError tooLarge(std::filesystem::path file, std::uint64_t limit);
    static FileError damaged(std::filesystem::path file);
    static FileError linkOut(std::filesystem::path file, std::string pointsTo);
    static FileError linkInside(std::filesystem::path file, std::string pointsTo);
    // Something of the user's (kind: what it is) is where the editor keeps player's copy:
    // found as the game opens (action Open), or as the copy was to be replaced (Replace).
    static FileError usersFile(std::filesystem::path file, Kind kind, int player,
                               FileAction action);
    // file was changed since the editor read or saved it.
    static FileError changedSince(std::filesystem::path file);
    // file, a link, leads to the same file as the game file other.
    static FileError sameFile(std::filesystem::path file, std::string other);
    // file is beside others ("A, B") whose names differ from its only in letter case, where
    // the game takes one file whatever the case.
    static FileError caseTwins(std::filesystem::path file, std::string others);
    // A refusal to replace file (Immutable, AppendOnly, MountPoint, NotYours, ReadOnly).
    static FileError unreplaceable(std::filesystem::path file, Problem why);
    // A name the editor needs (a working copy, the lock, the journal) is held by owner's
    // file in a shared folder where this user may neither replace nor remove it.
    static FileError taken(std::filesystem::path file, unsigned owner);
    // file brings files that are copied together to size bytes, over limit.
    static FileError tooLargeTogether(std::filesystem::path file, std::uint64_t size,
                                      std::uint64_t limit);

    // The same failure told of another file: the game file a hidden temporary stands for.
    FileError about(std::filesystem::path other) const;

    std::filesystem::path file;
    Problem problem = Problem::System;
    FileAction action = FileAction::Open;
    int systemError = 0; // an errno value
    int line = 0;        // 1 to 48 in players.dat
    std::string found;   // the text of that line; where a link points
    int player = 0;      // 1 to 8
    Field field = Field::Name;
    Kind kind = Kind::Other;
    std::uint64_t limit = 0; // for TooLarge: the most a file of its kind may hold
    unsigned owner = 0;      // for Taken: whose file it is
    std::uint64_t size = 0;  // for TooLargeTogether: the bytes together

private:
    FileError(std::filesystem::path file, Problem problem, FileAction action);
};

// The English form of a failure, as what() gives it.
std::string plainText(const FileError &error);
