#include "roster/GameFiles.h"

#include "roster/RosterFile.h"
#include "roster/SaveJournal.h"

#include <cerrno>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// A game file as the save finds it: where its bytes really are, and how they are kept.
struct Target
{
    fs::path file; // the name the user knows
    fs::path place;
    std::optional<FileMetadata> metadata;
};

Target inspect(FileOps &ops, const fs::path &file)
{
    const FileStatus status = ops.status(file);
    if (status.exists && !status.writable)
        throw FileError::readOnly(file);
    // A link stays a link: its target is replaced, beside itself.
    Target target{file, status.exists ? status.place : file, std::nullopt};
    if (status.exists)
        target.metadata = status.metadata;
    return target;
}

bool isMissing(const FileError &e, const fs::path &file)
{
    return e.file == file && e.problem == FileError::Problem::System &&
           e.action == FileAction::Open && e.systemError == ENOENT;
}

} // namespace

GameFiles::GameFiles(FileOps &ops, fs::path folder)
    : ops_(ops), folder_(std::move(folder)), portraits_(ops, folder_)
{}

std::vector<fs::path> GameFiles::gameFiles() const
{
    std::vector<fs::path> files = {folder_ / RosterFile::FileName};
    for (int player = 1; player <= PlayerCount; ++player)
        files.push_back(portraits_.portraitPath(player));
    return files;
}

void GameFiles::finishInterruptedSave()
{
    SaveJournal::finish(ops_, folder_);
}

PlayerRoster GameFiles::open()
{
    // The save a killed editor had committed is finished before anything is read.
    finishInterruptedSave();
    removeLeftoverTemporaries(ops_, folder_);
    PlayerRoster roster;
    int made = 0;
    try {
        RosterFile::read(ops_, folder_ / RosterFile::FileName, roster, [&](int slot) {
            portraits_.openWorkingCopy(playerNumber(slot));
            made = playerNumber(slot);
        });
    } catch (...) {
        // Leave the folder as it was found: no working copy of ours stays behind.
        portraits_.discard(made);
        throw;
    }
    return roster;
}

SaveReport GameFiles::save(const PlayerRoster &roster)
{
    // One this editor could not finish earlier comes first, so the two never mix.
    finishInterruptedSave();

    // 1. Check: nothing is written unless every game file can be replaced.
    const std::string text = RosterFile::text(roster);
    std::vector<Target> targets;
    for (const fs::path &file : gameFiles())
        targets.push_back(inspect(ops_, file));

    // 2. Stage, each file whole on the disk beside its target. Dropped on a failure.
    SaveReport report;
    std::vector<std::unique_ptr<Replacement>> staged;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target &target = targets[i];
        try {
            std::unique_ptr<Replacement> out;
            if (i == 0) {
                out = std::make_unique<Replacement>(ops_, target.place, Durability::Durable);
                out->write(text);
            } else {
                const int player = static_cast<int>(i);
                try {
                    out = stageCopy(ops_, portraits_.workingCopyPath(player), target.place,
                                    Durability::Durable);
                } catch (const FileError &e) {
                    // A working copy deleted behind the editor's back keeps that portrait.
                    if (!isMissing(e, portraits_.workingCopyPath(player)))
                        throw;
                    report.keptPortraits.push_back(player);
                    continue;
                }
            }
            out->finish(target.metadata);
            staged.push_back(std::move(out));
        } catch (const FileError &e) {
            // Named as the user knows it, also where it is a link to somewhere else.
            throw e.file == target.place ? e.about(target.file) : e;
        }
    }

    // 3. The commit point.
    std::vector<SaveJournal::Entry> entries;
    for (const auto &out : staged)
        entries.push_back({out->temporary(), out->target()});
    SaveJournal::write(ops_, folder_, entries);
    for (const auto &out : staged)
        out->release();

    // 4. Into place.
    try {
        SaveJournal::complete(ops_, folder_, entries);
    } catch (const FileError &e) {
        throw UnfinishedSave(e);
    }

    for (int player : report.keptPortraits) {
        try {
            portraits_.openWorkingCopy(player);
        } catch (const FileError &e) {
            report.notRemade.push_back(e);
        }
    }
    return report;
}

std::vector<FileError> GameFiles::discard()
{
    return portraits_.discard();
}
