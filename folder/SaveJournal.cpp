#include "folder/SaveJournal.h"

#include "folder/FileError.h"
#include "folder/FolderHandle.h"
#include "folder/ReplaceRule.h"
#include "folder/Replacement.h"

#include <cerrno>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Header = "varnoth save journal 1\n";
constexpr std::string_view Footer = "end\n";
constexpr std::uint64_t JournalLimit = 1 << 20;

// A path as its length, a colon and its bytes: any byte a name may hold survives.
void putPath(std::string &text, const fs::path &path)
{
    text += std::to_string(path.native().size()) + ":" + path.native() + "\n";
}

FileError damaged()
{
    return FileError::damaged(SaveJournal::FileName);
}

} // namespace

std::string SaveJournal::encode(const std::vector<Entry> &entries)
{
    std::string text(Header);
    for (const Entry &entry : entries) {
        putPath(text, entry.temporary);
        putPath(text, entry.target);
    }
    text += Footer;
    return text;
}

std::vector<SaveJournal::Entry> SaveJournal::decode(const std::string &text)
{
    if (!text.starts_with(Header) || !text.ends_with(Footer))
        throw damaged();
    std::size_t at = Header.size();
    const std::size_t end = text.size() - Footer.size();
    auto nextPath = [&] {
        const std::size_t colon = text.find(':', at);
        if (colon == std::string::npos || colon >= end || colon == at || colon - at > 6)
            throw damaged();
        std::size_t size = 0;
        for (std::size_t i = at; i < colon; ++i) {
            if (text[i] < '0' || text[i] > '9')
                throw damaged();
            size = size * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        if (size == 0 || colon + 1 + size >= end || text[colon + 1 + size] != '\n')
            throw damaged();
        fs::path path(text.substr(colon + 1, size));
        at = colon + 2 + size;
        // Nothing outside the game folder, however it is spelled.
        if (!isNameBeneath(path))
            throw damaged();
        return path;
    };
    std::vector<Entry> entries;
    while (at < end) {
        Entry entry;
        entry.temporary = nextPath();
        entry.target = nextPath();
        if (!isTemporaryName(entry.temporary) || targetOfTemporary(entry.temporary) != entry.target)
            throw damaged();
        entries.push_back(std::move(entry));
    }
    return entries;
}

void SaveJournal::write(FileOps &ops, const std::vector<Entry> &entries)
{
    replaceFile(ops, FileName, encode(entries), Durability::Durable);
    // The journal's name must be on the disk before any game file is renamed. If that
    // fails, the save has not begun: a journal left all the same names temporaries that
    // are then gone, so a start-up that finds it changes nothing.
    try {
        ops.syncFolder({});
    } catch (const FileError &) {
        try {
            ops.remove(FileName);
        } catch (const FileError &) {
        }
        throw;
    }
}

bool SaveJournal::finish(FileOps &ops, const std::set<fs::path> &targets, unsigned user)
{
    // Another user's, where this user can neither finish nor remove it (a shared sticky
    // folder): never finished, and no reason to keep the game shut. A save says it cannot
    // go on while it is there (takenRefusal).
    if (takenRefusal(FileName, ops.status(FileName), user))
        return false;
    std::string text;
    try {
        text = readWholeFile(ops, FileName, JournalLimit);
    } catch (const FileError &e) {
        if (e.problem == FileError::Problem::System && e.systemError == ENOENT)
            return false;
        if (e.problem == FileError::Problem::NotAFile)
            throw damaged();
        throw;
    }
    // Only a save of this user's own is finished: another user who can write the folder
    // could otherwise plant a journal and a temporary and have this user's editor put the
    // temporary in place of a game file that user may not replace.
    const auto ownPlainFile = [&](const FileStatus &status) {
        return status.regular && !status.isLink && status.links == 1 &&
               status.metadata.owner == user;
    };
    if (!ownPlainFile(ops.status(FileName)))
        throw damaged();
    const std::vector<Entry> entries = decode(text);
    // Every entry is looked at before anything is renamed: each temporary a plain file of
    // this user's reached without a link, or gone (renamed before the save was cut short);
    // each target a game file that can be replaced.
    for (const Entry &entry : entries) {
        if (!targets.count(entry.target))
            throw damaged();
        FileStatus temporary;
        try {
            temporary = ops.status(entry.temporary);
        } catch (const FileError &e) {
            const bool linkOnTheWay =
                e.problem == FileError::Problem::System &&
                (e.systemError == ELOOP || e.systemError == ENOTDIR || e.systemError == EXDEV);
            if (linkOnTheWay || e.problem == FileError::Problem::NotAFile)
                throw damaged();
            throw;
        }
        if (temporary.exists && !ownPlainFile(temporary))
            throw damaged();
        if (auto refusal = replaceRefusal(entry.target, ops.status(entry.target), user))
            throw *refusal;
    }
    complete(ops, entries, true);
    return true;
}

void SaveJournal::complete(FileOps &ops, const std::vector<Entry> &entries, bool rollForward,
                           const std::function<bool(std::size_t i)> &placed)
{
    std::optional<FileError> stop;
    std::vector<fs::path> saved, notSaved;
    std::set<fs::path> folders;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        folders.insert(entries[i].target.parent_path());
        try {
            // A temporary already gone was renamed before the save was cut short.
            if (!rollForward || ops.status(entries[i].temporary).exists)
                ops.rename(entries[i].temporary, entries[i].target);
            saved.push_back(entries[i].target);
        } catch (const FileError &e) {
            // Looked at again before it is called a failure: in place after all?
            if (placed && e.problem == FileError::Problem::System && e.systemError == ENOENT &&
                placed(i)) {
                saved.push_back(entries[i].target);
                continue;
            }
            // The others still go into place: the fewer files left old, the better.
            if (!stop)
                stop = e;
            notSaved.push_back(entries[i].target);
        }
    }
    for (const fs::path &changed : folders) {
        try {
            ops.syncFolder(changed);
        } catch (const FileError &e) {
            if (!stop)
                stop = e;
        }
    }
    if (!stop) {
        try {
            ops.remove(FileName);
        } catch (const FileError &e) {
            stop = e; // every file is saved; only the journal stays to say so again
        }
    }
    if (stop)
        throw UnfinishedSave(*stop, saved, notSaved);
    // The save is whole now. Should the journal's removal be lost in a crash, the next
    // start-up finds every temporary gone and only removes the journal.
    try {
        ops.syncFolder({});
    } catch (const FileError &) {
    }
}
