#include "app/OpenGame.h"

#include "host/MessageBox.h"
#include "host/Texts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString LastGameKey = QStringLiteral("lastGame");

} // namespace

bool enterGameFolder(const QString &folder)
{
    const QFileInfo place(folder);
    const QString whole = QDir::toNativeSeparators(QDir::cleanPath(place.absoluteFilePath()));
    QString why;
    if (!place.exists())
        why = texts::NoSuchFolder();
    else if (!place.isDir())
        why = texts::NotAFolder();
    else if (::chdir(QFile::encodeName(whole).constData()) != 0) // QDir::setCurrent drops why
        why = texts::FolderNotEntered().arg(QString::fromLocal8Bit(std::strerror(errno)));
    else
        return true;
    host::showMessage(nullptr, texts::MainTitle(), texts::StartFailedText().arg(whole, why));
    return false;
}

std::optional<QString> askForGameFolder(const QString &start)
{
    const QString at = !start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath();
    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, texts::FolderDialogTitle(), at);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

QString lastGame()
{
    return QSettings().value(LastGameKey).toString();
}

void rememberGame(const QString &folder)
{
    QSettings().setValue(LastGameKey, folder);
}
