#include "chooser/DirectoryScan.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

// One reading of one folder, in slices, for every scan that wants that folder meanwhile.
class FolderReader : public QObject, public std::enable_shared_from_this<FolderReader>
{
public:
    using Entries = std::vector<std::pair<QString, bool>>;

    FolderReader(std::shared_ptr<FolderReaders::Running> running, QString folder)
        : running_(std::move(running)), folder_(std::move(folder))
    {
        std::error_code ec;
        iterator_.emplace(fs::path(QFile::encodeName(folder_).toStdString()),
                          fs::directory_options::skip_permission_denied, ec);
        if (ec)
            iterator_.emplace(); // an unreadable folder lists as empty
        slices_.setInterval(0);
        connect(&slices_, &QTimer::timeout, this, &FolderReader::readSlice);
    }

    ~FolderReader() override { forget(); }

    void add(DirectoryScan *scan)
    {
        scans_.push_back(scan);
        if (scans_.size() == 1)
            readSlice(); // a small folder is complete before start() returns
    }
    void remove(DirectoryScan *scan) { std::erase(scans_, scan); }

private:
    void readSlice()
    {
        QElapsedTimer clock;
        clock.start();
        std::error_code ec;
        // The entry's kind comes with its name, so a file costs no extra system call, and
        // every entry is judged here, never skipped in bulk inside one step.
        for (fs::directory_iterator &it = *iterator_; it != fs::directory_iterator();) {
            const std::string &native = it->path().native();
            const std::size_t slash = native.rfind('/');
            if (native.compare(slash + 1, 1, ".") != 0)
                entries_.emplace_back(QFile::decodeName(native.c_str() + slash + 1),
                                      it->is_directory(ec));
            it.increment(ec);
            if (ec)
                break;
            if (clock.elapsed() >= DirectoryScan::SliceMilliseconds &&
                it != fs::directory_iterator()) {
                slices_.start();
                return;
            }
        }
        slices_.stop();
        forget(); // a later scan of this folder reads it afresh
        // The scans let go of this reader as they take its entries.
        const auto self = shared_from_this();
        const std::vector<DirectoryScan *> scans = std::exchange(scans_, {});
        for (DirectoryScan *scan : scans)
            scan->deliver(entries_);
    }

    void forget()
    {
        const auto it = running_->find(folder_);
        if (it != running_->end() && (it->second.expired() || it->second.lock().get() == this))
            running_->erase(it);
    }

    std::shared_ptr<FolderReaders::Running> running_;
    QString folder_;
    std::optional<fs::directory_iterator> iterator_;
    Entries entries_;
    std::vector<DirectoryScan *> scans_;
    QTimer slices_;
};

std::shared_ptr<FolderReader> FolderReaders::of(const QString &folder)
{
    if (auto running = (*running_)[folder].lock())
        return running;
    auto reader = std::make_shared<FolderReader>(running_, folder);
    (*running_)[folder] = reader;
    return reader;
}

DirectoryScan::DirectoryScan(FolderReaders &readers, Filter keep, QObject *parent)
    : QObject(parent), readers_(readers), keep_(std::move(keep))
{}

DirectoryScan::~DirectoryScan()
{
    if (reader_)
        reader_->remove(this);
}

void DirectoryScan::start(const QString &folder)
{
    if (reader_)
        reader_->remove(this);
    reader_ = readers_.of(folder);
    reader_->add(this);
}

void DirectoryScan::deliver(const std::vector<std::pair<QString, bool>> &entries)
{
    QStringList names;
    for (const auto &[name, isFolder] : entries) {
        if (keep_(name, isFolder))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    reader_.reset();
    emit finished(names);
}
