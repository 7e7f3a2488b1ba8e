/*
 * Keeps each game's draft and its picked pictures as files in the user's private state folder,
 * named by a hash of the computer and the game folder. DraftPlace finds that folder and opens it.
 * A DraftStore reads a draft back and drops any of its pictures that are no longer whole. It
 * copies pictures in before a draft names them. It replaces the draft through a temporary file and
 * a rename, and only then removes the pictures the new draft no longer names. tidy sweeps the
 * folder for this computer's stale or orphaned drafts.
 */
#include "roster/DraftStore.h"

#include "folder/Descriptor.h"
#include "folder/FileError.h"
#include "folder/LockHolder.h"
#include "folder/RecordText.h"
#include "folder/Replacement.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view DraftEnding = ".draft";
// Far more than any draft's text: eight players' texts of any length the file allows.
constexpr std::uint64_t DraftLimit = 4 << 20;

// FNV-1a: a name for the pair, not a secret (the draft says its game and computer in full).
std::string idOf(std::string_view machine, std::string_view game)
{
    // These are the FNV-1a 64-bit offset basis and prime. The zero byte added between the two
    // parts keeps ("ab", "c") and ("a", "bc") from hashing alike.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&](std::string_view bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
    };
    add(machine);
    add(std::string_view("\0", 1));
    add(game);
    return hexDigits(hash);
}

// Made one part at a time, each new part this user's alone.
void makeFolders(const fs::path &folder)
{
    // mkdir is tried on each prefix of the path in turn. EEXIST is no error, so parts that already
    // exist keep their own owner and mode; open() checks only the last one.
    fs::path made;
    for (const fs::path &part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileError::system(made, FileAction::Create, errno);
    }
}

} // namespace

std::optional<DraftPlace> DraftPlace::forGame(const fs::path &gameFolder)
{
    fs::path state;
    const char *xdg = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored in favour of HOME; with neither absolute there is no
    // place and so no drafts.
    if (xdg && fs::path(xdg).is_absolute())
        state = xdg;
    else if (const char *home = std::getenv("HOME"); home && fs::path(home).is_absolute())
        state = fs::path(home) / ".local" / "state";
    else
        return std::nullopt;
    std::error_code error;
    // The absolute, normalised path is what the draft records and hashes, so "war" reached from
    // /games and "/games/war" map to the same draft.
    fs::path game = fs::absolute(gameFolder, error).lexically_normal();
    if (!game.has_filename() && game.has_parent_path())
        game = game.parent_path(); // "/games/war/" is "/games/war"
    struct stat st = {};
    if (error || ::stat(game.c_str(), &st) != 0)
        return std::nullopt;
    // This computer, so that two computers sharing a home keep their drafts apart.
    std::string machine = thisMachine();
    if (machine.empty()) {
        // The size passed leaves the last byte of the zeroed buffer untouched, so host stays
        // terminated even for a name that fills it.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        machine = host;
    }
    return DraftPlace{state / "varnoth", machine, game.string(),
                      static_cast<std::uint64_t>(st.st_dev)};
}

FolderHandle DraftPlace::open() const
{
    makeFolders(folder);
    FolderHandle handle = FolderHandle::open(folder);
    struct stat st = {};
    if (::fstat(handle.descriptor(), &st) != 0)
        throw FileError::system(folder, FileAction::Open, errno);
    // Another user's folder, or one made for them, would let them plant a draft.
    if (st.st_uid != ::geteuid())
        throw FileError::taken(folder, st.st_uid);
    // Group and other bits are cleared on a folder that already existed with them, because
    // makeFolders leaves existing parts as it finds them.
    if ((st.st_mode & 077) != 0 && ::fchmod(handle.descriptor(), 0700) != 0)
        throw FileError::system(folder, FileAction::Write, errno);
    return handle;
}

DraftStore::DraftStore(FileOps &ops, std::string_view machine, std::string_view game)
    : ops_(ops), machine_(machine), game_(game), id_(idOf(machine, game))
{}

std::optional<Draft> DraftStore::read()
{
    std::optional<Draft> draft;
    try {
        // Any read failure, including a missing file or one past DraftLimit, means no draft
        // instead of an error.
        draft = decodeDraft(readWholeFile(ops_, id_ + std::string(DraftEnding), DraftLimit));
    } catch (const FileError &) {
        return std::nullopt;
    }
    // The file name is only a hash, so the recorded machine and game are compared in full; a clash
    // of names or a file copied from elsewhere gives no draft.
    if (!draft || draft->machine != machine_ || draft->game != game_)
        return std::nullopt;
    for (DraftPlayer &player : draft->players) {
        if (!player.picture)
            continue;
        // Whole, as written: the size and the bytes.
        bool whole = false;
        try {
            const auto in = openPicture(*player.picture);
            KeyedHash hash(player.picture->key);
            std::uint64_t seen = 0;
            std::vector<char> buffer(std::size_t(64) << 10);
            // Reading goes on while seen has not passed size, so a longer file stops early, and
            // one of exactly the right length reads on to end of file. With size 100, a read of
            // 100 and then a read of 0 give seen 100. whole then needs both the count and the
            // keyed hash to match.
            while (seen <= player.picture->size) {
                const std::size_t n = in->read(buffer.data(), buffer.size());
                if (n == 0)
                    break;
                seen += n;
                hash.add(std::string_view(buffer.data(), n));
            }
            whole = seen == player.picture->size && hash.value() == player.picture->hash;
        } catch (const FileError &) {
        }
        if (!whole)
            player.picture.reset();
    }
    return draft;
}

