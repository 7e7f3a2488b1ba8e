#include "chooser/Form2.h"

#include "chooser/FolderReading.h"
#include "chooser/Lists.h"
#include "folder/GameLock.h"
#include "host/AccessibleRoles.h"
#include "host/FailureText.h"
#include "host/FolderWorker.h"
#include "host/Fonts.h"
#include "host/Guarded.h"
#include "host/MessageBox.h"
#include "host/Palette.h"
#include "host/Texts.h"
#include "roster/PortraitStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStorageInfo>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QSize ClientSize(424, 219);
// The main window's portrait box, which shows what is loaded.
constexpr QSize PortraitBox(80, 80);

} // namespace

Form2::Form2(PortraitStore &portraits, host::FolderWorker &worker,
             std::function<int()> currentPlayer, const QWidget *over,
             pictures::PictureLoader loadPicture)
    // No parent and no dialog flag: either would name an owner (transient-for), and the
    // desktop would then keep the chooser above the player buttons. A plain widget, so no
    // button answers Enter or Esc.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      portraits_(portraits), worker_(worker), currentPlayer_(std::move(currentPlayer)),
      loadPicture_(std::move(loadPicture)), reading_(new FolderReading(this))
{
    setObjectName(QStringLiteral("Form2"));
    host::setAccessibleRole("Form2", QAccessible::Dialog);
    host::nameComboBoxesOf("DriveList"); // "Drive", with the drive as its value
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts::ChooserTitle());
    setFixedSize(ClientSize);
    // Every colour fixed, not only the grey: a dark desktop's light texts would fade into it.
    setPalette(host::classicPalette());
    setAutoFillBackground(true);

    buildControls();
    host::useDialogFont(this);
    wireEvents();

    // Start in the working directory, with no file selected.
    const QString here = QDir::currentPath();
    Drive1->showDriveOf(here);
    shownDrive_ = Drive1->drive();
    Dir1->setPath(here);
    File1->setFocus();
    placeOver(over);
}

template <typename Handler> auto Form2::guard(Handler handler)
{
    return host::guarded<>(std::move(handler), [this](std::exception_ptr failure) {
        emit defect(host::failureText(failure));
    });
}

