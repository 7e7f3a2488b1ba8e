#pragma once

#include "folder/SystemFileOps.h"
#include "roster/PlayerRoster.h"

#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

// A throw-away game folder for one test: players.dat and the eight portraits.
class GameFolder
{
public:
    GameFolder();

    std::filesystem::path path() const;
    std::filesystem::path operator/(const std::string &name) const { return path() / name; }

    // A roster of eight distinct players with codes inside the tables.
    static PlayerRoster sampleRoster();
    // players.dat for sampleRoster().
    static std::string sampleRosterText();
    // Writes players.dat for roster and a small distinct picture for every portrait.
    void populate(const PlayerRoster &roster = sampleRoster());

    std::string read(const std::string &name) const;
    void write(const std::string &name, const std::string &bytes) const;
    bool exists(const std::string &name) const;

    // Every file of the folder by name, with its bytes.
    std::map<std::string, std::string> snapshot() const;

    // The real file operations in this folder, through its handle, opened on first use.
    SystemFileOps &ops();

private:
    QTemporaryDir dir_;
    std::unique_ptr<SystemFileOps> ops_;
};

// A valid 24-bit Windows bitmap of the given size, filled with one colour.
std::string makeBitmap(int width, int height, unsigned char red, unsigned char green,
                       unsigned char blue);