DraftPicture DraftStore::keepPicture(int player, InputFile &picture, std::uint64_t limit)
{
    // The size is checked before any file is made, and exactly that many bytes are copied. A read
    // of zero before then throws, so a picture that shrinks while it is copied is never kept
    // short.
    if (picture.size() > limit)
        throw FileError::tooLarge("picture", limit);
    DraftPicture kept;
    // The name starts with id_ and ".picture" so that removePicturesBut finds it, and a fresh
    // random tag keeps two picks for the same player apart.
    kept.file = id_ + ".picture" + std::to_string(player) + "-" +
                hexDigits(KeyedHash::freshKey()[0], 12) + ".bmp";
    auto out = ops_.createNew(kept.file, Durability::Durable);
    CopyHash hash;
    std::uint64_t left = picture.size();
    std::vector<char> buffer(std::size_t(64) << 10);
    try {
        while (left > 0) {
            const std::size_t n =
                picture.read(buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
            if (n == 0)
                throw FileError::system(kept.file, FileAction::Read, ENODATA);
            const std::string_view bytes(buffer.data(), n);
            out->write(bytes);
            hash.add(bytes);
            left -= n;
        }
        // This user's alone, whatever the picture was: the folder is private too.
        out->adoptAtMost(
            {0600, static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid())});
        out->finish();
        // Its name on the disk before a draft names it.
        ops_.syncFolder({});
    } catch (...) {
        // The output is closed first, then the partial copy is removed. A failure to remove it is
        // swallowed, so the original error is the one rethrown.
        out.reset();
        try {
            ops_.remove(kept.file);
        } catch (const FileError &) {
        }
        throw;
    }
    kept.size = hash.size();
    kept.key = hash.key();
    kept.hash = hash.value();
    return kept;
}

std::unique_ptr<InputFile> DraftStore::openPicture(const DraftPicture &picture)
{
    return ops_.openRead(picture.file);
}

void DraftStore::write(const Draft &draft)
{
    // Its pictures' names reach the disk with it: the folder is forced after the rename.
    Replacement out(ops_, id_ + std::string(DraftEnding), Durability::Durable);
    out.write(encodeDraft(draft));
    // The draft is written to a temporary, renamed over the old draft, and then the folder is
    // synced. Unnamed pictures are removed only after that, so a crash before then leaves the old
    // draft with its pictures still there.
    out.finishAtMost(
        {0600, static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid())});
    out.commit();
    ops_.syncFolder({});
    removePicturesBut(draft);
}

void DraftStore::removePicturesBut(const Draft &draft)
{
    std::set<std::string> named;
    for (const DraftPlayer &player : draft.players) {
        if (player.picture)
            named.insert(player.picture->file);
    }
    const std::string prefix = id_ + ".picture";
    for (const std::string &name : ops_.list({}, [&](std::string_view name) {
             return name.starts_with(prefix) && !named.count(std::string(name));
         })) {
        try {
            ops_.remove(name);
        } catch (const FileError &) {
            // Left for the next write, or the tidying.
        }
    }
}

void DraftStore::remove()
{
    ops_.remove(id_ + std::string(DraftEnding));
    // An empty draft names no picture, so every file with this id's picture prefix is removed.
    removePicturesBut(Draft{});
}

void DraftStore::tidy(FileOps &ops, std::string_view machine, std::int64_t now,
                      const std::function<bool(const Draft &draft)> &isGone)
{
    for (const std::string &name : ops.list({}, [](std::string_view name) {
             return name.ends_with(DraftEnding) && !name.starts_with(".");
         })) {
        try {
            const auto draft = decodeDraft(readWholeFile(ops, name, DraftLimit));
            if (draft && draft->machine != machine)
                continue; // another computer's, sharing this home: its own to judge
            // A readable draft ages from the later of its open and change times. An unreadable one
            // ages from the file's modification time, taken down to seconds.
            const std::int64_t last = draft ? std::max(draft->opened, draft->made)
                                            : ops.status(name).modified / 1'000'000'000;
            // A draft is kept only while it is young and, if readable, while its game folder is
            // not gone. An unreadable draft is removed once it is old.
            if (now - last < KeptFor && (!draft || !isGone(*draft)))
                continue;
            DraftStore store(ops, machine, draft ? draft->game : std::string());
            // id_ is taken from the file name itself, so remove() clears that exact draft and its
            // pictures even when the file could not be decoded and no game is known.
            store.id_ = name.substr(0, name.size() - DraftEnding.size());
            store.remove();
        } catch (const FileError &) {
            // Tidying: what cannot be removed now is tried at the next start.
        }
    }
}

bool DraftStore::folderIsGone(const Draft &draft)
{
    const fs::path game(draft.game);
    struct stat st = {};
    // A name that exists, even as a dangling link, is not gone. Neither is one that cannot be
    // checked for any reason other than ENOENT.
    if (::lstat(game.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    // The parent must be a directory on the recorded device. A missing parent, or one on a
    // different file system as with removable media that is not mounted, keeps the draft.
    return ::stat(game.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_dev) == draft.device;
}
