#pragma once

#include <QComboBox>
#include <QListView>
#include <QListWidget>

#include "chooser/FolderReading.h"

class QStringListModel;

// The drives of this machine: on hosts without drive letters, the roots of the mounted
// file systems. Choosing another one than the one shown raises driveChanged.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget *parent = nullptr);

    QString drive() const;
    // Shows the drive that holds path, without raising driveChanged.
    void showDriveOf(const QString &path);

signals:
    void driveChanged();

private:
    bool showing_ = false;
};

// The folders on the current path, each ancestor above the current folder, and the
// folders inside it below, once the window hands them over (showEntries). Opening one
// (double click or Enter) changes the path; every path change, from the user or from code,
// raises pathChanged before setPath returns.
class FolderList : public QListWidget
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString &path);
    // The entries of the folder at path: its subfolders go in.
    void showEntries(const FolderEntries &entries);
    // Between a path and its entries.
    bool isListing() const { return listing_; }

signals:
    void pathChanged();

private:
    QString path_;
    bool listing_ = false;
};

// The bitmap files of one folder: names ending in ".bmp" in any letter case, once the
// window hands the folder's entries over (showEntries).
class FileList : public QListView
{
    Q_OBJECT

public:
    explicit FileList(QWidget *parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString &path);
    // The entries of the folder at path: its bitmap files go in.
    void showEntries(const FolderEntries &entries);
    // The selected file's name, or an empty text.
    QString fileName() const;
    QStringList fileNames() const;
    // Between a path and its entries.
    bool isListing() const { return listing_; }

signals:
    void listingFinished();

private:
    QString path_;
    QStringListModel *model_;
    bool listing_ = false;
};
