#pragma once

#include "folder/KeyedHash.h"
#include "roster/PlayerRoster.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A picture picked for a player and not saved, kept in the draft's folder: the file's name
// there, and its size and bytes (a keyed hash) as it was written whole.
struct DraftPicture
{
    std::string file;
    std::uint64_t size = 0;
    KeyedHash::Key key{};
    std::uint64_t hash = 0;
    bool operator==(const DraftPicture &) const = default;
};

// What the user changed of one player since the last save: each field only where it
// differs from the game as last read or saved.
struct DraftPlayer
{
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::int16_t> strength;
    std::optional<std::int16_t> weakness;
    std::optional<std::int16_t> power;
    std::optional<std::string> powerName;
    std::optional<DraftPicture> picture;

    bool empty() const
    {
        return !name && !description && !strength && !weakness && !power && !powerName && !picture;
    }
    bool operator==(const DraftPlayer &) const = default;
};

// The unsaved work of one session on one game, kept where only this user can reach it, so
// that a close, a logout, a crash or a power cut does not lose it: the next start of that
// game offers it back.
struct Draft
{
    std::string game;         // the game's folder, as a full path
    std::uint64_t device = 0; // the file system that holds it (st_dev)
    std::string machine;      // this computer's identity: a draft is never another's
    std::int64_t made = 0;    // when the work it holds was last changed, seconds since 1970
    std::int64_t opened = 0;  // when its game was last opened, seconds since 1970
    std::string base;         // the game's files as the work started from (gameFingerprint)
    std::array<DraftPlayer, PlayerCount> players{};

    bool empty() const;
    bool operator==(const Draft &) const = default;
};

// The changes from base to now, texts as bytes, codes as numbers; no pictures.
std::array<DraftPlayer, PlayerCount> changesOf(const PlayerRoster &base, const PlayerRoster &now);
// older with newer's fields over it: what newer changed wins, the rest of older stays.
std::array<DraftPlayer, PlayerCount> overlay(const std::array<DraftPlayer, PlayerCount> &older,
                                             const std::array<DraftPlayer, PlayerCount> &newer);
// Puts the draft's texts and codes into roster, except the fields keep lists as changed
// already (work of the session that is going on, which must not be lost either).
void applyTo(const Draft &draft, PlayerRoster &roster,
             const std::array<DraftPlayer, PlayerCount> &keep = {});

std::string encodeDraft(const Draft &draft);
// Nothing for anything encodeDraft() did not write.
std::optional<Draft> decodeDraft(std::string_view text);
