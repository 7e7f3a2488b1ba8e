/*
 * Maps each wanted file name to the folder entry that matches it ignoring case, keeping the
 * folder's spelling; two matching entries for one name throw CaseTwins.
 */
#include "roster/GameNames.h"

#include "folder/FileError.h"

#include <algorithm>

namespace {

char lower(char c)
{
    // Only ASCII A to Z fold, so other bytes, such as Windows-1252 accented letters, must match
    // exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameButForCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::filesystem::path> namesAsFound(const std::vector<std::filesystem::path> &wanted,
                                                const std::vector<std::string> &entries)
{
    std::vector<std::filesystem::path> found;
    for (const std::filesystem::path &name : wanted) {
        std::vector<std::string> matches;
        for (const std::string &entry : entries) {
            if (sameButForCase(entry, name.string()))
                matches.push_back(entry);
        }
        if (matches.empty()) {
            // A missing file keeps the wanted spelling, so there is still one path for each wanted
            // name.
            found.push_back(name);
            continue;
        }
        if (matches.size() > 1) {
            // Named in a steady order: the game's own spelling first, where it is there.
            std::sort(matches.begin(), matches.end());
            const auto exact = std::find(matches.begin(), matches.end(), name.string());
            if (exact != matches.end())
                std::rotate(matches.begin(), exact, exact + 1);
            std::string others;
            for (std::size_t i = 1; i < matches.size(); ++i)
                others += (i > 1 ? ", " : "") + matches[i];
            throw FileError::caseTwins(matches.front(), others);
        }
        found.push_back(matches.front());
    }
    return found;
}
