#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <vector>

// One entry of a folder: its name and whether it is a folder itself.
struct FolderEntry
{
    QString name;
    bool isFolder;
};
using FolderEntries = std::vector<FolderEntry>;

// Reads the names in one folder a few milliseconds at a time from the event loop, so that
// a folder of a hundred thousand files never freezes the window. One thread, no locks: it
// is the event loop that interleaves the slices with the user's input. The chooser has one,
// for the folder it shows, and hands what it read to both of its lists.
class FolderReading : public QObject
{
    Q_OBJECT

public:
    explicit FolderReading(QObject *parent = nullptr);

    // Starts reading folder, dropping any reading under way. A small folder is read whole
    // before this returns.
    void start(const QString &folder);
    bool isRunning() const { return entries_.has_value(); }

    // How long one slice may hold the event loop.
    static constexpr int SliceMilliseconds = 8;

signals:
    // Every entry of the folder but the hidden ones, in the order the folder gives them.
    void finished(const FolderEntries &entries);

private:
    void readSlice();

    std::filesystem::directory_iterator iterator_;
    std::optional<FolderEntries> entries_;
    QTimer slices_;
};

// Sorts names as the lists show them: by name without regard to letter case. Each list
// sorts only what it keeps (a folder of 100,000 files holds a few folders and bitmaps).
void sortByName(QStringList &names);
