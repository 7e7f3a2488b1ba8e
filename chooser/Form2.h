#pragma once

#include "pictures/Decoder.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DriveList;
class FileList;
class FolderList;
class FolderReading;
class PortraitStore;
namespace host {
class FolderWorker;
}
class QLabel;
class QPushButton;

// The picture chooser, "Load Picture": picks a bitmap file that becomes the current
// player's portrait, in its working copy and, through pictureLoaded, in the window that
// shows it. Modeless, and a window of its own that names no owner: a click on the main
// window brings the player buttons above it, so that pictures for several players can be
// loaded one after the other with the chooser left open. Destroyed when it closes.
// The paths "Load" tries for name picked in folder, in order: folder, a separator and the
// name; then, where folder ends in a separator, folder and name joined as they are.
QStringList loadAttempts(const QString &folder, const QString &name);

class Form2 : public QWidget
{
    Q_OBJECT

public:
    // Writes working copies into portraits for the player currentPlayer gives (1 to 8) at
    // the moment of Load, opens centred over the window over (which does not own it),
    // reads pictures with loadPicture.
    // Every step on the game's folder runs on worker, the folder's thread.
    Form2(PortraitStore &portraits, host::FolderWorker &worker, std::function<int()> currentPlayer,
          const QWidget *over, pictures::PictureLoader loadPicture);

    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command2_Click();

signals:
    // A picture is in player's working copy (player 1 to 8); show it (picture: as the
    // portrait's box shows it).
    void pictureLoaded(int player, const QImage &picture);
    // A failure nobody expected, in words.
    void defect(const QString &what);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireEvents();
    void placeOver(const QWidget *window);
    void loadInto(const QString &path, int player);
    template <typename Handler> auto guard(Handler handler);

    DriveList *Drive1;
    FolderList *Dir1;
    FileList *File1;
    QPushButton *Command1; // "Load"
    QPushButton *Command2; // "Cancel"
    QLabel *Label1;

    PortraitStore &portraits_;
    host::FolderWorker &worker_;
    std::function<int()> currentPlayer_;
    pictures::PictureLoader loadPicture_;
    FolderReading *reading_; // of the folder shown, for both lists
    QString shownDrive_;
    bool loading_ = false; // a picture is being decoded for Load
    bool closed_ = false;
};