void Form2::buildControls()
{
    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(8, 8, 161, 21);
    Drive1->setAccessibleName(texts::DriveListName());
    Dir1 = new FolderList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(8, 40, 161, 156);
    Dir1->setAccessibleName(texts::FolderListName());
    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(176, 8, 161, 188);
    File1->setAccessibleName(texts::FileListName());
    Command1 = new QPushButton(texts::LoadButton(), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(344, 8, 73, 49);
    Command1->setAutoDefault(false);
    Command2 = new QPushButton(texts::CancelButton(), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(344, 144, 73, 49);
    Command2->setAutoDefault(false);
    Label1 = new QLabel(texts::SizeHint(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 200, 409, 17);

    QWidget::setTabOrder(File1, Dir1);
    QWidget::setTabOrder(Dir1, Drive1);
    QWidget::setTabOrder(Drive1, Command1);
    QWidget::setTabOrder(Command1, Command2);
}

void Form2::wireEvents()
{
    connect(Drive1, &DriveList::driveChanged, this, guard([this] { Drive1_Change(); }));
    connect(Dir1, &FolderList::pathChanged, this, guard([this] { Dir1_Change(); }));
    connect(reading_, &FolderReading::finished, this, [this](const FolderEntries &entries) {
        Dir1->showEntries(entries);
        File1->showEntries(entries);
    });
    connect(Command1, &QPushButton::clicked, this, guard([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guard([this] { Command2_Click(); }));
}

void Form2::placeOver(const QWidget *window)
{
    if (!window)
        return;
    QRect place(QPoint(), size());
    place.moveCenter(window->geometry().center());
    setGeometry(place); // the client area, whatever frame the desktop adds
}

void Form2::Drive1_Change()
{
    const QString drive = Drive1->drive();
    const QFileInfo root(drive);
    if (!root.isDir() || !root.isReadable() || !QDir(drive).exists()) {
        host::showWarning(this, texts::ChooserTitle(),
                          texts::DriveFailedText().arg(QDir::toNativeSeparators(drive)));
        Drive1->showDriveOf(shownDrive_);
        return;
    }
    shownDrive_ = drive;
    // The drive's current folder: the working directory on its own drive, else the root.
    const QString here = QDir::currentPath();
    Dir1->setPath(QStorageInfo(here).rootPath() == drive ? here : drive);
}

void Form2::Dir1_Change()
{
    // The drive list names the mount that holds the folder shown, wherever the user went.
    Drive1->showDriveOf(Dir1->path());
    shownDrive_ = Drive1->drive();
    File1->setPath(Dir1->path());
    reading_->start(Dir1->path()); // its entries go to both lists
}

void Form2::Command1_Click()
{
    if (loading_)
        return; // one Load at a time; the window answers while a picture is decoded
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        host::showWarning(this, texts::ChooserTitle(), texts::NoFileSelected());
        return;
    }
    // Read now: if the user switched players meanwhile, the picture is the new player's.
    const int player = currentPlayer_();
    const QStringList attempts = loadAttempts(File1->path(), name);
    // The first attempt's failure is the one worth telling: its path is the usual form.
    std::optional<QString> firstFailure;
    const auto remember = [&](const auto &failure) {
        if (!firstFailure)
            firstFailure = host::failureText(failure);
    };
    // Kept until the picture is decoded, also if the chooser is closed meanwhile (the main
    // window closing, Cancel): then nothing is written, and it goes.
    loading_ = true;
    setAttribute(Qt::WA_DeleteOnClose, false);
    Command1->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto done = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        Command1->setEnabled(true);
        loading_ = false;
        setAttribute(Qt::WA_DeleteOnClose, true);
        if (closed_)
            deleteLater();
    });
    for (const QString &path : attempts) {
        // Only a picture or file that fails is worth the second form; a defect is not.
        try {
            loadInto(path, player);
            if (!closed_)
                close();
            return;
        } catch (const pictures::PictureError &e) {
            remember(e);
        } catch (const FileError &e) {
            remember(e);
        } catch (const GameLock::TakenOver &e) {
            // Another editor's working copies are under these names now.
            host::showWarning(this, texts::ChooserTitle(),
                              texts::NotWrittenTakenOverText().arg(host::newHolder(e.holder)));
            if (!closed_)
                close();
            return;
        }
        if (closed_)
            return;
    }
    host::showWarning(this, texts::ChooserTitle(), texts::LoadFailedText().arg(*firstFailure));
}

QStringList loadAttempts(const QString &folder, const QString &name)
{
    QStringList attempts = {folder + QDir::separator() + name};
    // The folder and the name joined without a separator name the file picked only where
    // the folder's path already ends in one (a drive's root); anywhere else they would name
    // another file, beside the folder.
    if (folder.endsWith(QDir::separator()))
        attempts << folder + name;
    return attempts;
}

void Form2::loadInto(const QString &path, int player)
{
    // Who may read the picture picked: its copy is no more readable. Unknown, it is private.
    struct stat picked = {};
    const FileMetadata from =
        ::stat(QFile::encodeName(path).constData(), &picked) == 0
            ? FileMetadata{picked.st_mode & 0777u, picked.st_uid, picked.st_gid}
            : FileMetadata{0600, static_cast<unsigned>(::geteuid()),
                           static_cast<unsigned>(::getegid())};
    // The working copy first, written by the decoder into its temporary: if it cannot be
    // made, the portrait shown stays as it was.
    PortraitStore::StagedCopy staged =
        worker_.run([this, player] { return portraits_.stageNewPicture(player); });
    const QImage shown = loadPicture_(path, staged.file->descriptor(), PortraitBox);
    if (closed_)
        return; // closed meanwhile, and the working copies maybe gone: nothing is written
    const std::string name = QFile::encodeName(QFileInfo(path).fileName()).toStdString();
    worker_.run([this, &staged, &name, &from] { portraits_.commitNewPicture(staged, name, from); });
    emit pictureLoaded(player, shown);
}

void Form2::Command2_Click()
{
    close();
}

void Form2::closeEvent(QCloseEvent *event)
{
    // A close the desktop still offers (Alt+F4) is a "Cancel".
    closed_ = true;
    event->accept();
}
