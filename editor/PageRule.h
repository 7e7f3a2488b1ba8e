#pragma once

#include "roster/PlayerRoster.h"

#include <array>
#include <optional>
#include <string_view>

// Which attribute the option slots show.
enum PageCode : int {
    NoPage = 0, // before start-up shows the first page
    StrengthPage = 1,
    WeaknessPage = 2,
    PowerPage = 3,
};

inline constexpr int OptionCount = 7;

// What the seven option slots show on one page for one player.
struct PageView
{
    // A caption for each slot; none where the slot keeps the caption it had (the hidden
    // seventh slot on the Strength and Weakness pages).
    std::array<std::optional<std::string_view>, OptionCount> captions;
    std::array<bool, OptionCount> enabled{};
    // The slot of the player's code, if the page has one for it.
    std::optional<int> selected;
    // The seventh slot and the power name box show on the Power page only.
    bool powerExtras = false;
    // Whose code a disabled slot is: the weakness's on the Strength page, the strength's on
    // the Weakness page; NoPage where no slot is disabled. The user is told why.
    PageCode disabledAs = NoPage;

    bool operator==(const PageView &) const = default;
};

// The captions of the option slots on a page: the unit categories on the Strength and
// Weakness pages (the seventh slot keeps its caption), the seven powers on the Power page.
std::array<std::optional<std::string_view>, OptionCount> pageCaptions(PageCode page);

// The Strength and Weakness pages offer the unit categories and disable the category the
// other attribute holds, unless that is "None" or a code outside the table; the Power page
// offers the seven powers and disables nothing. Any code selects its own slot if the page
// has one; no code disables a slot for good (a later page enables every slot again).
PageView pageView(PageCode page, const PlayerRecord &player);
