#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Whether two names are the same but for the letter case of A to Z, as Windows and FAT see
// names.
bool sameButForCase(std::string_view a, std::string_view b);

// The game's files as this folder names them, in the order of wanted (players.dat, then the
// portraits). The game, made for Windows, takes its files whatever their letter case
// (PLAYERS.DAT copied from a FAT stick): each name is the one entry that equals it but for
// case, or the name itself where there is none (the file is missing). Two entries for one
// name refuse the game (FileError CaseTwins, naming them all): nothing says which of them the
// game would take.
std::vector<std::filesystem::path> namesAsFound(const std::vector<std::filesystem::path> &wanted,
                                                const std::vector<std::string> &entries);
