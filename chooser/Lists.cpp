/*
 * Fills the chooser's three controls: a drive combo of mount roots, a folder list showing the
 * current folder's ancestors and then its subfolders, and a file list of bitmaps.
 * FolderList::setPath and FileList::setPath clear their lists and mark them as listing. The
 * entries read for that folder arrive later through showEntries, which keeps only folders or only
 * .bmp files, sorts them with sortByName and appends or sets them. DriveList::showDriveOf moves
 * the combo without emitting driveChanged, so only a user's pick reports a change.
 */
#include "chooser/Lists.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>

#include <set>

// ---- DriveList

DriveList::DriveList(QWidget *parent) : QComboBox(parent)
{
    // A set, so a root that is both mounted and listed by QDir::drives appears once, and the roots
    // come out in sorted order.
    std::set<QString> roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // A file mounted on its own (as containers do) is no drive to browse.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots.insert(volume.rootPath());
    }
    for (const QFileInfo &drive : QDir::drives())
        roots.insert(drive.absoluteFilePath());
    for (const QString &root : roots)
        addItem(QDir::toNativeSeparators(root), root);
    // Not activated, which also fires when the user picks the drive already shown.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        // showing_ is set only inside showDriveOf, so moving the combo from code raises no
        // driveChanged and starts no second folder change.
        if (!showing_)
            emit driveChanged();
    });
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::showDriveOf(const QString &path)
{
    const QString root = QStorageInfo(path).rootPath();
    const int index = findData(root);
    // A path on a mount that is not in the list, such as one left out as unready, leaves the shown
    // drive as it was.
    if (index < 0)
        return;
    showing_ = true;
    setCurrentIndex(index);
    showing_ = false;
}

// ---- FolderList

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// Draws each folder one step further in than the one above it. The indentation is drawn,
// not put in the text, so that a screen reader speaks the folder's plain name.
class IndentedFolders : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indentOf(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indentOf(option, index), 0);
    }

private:
    // Two spaces of the list's font a step.
    static int indentOf(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        // At depth 2 the indent is twice the width of two spaces in the list's font.
        return index.data(DepthRole).toInt() *
               option.fontMetrics.horizontalAdvance(QStringLiteral("  "));
    }
};

} // namespace

FolderList::FolderList(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new IndentedFolders(this));
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setPath(item->data(PathRole).toString()); });
}

void FolderList::setPath(const QString &path)
{
    path_ = QDir(path).absolutePath();
    clear();
    // The ancestors, root first, then the current folder, each one step further in.
    QStringList chain;
    // cdUp fails at the root, which ends the walk. For /home/a the chain is /, /home, /home/a, at
    // depths 0, 1 and 2.
    for (QDir dir(path_);;) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString &folder = chain[depth];
        // The root is named by its whole path in native form; each deeper folder is named by its
        // last part.
        const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QDir(folder).dirName();
        auto *item = new QListWidgetItem(open, name, this);
        item->setData(PathRole, folder);
        item->setData(DepthRole, depth);
    }
    // The current folder, the last row, is selected; its subfolders are added later by
    // showEntries.
    setCurrentRow(count() - 1);
    listing_ = true;
    emit pathChanged();
}

void FolderList::showEntries(const FolderEntries &entries)
{
    listing_ = false;
    QStringList names;
    for (const auto &[name, isFolder] : entries) {
        if (isFolder)
            names.append(name);
    }
    sortByName(names);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Subfolders go one step further in than the current folder, which is the last row setPath
    // left, so for /home/a they sit at depth 3. Because this appends, it needs setPath to have
    // cleared the list and built the chain first.
    const int depth = count();
    const QDir here(path_);
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(closed, name, this);
        item->setData(PathRole, here.absoluteFilePath(name));
        item->setData(DepthRole, depth);
    }
}

// ---- FileList

FileList::FileList(QWidget *parent) : QListView(parent), model_(new QStringListModel(this))
{
    setModel(model_);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
}

void FileList::setPath(const QString &path)
{
    path_ = QDir(path).absolutePath();
    model_->setStringList({});
    listing_ = true;
}

void FileList::showEntries(const FolderEntries &entries)
{
    QStringList names;
    for (const auto &[name, isFolder] : entries) {
        // Only non-folders whose names end in .bmp, in any letter case, are kept.
        if (!isFolder && name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            names.append(name);
    }
    sortByName(names);
    model_->setStringList(names);
    listing_ = false;
    emit listingFinished();
}

QString FileList::fileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With single selection there is at most one index; the result is empty when nothing is
    // selected, which Load answers with a warning.
    return selected.isEmpty() ? QString() : selected.front().data().toString();
}

QStringList FileList::fileNames() const
{
    return model_->stringList();
}
