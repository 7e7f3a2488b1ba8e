#pragma once

#include "folder/FileOps.h"
#include "roster/PlayerRoster.h"

#include <filesystem>
#include <functional>
#include <string>

// "players.dat": 8 records of 6 lines (name, description, strength, weakness, power,
// power name), every line ending in CR LF, numbers in plain decimal.
namespace RosterFile {

inline const std::filesystem::path FileName = "players.dat";
inline constexpr int LinesPerRecord = 6;
inline constexpr int LineCount = PlayerCount * LinesPerRecord;

// Called with the slot just read, before the next record.
using RecordStep = std::function<void(int slot)>;

// Reads the eight records into roster. Lines may end in CR LF, LF or CR; the last one
// may lack its end; lines after the 48th are ignored. A missing or short file, one larger
// than WholeFileLimit, or a number line that is not a whole number from -32768 to 32767,
// throws FileError naming the file and the line. On a throw, the slots already read stay
// as read.
void read(FileOps &ops, const std::filesystem::path &file, PlayerRoster &roster,
          const RecordStep &afterRecord = {});

// The whole file for roster: 48 lines, each ending in CR LF. A text holding a line break
// (which would shift every line after it) throws FileError naming the player and field.
std::string text(const PlayerRoster &roster);

// Writes text(roster) into a temporary file beside file and makes it file by one rename.
// Until that rename the old file is untouched; on any failure the temporary file is
// removed and the error passed on.
void write(FileOps &ops, const std::filesystem::path &file, const PlayerRoster &roster);

// The six lines of one record exactly as written, CR LF after each.
std::string recordText(const PlayerRecord &record);

} // namespace RosterFile
