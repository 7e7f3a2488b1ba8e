#include "folder/RecordText.h"

#include <cstdio>

// Formats numbers and splits lines for the plain-text records.
std::string hexDigits(std::uint64_t value, std::size_t digits)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    // For example, value 0xAB with digits 4 gives "0000"; more than sixteen digits still gives
    // sixteen.
    return std::string(text).substr(0, digits);
}

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        // Leading or doubled spaces give empty fields ("a  b" gives "a", "", "b"), but a trailing
        // space adds none.
        const std::size_t space = line.find(' ');
        fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    return fields;
}
