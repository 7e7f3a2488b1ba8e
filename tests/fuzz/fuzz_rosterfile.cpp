// libFuzzer target for the players.dat reader: whatever the bytes, it reads them or refuses
// them with a message naming a line, never crashes or hangs; what it reads, it writes back
// in a form that reads back the same.
#include "folder/FileError.h"
#include "roster/RosterFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Files in memory, so that every input is judged alone.
class MemoryFileOps : public FileOps
{
public:
    // Each file is its path's string and its bytes, so a rename or a remove acts on the string key
    // alone.
    std::map<std::string, std::string> files;

    std::unique_ptr<InputFile> openRead(const fs::path &file) override
    {
        const auto it = files.find(file.string());
        if (it == files.end())
            throw FileError::system(file, FileAction::Open, ENOENT);
        // The input reads the bytes stored in the map in place, through a reference, rather than a
        // copy taken at open.
        return std::make_unique<Input>(it->second);
    }
    // As an exclusive create, a name already held is refused with EEXIST.
    std::unique_ptr<OutputFile> createNew(const fs::path &file, Durability) override
    {
        if (files.count(file.string()))
            throw FileError::system(file, FileAction::Create, EEXIST);
        // files[...] makes the empty entry at once, so the name exists from creation and every
        // write or skip appends to it.
        return std::make_unique<Output>(files[file.string()]);
    }
    void rename(const fs::path &from, const fs::path &to) override
    {
        // The bytes go over any file already at the target; files.at throws std::out_of_range, not
        // a FileError, when the source is missing.
        files[to.string()] = files.at(from.string());
        files.erase(from.string());
    }
    // True only when a file of that name was there.
    bool remove(const fs::path &file) override { return files.erase(file.string()) > 0; }
    FileStatus status(const fs::path &file) override
    {
        FileStatus status;
        status.exists = files.count(file.string()) > 0;
        status.place = file;
        return status;
    }
    // Nothing here can be lost, so forcing a folder has nothing to do.
    void syncFolder(const fs::path &) override {}
    // Listing a folder always finds no names.
    std::vector<std::string> list(const fs::path &,
                                  const std::function<bool(std::string_view)> &) override
    {
        return {};
    }

private:
    struct Input : InputFile
    {
        explicit Input(const std::string &bytes) : bytes_(bytes) {}
        std::size_t read(char *buffer, std::size_t size) override
        {
            // Small, uneven pieces, so that line ends fall across reads.
            const std::size_t n = std::min({size, bytes_.size() - at_, std::size_t(7)});
            // At most 7 bytes at a time and 0 at the end: 20 bytes come as 7, 7, 6, then 0.
            std::memcpy(buffer, bytes_.data() + at_, n);
            at_ += n;
            return n;
        }
        std::uint64_t size() const override { return bytes_.size(); }
        int descriptor() const override { return -1; }
        FileMetadata metadata() const override { return {}; }
        const std::string &bytes_;
        std::size_t at_ = 0;
    };
    struct Output : OutputFile
    {
        explicit Output(std::string &bytes) : bytes_(bytes) {}
        void write(std::string_view bytes) override { bytes_.append(bytes); }
        // A skipped span is appended as zero bytes.
        void skip(std::uint64_t bytes) override { bytes_.append(bytes, '\0'); }
        void adopt(const std::optional<FileMetadata> &) override {}
        void adoptAtMost(const FileMetadata &) override {}
        void finish() override {}
        std::string &bytes_;
    };
};

// Aborting makes libFuzzer keep this input as a crash, with the broken rule printed first.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MemoryFileOps ops;
    // The fuzzer's bytes are the whole of players.dat, with no other file beside it.
    ops.files["players.dat"] = std::string(reinterpret_cast<const char *>(data), size);
    PlayerRoster roster;
    try {
        // Only a FileError counts as a refusal; any other exception escapes and is reported as a
        // crash.
        RosterFile::read(ops, "players.dat", roster);
    } catch (const FileError &e) {
        require(e.file == "players.dat", "a refusal that names another file");
        require(e.problem == FileError::Problem::MissingLine ||
                    e.problem == FileError::Problem::BadNumber,
                "a refusal of another kind");
        // A refusal must name a line from 1 to 48.
        require(e.line >= 1 && e.line <= 48, "a refusal that names no line");
        return 0;
    }
    RosterFile::write(ops, "players.dat", roster);
    // After the write only players.dat may remain; any other name would be a file the write left
    // behind.
    require(ops.files.size() == 1, "a temporary file left behind");
    PlayerRoster back;
    // The written file must read without throwing, and to a roster equal to the one read first.
    RosterFile::read(ops, "players.dat", back);
    require(back == roster, "what was written reads back different");
    return 0;
}
