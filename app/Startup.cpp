#include "app/Startup.h"

#include "app/StartupTrace.h"
#include "editor/Form1.h"
#include "folder/GameLock.h"
#include "folder/SaveJournal.h"
#include "host/FailureText.h"
#include "host/FolderWorker.h"
#include "host/Fonts.h"
#include "host/MessageBox.h"
#include "host/Plurals.h"
#include "host/Texts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

namespace {

// The game's folder as the user knows it, for messages; the files are reached through the
// folder's handle, never through this.
QString gameFolderName()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace

void reportStartFailure(const QString &text)
{
    host::printMessage(text); // for whoever started it from a terminal
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(programIcon()); // the box's title bar names the program
    host::showWarning(nullptr, texts::MainTitle(), text);
}

void setUpApplication()
{
    QApplication::setApplicationName(texts::MainTitle());
    QApplication::setApplicationVersion(QStringLiteral(VARNOTH_VERSION));
    QApplication::setOrganizationName(texts::MainTitle()); // names the settings' folder
    // Lets a desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNOTH_DESKTOP_ID));
    startupTrace::mark("names");
    host::installFonts();
    // The dialog font also for the message boxes, which have no window of ours to take it from.
    QApplication::setFont(host::dialogFont());
    startupTrace::mark("fonts");
    host::installPluralForms();
    startupTrace::mark("plural forms");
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

bool hasDisplay(const char *x11Display, const char *waylandDisplay, const char *platform)
{
    const auto given = [](const char *value) { return value && *value; };
    return given(x11Display) || given(waylandDisplay) || given(platform);
}

QString windowSystemFailure(const QStringList &toolkitSaid)
{
    // The toolkit's own words for a plugin it has no file for; they are never translated.
    static const QRegularExpression notFound(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]+)\""));
    // The Debian packages of the plugins that no library the program links brings (the
    // Wayland ones and VNC come in packages it recommends, the EGL ones with Qt's OpenGL).
    const auto packageOf = [](const QString &plugin) -> QString {
        if (plugin.startsWith(QLatin1String("wayland")))
            return QStringLiteral("qt6-wayland");
        if (plugin == QLatin1String("vnc"))
            return QStringLiteral("qt6-qpa-plugins");
        if (plugin == QLatin1String("eglfs") || plugin == QLatin1String("minimalegl"))
            return QStringLiteral("libqt6opengl6");
        return {};
    };
    for (const QString &said : toolkitSaid) {
        const QRegularExpressionMatch found = notFound.match(said);
        if (!found.hasMatch())
            continue;
        const QString plugin = found.captured(1);
        const QString package = packageOf(plugin);
        return package.isEmpty() ? texts::UnknownPluginText().arg(plugin)
                                 : texts::MissingPluginText().arg(plugin, package);
    }
    return texts::UnreachableDisplayText();
}

std::unique_ptr<GameLock> lockGame(const FolderHandle &folder, LockSite site,
                                   host::FolderWorker *worker)
{
    auto elsewhere = GameLock::Elsewhere::Refuse;
    std::string approved; // the lock the user chose to open the game over
    for (;;) {
        try {
            return host::runOn(worker, [&] {
                return std::make_unique<GameLock>(folder, elsewhere, site, approved);
            });
        } catch (const GameLock::Held &held) {
            if (held.unreadable) {
                reportStartFailure(texts::LockUnreadableText().arg(
                    gameFolderName(), host::userName(held.owner.value_or(0))));
                return nullptr;
            }
            if (held.elsewhere) {
                // Nothing here can tell whether that editor still runs: the user decides.
                QString text;
                if (held.holder) {
                    const LockHolder &other = *held.holder;
                    const QString since = QLocale().toString(
                        QDateTime::fromSecsSinceEpoch(other.since), QLocale::ShortFormat);
                    text = held.unseen
                               ? texts::OpenUnseenText().arg(
                                     gameFolderName(), QString::fromStdString(other.user), since)
                               : texts::OpenElsewhereText().arg(
                                     gameFolderName(), QString::fromStdString(other.host),
                                     QString::fromStdString(other.user), since);
                } else {
                    text = texts::OpenUnseenText().arg(gameFolderName(), QStringLiteral("?"),
                                                       QStringLiteral("?"));
                }
                host::printMessage(text); // also for whoever started it from a terminal
                if (!host::askToGoOn(nullptr, texts::MainTitle(), text, texts::OpenAnyway()))
                    return nullptr;
                elsewhere = GameLock::Elsewhere::TakeOver;
                approved = held.holder ? held.holder->token : std::string();
                continue;
            }
            QString holder;
            if (held.holder && held.owner)
                holder = texts::LockHolderOfUser()
                             .arg(held.holder->pid)
                             .arg(QString::fromStdString(held.holder->host),
                                  host::userName(*held.owner));
            else if (held.holder)
                holder = texts::LockHolder()
                             .arg(held.holder->pid)
                             .arg(QString::fromStdString(held.holder->host));
            reportStartFailure(texts::AlreadyOpenText().arg(gameFolderName(), holder));
        } catch (const FileError &e) {
            // A lock file the server keeps open: its editor runs there still.
            if (e.problem == FileError::Problem::System && e.systemError == EBUSY &&
                e.action == FileAction::Replace) {
                reportStartFailure(texts::LockInUseText().arg(gameFolderName()));
                return nullptr;
            }
            // Said first where that is the reason: the detail names a file the user never made.
            reportStartFailure(
                host::meansFolderNotWritable(e)
                    ? texts::FolderNotWritableText().arg(gameFolderName(), host::failureText(e))
                    : texts::LockFailedText().arg(gameFolderName(), host::failureText(e)));
        }
        return nullptr;
    }
}

std::unique_ptr<Form1> openEditor(FileOps &ops, pictures::PictureLoader loadPicture, GameLock *lock,
                                  std::optional<DraftPlace> drafts, host::FolderWorker *worker)
{
    try {
        GameHooks hooks;
        hooks.stepDone = startupTrace::mark;
        hooks.workingCopyMade = [](double milliseconds) {
            startupTrace::addTo("working copies", milliseconds);
        };
        if (lock)
            hooks.checkStillHeld = [lock] { lock->check(); };
        auto main = std::make_unique<Form1>(ops, std::move(loadPicture), std::move(hooks),
                                            std::move(drafts), worker);
        startupTrace::mark("window built");
        main->Form_Load();
        startupTrace::mark("first player shown");
        return main;
    } catch (const UnfinishedSave &e) {
        reportStartFailure(
            texts::StartUnfinishedText().arg(gameFolderName(), host::failureText(e)));
    } catch (const UsersFiles &e) {
        reportStartFailure(
            texts::StartFailedText().arg(gameFolderName(), host::failureText(e.files)));
    } catch (const FileError &e) {
        reportStartFailure(host::meansNoGame(e) ? texts::NoGameText().arg(gameFolderName())
                                                : texts::StartFailedText().arg(
                                                      gameFolderName(), host::failureText(e)));
    } catch (...) {
        const QString failure = host::failureText(std::current_exception());
        reportStartFailure(texts::StartFailedText().arg(gameFolderName(), failure));
    }
    return nullptr;
}

void endOnDefect(const QString &what)
{
    host::showWarning(nullptr, texts::MainTitle(), texts::FatalText().arg(what));
    QCoreApplication::exit(EXIT_FAILURE);
}
