#pragma once

#include "host/Picture.h"

#include <QImage>
#include <QString>
#include <QWidget>

class DriveList;
class FileList;
class FolderList;
class FolderReaders;
class PortraitStore;
class QLabel;
class QPushButton;

// The picture chooser, "Load Picture": picks a bitmap file that becomes the current
// player's portrait, in its working copy and, through pictureLoaded, in the window that
// shows it. Modeless, owned by the window it opens over (and kept above it), destroyed
// when it closes.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    // Writes working copies into portraits, opens centred over owner, reads pictures with
    // loadPicture.
    Form2(PortraitStore &portraits, QWidget *owner, host::PictureLoader loadPicture);

    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command2_Click();

signals:
    // A picture is in player's working copy (player 1 to 8); show it.
    void pictureLoaded(int player, const QImage &picture);
    // A failure nobody expected, in words.
    void defect(const QString &what);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireEvents();
    void placeOver(const QWidget *owner);
    void loadInto(const QString &path, int player);
    template <typename Handler> auto guard(Handler handler);

    DriveList *Drive1;
    FolderList *Dir1;
    FileList *File1;
    QPushButton *Command1; // "Load"
    QPushButton *Command2; // "Cancel"
    QLabel *Label1;

    PortraitStore &Portraits;
    host::PictureLoader LoadPicture;
    FolderReaders *Readers;
    QString shownDrive_;
};
