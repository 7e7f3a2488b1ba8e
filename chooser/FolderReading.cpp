#include "chooser/FolderReading.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace fs = std::filesystem;

FolderReading::FolderReading(QObject *parent) : QObject(parent)
{
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &FolderReading::readSlice);
}

void FolderReading::start(const QString &folder)
{
    slices_.stop();
    std::error_code ec;
    iterator_ = fs::directory_iterator(fs::path(QFile::encodeName(folder).toStdString()),
                                       fs::directory_options::skip_permission_denied, ec);
    if (ec)
        iterator_ = fs::directory_iterator(); // an unreadable folder lists as empty
    entries_.emplace();
    readSlice();
}

void FolderReading::readSlice()
{
    QElapsedTimer clock;
    clock.start();
    std::error_code ec;
    // The entry's kind comes with its name where the file system gives it (a link, or a
    // file system that does not, costs a look at the entry), and every entry is judged
    // here, never skipped in bulk inside one step.
    while (iterator_ != fs::directory_iterator()) {
        const std::string &native = iterator_->path().native();
        const std::size_t slash = native.rfind('/');
        if (native.compare(slash + 1, 1, ".") != 0)
            entries_->push_back(
                {QFile::decodeName(native.c_str() + slash + 1), iterator_->is_directory(ec)});
        iterator_.increment(ec);
        if (ec)
            break;
        if (clock.elapsed() >= SliceMilliseconds && iterator_ != fs::directory_iterator()) {
            slices_.start();
            return;
        }
    }
    slices_.stop();
    iterator_ = fs::directory_iterator();
    FolderEntries entries = std::move(*entries_);
    entries_.reset();
    emit finished(entries);
}

void sortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}
