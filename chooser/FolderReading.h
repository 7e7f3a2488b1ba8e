#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

// One entry of a folder: its name and whether it is a folder itself.
struct FolderEntry
{
    QString name;
    bool isFolder;
};
using FolderEntries = std::vector<FolderEntry>;

// Reads the names in one folder on a thread of its own, so that neither a folder of a
// hundred thousand files nor one on a network that stopped answering (the game's folder,
// where the chooser opens) ever holds up the window. The chooser has one, for the folder it
// shows, and hands what it read to both of its lists; a folder left before it was read is
// dropped, however long its thread still waits.
class FolderReading : public QObject
{
    Q_OBJECT

public:
    explicit FolderReading(QObject *parent = nullptr);

    // Starts reading folder, dropping any reading under way. A small folder is read whole
    // before this returns.
    void start(const QString &folder);
    bool isRunning() const { return current_ != nullptr; }

    // How long start() waits for a folder to be read before it lets the window go on.
    static constexpr int WaitMilliseconds = 30;

signals:
    // Every entry of the folder but the hidden ones, in the order the folder gives them.
    void finished(const FolderEntries &entries);

private:
    struct Reading;
    void deliverIfDone();

    std::shared_ptr<Reading> current_;
    QTimer poll_;
};

// Sorts names as the lists show them: by name without regard to letter case. Each list
// sorts only what it keeps (a folder of 100,000 files holds a few folders and bitmaps).
void sortByName(QStringList &names);
