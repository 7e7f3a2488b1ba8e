#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plain text of the records the editor keeps (the working copies' record, the draft):
// lines of fields apart by single spaces, numbers in decimal or as sixteen hex digits.

// value as lower-case hex digits, sixteen with leading zeros; the first digits of them.
std::string hexDigits(std::uint64_t value, std::size_t digits = 16);

// Whether text is all one whole number: decimal, or exactly sixteen hex digits (base 16).
template <typename Number> bool parseNumber(std::string_view text, Number &value, int base = 10)
{
    if (text.empty() || (base == 16 && text.size() != 16))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// The fields of a line, apart by single spaces.
std::vector<std::string_view> fieldsOf(std::string_view line);
