#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class FolderReader;

// The readings of folders under way in one window, so that scans of the same folder that
// run at the same time (the folder list and the file list follow each other) share one.
class FolderReaders : public QObject
{
    Q_OBJECT

public:
    explicit FolderReaders(QObject *parent = nullptr) : QObject(parent) {}

    // The reading of folder under way, or a new one.
    std::shared_ptr<FolderReader> of(const QString &folder);

    // Shared with the readings, which may outlive this object while the window closes.
    using Running = std::map<QString, std::weak_ptr<FolderReader>>;

private:
    std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

// Reads the names in one folder a few milliseconds at a time from the event loop, so that
// a folder of a hundred thousand files never freezes the window. One thread, no locks:
// it is the event loop that interleaves the slices with the user's input.
class DirectoryScan : public QObject
{
    Q_OBJECT

public:
    // Which entries to keep, by name and whether they are folders.
    using Filter = std::function<bool(const QString &name, bool isFolder)>;

    DirectoryScan(FolderReaders &readers, Filter keep, QObject *parent = nullptr);
    ~DirectoryScan() override;

    // Starts reading folder, dropping any scan under way. Hidden entries are left out.
    void start(const QString &folder);
    bool isRunning() const { return reader_ != nullptr; }

    // How long one slice may hold the event loop.
    static constexpr int SliceMilliseconds = 8;

signals:
    // Every kept name of the folder, sorted without regard to letter case.
    void finished(const QStringList &names);

private:
    friend class FolderReader;

    void deliver(const std::vector<std::pair<QString, bool>> &entries);

    FolderReaders &readers_;
    Filter keep_;
    std::shared_ptr<FolderReader> reader_;
};
