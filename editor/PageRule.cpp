#include "editor/PageRule.h"

#include "roster/CodeTables.h"

namespace {

// Only a real category other than "None" can be blocked for the other attribute; other
// codes (-1, "None", or anything a file may hold) block nothing.
bool blocksAnOption(int code)
{
    return code >= 0 && code < NoCategory;
}

} // namespace

std::array<std::optional<std::string_view>, OptionCount> pageCaptions(PageCode page)
{
    std::array<std::optional<std::string_view>, OptionCount> captions;
    for (int i = 0; i < OptionCount; ++i) {
        captions[static_cast<std::size_t>(i)] =
            page == PowerPage ? powerKindCaption(i) : unitCategoryCaption(i);
    }
    return captions;
}

PageView pageView(PageCode page, const PlayerRecord &player)
{
    PageView view;
    view.captions = pageCaptions(page);
    view.enabled.fill(true);
    if (page == PowerPage) {
        view.powerExtras = true;
        if (player.power >= 0 && player.power < PowerKindCount)
            view.selected = player.power;
        return view;
    }
    const int own = page == StrengthPage ? player.strength : player.weakness;
    const int other = page == StrengthPage ? player.weakness : player.strength;
    if (blocksAnOption(other)) {
        view.enabled[static_cast<std::size_t>(other)] = false;
        view.disabledAs = page == StrengthPage ? WeaknessPage : StrengthPage;
    }
    if (own >= 0 && own < UnitCategoryCount)
        view.selected = own;
    return view;
}
