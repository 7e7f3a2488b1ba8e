#include "roster/PortraitStore.h"

#include "folder/ReplaceRule.h"
#include "folder/Replacement.h"

#include <cerrno>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The metadata a working copy of this portrait may have at most: the portrait's own, or,
// without a portrait to compare with, this user's alone.
FileMetadata limitOf(const FileStatus &portrait)
{
    if (portrait.exists && !portrait.leadsOut)
        return portrait.metadata;
    return {0600, static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid())};
}

// What a thing at a name is, for a message.
FileError::Kind kindAt(const FileStatus &there)
{
    if (there.isLink || there.leadsOut)
        return FileError::Kind::Link;
    return there.exists && !there.regular ? there.kind : FileError::Kind::Other;
}

} // namespace

PortraitStore::PortraitStore(FileOps &ops, std::function<void()> checkStillHeld)
    : ops_(ops), checkStillHeld_(std::move(checkStillHeld))
{
    for (int player = 1; player <= PlayerCount; ++player)
        setPortraitName(player, portraitName(player));
}

std::string PortraitStore::portraitName(int player)
{
    return "player" + std::to_string(player) + ".bmp";
}

std::string PortraitStore::workingCopyName(int player)
{
    return std::to_string(player) + ".bmp";
}

void PortraitStore::setPortraitName(int player, std::string name)
{
    portraits_.at(static_cast<std::size_t>(player - 1)) = std::move(name);
}

const std::string &PortraitStore::portraitFile(int player) const
{
    return portraits_.at(static_cast<std::size_t>(player - 1));
}

std::optional<FileError> PortraitStore::usersFileAt(int player, FileAction action)
{
    const std::string name = workingCopyName(player);
    const FileStatus there = ops_.status(name);
    if (!there.entryExists || record_.explains(ops_, name))
        return std::nullopt;
    // Another user's, which this user may neither move nor remove: say whose.
    if (auto taken = takenRefusal(name, there, ::geteuid()))
        return taken;
    return FileError::usersFile(name, kindAt(there), player, action);
}

void PortraitStore::refuseUsersFile(int player)
{
    if (auto users = usersFileAt(player, FileAction::Replace))
        throw *users;
}

void PortraitStore::claimNames(const std::optional<FileMetadata> &readableAs)
{
    readableAs_ = readableAs;
    // What a killed editor left is told by its record; its copies stay recorded as this
    // editor's until its own take their names.
    record_ = CopyRecord::read(ops_);
    CopyRecord claimed;
    std::vector<FileError> users;
    for (int player = 1; player <= PlayerCount; ++player) {
        if (auto users_ = usersFileAt(player, FileAction::Open)) {
            users.push_back(std::move(*users_));
            continue;
        }
        if (auto left = record_.explaining(ops_, workingCopyName(player)))
            claimed.add(std::move(*left));
    }
    record_ = std::move(claimed);
    if (!users.empty())
        throw UsersFiles(std::move(users));
}

void PortraitStore::refuseIfTaken(const FileError &e, const std::string &copyName)
{
    // Tried first, and only a refusal put in these words: a network file system may show
    // this user's own files under another number.
    if (e.problem == FileError::Problem::System &&
        (e.systemError == EPERM || e.systemError == EACCES || e.systemError == EISDIR)) {
        if (auto taken = takenRefusal(copyName, ops_.status(copyName), ::geteuid()))
            throw *taken;
    }
}

PortraitStore::StagedCopy PortraitStore::stageWorkingCopy(int player, const FileStatus &portrait,
                                                          std::uint64_t limit)
{
    const std::string name = portraitFile(player);
    if (portrait.leadsOut)
        throw FileError::linkOut(name, portrait.pointsTo);
    const std::string copyName = workingCopyName(player);
    try {
        // Working copies are made anew at every start: a power cut cannot cost anything there.
        // Held to the file copied, whatever has its name by now.
        FileMetadata copied;
        std::uint64_t size = 0;
        CopyHash bytes;
        StagedCopy staged{player,
                          stageCopy(ops_, portrait.place, copyName, Durability::Volatile, &copied,
                                    limit, &size, &bytes),
                          {}};
        staged.file->finishAtMost(copied);
        staged.made = CopyRecord::identify(ops_, copyName, staged.file->temporary(), bytes);
        return staged;
    } catch (const FileError &e) {
        refuseIfTaken(e, copyName);
        // Named as the user knows it, also where it is a link to another name.
        throw e.file == portrait.place ? e.about(name) : e;
    }
}

