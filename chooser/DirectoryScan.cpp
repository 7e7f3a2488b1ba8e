#include "chooser/DirectoryScan.h"

#include <QDirIterator>

#include <algorithm>

DirectoryScan::DirectoryScan(QDir::Filters kinds, Filter keep, QObject *parent)
    : QObject(parent), kinds_(kinds), keep_(std::move(keep))
{
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &DirectoryScan::readSlice);
}

DirectoryScan::~DirectoryScan() = default;

void DirectoryScan::start(const QString &folder)
{
    names_.clear();
    iterator_ = std::make_unique<QDirIterator>(folder, kinds_ | QDir::NoDotAndDotDot);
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
    while (iterator_->hasNext()) {
        iterator_->next();
        const QString name = iterator_->fileName();
        if (!keep_ || keep_(name))
            names_.append(name);
        if (clock.elapsed() >= SliceMilliseconds) {
            slices_.start();
            return;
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
