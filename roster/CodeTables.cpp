/*
 * Turns numeric unit-category and power codes into the captions shown on option slots by indexing
 * two fixed tables in code order. A code outside a table gives no caption instead of a read past
 * its end.
 */
#include "roster/CodeTables.h"

#include <array>

namespace {

// Exactly as the game shows them, mixed capitalisation included.
constexpr std::array<std::string_view, UnitCategoryCount> unitCaptions = {
    "Direct Attacks", "Ranged Attacks", "Land Units", "Air Units", "Sea Units", "None",
};

// Indexed by PowerKind, so the captions must stay in the order of the enum's values.
constexpr std::array<std::string_view, PowerKindCount> powerCaptions = {
    "Repair units (+2)",
    "Better direct attacks",
    "Better ranged attacks",
    "Damage enemy units (-1)",
    "Refresh non-Infantry units, but weaken all units",
    "Kill random enemy units (1/5)",
    "75% chance of attacking ranged units firing twice",
};

template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<std::string_view, N> &table, int code)
{
    // Both ends are checked: -1 and N each give nothing, so for powers only 0 to 6 have captions.
    if (code < 0 || code >= static_cast<int>(N))
        return std::nullopt;
    return table[static_cast<std::size_t>(code)];
}

} // namespace

std::optional<std::string_view> unitCategoryCaption(int code)
{
    return lookup(unitCaptions, code);
}

std::optional<std::string_view> powerKindCaption(int code)
{
    return lookup(powerCaptions, code);
}
