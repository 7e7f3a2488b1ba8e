#include "roster/RosterFile.h"

#include "folder/FileError.h"
#include "folder/Replacement.h"

#include <charconv>
#include <limits>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Splits a stream into lines ended by CR LF, LF or CR, reading it in blocks.
class LineReader
{
public:
    // Reads at most limit bytes in all: a file that grows while it is read, or a device
    // that never ends, cannot make it grow without bound.
    LineReader(InputFile &in, std::uint64_t limit) : in_(in), left_(limit) {}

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
        end_ = atEnd_ ? 0 : in_.read(buffer_, std::min<std::uint64_t>(sizeof buffer_, left_));
        left_ -= end_;
        atEnd_ = end_ == 0;
        return !atEnd_;
    }

    InputFile &in_;
    char buffer_[4096];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::uint64_t left_;
};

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
        value > std::numeric_limits<std::int16_t>::max())
        throw FileError::badNumber(file, lineNumber, text);
    return static_cast<std::int16_t>(value);
}

void checkWritable(int slot, FileError::Field field, const std::string &text)
{
    // A line end inside a text would shift every line after it and corrupt the file.
    if (text.find_first_of("\r\n") != std::string::npos)
        throw FileError::lineBreak(RosterFile::FileName, playerNumber(slot), field);
}

} // namespace

void RosterFile::read(FileOps &ops, const fs::path &file, PlayerRoster &roster,
                      const RecordStep &afterRecord)
{
    auto in = ops.openRead(file);
    // The lines are read whole: a file far larger than any roster is refused before that.
    if (in->size() > WholeFileLimit)
        throw FileError::tooLarge(file, WholeFileLimit);
    LineReader lines(*in, WholeFileLimit);
    int lineNumber = 0;
    auto nextText = [&]() -> std::string {
        ++lineNumber;
        auto line = lines.next();
        if (!line)
            throw FileError::missingLine(file, lineNumber);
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

std::string RosterFile::text(const PlayerRoster &roster)
{
    std::string text;
    for (int slot = 0; slot < PlayerCount; ++slot) {
        checkWritable(slot, FileError::Field::Name, roster[slot].name);
        checkWritable(slot, FileError::Field::Description, roster[slot].description);
        checkWritable(slot, FileError::Field::PowerName, roster[slot].powerName);
        text += recordText(roster[slot]);
    }
    return text;
}

void RosterFile::write(FileOps &ops, const fs::path &file, const PlayerRoster &roster)
{
    replaceFile(ops, file, text(roster), Durability::Durable);
}
