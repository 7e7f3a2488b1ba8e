#pragma once

#include <array>
#include <cstdint>
#include <string>

// Number of players the game has; fixed by its file format.
inline constexpr int PlayerCount = 8;

// One player, fields in the order the roster file stores them. Texts are the file's
// exact bytes (Windows-1252), never trimmed or re-encoded here.
struct PlayerRecord
{
    std::string name;
    std::string description;
    std::int16_t strength = 0; // a UnitCategory code
    std::int16_t weakness = 0; // a UnitCategory code
    std::int16_t power = 0;    // a PowerKind code
    std::string powerName;

    bool operator==(const PlayerRecord &) const = default;
};

// The eight players, slots 0 to 7. Codes are stored as read: nothing validates them.
class PlayerRoster
{
public:
    PlayerRecord &operator[](int slot) { return slots_.at(static_cast<std::size_t>(slot)); }
    const PlayerRecord &operator[](int slot) const
    {
        return slots_.at(static_cast<std::size_t>(slot));
    }
    bool operator==(const PlayerRoster &) const = default;

private:
    std::array<PlayerRecord, PlayerCount> slots_{};
};

// Slot 0..7 to the player number 1..8 that captions and file names use.
inline int playerNumber(int slot)
{
    return slot + 1;
}
