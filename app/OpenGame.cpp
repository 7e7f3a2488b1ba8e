#include "app/OpenGame.h"

#include "app/Startup.h"
#include "host/FolderWorker.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString LastGameKey = QStringLiteral("lastGame");

// players.dat and player1.bmp to player8.bmp, whatever their letter case (PLAYERS.DAT from a
// FAT stick): the game takes them so.
bool isGameFileName(const QString &name)
{
    static const QRegularExpression game(QStringLiteral("^(players\\.dat|player[1-8]\\.bmp)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return game.match(name).hasMatch();
}

} // namespace

bool enterGameFolder(const QString &folder, host::FolderWorker *worker)
{
    // Looked at and entered on the folder's thread: a folder that does not answer holds up
    // no window.
    const auto [whole, why] = host::runOn(worker, [&] {
        QFileInfo place(folder);
        // A game's own file, as a file manager hands it over ("Open With"): its folder is
        // meant.
        if (place.exists() && !place.isDir() && isGameFileName(place.fileName()))
            place = QFileInfo(place.absolutePath());
        const QString path = QDir::toNativeSeparators(QDir::cleanPath(place.absoluteFilePath()));
        QString problem;
        if (!place.exists())
            problem = texts::NoSuchFolder();
        else if (!place.isDir() && place.isFile())
            problem = texts::FileNotFolder().arg(QDir::toNativeSeparators(place.absolutePath()));
        else if (!place.isDir())
            problem = texts::NotAFolder();
        else if (::chdir(QFile::encodeName(path).constData()) != 0) // QDir::setCurrent drops why
            problem = texts::FolderNotEntered().arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::pair{path, problem};
    });
    if (why.isEmpty())
        return true;
    reportStartFailure(texts::StartFailedText().arg(whole, why));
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
