/*
 * Records a session's unsaved roster edits as optional fields for each player, and moves them
 * between rosters and a line-based text form. changesOf takes the difference between the roster as
 * read and as edited. overlay merges two such sets, and the newer one wins field by field. applyTo
 * writes a set back into a roster, sparing the fields the current session already changed.
 * encodeDraft writes a heading, six header lines, one line per present player field and an ending;
 * decodeDraft accepts only that shape, with each header once and each player field at most once.
 */
#include "roster/Draft.h"

#include "folder/RecordText.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace {

// decodeDraft requires the text to start with exactly this line and end with exactly Ending, so a
// file cut short fails to decode.
constexpr std::string_view Heading = "varnoth draft 1\n";
constexpr std::string_view Ending = "end\n";

// Gives two lowercase digits per byte, high nibble first, so the byte 0x41 becomes "41". Texts go
// through this so that spaces or newlines in a name cannot split a line or its fields.
std::string hexOf(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Reverses hexOf, taking exactly two digits per byte. An odd length gives nothing, and so does a
// pair that is not wholly hex, such as "4g": from_chars stops after "4", so end falls short.
std::optional<std::string> bytesOf(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2)
            return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// A picture's file in the draft's folder: a plain name, nothing that reaches elsewhere.
bool isPlainName(std::string_view name)
{
    // A leading dot rules out ".", ".." and hidden names, and with only letters, digits, '.', '-'
    // and '_' allowed below, no '/' can lead out of the folder.
    if (name.empty() || name.size() > 255 || name.front() == '.')
        return false;
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// Sets field only where the value moved; an unchanged value leaves field as it was, which in
// changesOf is empty.
template <typename T> void changed(std::optional<T> &field, const T &base, const T &now)
{
    if (now != base)
        field = now;
}

// An empty newer field leaves the older value in place instead of clearing it.
template <typename T> void over(std::optional<T> &field, const std::optional<T> &newer)
{
    if (newer)
        field = newer;
}

} // namespace

bool Draft::empty() const
{
    for (const DraftPlayer &player : players) {
        if (!player.empty())
            return false;
    }
    return true;
}

// Pictures are not compared here, so every picture field of the result stays empty.
std::array<DraftPlayer, PlayerCount> changesOf(const PlayerRoster &base, const PlayerRoster &now)
{
    std::array<DraftPlayer, PlayerCount> changes{};
    for (int slot = 0; slot < PlayerCount; ++slot) {
        DraftPlayer &c = changes[static_cast<std::size_t>(slot)];
        changed(c.name, base[slot].name, now[slot].name);
        changed(c.description, base[slot].description, now[slot].description);
        changed(c.strength, base[slot].strength, now[slot].strength);
        changed(c.weakness, base[slot].weakness, now[slot].weakness);
        changed(c.power, base[slot].power, now[slot].power);
        changed(c.powerName, base[slot].powerName, now[slot].powerName);
    }
    return changes;
}

std::array<DraftPlayer, PlayerCount> overlay(const std::array<DraftPlayer, PlayerCount> &older,
                                             const std::array<DraftPlayer, PlayerCount> &newer)
{
    // Starts from a copy of older so that fields newer lacks survive; unlike changesOf, this also
    // merges the picture.
    std::array<DraftPlayer, PlayerCount> result = older;
    for (std::size_t i = 0; i < result.size(); ++i) {
        over(result[i].name, newer[i].name);
        over(result[i].description, newer[i].description);
        over(result[i].strength, newer[i].strength);
        over(result[i].weakness, newer[i].weakness);
        over(result[i].power, newer[i].power);
        over(result[i].powerName, newer[i].powerName);
        over(result[i].picture, newer[i].picture);
    }
    return result;
}

void applyTo(const Draft &draft, PlayerRoster &roster,
             const std::array<DraftPlayer, PlayerCount> &keep)
{
    for (int slot = 0; slot < PlayerCount; ++slot) {
        const DraftPlayer &d = draft.players[static_cast<std::size_t>(slot)];
        const DraftPlayer &k = keep[static_cast<std::size_t>(slot)];
        PlayerRecord &player = roster[slot];
        // A field is written only when the draft has it and keep does not, so with the default
        // empty keep every draft field is applied. Pictures are never applied here.
        if (d.name && !k.name)
            player.name = *d.name;
        if (d.description && !k.description)
            player.description = *d.description;
        if (d.strength && !k.strength)
            player.strength = *d.strength;
        if (d.weakness && !k.weakness)
            player.weakness = *d.weakness;
        if (d.power && !k.power)
            player.power = *d.power;
        if (d.powerName && !k.powerName)
            player.powerName = *d.powerName;
    }
}

std::string encodeDraft(const Draft &draft)
{
    // Header lines go out in a fixed order, but decodeDraft accepts them in any order because it
    // tracks each one with its own flag.
    std::string text(Heading);
    text += "game " + hexOf(draft.game) + "\n";
    text += "machine " + hexOf(draft.machine) + "\n";
    text += "device " + std::to_string(draft.device) + "\n";
    text += "made " + std::to_string(draft.made) + "\n";
    text += "opened " + std::to_string(draft.opened) + "\n";
    text += "base " + hexOf(draft.base) + "\n";
    for (int slot = 0; slot < PlayerCount; ++slot) {
        const DraftPlayer &p = draft.players[static_cast<std::size_t>(slot)];
        // decodeDraft turns this number back into a slot by subtracting one, and rejects any
        // number outside 1 to PlayerCount.
        const std::string player = "player " + std::to_string(playerNumber(slot)) + " ";
        const auto text_ = [&](const char *field, const std::optional<std::string> &value) {
            if (value)
                text += player + field + " " + hexOf(*value) + "\n";
        };
        const auto code = [&](const char *field, const std::optional<std::int16_t> &value) {
            if (value)
                text += player + field + " " + std::to_string(*value) + "\n";
        };
        text_("name", p.name);
        text_("description", p.description);
        code("strength", p.strength);
        code("weakness", p.weakness);
        code("power", p.power);
        text_("power-name", p.powerName);
        // Eight space-separated fields in all: "player", the number, "picture", the plain file
        // name, the size in decimal, then both key halves and the hash as hex digits, which
        // decodeDraft reads back with base 16.
        if (p.picture)
            text += player + "picture " + p.picture->file + " " + std::to_string(p.picture->size) +
                    " " + hexDigits(p.picture->key[0]) + " " + hexDigits(p.picture->key[1]) + " " +
                    hexDigits(p.picture->hash) + "\n";
    }
    text += Ending;
    return text;
}

std::optional<Draft> decodeDraft(std::string_view text)
{
    // Whole or nothing: a draft that does not end as written is no draft.
    if (!text.starts_with(Heading) || !text.ends_with(Ending))
        return std::nullopt;
    text.remove_prefix(Heading.size());
    text.remove_suffix(Ending.size());
    Draft draft;
    bool game = false, machine = false, device = false, made = false, opened = false, base = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Every line of the body must end with a newline; a last line without one means the text
        // did not end as encodeDraft writes it.
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::vector<std::string_view> f = fieldsOf(text.substr(0, end));
        text.remove_prefix(end + 1);
        if (f.size() == 2 && (f[0] == "game" || f[0] == "machine" || f[0] == "base")) {
            // seen and value are bound by reference to the flag and field that the keyword names,
            // so one branch serves game, machine and base. A repeat of any of them rejects the
            // whole draft.
            bool &seen = f[0] == "game" ? game : f[0] == "machine" ? machine : base;
            std::string &value = f[0] == "game"      ? draft.game
                                 : f[0] == "machine" ? draft.machine
                                                     : draft.base;
            const auto bytes = bytesOf(f[1]);
            if (seen || !bytes)
                return std::nullopt;
            seen = true;
            value = *bytes;
            continue;
        }
        if (f.size() == 2 && f[0] == "device") {
            if (device || !parseNumber(f[1], draft.device))
                return std::nullopt;
            device = true;
            continue;
        }
        if (f.size() == 2 && (f[0] == "made" || f[0] == "opened")) {
            bool &seen = f[0] == "made" ? made : opened;
            if (seen || !parseNumber(f[1], f[0] == "made" ? draft.made : draft.opened))
                return std::nullopt;
            seen = true;
            continue;
        }
        // Anything that is not a header line must be a player line with at least a field name and
        // a value, so an unknown keyword such as "gamex" falls through to here and fails.
        int number = 0;
        if (f.size() < 4 || f[0] != "player" || !parseNumber(f[1], number) || number < 1 ||
            number > PlayerCount)
            return std::nullopt;
        DraftPlayer &p = draft.players[static_cast<std::size_t>(number - 1)];
        const std::string_view field = f[2];
        const auto text_ = [&](std::optional<std::string> &value) {
            // A text value must be the fourth and last field. A second line for the same field of
            // the same player is refused because value is already set.
            const auto bytes = f.size() == 4 ? bytesOf(f[3]) : std::nullopt;
            if (value || !bytes)
                return false;
            value = *bytes;
            return true;
        };
        const auto code = [&](std::optional<std::int16_t> &value) {
            std::int16_t number_ = 0;
            if (value || f.size() != 4 || !parseNumber(f[3], number_))
                return false;
            value = number_;
            return true;
        };
        bool ok = false;
        // Any field name not listed leaves ok false and rejects the draft. So does a picture line
        // with the wrong field count, a name that is not plain, or a second picture for the same
        // player.
        if (field == "name")
            ok = text_(p.name);
        else if (field == "description")
            ok = text_(p.description);
        else if (field == "power-name")
            ok = text_(p.powerName);
        else if (field == "strength")
            ok = code(p.strength);
        else if (field == "weakness")
            ok = code(p.weakness);
        else if (field == "power")
            ok = code(p.power);
        else if (field == "picture" && f.size() == 8 && !p.picture && isPlainName(f[3])) {
            DraftPicture picture;
            picture.file = std::string(f[3]);
            ok = parseNumber(f[4], picture.size) && parseNumber(f[5], picture.key[0], 16) &&
                 parseNumber(f[6], picture.key[1], 16) && parseNumber(f[7], picture.hash, 16);
            p.picture = picture;
        }
        if (!ok)
            return std::nullopt;
    }
    // All six header lines are required, so every draft returned names its game, computer, device,
    // times and base.
    if (!game || !machine || !device || !made || !opened || !base)
        return std::nullopt;
    return draft;
}
