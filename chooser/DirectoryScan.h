#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

// Reads the names in one folder a few milliseconds at a time from the event loop, so that
// a folder of a hundred thousand files never freezes the window. One thread, no locks:
// it is the event loop that interleaves the slices with the user's input.
class DirectoryScan : public QObject
{
    Q_OBJECT

public:
    // Which entries to keep, by name and whether they are folders.
    using Filter = std::function<bool(const QString &name, bool isFolder)>;

    DirectoryScan(Filter keep, QObject *parent = nullptr);

    // Starts reading folder, dropping any scan under way. Hidden entries are left out.
    void start(const QString &folder);
    bool isRunning() const { return iterator_.has_value(); }

    // How long one slice may hold the event loop.
    static constexpr int SliceMilliseconds = 8;

signals:
    // Every kept name of the folder, sorted without regard to letter case.
    void finished(const QStringList &names);

private:
    void readSlice();

    Filter keep_;
    std::optional<std::filesystem::directory_iterator> iterator_;
    QStringList names_;
    QTimer slices_;
};
