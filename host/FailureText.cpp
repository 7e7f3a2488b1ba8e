/*
 * Turns the program's failures into the text of its messages: file errors, picture errors,
 * unfinished saves and any other exception. For each error, failureLine words it as one line
 * without a full stop, and sentence ends that line. Helpers translate every string in the
 * "Failure" context, show a file by its last path component, and quote found bytes cut to
 * QuoteLimit characters. notShownText words the same failures as the reason a portrait is not
 * shown. The predicates meansNoGame, meansFolderNotWritable and retryMayHelp sort a FileError so
 * callers can choose what to offer next, and userName and newHolder name whoever holds a file or a
 * lock.
 */
#include "host/FailureText.h"

#include "folder/FileError.h"
#include "folder/LockHolder.h"
#include "folder/SaveJournal.h"
#include "host/CodePage.h"
#include "host/Texts.h"
#include "pictures/PictureError.h"
#include "roster/CodeTables.h"
#include "roster/RosterFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <new>
#include <system_error>

#include <pwd.h>

namespace host {

using pictures::MostPixels;
using pictures::PictureError;

namespace {

// Every lookup uses the "Failure" context, the same one named in the QT_TRANSLATE_NOOP marks in
// lineMeaning, so the marked texts are the ones translated.
QString tr(const char *text)
{
    return QCoreApplication::translate("Failure", text);
}

QString nameOf(const std::filesystem::path &file)
{
    // Only the last path component is shown, decoded from the local file-name encoding.
    return QFile::decodeName(file.filename().c_str());
}

QString systemText(int error)
{
    // An error number of 0 has no message of its own, so it is worded as unknown instead of being
    // passed to the category.
    if (error == 0)
        return tr("unknown error");
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

QString actionText(FileAction action)
{
    switch (action) {
    case FileAction::Open:
        return tr("%1: could not be opened: %2");
    case FileAction::Read:
        return tr("%1: could not be read: %2");
    case FileAction::Create:
        return tr("%1: could not be created: %2");
    case FileAction::Write:
        return tr("%1: could not be written: %2");
    case FileAction::Flush:
        return tr("%1: could not be forced to the disk: %2");
    case FileAction::Close:
        return tr("%1: could not be closed: %2");
    case FileAction::Replace:
        return tr("%1: could not be replaced: %2");
    case FileAction::Delete:
        return tr("%1: could not be deleted: %2");
    }
    // Reached only for a value outside the enumeration, because every named action returns above.
    return tr("%1: failed: %2");
}

QString kindText(FileError::Kind kind)
{
    switch (kind) {
    case FileError::Kind::Folder:
        return tr("%1: is a folder, not a file");
    case FileError::Kind::Pipe:
        return tr("%1: is a named pipe, not a file");
    case FileError::Kind::Device:
        return tr("%1: is a device, not a file");
    case FileError::Kind::Socket:
        return tr("%1: is a socket, not a file");
    case FileError::Kind::Link:
        return tr("%1: is a symbolic link, not a file");
    case FileError::Kind::Other:
        break;
    }
    // Other and any value outside the enumeration share the generic wording.
    return tr("%1: is not a regular file");
}

QString fieldText(FileError::Field field)
{
    switch (field) {
    case FileError::Field::Name:
        return tr("name");
    case FileError::Field::Description:
        return tr("description");
    case FileError::Field::PowerName:
        return tr("power name");
    }
    // A field outside the enumeration gives an empty string.
    return {};
}

// What a line of players.dat holds: six lines to a player, in the order of the record.
QString lineMeaning(int line)
{
    static const char *const fields[] = {
        QT_TRANSLATE_NOOP("Failure", "player %1's name"),
        QT_TRANSLATE_NOOP("Failure", "player %1's description"),
        QT_TRANSLATE_NOOP("Failure", "player %1's strength"),
        QT_TRANSLATE_NOOP("Failure", "player %1's weakness"),
        QT_TRANSLATE_NOOP("Failure", "player %1's special power"),
        QT_TRANSLATE_NOOP("Failure", "player %1's power name"),
    };
    // Lines count from 1. Zero or a negative number would make a negative index under %, so those
    // give an empty text.
    if (line < 1)
        return {};
    return tr(fields[(line - 1) % 6]).arg((line - 1) / 6 + 1);
}

// Which codes a number line of players.dat holds, and the codes the game uses there.
bool holdsPower(int line)
{
    return (line - 1) % 6 == 4;
}

QString codesKind(int line)
{
    return holdsPower(line) ? tr("special power") : tr("unit category");
}

QString codesList(int line)
{
    QStringList codes;
    // Walks the codes up from 0 until a caption lookup comes back empty, so the list follows the
    // game's tables without a count. It stops at the first code that has no caption.
    for (int code = 0;; ++code) {
        const auto caption = holdsPower(line) ? powerKindCaption(code) : unitCategoryCaption(code);
        if (!caption)
            break;
        codes << tr("%1: %2").arg(code).arg(
            QString::fromUtf8(caption->data(), static_cast<qsizetype>(caption->size())));
    }
    return codes.join(QStringLiteral("; "));
}

QString quoted(const std::string &bytes)
{
    // Decoding at most QuoteLimit + 1 bytes keeps a long value from being decoded whole. If the
    // decoded text still runs past QuoteLimit characters, it is cut there and marked with an
    // ellipsis.
    QString text = fromFileText(bytes.substr(0, QuoteLimit + 1));
    if (text.size() > QuoteLimit)
        text = text.left(QuoteLimit) + QChar(0x2026); // …
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// player1.bmp to player8.bmp, as the game names its portraits.
bool isPortraitName(const QString &file)
{
    // "player" has six letters, so index 6 is the digit and ".bmp" fills the last four: 6 + 1 + 4
    // = 11. Names such as "player9.bmp" or "player10.bmp" do not match.
    return file.size() == 11 && file.startsWith(QLatin1String("player"), Qt::CaseInsensitive) &&
           file.at(6) >= QLatin1Char('1') && file.at(6) <= QLatin1Char('8') &&
           file.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
}

// A failure said on its own, in a message, ends as a sentence does.
QString sentence(QString line)
{
    // A line that already ends in a full stop or a question mark keeps it, and an empty line stays
    // empty.
    if (!line.isEmpty() && !line.endsWith(QLatin1Char('.')) && !line.endsWith(QLatin1Char('?')))
        line += QLatin1Char('.');
    return line;
}

} // namespace

// A failure in a few words, without the full stop: the sentences below end it, or go on.
static QString failureLine(const FileError &e)
{
    const QString file = nameOf(e.file);
    switch (e.problem) {
    case FileError::Problem::System:
        // A game file's own name is short: only its links can be too long or too many.
        if (e.action == FileAction::Open &&
            (e.systemError == ELOOP || e.systemError == ENAMETOOLONG))
            return tr("%1: is a chain of links too long to follow; Varnoth follows at most "
                      "eight short links inside the game folder. Link it to the file directly")
                .arg(file);
        // A copy that ends before the size the file had: on a network folder, the folder
        // that stopped answering in the middle, far more often than a file cut meanwhile.
        if (e.action == FileAction::Read && e.systemError == ENODATA)
            return tr("%1: could not be read whole: it ended before its end, or its folder "
                      "stopped answering (a network folder?). Try again once the folder "
                      "answers")
                .arg(file);
        // A game without one of its portraits: the step that mends it.
        if (e.action == FileAction::Open && e.systemError == ENOENT && isPortraitName(file))
            return tr("%1: is not in the game folder. The game needs a portrait for each of its "
                      "eight players: put a bitmap there under that name (a copy of another "
                      "player's portrait will do), then open the game again")
                .arg(file);
        // Any other system failure is worded as the action, with the file name and the system's
        // message for the error number.
        return actionText(e.action).arg(file, systemText(e.systemError));
    case FileError::Problem::MissingLine:
        return tr("%1, line %2 (%3): missing (the file ends after line %4; it needs 48 lines)")
            .arg(file)
            .arg(e.line)
            .arg(lineMeaning(e.line))
            .arg(e.line - 1);
    case FileError::Problem::BadNumber:
        // The multi-argument arg fills %3 to %6 in one pass, so text taken from the file, such as
        // a % inside the quoted value, is not read as a placeholder.
        return tr("%1, line %2 (%3): expected one of the game's %4 codes, found %5. The codes "
                  "are %6")
            .arg(file)
            .arg(e.line)
            .arg(lineMeaning(e.line), codesKind(e.line), quoted(e.found), codesList(e.line));
    case FileError::Problem::LineBreak:
        // The multi-argument arg fills %1 and %2, and the next arg fills %3, the lowest
        // placeholder left.
        return tr("%1: the %2 of player %3 holds a line break, which the file cannot store")
            .arg(file, fieldText(e.field))
            .arg(e.player);
    case FileError::Problem::NotAFile:
        return kindText(e.kind).arg(file);
    case FileError::Problem::TooLarge:
        // The limit is in bytes, and shifting it right by 20 gives whole MiB rounded down. For
        // example, 33554432 gives 32.
        return tr("%1: is far too large for a game file (over %2 MiB)")
            .arg(file)
            .arg(e.limit >> 20);
    case FileError::Problem::ReadOnly:
        return tr("%1: is read-only for you, so it cannot be replaced").arg(file);
    case FileError::Problem::Damaged:
        return tr("%1: is not the journal of a save of yours in this game folder (it is "
                  "damaged, belongs to another user, or names other files), so Varnoth renamed "
                  "nothing. Remove it, then open the game again")
            .arg(file);
    case FileError::Problem::LinkOut:
        // An absolute link is refused wherever it points: the folder is reached only
        // through its handle, never by a path from the root.
        if (e.found.starts_with('/'))
            return tr("%1: is an absolute link, to %2; Varnoth follows only relative links that "
                      "stay inside the game folder. Make it a relative link to the file inside "
                      "the game folder, or put the file itself there")
                .arg(file, quoted(e.found));
        return tr("%1: is a link that leads out of the game folder, to %2; Varnoth only "
                  "follows links that stay inside it. Put the file itself in the game folder")
            .arg(file, quoted(e.found));
    // Both figures are converted from bytes to MiB, rounded down, as for TooLarge.
    case FileError::Problem::TooLargeTogether:
        return tr("%1: brings the game's portraits to %2 MiB together, more than the %3 MiB "
                  "Varnoth copies for a game while it is open. The game shows its portraits "
                  "at 80 by 80 pixels: make the largest of them smaller")
            .arg(file)
            .arg(e.size >> 20)
            .arg(e.limit >> 20);
    case FileError::Problem::Taken: {
        // The owner is a user id, shown as an account name or, where there is no such account, as
        // "user N".
        const QString owner = userName(e.owner);
        // The save journal gets its own wording: another user's journal may stand for a save of
        // theirs that was cut short.
        if (e.file == SaveJournal::FileName)
            return tr("%1: belongs to %2, another user of this shared folder: it may be their "
                      "save that was cut short, so some game files may be newly saved by them. "
                      "Varnoth has not used it, and cannot save here while it is there. Ask %2 "
                      "or the folder's owner to remove it, or copy the game to a folder of "
                      "your own")
                .arg(file, owner);
        return tr("%1: belongs to %2, another user of this shared folder, and Varnoth needs "
                  "that name for its own file while the game is open. Ask %2 or the folder's "
                  "owner to remove it, or copy the game to a folder of your own")
            .arg(file, owner);
    }
    case FileError::Problem::LinkInside:
        return tr("%1: is a link to %2, which is another of the game's files or one of "
                  "Varnoth's own; each game file must be a file of its own")
            .arg(file, quoted(e.found));
    case FileError::Problem::UsersFile: {
        // The kind picks how the file in the way is described. The action picks the step:
        // reopening the game when it was found at opening, or trying again otherwise.
        const QString what =
            e.kind == FileError::Kind::Folder ? tr("%1 is a folder in the game folder")
            : e.kind == FileError::Kind::Link ? tr("%1 is a link in the game folder")
                                              : tr("%1 is in the game folder");
        const QString step =
            e.action == FileAction::Open ? tr("then open the game again") : tr("then try again");
        // what.arg(file) fills the inner %1 first, so the outer %1 receives a finished phrase.
        return tr("%1, and Varnoth keeps player %2's working copy under that name while the "
                  "game is open: rename or move it, %3")
            .arg(what.arg(file))
            .arg(e.player)
            .arg(step);
    }
    case FileError::Problem::ChangedSince:
        return tr("%1: was changed since Varnoth read it (saved by another editor, or copied "
                  "over?), so nothing was saved: your changes would have gone over theirs "
                  "without a word. Your changes are still here, and kept in your draft; "
                  "save again to put them over it")
            .arg(file);
    case FileError::Problem::CaseTwins:
        return tr("%1: is in the game folder beside %2, whose names differ from it only in "
                  "letter case. The game, made for Windows, sees them as one file, so it is "
                  "not clear which is the game's: rename or remove the others, then open the "
                  "game again")
            .arg(file, QFile::decodeName(e.found.c_str()));
    case FileError::Problem::SameFile:
        return tr("%1: is a link that leads to the same file as %2, so a save would put two "
                  "portraits in one file and lose one of them. Each game file must be a file "
                  "of its own: copy the file to %1 in place of the link")
            .arg(file, QFile::decodeName(e.found.c_str()));
    case FileError::Problem::Immutable:
        return tr("%1: is marked immutable, so it cannot be replaced").arg(file);
    case FileError::Problem::AppendOnly:
        return tr("%1: is marked append-only, so it cannot be replaced").arg(file);
    case FileError::Problem::MountPoint:
        return tr("%1: has another file system mounted on it, so it cannot be replaced").arg(file);
    case FileError::Problem::NotYours:
        return tr("%1: belongs to another user in this shared folder, so you cannot replace "
                  "it; its owner can save, or give it to you")
            .arg(file);
    }
    // Reached only for a problem outside the enumeration.
    return file;
}

// One line per error, each already ended as a sentence by failureText.
QString failureText(const std::vector<FileError> &errors)
{
    QStringList lines;
    for (const FileError &e : errors)
        lines << failureText(e);
    return lines.join(QLatin1Char('\n'));
}

static QString failureLine(const PictureError &e)
{
    const QString file = QFileInfo(e.file).fileName();
    using Reason = PictureError::Reason;
    switch (e.reason) {
    case Reason::CannotOpen:
        return tr("%1: could not be opened: %2").arg(file, e.detail);
    case Reason::NotAFile:
        return kindText(e.kind).arg(file);
    case Reason::NotAPicture:
        return tr("%1: not a picture that can be read").arg(file);
    case Reason::Incomplete:
        return tr("%1: the bitmap is incomplete (the file ends too early)").arg(file);
    case Reason::TooLarge:
        return tr("%1: the picture is %2 by %3 pixels, and Varnoth takes pictures of at most "
                  "%4 million pixels (8000 by 6000, say). The game shows its portraits at 80 by "
                  "80 pixels: make the picture smaller, then load it again")
            .arg(file)
            .arg(e.size.width())
            .arg(e.size.height())
            .arg(MostPixels / 1'000'000);
    case Reason::TooSlow:
        return tr("%1: the picture would take too long to decode").arg(file);
    case Reason::Undecodable:
        return tr("%1: %2").arg(file, e.detail);
    case Reason::CannotEncode:
        return tr("The picture could not be made into a bitmap: %1").arg(e.detail);
    case Reason::DecoderFailed:
        return tr("%1: the picture could not be decoded (%2)").arg(file, e.detail);
    case Reason::NoDecoder:
        return tr("%1: Varnoth's picture decoder could not be started (%2)").arg(file, e.detail);
    }
    return file;
}

QString failureText(const FileError &e)
{
    return sentence(failureLine(e));
}

QString failureText(const PictureError &e)
{
    return sentence(failureLine(e));
}

QString notShownText(const QString &portrait, const PictureError &e)
{
    using Reason = PictureError::Reason;
    QString why;
    switch (e.reason) {
    case Reason::CannotOpen:
        why = tr("it could not be opened (%1)").arg(e.detail);
        break;
    case Reason::NotAFile:
        // kindText with an empty file name gives ": is a folder, not a file". mid(2) drops the
        // leading ": ", and "it %1" turns the rest into "it is a folder, not a file".
        why = kindText(e.kind).arg(QString()).mid(2); // "is a folder, not a file"
        why = tr("it %1").arg(why);
        break;
    case Reason::NotAPicture:
        why = tr("it is not a picture");
        break;
    case Reason::Incomplete:
        why = tr("it is cut short");
        break;
    case Reason::TooLarge:
        why = tr("it is %1 by %2 pixels, more than the %3 million Varnoth shows")
                  .arg(e.size.width())
                  .arg(e.size.height())
                  .arg(MostPixels / 1'000'000);
        break;
    case Reason::TooSlow:
        why = tr("it would take too long to decode");
        break;
    case Reason::Undecodable:
    // These two reasons share one wording, with the detail in brackets.
    case Reason::CannotEncode:
        why = tr("it could not be decoded (%1)").arg(e.detail);
        break;
    case Reason::DecoderFailed:
        why = tr("its decoding failed (%1)").arg(e.detail);
        break;
    case Reason::NoDecoder:
        why = tr("Varnoth's picture decoder could not be started (%1)").arg(e.detail);
        break;
    }
    return tr("%1 is not shown: %2").arg(portrait, why);
}

QString notShownText(const QString &portrait, const FileError &e)
{
    // A working copy that no longer exists gets its own wording. Any other FileError goes in as
    // failureLine gives it, with no full stop of its own.
    if (e.problem == FileError::Problem::System && e.systemError == ENOENT)
        return tr("%1 is not shown: its working copy is gone").arg(portrait);
    return tr("%1 is not shown: %2").arg(portrait, failureLine(e));
}

QString newHolder(const std::optional<LockHolder> &holder)
{
    // With no known holder, the wording does not name anyone.
    if (!holder)
        return texts::TakenOverBySomeone();
    return texts::TakenOverBy().arg(QString::fromStdString(holder->host),
                                    QString::fromStdString(holder->user));
}

QString userName(unsigned uid)
{
    // getpwuid returns null when no account has this id. The name it points to is copied into a
    // QString at once.
    if (const struct passwd *account = ::getpwuid(uid))
        return QString::fromLocal8Bit(account->pw_name);
    return tr("user %1").arg(uid);
}

bool meansNoGame(const FileError &e)
{
    // Only a roster file that is absent at opening means there is no game in the folder. Any other
    // failure on it is reported as an error.
    return e.file == RosterFile::FileName && e.problem == FileError::Problem::System &&
           e.action == FileAction::Open && e.systemError == ENOENT;
}

bool meansFolderNotWritable(const FileError &e)
{
    // A create refused for permission, or by a read-only file system, means the folder cannot be
    // written.
    return e.problem == FileError::Problem::System && e.action == FileAction::Create &&
           (e.systemError == EACCES || e.systemError == EPERM || e.systemError == EROFS);
}

bool retryMayHelp(const FileError &e)
{
    if (e.problem != FileError::Problem::System)
        return false; // the file itself is in the way: it must be changed first
    switch (e.systemError) {
    // Permission, a read-only file system, a full disk, a quota or a name too long stay the same
    // until something is changed. Every other system error is taken as worth another try.
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case ENAMETOOLONG:
        return false;
    default:
        return true;
    }
}

QString failureText(const UnfinishedSave &e)
{
    // An empty list reads as "none".
    const auto names = [](const std::vector<std::filesystem::path> &files) {
        QStringList list;
        for (const auto &file : files)
            list << QFile::decodeName(file.c_str());
        return list.isEmpty() ? tr("none") : list.join(QStringLiteral(", "));
    };
    return tr("Saved: %1.\nNot saved yet: %2.\nWhat stops it: %3.")
        .arg(names(e.saved), names(e.notSaved), failureLine(e.cause));
}

QString failureText(std::exception_ptr failure)
{
    try {
        // The specific types come before std::exception, which would otherwise take any of them
        // that derive from it and lose their own wording.
        std::rethrow_exception(failure);
    } catch (const FileError &e) {
        return failureText(e);
    } catch (const UnfinishedSave &e) {
        return failureText(e);
    } catch (const PictureError &e) {
        return failureText(e);
    } catch (const std::bad_alloc &) {
        // A lack of memory gets a fixed text, with no detail built.
        return tr("There was not enough memory.");
    } catch (const std::exception &e) {
        return sentence(tr("An internal error: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return tr("An internal error of an unknown kind.");
    }
}

} // namespace host
