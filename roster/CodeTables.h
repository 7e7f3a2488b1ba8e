#pragma once

#include <optional>
#include <string_view>

// Unit categories, shared by strength and weakness.
enum UnitCategory : int {
    DirectAttacks = 0,
    RangedAttacks = 1,
    LandUnits = 2,
    AirUnits = 3,
    SeaUnits = 4,
    NoCategory = 5, // "None": the one category strength and weakness may share
};
inline constexpr int UnitCategoryCount = 6;

enum PowerKind : int {
    RepairUnits = 0,
    BetterDirectAttacks = 1,
    BetterRangedAttacks = 2,
    DamageEnemyUnits = 3,
    RefreshNonInfantry = 4,
    KillRandomEnemyUnits = 5,
    RangedFireTwice = 6,
};
inline constexpr int PowerKindCount = 7;

// Captions shown on the option slots; no caption for a code outside the table.
std::optional<std::string_view> unitCategoryCaption(int code);
std::optional<std::string_view> powerKindCaption(int code);
