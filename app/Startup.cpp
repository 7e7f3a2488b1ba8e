#include "app/Startup.h"

#include "editor/Form1.h"
#include "host/FailureText.h"
#include "host/Fonts.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLockFile>

#include <cstdlib>

void setUpApplication()
{
    QApplication::setApplicationName(texts::MainTitle());
    QApplication::setApplicationVersion(QStringLiteral(VARNOTH_VERSION));
    QApplication::setOrganizationName(texts::MainTitle()); // names the settings' folder
    // Lets a desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNOTH_DESKTOP_ID));
    QApplication::setWindowIcon(programIcon());
    host::installFonts();
    // The dialog font also for the message boxes, which have no window of ours to take it from.
    QApplication::setFont(host::dialogFont());
}

QIcon programIcon()
{
    // Each picture the build put in the resource, named after its size.
    QIcon icon;
    const QDir pictures(QStringLiteral(":/icons"));
    for (const QString &name : pictures.entryList(QDir::Files)) {
        const int size = QFileInfo(name).baseName().toInt();
        icon.addFile(pictures.filePath(name), QSize(size, size));
    }
    return icon;
}

bool lockGame(QLockFile &lock)
{
    // Judged by the holder alone: a lock whose editor is gone is stale at once.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (lock.error() != QLockFile::LockFailedError) {
        host::showMessage(nullptr, texts::MainTitle(), texts::LockFailedText().arg(folder));
        return false;
    }
    QString holder;
    qint64 pid = 0;
    QString host, application;
    if (lock.getLockInfo(&pid, &host, &application))
        holder = texts::LockHolder().arg(pid).arg(host);
    host::showMessage(nullptr, texts::MainTitle(), texts::AlreadyOpenText().arg(folder, holder));
    return false;
}

std::unique_ptr<Form1> openEditor(FileOps &ops, host::PictureLoader loadPicture)
{
    try {
        auto main = std::make_unique<Form1>(ops, std::move(loadPicture));
        main->Form_Load();
        return main;
    } catch (...) {
        const QString failure = host::failureText(std::current_exception());
        host::showMessage(
            nullptr, texts::MainTitle(),
            texts::StartFailedText().arg(QDir::toNativeSeparators(QDir::currentPath()), failure));
        return nullptr;
    }
}

void endOnDefect(const QString &what)
{
    host::showMessage(nullptr, texts::MainTitle(), texts::FatalText().arg(what));
    QCoreApplication::exit(EXIT_FAILURE);
}
