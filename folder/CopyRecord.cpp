#include "folder/CopyRecord.h"

#include "folder/RecordText.h"
#include "folder/Replacement.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Heading = "varnoth working copies 1\n";
// Far more than eight copies and the one before each take.
constexpr std::uint64_t RecordLimit = 64 << 10;
// Every record is padded to a whole number of these: a network folder may remember a
// file's size for a moment after another computer replaced it (sshfs does, for a second),
// and reads no further than that size, so every record is the same size.
constexpr std::size_t RecordBlock = 4096;
// A plain name in the folder itself: nothing a record could use to reach another file.
bool isPlainName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

std::string CopyRecord::encode(const std::vector<Made> &made)
{
    std::string text(Heading);
    for (const Made &m : made) {
        text += m.name + ' ' + std::to_string(m.size) + ' ' + std::to_string(m.modified) + ' ' +
                hexDigits(m.key[0]) + ' ' + hexDigits(m.key[1]) + ' ' + hexDigits(m.hash) + '\n';
    }
    text.resize((text.size() / RecordBlock + 1) * RecordBlock, '\n');
    return text;
}

std::optional<std::vector<CopyRecord::Made>> CopyRecord::decode(std::string_view text)
{
    if (!text.starts_with(Heading) || !text.ends_with('\n'))
        return std::nullopt;
    text.remove_prefix(Heading.size());
    // The padding: empty lines to the end.
    const std::size_t last = text.find_last_not_of('\n');
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 2);
    std::vector<Made> made;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::vector<std::string_view> fields = fieldsOf(text.substr(0, end));
        text.remove_prefix(end + 1);
        Made m;
        if (fields.size() != 6 || !isPlainName(fields[0]) || !parseNumber(fields[1], m.size) ||
            !parseNumber(fields[2], m.modified) || !parseNumber(fields[3], m.key[0], 16) ||
            !parseNumber(fields[4], m.key[1], 16) || !parseNumber(fields[5], m.hash, 16))
            return std::nullopt;
        m.name = std::string(fields[0]);
        made.push_back(std::move(m));
    }
    return made;
}

CopyRecord CopyRecord::read(FileOps &ops)
{
    CopyRecord record;
    try {
        const FileStatus status = ops.status(FileName);
        if (!status.exists || status.isLink || status.leadsOut || !status.regular)
            return record;
        if (auto made = decode(readWholeFile(ops, FileName, RecordLimit))) {
            record.made_ = std::move(*made);
            record.owner_ = status.metadata.owner;
        }
    } catch (const FileError &) {
        // Unreadable: it records nothing.
    }
    return record;
}

std::optional<CopyRecord::Made> CopyRecord::explaining(FileOps &ops, const std::string &name) const
{
    std::vector<const Made *> candidates;
    for (const Made &m : made_) {
        if (m.name == name)
            candidates.push_back(&m);
    }
    if (candidates.empty())
        return std::nullopt;
    try {
        const FileStatus status = ops.status(name);
        if (!status.exists || status.isLink || status.leadsOut || !status.regular ||
            (owner_ && status.metadata.owner != *owner_))
            return std::nullopt;
        // Not the time: a second mount of a network folder may show a time seconds old
        // (sshfs keeps it for 20 s), and the bytes decide anyway.
        std::erase_if(candidates, [&](const Made *m) { return m->size != status.size; });
        if (candidates.empty())
            return std::nullopt;
        // The bytes decide, each candidate's own key hashing them.
        std::vector<KeyedHash> hashes;
        for (const Made *m : candidates)
            hashes.emplace_back(m->key);
        const auto in = ops.openRead(name);
        const std::uint64_t size = candidates.front()->size;
        std::uint64_t seen = 0;
        std::vector<char> buffer(std::size_t(64) << 10);
        while (seen <= size) {
            const std::size_t n = in->read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            seen += n;
            for (KeyedHash &hash : hashes)
                hash.add(std::string_view(buffer.data(), n));
        }
        if (seen != size)
            return std::nullopt;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (hashes[i].value() == candidates[i]->hash)
                return *candidates[i];
        }
    } catch (const FileError &) {
        // What cannot be read cannot be told to be the editor's.
    }
    return std::nullopt;
}

bool CopyRecord::explains(FileOps &ops, const std::string &name) const
{
    return explaining(ops, name).has_value();
}

void CopyRecord::add(Made made)
{
    // The latest of that name stays beside the new one, until the new one has taken its name.
    const auto last = std::find_if(made_.rbegin(), made_.rend(),
                                   [&](const Made &m) { return m.name == made.name; });
    if (last != made_.rend()) {
        Made before = *last;
        std::erase_if(made_, [&](const Made &m) { return m.name == made.name; });
        made_.push_back(std::move(before));
    }
    made_.push_back(std::move(made));
}

CopyRecord::Made CopyRecord::identify(FileOps &ops, const std::string &name,
                                      const fs::path &temporary, const CopyHash &bytes)
{
    Made made{name, bytes.size(), 0, bytes.key(), bytes.value()};
    made.modified = ops.status(temporary).modified;
    return made;
}

void CopyRecord::write(FileOps &ops, const std::optional<FileMetadata> &readableAs)
{
    Replacement out(ops, FileName, Durability::Volatile);
    out.write(encode(made_));
    out.finish(readableAs);
    out.commit();
    owner_.reset(); // this editor's now, also what it took over
}

void CopyRecord::remove(FileOps &ops)
{
    ops.remove(FileName);
    made_.clear();
    owner_.reset();
}