void PortraitStore::commitWorkingCopies(std::vector<StagedCopy> &staged)
{
    // Another editor's working copies are under these names once it has taken the game
    // over: this editor writes nothing then.
    if (checkStillHeld_)
        checkStillHeld_();
    // Recorded before any takes its name: a copy at its name is always one the record names.
    for (const StagedCopy &copy : staged)
        record_.add(copy.made);
    record_.write(ops_, readableAs_);
    wroteRecord_ = true;
    for (StagedCopy &copy : staged) {
        try {
            copy.file->commit();
        } catch (const FileError &e) {
            refuseIfTaken(e, workingCopyName(copy.player));
            throw;
        }
    }
}

std::uint64_t PortraitStore::openWorkingCopy(int player)
{
    refuseUsersFile(player);
    std::vector<StagedCopy> staged;
    staged.push_back(stageWorkingCopy(player, ops_.status(portraitFile(player))));
    commitWorkingCopies(staged);
    return staged.front().made.size;
}

PortraitStore::StagedCopy PortraitStore::stageNewPicture(int player)
{
    const std::string copyName = workingCopyName(player);
    if (checkStillHeld_)
        checkStillHeld_(); // not even a temporary among another editor's files
    refuseUsersFile(player);
    StagedCopy staged;
    staged.player = player;
    staged.file = std::make_unique<Replacement>(ops_, copyName, Durability::Volatile);
    return staged;
}

void PortraitStore::commitNewPicture(StagedCopy &staged, const std::string &name,
                                     const std::optional<FileMetadata> &picked)
{
    const int player = staged.player;
    const std::string copyName = workingCopyName(player);
    FileMetadata limit = limitOf(ops_.status(portraitFile(player)));
    if (picked) {
        // A private photo tried in the chooser stays private while it is a working copy.
        limit.mode &= picked->mode;
        if (picked->group != limit.group)
            limit.mode &= ~0070u;
    }
    try {
        staged.file->finishAtMost(limit);
        // What was written, as it is on the disk: read back, never held whole.
        CopyHash bytes;
        {
            const auto in = ops_.openRead(staged.file->temporary());
            std::vector<char> buffer(std::size_t(64) << 10);
            while (const std::size_t n = in->read(buffer.data(), buffer.size())) {
                bytes.add(std::string_view(buffer.data(), n));
                if (bytes.size() > CopyLimit)
                    throw FileError::tooLarge(name, CopyLimit);
            }
        }
        // Within the game's budget: a save would make it a portrait, and a game past the
        // budget does not open. Its own working copy does not count: it is replaced.
        std::uint64_t together = bytes.size();
        for (int other = 1; other <= PlayerCount; ++other) {
            if (other != player)
                together += ops_.status(workingCopyName(other)).size;
        }
        if (together > PortraitsLimit)
            throw FileError::tooLargeTogether(name, together, PortraitsLimit);
        staged.made = CopyRecord::identify(ops_, copyName, staged.file->temporary(), bytes);
        std::vector<StagedCopy> one;
        one.push_back(std::move(staged));
        commitWorkingCopies(one);
    } catch (const FileError &e) {
        refuseIfTaken(e, copyName);
        throw;
    }
}

void PortraitStore::storeWorkingCopy(int player, std::string_view bytes,
                                     const std::optional<FileMetadata> &picked)
{
    const std::string copyName = workingCopyName(player);
    if (bytes.size() > CopyLimit)
        throw FileError::tooLarge(copyName, CopyLimit);
    StagedCopy staged = stageNewPicture(player);
    staged.file->write(bytes);
    commitNewPicture(staged, copyName, picked);
}

std::unique_ptr<InputFile> PortraitStore::readWorkingCopy(int player)
{
    return ops_.openRead(workingCopyName(player));
}

std::vector<FileError> PortraitStore::discard()
{
    std::vector<FileError> failures;
    bool left = false; // a copy of the editor's stays, so its record must too
    for (int player = 1; player <= PlayerCount; ++player) {
        const std::string name = workingCopyName(player);
        // Only what this editor made: a file the user put there meanwhile stays theirs.
        if (!record_.explains(ops_, name))
            continue;
        try {
            ops_.remove(name);
        } catch (const FileError &e) {
            failures.push_back(e);
            left = true;
        }
    }
    if (wroteRecord_ && !left) {
        try {
            record_.remove(ops_);
            wroteRecord_ = false;
        } catch (const FileError &e) {
            failures.push_back(e);
        }
    }
    return failures;
}
