#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QDirIterator;

// Reads the names in one folder a few milliseconds at a time from the event loop, so that
// a folder of a hundred thousand files never freezes the window. One thread, no locks:
// it is the event loop that interleaves the slices with the user's input.
class DirectoryScan : public QObject
{
    Q_OBJECT

public:
    using Filter = std::function<bool(const QString &name)>;

    DirectoryScan(QDir::Filters kinds, Filter keep, QObject *parent = nullptr);
    ~DirectoryScan() override;

    // Starts reading folder, dropping any scan under way.
    void start(const QString &folder);
    bool isRunning() const { return iterator_ != nullptr; }

    // How long one slice may hold the event loop.
    static constexpr int SliceMilliseconds = 8;

signals:
    // Every kept name of the folder, sorted without regard to letter case.
    void finished(const QStringList &names);

private:
    void readSlice();

    QDir::Filters kinds_;
    Filter keep_;
    std::unique_ptr<QDirIterator> iterator_;
    QStringList names_;
    QTimer slices_;
};
