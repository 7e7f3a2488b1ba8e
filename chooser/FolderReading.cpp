#include "chooser/FolderReading.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

// What one reading's thread shares with the window: nothing else, so that a thread that
// outlives its reading (a folder that does not answer) touches nothing that is gone.
struct FolderReading::Reading
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    FolderEntries entries;
};

FolderReading::FolderReading(QObject *parent) : QObject(parent)
{
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, &FolderReading::deliverIfDone);
}

void FolderReading::start(const QString &folder)
{
    auto reading = std::make_shared<Reading>();
    current_ = reading;
    const fs::path path(QFile::encodeName(folder).toStdString());
    std::thread([reading, path] {
        FolderEntries entries;
        std::error_code ec;
        fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
        // An unreadable folder lists as empty. The entry's kind comes with its name where
        // the file system gives it (a link, or a file system that does not, costs a look).
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string &native = it->path().native();
            const std::size_t slash = native.rfind('/');
            if (native.compare(slash + 1, 1, ".") != 0)
                entries.push_back(
                    {QFile::decodeName(native.c_str() + slash + 1), it->is_directory(ec)});
        }
        std::lock_guard lock(reading->mutex);
        reading->entries = std::move(entries);
        reading->finished = true;
        reading->done.notify_all();
    }).detach();
    {
        std::unique_lock lock(reading->mutex);
        reading->done.wait_for(lock, std::chrono::milliseconds(WaitMilliseconds),
                               [&] { return reading->finished; });
    }
    deliverIfDone();
    if (current_)
        poll_.start();
}

void FolderReading::deliverIfDone()
{
    if (!current_) {
        poll_.stop();
        return;
    }
    FolderEntries entries;
    {
        std::lock_guard lock(current_->mutex);
        if (!current_->finished)
            return;
        entries = std::move(current_->entries);
    }
    current_.reset();
    poll_.stop();
    emit finished(entries);
}

void sortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}
