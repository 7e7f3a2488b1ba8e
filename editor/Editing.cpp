/*
 * Holds the roster being edited and its last saved copy, and runs each step on the game files
 * through the folder worker. run hands back the job's result; post queues a job and returns. The
 * shown player is the global Currentplayer and the page is Currentpage. storeTexts, rosterWith,
 * choose and showPage all act on that player, so a switch stores the boxes while the old player is
 * still current.
 */
#include "editor/Editing.h"

#include "host/CodePage.h"
#include "host/FolderWorker.h"

#include <mutex>

int Currentplayer = 0;

namespace {

void store(std::string &field, const QString &shown)
{
    // Compared in shown form: an untouched text keeps its file bytes even where they would not
    // survive a round trip through the code page.
    if (host::fromFileText(field) != shown)
        field = host::toFileText(shown);
}

} // namespace

Editing::Editing(FileOps &ops, GameHooks hooks, host::FolderWorker &worker)
    : worker_(worker), files_(ops, std::move(hooks))
{}

void Editing::open()
{
    // Both come from one read, so nothing counts as unsaved right after opening.
    roster_ = saved_ = worker_.run([this] { return files_.open(); });
    Currentplayer = 0;
    Currentpage = NoPage;
}

ShownTexts Editing::textsOf(int slot) const
{
    const PlayerRecord &player = roster_[slot];
    return {host::fromFileText(player.name), host::fromFileText(player.description),
            host::fromFileText(player.powerName)};
}

void Editing::storeTexts(const ShownTexts &shown)
{
    PlayerRecord &player = roster_[Currentplayer];
    store(player.name, shown.name);
    store(player.description, shown.description);
    store(player.powerName, shown.powerName);
}

PlayerRoster Editing::rosterWith(const ShownTexts &shown) const
{
    // A copy: the draft's snapshot leaves the roster being edited as it is.
    PlayerRoster roster = roster_;
    PlayerRecord &player = roster[Currentplayer];
    store(player.name, shown.name);
    store(player.description, shown.description);
    store(player.powerName, shown.powerName);
    return roster;
}

void Editing::restore(const Draft &draft)
{
    // changesOf(saved_, roster_) is this session's work, which applyTo keeps over the draft.
    applyTo(draft, roster_, changesOf(saved_, roster_));
}

void Editing::switchTo(int slot)
{
    Currentplayer = slot;
}

PageView Editing::showPage(PageCode page)
{
    Currentpage = page;
    return pageView(page, roster_[Currentplayer]);
}

void Editing::choose(int index)
{
    // The option slot is stored as the code itself; with no page shown nothing changes.
    const auto code = static_cast<std::int16_t>(index);
    PlayerRecord &player = roster_[Currentplayer];
    if (Currentpage == StrengthPage)
        player.strength = code;
    else if (Currentpage == WeaknessPage)
        player.weakness = code;
    else if (Currentpage == PowerPage)
        player.power = code;
}

SaveReport Editing::save()
{
    // A copy, so saved_ becomes exactly what was written; if save throws, saved_ stays as it was.
    const PlayerRoster roster = roster_;
    SaveReport report = worker_.run([this, &roster] { return files_.save(roster); });
    saved_ = roster;
    return report;
}

std::vector<FileError> Editing::discard()
{
    return worker_.run([this] { return files_.discard(); });
}

std::optional<Editing::Discarded> Editing::discardWithin(std::chrono::milliseconds wait)
{
    // Shared so they outlive this call: after a timeout the job still runs and writes into them
    // once this frame is gone.
    auto outcome = std::make_shared<Discarded>();
    auto mutex = std::make_shared<std::mutex>();
    worker_.post([this, outcome, mutex] {
        Discarded d;
        try {
            d.failures = files_.discard();
        } catch (...) {
            // Any exception, including a takeover, is carried back to the window's thread instead
            // of being thrown on the worker.
            d.takenOver = std::current_exception();
        }
        std::lock_guard lock(*mutex);
        *outcome = std::move(d);
    });
    if (!worker_.finishWithin(wait))
        return std::nullopt;
    // Pairs with the job's lock, so the outcome written on the worker is seen whole here.
    std::lock_guard lock(*mutex);
    return *outcome;
}

std::vector<FileError> Editing::unsaveableFiles()
{
    return worker_.run([this]() -> std::vector<FileError> {
        try {
            return files_.unreplaceable();
        } catch (const FileError &) {
            return {}; // the save says what stops it, when the user saves
        }
    });
}

void Editing::tidyUp()
{
    worker_.post([this] {
        try {
            files_.removeLeftovers();
        } catch (const FileError &) {
            // What stays is hidden and never read.
        }
    });
}

std::string Editing::fingerprint()
{
    return worker_.run([this] { return files_.fingerprint(); });
}

std::unique_ptr<InputFile> Editing::readWorkingCopy(int player)
{
    // portraits() is for the folder's thread only, so both picture steps call it inside run.
    return worker_.run([this, player] { return portraits().readWorkingCopy(player); });
}

void Editing::storeWorkingCopy(int player, const std::string &bytes)
{
    worker_.run([this, player, &bytes] { portraits().storeWorkingCopy(player, bytes); });
}
