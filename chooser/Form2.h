#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class DriveList;
class FileList;
class FolderList;
class Form1;
class QLabel;
class QPushButton;

// The picture chooser, "Load Picture": picks a bitmap file that becomes the current
// player's portrait in the main window and in its working copy. Modeless, and destroyed
// when it closes.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(Form1 &main);

    DriveList *Drive1;
    FolderList *Dir1;
    FileList *File1;
    QPushButton *Command1; // "Load"
    QPushButton *Command2; // "Cancel"
    QLabel *Label1;

    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void Command2_Click();

    // How a picture is read; tests put another in its place.
    std::function<QImage(const QString &path)> pictureLoader;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireEvents();
    void placeOver(const QWidget &owner);
    void loadInto(const QString &path, int player);

    Form1 &Main;
    QString shownDrive_;
};
