/*
 * Sets up a throw-away game folder for tests and lets them look inside it. A QTemporaryDir holds
 * the files. Sample rosters and generated bitmaps fill it, and plain binary streams read and write
 * files by name. snapshot captures every entry so a test can compare before and after. ops opens
 * the real file operations on the folder's handle the first time it is called and keeps them for
 * later calls.
 */
#include "GameFolder.h"

#include "roster/RosterFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

GameFolder::GameFolder()
{
    // Throwing here means every later path() call refers to a folder that really exists.
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
}

fs::path GameFolder::path() const
{
    return fs::path(dir_.path().toStdString());
}

PlayerRoster GameFolder::sampleRoster()
{
    PlayerRoster roster;
    for (int slot = 0; slot < PlayerCount; ++slot) {
        const std::string n = std::to_string(slot + 1);
        // For example, slot 0 gives "Name 1" with codes 0, 1, 0, and slot 6 gives "Name 7" with
        // codes 1, 2, 6.
        roster[slot] = PlayerRecord{"Name " + n,
                                    "Description of player " + n,
                                    static_cast<std::int16_t>(slot % 5),
                                    static_cast<std::int16_t>((slot + 1) % 5),
                                    static_cast<std::int16_t>(slot % 7),
                                    "Power " + n};
    }
    return roster;
}

std::string GameFolder::sampleRosterText()
{
    return RosterFile::text(sampleRoster());
}

void GameFolder::populate(const PlayerRoster &roster)
{
    std::string text;
    // players.dat is each slot's record text joined in slot order.
    for (int slot = 0; slot < PlayerCount; ++slot)
        text += RosterFile::recordText(roster[slot]);
    write("players.dat", text);
    for (int player = 1; player <= PlayerCount; ++player) {
        // Player 1 gets a red value of 30 and player 8 gets 240. Each value fits in an unsigned
        // char, so every portrait has its own colour.
        const auto shade = static_cast<unsigned char>(player * 30);
        write("player" + std::to_string(player) + ".bmp", makeBitmap(80, 80, shade, 40, 200));
    }
}

std::string GameFolder::read(const std::string &name) const
{
    std::ifstream in(path() / name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void GameFolder::write(const std::string &name, const std::string &bytes) const
{
    // Opening with trunc replaces any earlier content. The single check after writing catches a
    // failure to open as well as a failure to write.
    std::ofstream out(path() / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + name);
}

bool GameFolder::exists(const std::string &name) const
{
    std::error_code ec;
    // symlink_status makes a dangling link count as present. Errors go to ec and give false
    // instead of throwing.
    return fs::exists(fs::symlink_status(path() / name, ec));
}

std::map<std::string, std::string> GameFolder::snapshot() const
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(path())) {
        const std::string name = entry.path().filename().string();
        // Entries that are not regular files, and files over 64 MiB, are recorded by a placeholder
        // so they are never read into memory.
        if (!entry.is_regular_file())
            files[name] = "<not a file>";
        else if (entry.file_size() > (std::uintmax_t(64) << 20)) // a huge sparse file
            files[name] = "<" + std::to_string(entry.file_size()) + " bytes>";
        else
            files[name] = read(name);
    }
    return files;
}

SystemFileOps &GameFolder::ops()
{
    if (!ops_)
        ops_ = std::make_unique<SystemFileOps>(FolderHandle::open(path()));
    return *ops_;
}

std::string makeBitmap(int width, int height, unsigned char red, unsigned char green,
                       unsigned char blue)
{
    // Each row is padded up to a multiple of 4 bytes. A width of 80 needs 240 bytes, which needs
    // no padding, while a width of 5 needs 15 bytes, rounded up to 16.
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const int imageSize = rowSize * height;
    std::string bmp;
    auto put16 = [&](int v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](int v) {
        put16(v & 0xFFFF);
        put16((v >> 16) & 0xFFFF);
    };
    // The 54 is the 14-byte file header plus the 40-byte info header, so the pixels start right
    // after them.
    bmp += "BM";
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // Pixels are stored blue, green, red, and each row ends with its zero padding.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bmp += static_cast<char>(blue);
            bmp += static_cast<char>(green);
            bmp += static_cast<char>(red);
        }
        bmp.append(static_cast<std::size_t>(rowSize - width * 3), '\0');
    }
    return bmp;
}
