#include "roster/SaveJournal.h"

#include "roster/FileError.h"

#include <cerrno>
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

fs::path where(const fs::path &folder)
{
    return folder / SaveJournal::FileName;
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

std::vector<SaveJournal::Entry> SaveJournal::decode(const std::string &text,
                                                    const fs::path &journal)
{
    const auto damaged = [&] { return FileError::damaged(journal); };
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

void SaveJournal::write(FileOps &ops, const fs::path &folder, const std::vector<Entry> &entries)
{
    replaceFile(ops, where(folder), encode(entries), Durability::Durable);
    // The journal's name must be on the disk before any game file is renamed. If that
    // fails, the save has not begun: a journal left all the same names temporaries that
    // are then gone, so a start-up that finds it changes nothing.
    try {
        ops.syncFolder(folder);
    } catch (const FileError &) {
        try {
            ops.remove(where(folder));
        } catch (const FileError &) {
        }
        throw;
    }
}

bool SaveJournal::finish(FileOps &ops, const fs::path &folder)
{
    const fs::path journal = where(folder);
    std::string text;
    try {
        text = readWholeFile(ops, journal, JournalLimit);
    } catch (const FileError &e) {
        if (e.problem == FileError::Problem::System && e.systemError == ENOENT)
            return false;
        throw;
    }
    complete(ops, folder, decode(text, journal));
    return true;
}

void SaveJournal::complete(FileOps &ops, const fs::path &folder, const std::vector<Entry> &entries)
{
    std::set<fs::path> folders;
    for (const Entry &entry : entries) {
        // A temporary already gone was renamed before the save was cut short.
        if (ops.status(entry.temporary).exists)
            ops.rename(entry.temporary, entry.target);
        folders.insert(entry.target.parent_path());
    }
    for (const fs::path &changed : folders)
        ops.syncFolder(changed);
    ops.remove(where(folder));
    // The save is whole now. Should the journal's removal be lost in a crash, the next
    // start-up finds every temporary gone and only removes the journal.
    try {
        ops.syncFolder(folder);
    } catch (const FileError &) {
    }
}
