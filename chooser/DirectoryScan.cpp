#include "chooser/DirectoryScan.h"

#include <QFile>

#include <algorithm>

namespace fs = std::filesystem;

DirectoryScan::DirectoryScan(Filter keep, QObject *parent) : QObject(parent), keep_(std::move(keep))
{
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &DirectoryScan::readSlice);
}

void DirectoryScan::start(const QString &folder)
{
    names_.clear();
    std::error_code ec;
    iterator_.emplace(fs::path(QFile::encodeName(folder).toStdString()),
                      fs::directory_options::skip_permission_denied, ec);
    if (ec)
        iterator_.emplace(); // an unreadable folder lists as empty
    // The first slice runs at once: a small folder is complete before start() returns.
    readSlice();
}

void DirectoryScan::readSlice()
{
    if (!iterator_) {
        slices_.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::error_code ec;
    // The standard library's iterator: the entry's kind comes with its name, so a file
    // costs no extra system call, and every entry is judged here, never skipped in bulk.
    for (fs::directory_iterator &it = *iterator_; it != fs::directory_iterator();
         it.increment(ec)) {
        if (ec)
            break;
        const std::string &native = it->path().native();
        const std::size_t slash = native.rfind('/');
        if (native.compare(slash + 1, 1, ".") != 0) {
            const QString name = QFile::decodeName(native.c_str() + slash + 1);
            if (keep_(name, it->is_directory(ec)))
                names_.append(name);
        }
        if (clock.elapsed() >= SliceMilliseconds) {
            it.increment(ec);
            if (!ec) {
                slices_.start();
                return;
            }
            break;
        }
    }
    slices_.stop();
    iterator_.reset();
    std::sort(names_.begin(), names_.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    emit finished(std::exchange(names_, {}));
}
