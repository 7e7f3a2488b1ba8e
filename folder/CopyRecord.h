#pragma once

#include "folder/FileOps.h"
#include "folder/KeyedHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The copies the editor made in the game folder under names a user might use as well
// (the working copies, 1.bmp to 8.bmp): so that a copy left by an editor that was killed is
// told from a file of the user's at the same name, which must never be overwritten or
// removed. A copy is made as a save is: written under a temporary name, then recorded here
// (the record is replaced whole, by a rename), and only then renamed to its name. A file at
// such a name is the editor's own only where the record names it: the same size, the same
// bytes (a keyed hash, the key chosen after the bytes), and, for a record left by another
// editor, the same owner as the record. Its time is recorded, not relied on: another mount
// of a network folder may show an old one for many seconds.
class CopyRecord
{
public:
    inline static const std::string FileName = ".varnoth-copies";

    // One copy: what the file at name was when it was made.
    struct Made
    {
        std::string name;
        std::uint64_t size = 0;
        std::int64_t modified = 0; // nanoseconds since 1970; 0 where the file system says none
        KeyedHash::Key key{};
        std::uint64_t hash = 0;
        bool operator==(const Made &) const = default;
    };

    // A record of nothing, of this editor's own.
    CopyRecord() = default;
    // The record the game folder holds, as another editor (or this one, earlier) left it.
    // Anything that is not a record of the editor's (garbled, too large, a link, no regular
    // file) records nothing.
    static CopyRecord read(FileOps &ops);

    // Whether what is at name (in ops' folder) is a copy this record names: a regular file,
    // no link, of the record's owner, whose size, time and bytes are as recorded. False
    // where nothing is there.
    bool explains(FileOps &ops, const std::string &name) const;
    // The copy recorded that is at name, if any, as explains() finds it.
    std::optional<Made> explaining(FileOps &ops, const std::string &name) const;

    // made is about to take its name: recorded after the copy that is there now (if any),
    // with which it stands until the rename; older copies of that name are forgotten.
    void add(Made made);
    // What a copy finished as temporary, to take the name name, is made of: its size and
    // hash from the bytes written, its time from the file itself.
    static Made identify(FileOps &ops, const std::string &name,
                         const std::filesystem::path &temporary, const CopyHash &bytes);

    // Puts the record in the folder, replacing the one there, with the mode and group of
    // readableAs where given (so that whoever may open the game can tell the copies are
    // the editor's, whatever this user's umask). Another editor's record, adopted, becomes
    // this editor's.
    void write(FileOps &ops, const std::optional<FileMetadata> &readableAs = std::nullopt);
    // Removes the record from the folder: no copy of the editor's is left there.
    void remove(FileOps &ops);

    const std::vector<Made> &copies() const { return made_; }

    static std::string encode(const std::vector<Made> &made);
    // Nothing for anything encode() did not write.
    static std::optional<std::vector<Made>> decode(std::string_view text);

private:
    std::vector<Made> made_;
    // Whose files the record speaks for, as the folder shows its owner; nothing for a
    // record this editor wrote, whose copies it knows.
    std::optional<unsigned> owner_;
};
