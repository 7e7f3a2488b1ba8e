#include "editor/Editing.h"

#include "host/CodePage.h"

int Currentplayer = 0;

namespace {

void store(std::string &field, const QString &shown)
{
    if (host::fromFileText(field) != shown)
        field = host::toFileText(shown);
}

} // namespace

Editing::Editing(FileOps &ops, GameHooks hooks) : files_(ops, std::move(hooks)) {}

void Editing::open()
{
    roster_ = saved_ = files_.open();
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
    PlayerRoster roster = roster_;
    PlayerRecord &player = roster[Currentplayer];
    store(player.name, shown.name);
    store(player.description, shown.description);
    store(player.powerName, shown.powerName);
    return roster;
}

void Editing::restore(const Draft &draft)
{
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
    SaveReport report = files_.save(roster_);
    saved_ = roster_;
    return report;
}

std::vector<FileError> Editing::discard()
{
    return files_.discard();
}

std::vector<FileError> Editing::unsaveableFiles()
{
    try {
        return files_.unreplaceable();
    } catch (const FileError &) {
        return {}; // the save says what stops it, when the user saves
    }
}

void Editing::tidyUp()
{
    try {
        files_.removeLeftovers();
    } catch (const FileError &) {
        // What stays is hidden and never read.
    }
}
