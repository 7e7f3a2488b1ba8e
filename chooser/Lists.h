#pragma once

#include <QComboBox>
#include <QListView>
#include <QListWidget>

class DirectoryScan;
class FolderReaders;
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
// folders inside it below. Opening one (double click or Enter) changes the path; every
// path change, from the user or from code, raises pathChanged before setPath returns.
class FolderList : public QListWidget
{
    Q_OBJECT

public:
    explicit FolderList(FolderReaders &readers, QWidget *parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString &path);
    bool isListing() const;

signals:
    void pathChanged();

private:
    void showSubfolders(const QStringList &names);

    QString path_;
    DirectoryScan *scan_;
};

// The bitmap files of one folder: names ending in ".bmp" in any letter case.
class FileList : public QListView
{
    Q_OBJECT

public:
    explicit FileList(FolderReaders &readers, QWidget *parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString &path);
    // The selected file's name, or an empty text.
    QString fileName() const;
    QStringList fileNames() const;
    bool isListing() const;

signals:
    void listingFinished();

private:
    QString path_;
    QStringListModel *model_;
    DirectoryScan *scan_;
};
