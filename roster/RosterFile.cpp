#include "roster/RosterFile.h"

#include "roster/FileError.h"

#include <charconv>
#include <limits>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Splits a stream into lines ended by CR LF, LF or CR, reading it in blocks.
class LineReader
{
public:
    explicit LineReader(InputFile &in) : in_(in) {}

    // The next line without its end; nothing once the data is used up.
    std::optional<std::string> next()
    {
        if (pos_ == end_ && !refill())
            return std::nullopt;
        std::string line;
        for (;;) {
            if (pos_ == end_ && !refill())
                return line; // a last line without its end
            const char c = buffer_[pos_++];
            if (c == '\n')
                return line;
            if (c == '\r') {
                // CR LF is one line end; a lone CR is one too.
                if (pos_ == end_)
                    refill();
                if (pos_ < end_ && buffer_[pos_] == '\n')
                    ++pos_;
                return line;
            }
            line += c;
        }
    }

private:
    bool refill()
    {
        pos_ = 0;
        end_ = atEnd_ ? 0 : in_.read(buffer_, sizeof buffer_);
        atEnd_ = end_ == 0;
        return !atEnd_;
    }

    InputFile &in_;
    char buffer_[4096];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

std::string lineLabel(const fs::path &file, int line)
{
    return file.string() + ", line " + std::to_string(line);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::int16_t parseNumber(const fs::path &file, int lineNumber, const std::string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;

    long value = 0;
    const char *begin = text.data() + first;
    const char *end = text.data() + last;
    // from_chars takes a minus sign but no plus sign, exactly as the file format wants.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    const bool whole = first < last && ec == std::errc() && ptr == end;
    if (!whole || value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        throw FileError(lineLabel(file, lineNumber) +
                        ": expected a whole number from -32768 to 32767, found \"" + text + "\"");
    }
    return static_cast<std::int16_t>(value);
}

void checkWritable(int slot, const char *field, const std::string &text)
{
    // A line end inside a text would shift every line after it and corrupt the file.
    if (text.find_first_of("\r\n") != std::string::npos)
        throw FileError("player " + std::to_string(playerNumber(slot)) + ", " + field +
                        ": holds a line break, which the roster file cannot store");
}

} // namespace

void RosterFile::read(FileOps &ops, const fs::path &file, PlayerRoster &roster,
                      const RecordStep &afterRecord)
{
    auto in = ops.openRead(file);
    LineReader lines(*in);
    int lineNumber = 0;
    auto nextText = [&]() -> std::string {
        ++lineNumber;
        auto line = lines.next();
        if (!line) {
            throw FileError(lineLabel(file, lineNumber) + ": missing (the file ends after line " +
                            std::to_string(lineNumber - 1) + "; it needs " +
                            std::to_string(LineCount) + " lines)");
        }
        return std::move(*line);
    };
    auto nextNumber = [&]() {
        std::string text = nextText();
        return parseNumber(file, lineNumber, text);
    };

    for (int slot = 0; slot < PlayerCount; ++slot) {
        PlayerRecord record;
        record.name = nextText();
        record.description = nextText();
        record.strength = nextNumber();
        record.weakness = nextNumber();
        record.power = nextNumber();
        record.powerName = nextText();
        roster[slot] = std::move(record);
        if (afterRecord)
            afterRecord(slot);
    }
}

std::string RosterFile::recordText(const PlayerRecord &record)
{
    std::string text;
    for (const std::string &line :
         {record.name, record.description, std::to_string(record.strength),
          std::to_string(record.weakness), std::to_string(record.power), record.powerName}) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void RosterFile::write(FileOps &ops, const fs::path &file, const PlayerRoster &roster,
                       const RecordStep &afterRecord)
{
    for (int slot = 0; slot < PlayerCount; ++slot) {
        checkWritable(slot, "name", roster[slot].name);
        checkWritable(slot, "description", roster[slot].description);
        checkWritable(slot, "power name", roster[slot].powerName);
    }

    Replacement out(ops, file, Durability::Durable);
    for (int slot = 0; slot < PlayerCount; ++slot) {
        out.write(recordText(roster[slot]));
        if (afterRecord)
            afterRecord(slot);
    }
    out.commit();
}
