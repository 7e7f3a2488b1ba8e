// One editor per game: whatever the folder holds where the lock belongs, the editor answers
// at once, takes a lock no running editor holds, and never costs another editor its lock.
#include "support/Controls.h"
#include "support/GameFolder.h"
#include "support/OtherUser.h"
#include "support/Ui.h"

#include "app/GameSession.h"
#include "app/Startup.h"
#include "editor/Form1.h"
#include "folder/GameLock.h"
#include "host/FolderWorker.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string LockName = ".varnoth.lock";

// This machine as the lock sees it, and a holder on it or on another machine.
LockHolder here()
{
    return LockSite::here().self;
}
// This computer with an installation's identity, whether or not this one records one.
LockHolder site()
{
    LockHolder self = here();
    self.machine = "0f3c9a7e21d84b6c8e5f4a3b2c1d0e9f";
    return self;
}
LockHolder holder(const std::string &host, const std::string &machine, const std::string &boot,
                  long pid)
{
    LockHolder h = here();
    h.host = host;
    h.machine = machine;
    h.boot = boot;
    h.user = "ada";
    h.pid = pid;
    h.token = "0123456789abcdef";
    h.since = 1796000000; // in December 2026
    return h;
}
LockHolder elsewhere()
{
    return holder("faraway", "5d0e2c8a41f34b1c9e7a6b3d2f1c0e9a",
                  "9b1f0c7e-5a55-4c1e-b0a3-2f3a7d1c4e21", 4242);
}

// Whether name holds a lock of this process, taken cleanly.
bool heldByThisProcess(const GameFolder &folder)
{
    const auto found = decodeLockHolder(folder.read(LockName));
    return found && found->pid == ::getpid() && found->host == here().host;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<LockHolder>)
Q_DECLARE_METATYPE(LockState)
Q_DECLARE_METATYPE(FileLockSeen)

class GameLockTest : public QObject
{
    Q_OBJECT

private slots:
    // What an existing lock file means: of this machine the process decides, of another
    // machine nothing here can.
    void judgeALockFile_data()
    {
        QTest::addColumn<std::optional<LockHolder>>("found");
        QTest::addColumn<FileLockSeen>("fileLock");
        QTest::addColumn<bool>("running");
        QTest::addColumn<LockState>("state");
        const LockHolder self = site();
        const LockHolder mine = holder(self.host, self.machine, self.boot, 77);
        LockHolder restarted = mine;
        restarted.boot = "an earlier boot";
        LockHolder renamed = mine;
        renamed.host = "renamed-since";
        LockHolder namesake = elsewhere();
        namesake.host = self.host;
        namesake.boot = self.boot;
        LockHolder unrecorded = restarted; // an editor that recorded no installation
        unrecorded.machine.clear();
        const std::optional<LockHolder> unreadable;
        using F = FileLockSeen;
        using L = LockState;
        // The process named decides on this computer and boot, whatever the file lock.
        QTest::newRow("alive, its file lock held")
            << std::optional(mine) << F::Held << true << L::HeldHere;
        QTest::newRow("alive, its file lock granted (another mount of the share)")
            << std::optional(mine) << F::NotHeld << true << L::HeldHere;
        QTest::newRow("alive, file locks refused")
            << std::optional(mine) << F::Unknown << true << L::HeldHere;
        QTest::newRow("gone, no file lock")
            << std::optional(mine) << F::NotHeld << false << L::Free;
        QTest::newRow("gone, file locks refused")
            << std::optional(mine) << F::Unknown << false << L::Free;
        QTest::newRow("gone, its file lock held by someone unseen")
            << std::optional(mine) << F::Held << false << L::HeldUnseen;
        QTest::newRow("renamed since, alive")
            << std::optional(renamed) << F::NotHeld << true << L::HeldHere;
        // This computer before a restart: every editor of then has ended.
        QTest::newRow("the same installation, another boot")
            << std::optional(restarted) << F::NotHeld << false << L::Free;
        QTest::newRow("the same installation, another boot, that number running now")
            << std::optional(restarted) << F::NotHeld << true << L::Free;
        // Another computer cannot be judged from here.
        QTest::newRow("another computer")
            << std::optional(elsewhere()) << F::NotHeld << false << L::HeldElsewhere;
        QTest::newRow("another computer, that number running here")
            << std::optional(elsewhere()) << F::Unknown << true << L::HeldElsewhere;
        QTest::newRow("a namesake of this computer, even of this boot's id")
            << std::optional(namesake) << F::NotHeld << true << L::HeldElsewhere;
        QTest::newRow("this name, another boot, no installation recorded")
            << std::optional(unrecorded) << F::NotHeld << false << L::HeldElsewhere;
        // Unreadable text: a file lock held is someone's (asked), none an editor killed
        // while writing it.
        QTest::newRow("unreadable, no file lock") << unreadable << F::NotHeld << false << L::Free;
        QTest::newRow("unreadable, its file lock held")
            << unreadable << F::Held << false << L::HeldUnseen;
    }
    void judgeALockFile()
    {
        QFETCH(std::optional<LockHolder>, found);
        QFETCH(FileLockSeen, fileLock);
        QFETCH(bool, running);
        QFETCH(LockState, state);
        QCOMPARE(judgeLock(found, site(), fileLock, running), state);
    }

    // A lock file's text: what was written is read back; anything else is unreadable, never
    // half trusted.
    void readALockFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        const std::string whole = encodeLockHolder(elsewhere());
        QTest::newRow("as written") << QByteArray::fromStdString(whole) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short")
            << QByteArray::fromStdString(whole.substr(0, whole.size() - 5)) << false;
        QTest::newRow("an older editor's") << QByteArray("4242\nfaraway\n") << false;
        QTest::newRow("no process") << QByteArray::fromStdString(std::string(whole).replace(
                                           whole.find("pid=4242"), 8, "pid="))
                                    << false;
        QTest::newRow("a control character in the host")
            << QByteArray::fromStdString(
                   std::string(whole).replace(whole.find("faraway"), 7, "far\x1b]0;x"))
            << false;
        QTest::newRow("a host of a thousand characters")
            << QByteArray::fromStdString(
                   std::string(whole).replace(whole.find("faraway"), 7, std::string(1000, 'h')))
            << false;
    }
    void readALockFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        const auto found = decodeLockHolder(text.toStdString());
        QCOMPARE(found.has_value(), readable);
        if (readable)
            QVERIFY(*found == elsewhere());
    }

    void plantedLockFiles_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("answer");  // to a question, if one is asked
        QTest::addColumn<QString>("message"); // empty: the lock is taken without a word
        QTest::addColumn<bool>("taken");
        QTest::newRow("a named pipe") << "pipe"
                                      << ""
                                      << ".varnoth.lock: is a named pipe, not a file" << false;
        QTest::newRow("a link to /dev/zero")
            << "link"
            << ""
            << ".varnoth.lock: is a symbolic link, not a file" << false;
        QTest::newRow("a folder") << "folder"
                                  << ""
                                  << ".varnoth.lock: is a folder, not a file" << false;
        QTest::newRow("an empty file, as an editor killed while taking it leaves") << "empty"
                                                                                   << ""
                                                                                   << "" << true;
        QTest::newRow("the lock of an older editor that is gone") << "older"
                                                                  << ""
                                                                  << "" << true;
        QTest::newRow("the lock of an editor of this machine that is gone") << "gone"
                                                                            << ""
                                                                            << "" << true;
        QTest::newRow("held by a running editor")
            << "held"
            << ""
            << QString("is already open in another Varnoth (process %1 on " +
                       QString::fromStdString(here().host) + ")")
            << false;
        QTest::newRow("held by a running editor through another mount (its file lock unseen)")
            << "held, no file lock"
            << ""
            << QString("is already open in another Varnoth (process %1 on " +
                       QString::fromStdString(here().host) + ")")
            << false;
        QTest::newRow("of an editor gone, its file held open by someone, not opened anyway")
            << "gone, file locked"
            << "Cancel"
            << "whose process is gone, but its lock file is still held open" << false;
        QTest::newRow("of an editor gone, its file held open by someone, opened anyway")
            << "gone, file locked"
            << "&Open Anyway"
            << "whose process is gone, but its lock file is still held open" << true;
        QTest::newRow("of this computer before a restart") << "restarted"
                                                           << ""
                                                           << "" << true;
        QTest::newRow("another machine's, not opened anyway")
            << "other machine"
            << "Cancel"
            << "is open in Varnoth on another computer, faraway (user ada), since" << false;
        QTest::newRow("another machine's, a Return out of habit")
            << "other machine" << MessageRecorder::ReturnKey
            << "is open in Varnoth on another computer, faraway (user ada), since" << false;
        QTest::newRow("another machine's, opened anyway")
            << "other machine"
            << "&Open Anyway"
            << "is open in Varnoth on another computer, faraway (user ada), since" << true;
    }
    void plantedLockFiles()
    {
        QFETCH(QString, plant);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(bool, taken);
        GameFolder folder;
        const fs::path lockFile = folder / LockName;
        if (plant == "pipe")
            QCOMPARE(::mkfifo(lockFile.c_str(), 0644), 0);
        else if (plant == "link")
            fs::create_symlink("/dev/zero", lockFile);
        else if (plant == "folder")
            fs::create_directories(lockFile / "inside");
        else if (plant == "empty")
            folder.write(LockName, "");
        else if (plant == "older")
            folder.write(LockName, "999999\n" + here().host + "\n");
        else if (plant == "gone")
            folder.write(LockName, encodeLockHolder(
                                       holder(here().host, here().machine, here().boot, 999999)));
        else if (plant == "other machine")
            folder.write(LockName, encodeLockHolder(elsewhere()));
        else if (plant == "gone, file locked")
            folder.write(LockName, encodeLockHolder(
                                       holder(here().host, here().machine, here().boot, 999999)));
        else if (plant == "restarted") {
            if (here().machine.empty())
                QSKIP("this computer records no installation identity");
            folder.write(LockName, encodeLockHolder(holder(here().host, here().machine,
                                                           "an earlier boot", ::getpid())));
        }
        const std::string planted = folder.exists(LockName) && fs::is_regular_file(lockFile)
                                        ? folder.read(LockName)
                                        : std::string();

        const auto tryToLock = [&]() -> QString {
            InFolder in(folder.path());
            MessageRecorder messages;
            messages.answer = answer;
            const FolderHandle handle = FolderHandle::open(folder.path());
            QElapsedTimer clock;
            clock.start();
            auto lock = lockGame(handle);
            if (clock.elapsed() > 2000)
                return "slow";
            QString said = messages.messages.size() == 1 ? messages.messages[0].text
                           : messages.messages.empty()   ? QString()
                                                         : "more than one message";
            if (lock) {
                // Taken: the file says who holds it, and goes when the lock does.
                if (!heldByThisProcess(folder))
                    return "taken, but not cleanly";
                lock.reset();
                if (folder.exists(LockName))
                    return "taken, and left behind";
                return said.isEmpty() ? "taken" : "taken after: " + said;
            }
            return said.isEmpty() ? "no message" : said;
        };

        QString said;
        if (plant.startsWith("held")) {
            const std::string child = runAs(
                nullptr,
                [&](const Pause &pause) {
                    const FolderHandle handle = FolderHandle::open(folder.path());
                    LockSite site = LockSite::here();
                    site.fileLocks = plant == "held"; // another mount keeps its own
                    GameLock lock(handle, GameLock::Elsewhere::Refuse, site);
                    pause();
                    return std::to_string(::getpid());
                },
                [&] { said = tryToLock(); });
            message = message.arg(std::stol(child));
        } else if (plant == "gone, file locked") {
            // A dead editor's lock that someone unseen holds open with a file lock.
            runAs(
                nullptr,
                [&](const Pause &pause) {
                    const int fd = ::open(lockFile.c_str(), O_RDONLY);
                    ::flock(fd, LOCK_EX);
                    pause();
                    return std::string();
                },
                [&] { said = tryToLock(); });
        } else {
            said = tryToLock();
        }
        if (taken) {
            QVERIFY2(said.startsWith("taken"), qPrintable(said));
            QVERIFY2(said.contains(message), qPrintable(said));
            QCOMPARE(said == "taken", message.isEmpty()); // a word only where one is due
            return;
        }
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY(said.contains(
            QFileInfo(QString::fromStdString(folder.path().string())).canonicalFilePath()));
        if (plant.startsWith("held"))
            return;
        if (plant == "other machine") // since when, as the other computer's clock said
            QVERIFY2(said.contains(QLocale().toString(
                         QDateTime::fromSecsSinceEpoch(elsewhere().since), QLocale::ShortFormat)),
                     qPrintable(said));
        if (plant == "other machine" || plant == "gone, file locked") {
            QCOMPARE(folder.read(LockName), planted); // nothing changes unless the user says so
            return;
        }
        QVERIFY2(said.contains("remove it"), qPrintable(said)); // the way out
        QVERIFY(fs::exists(fs::symlink_status(lockFile)));      // what was planted is left alone
    }

    // Between placing its lock and holding the game, another editor may have replaced the
    // lock file (opened the game anyway, elsewhere): only the file at the name counts.
    void aLockReplacedWhileTakenIsNotOurs()
    {
        GameFolder folder;
        const FolderHandle handle = FolderHandle::open(folder.path());
        LockSite site = LockSite::here();
        bool replaced = false;
        site.onStep = [&](const char *step) {
            if (std::string(step) == "placed" && !replaced) {
                replaced = true;
                folder.write(LockName + ".new", encodeLockHolder(elsewhere()));
                fs::rename(folder / (LockName + ".new"), folder / LockName);
            }
        };
        try {
            GameLock lock(handle, GameLock::Elsewhere::Refuse, site);
            QFAIL("the lock was taken over another editor's");
        } catch (const GameLock::Held &held) {
            QVERIFY(held.elsewhere);
            QVERIFY(held.holder && *held.holder == elsewhere());
        }
        QVERIFY(replaced);
        QCOMPARE(folder.read(LockName), encodeLockHolder(elsewhere()));
    }

    // Opened anyway on another machine: the first editor's lock is no longer its own. It
    // says so when asked, and its end leaves the other's lock in place.
    void aLockTakenOverIsNoLongerOurs()
    {
        GameFolder folder;
        const FolderHandle first = FolderHandle::open(folder.path());
        LockSite site = LockSite::here();
        site.fileLocks = false; // as seen from the other machine
        auto mine = std::make_unique<GameLock>(first, GameLock::Elsewhere::Refuse, site);
        mine->check(); // still ours

        LockSite there = LockSite::here();
        there.self = elsewhere();
        there.self.token = "fedcba9876543210";
        there.fileLocks = false; // its machine's flock, which nothing here sees
        const FolderHandle second = FolderHandle::open(folder.path());
        QVERIFY_THROWS_EXCEPTION(GameLock::Held,
                                 GameLock(second, GameLock::Elsewhere::Refuse, there));
        GameLock theirs(second, GameLock::Elsewhere::TakeOver, there);

        try {
            mine->check();
            QFAIL("a lock taken over still counts as ours");
        } catch (const GameLock::TakenOver &e) {
            QVERIFY(e.holder && e.holder->host == "faraway");
        }
        mine.reset();
        QCOMPARE(folder.read(LockName), encodeLockHolder(there.self));

        // Opened anyway over the lock the user was shown only: a newer one is asked about.
        LockSite third = LockSite::here();
        third.self.host = "third-computer";
        const std::string shown = "00000000deadbeef";
        QVERIFY_THROWS_EXCEPTION(GameLock::Held,
                                 GameLock(second, GameLock::Elsewhere::TakeOver, third, shown));
        QCOMPARE(folder.read(LockName), encodeLockHolder(there.self));
        GameLock fourth(second, GameLock::Elsewhere::TakeOver, third, there.self.token);
        QCOMPARE(decodeLockHolder(folder.read(LockName))->host, std::string("third-computer"));
    }

    // A lock file removed under a running editor and made again by a second: the first
    // editor's end must not remove the second's, which still keeps a third out.
    void anEndRemovesOnlyItsOwnLock()
    {
        GameFolder folder;
        const FolderHandle handle = FolderHandle::open(folder.path());
        auto first = std::make_unique<GameLock>(handle);
        fs::remove(folder / LockName);
        GameLock second(handle);
        first.reset();
        QVERIFY(folder.exists(LockName));
        QVERIFY_THROWS_EXCEPTION(GameLock::Held, GameLock{handle});
    }

    // A lock is never written into a file that is already there: not through a hard link
    // into a file elsewhere, nor into another user's stale lock file, even where the user
    // taking the lock may write it. Its own lock replaces the name; the old file is kept.
    void theLockNeverWritesIntoAnotherFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a hard link to a file outside") << "hard link";
        QTest::newRow("another user's lock file, writable by all") << "another user's";
    }
    void theLockNeverWritesIntoAnotherFile()
    {
        QFETCH(QString, kind);
        GameFolder folder;
        GameFolder outside;
        const std::string kept = "the file's own content\n";
        const User *taker = nullptr;
        if (kind == "hard link") {
            outside.write("victim", kept);
            fs::create_hard_link(outside / "victim", folder / LockName);
        } else {
            if (!runningAsRoot())
                QSKIP("another user's file, and a second user, need root");
            folder.write(LockName, kept);
            fs::create_hard_link(folder / LockName, outside / "victim"); // the same file
            QCOMPARE(::chown((folder / LockName).c_str(), Stranger.uid, Stranger.gid), 0);
            QCOMPARE(::chmod((folder / LockName).c_str(), 0666), 0);
            QCOMPARE(::chmod(folder.path().c_str(), 0777), 0);
            taker = &Player; // an ordinary user: root's checks would hide the fault
        }
        const std::string said = runAs(taker, [&](const Pause &) -> std::string {
            const FolderHandle handle = FolderHandle::open(folder.path());
            GameLock lock(handle); // taken all the same: no running editor holds it
            const auto found = decodeLockHolder(folder.read(LockName));
            return found && found->pid == ::getpid() ? "taken" : "not taken";
        });
        QCOMPARE(said, std::string("taken"));
        QCOMPARE(outside.read("victim"), kept);
    }

    // Opened anyway on another machine while this editor runs: its save and its close
    // change nothing of the game, the other editor's working copies or its lock, and say
    // who holds the game now.
    void anEditorWhoseGameWasTakenOverChangesNothing()
    {
        GameFolder folder;
        folder.populate();
        InFolder in(folder.path());
        MessageRecorder messages;
        host::FolderWorker worker;
        auto session = GameSession::open(worker);
        QVERIFY(session);
        Form1 &editor = session->editor();
        ui(editor).Text1->setText("Changed");

        // The other editor's start: its lock, its own working copies.
        folder.write(LockName + ".new", encodeLockHolder(elsewhere()));
        fs::rename(folder / (LockName + ".new"), folder / LockName);
        for (int player = 1; player <= 8; ++player)
            folder.write(std::to_string(player) + ".bmp", makeBitmap(80, 80, 9, 9, 9));
        folder.write("mine.bmp", makeBitmap(40, 40, 1, 2, 3)); // a picture to try
        const auto before = folder.snapshot();

        const QString newHolder = "held by Varnoth on faraway (user ada)";
        loadInChooser(editor, "mine.bmp");
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QVERIFY2(messages.messages[0].text.startsWith("Nothing was written: this game is now " +
                                                      newHolder),
                 qPrintable(messages.messages[0].text));
        QVERIFY(folder.snapshot() == before);

        editor.Command5_Click();
        QCOMPARE(messages.messages.size(), std::size_t(2));
        QCOMPARE(messages.messages[1].title, QString("Not saved")); // said once, as the title
        QVERIFY2(messages.messages[1].text.startsWith("This game is now " + newHolder),
                 qPrintable(messages.messages[1].text));
        QVERIFY(folder.snapshot() == before);

        editor.close();
        session.reset();
        QCOMPARE(messages.messages.size(), std::size_t(3));
        QVERIFY2(messages.messages[2].text.contains(newHolder),
                 qPrintable(messages.messages[2].text));
        QVERIFY(folder.snapshot() == before);
    }

    // The lock file removed while the editor runs (by hand, by a cleaner): no other editor
    // holds the game, so the save saves, the lock is made again, and the close leaves
    // nothing behind.
    void aLockRemovedWhileEditingIsMadeAgain()
    {
        GameFolder folder;
        folder.populate();
        InFolder in(folder.path());
        MessageRecorder messages;
        host::FolderWorker worker;
        auto session = GameSession::open(worker);
        QVERIFY(session);
        Form1 &editor = session->editor();
        fs::remove(folder / LockName);

        ui(editor).Text1->setText("Saved all the same");
        editor.Command5_Click();
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QCOMPARE(messages.messages[0].text, QString("Player data has been saved"));
        QVERIFY(heldByThisProcess(folder));
        QVERIFY(folder.read("players.dat").find("Saved all the same") != std::string::npos);

        editor.close();
        session.reset();
        QCOMPARE(messages.messages.size(), std::size_t(1)); // nothing more to say
        QVERIFY(!folder.exists(LockName));
        QVERIFY(!folder.exists("1.bmp"));
    }

    // Another computer opened the game anyway, saved it and closed: its lock is gone, so
    // this editor's lock is made again, but its save must not put the older game over the
    // other's: it saves nothing, and says so.
    void aGameSavedElsewhereAfterATakeOverIsNotOverwritten()
    {
        GameFolder folder;
        folder.populate();
        InFolder in(folder.path());
        MessageRecorder messages;
        host::FolderWorker worker;
        auto session = GameSession::open(worker);
        QVERIFY(session);
        Form1 &editor = session->editor();
        ui(editor).Text1->setText("Older");

        folder.write(LockName + ".new", encodeLockHolder(elsewhere()));
        fs::rename(folder / (LockName + ".new"), folder / LockName);
        std::string theirs = folder.read("players.dat");
        theirs.replace(theirs.find("Name 1"), 6, "Name X"); // their save
        folder.write("players.dat.new", theirs);
        fs::rename(folder / "players.dat.new", folder / "players.dat");
        fs::remove(folder / LockName); // their close

        editor.Command5_Click();
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QVERIFY2(
            messages.messages[0].text.contains("players.dat: was changed since Varnoth read it"),
            qPrintable(messages.messages[0].text));
        QCOMPARE(folder.read("players.dat"), theirs);
        editor.close();
    }

    // In a shared sticky folder, another user's lock file that nobody may read, or anything
    // else of theirs at the lock's name, cannot be taken over: refused, naming its owner.
    void anotherUsersPlantedLockInAStickyFolder_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("a lock file nobody may read") << "mode 000";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link") << "link";
    }
    void anotherUsersPlantedLockInAStickyFolder()
    {
        QFETCH(QString, plant);
        if (!runningAsRoot())
            QSKIP("another user's file, and a second user, need root");
        GameFolder folder;
        const fs::path lock = folder / LockName;
        if (plant == "mode 000") {
            folder.write(LockName, "");
            QCOMPARE(::chmod(lock.c_str(), 0), 0);
        } else if (plant == "folder") {
            fs::create_directory(lock);
        } else {
            fs::create_symlink("/dev/zero", lock);
        }
        QCOMPARE(::lchown(lock.c_str(), Stranger.uid, Stranger.gid), 0);
        QCOMPARE(::chmod(folder.path().c_str(), 01777), 0);
        const std::string said = runAs(&Player, [&](const Pause &) -> std::string {
            const FolderHandle handle = FolderHandle::open(folder.path());
            try {
                GameLock taken(handle);
                return "taken";
            } catch (const GameLock::Held &held) {
                return held.unreadable && held.owner == Stranger.uid ? "taken by the stranger"
                                                                     : held.what();
            } catch (const FileError &e) {
                return e.problem == FileError::Problem::Taken && e.owner == Stranger.uid
                           ? "taken by the stranger"
                           : e.what();
            }
        });
        QCOMPARE(said, std::string("taken by the stranger"));
        QVERIFY(fs::exists(fs::symlink_status(lock))); // left as it was
    }

    // In a folder a group shares, a lock made under a umask of 077 is as readable as the
    // game; one that cannot be read all the same is its owner's, never free: either way the
    // second user is refused, told whose it is, and the lock stays the first user's.
    void aGroupSharedGameWithAStrictUmask_data()
    {
        QTest::addColumn<bool>("madeUnreadable"); // by hand, after the editor made it
        QTest::addColumn<QString>("refusal");
        QTest::newRow("as the editor makes it") << false << "already open in another Varnoth";
        QTest::newRow("made unreadable since") << true << "its lock file belongs to them";
    }
    void aGroupSharedGameWithAStrictUmask()
    {
        QFETCH(bool, madeUnreadable);
        QFETCH(QString, refusal);
        if (!runningAsRoot())
            QSKIP("a second user needs root");
        const gid_t team = 40100;
        const User first{Stranger.uid, Stranger.gid, {team}};
        const User second{Player.uid, Player.gid, {team}};
        GameFolder folder;
        folder.populate();
        for (const auto &[name, bytes] : folder.snapshot()) {
            QCOMPARE(::chown((folder / name).c_str(), first.uid, team), 0);
            QCOMPARE(::chmod((folder / name).c_str(), 0664), 0);
        }
        QCOMPARE(::chown(folder.path().c_str(), first.uid, team), 0);
        QCOMPARE(::chmod(folder.path().c_str(), 02775), 0);

        std::string lockMode;
        std::string said;
        std::string lockText;
        std::string lockTextAfter;
        const std::string firstSaid = runAs(
            &first,
            [&](const Pause &pause) -> std::string {
                ::umask(077);
                const FolderHandle handle = FolderHandle::open(folder.path());
                GameLock lock(handle);
                pause();
                return decodeLockHolder(folder.read(LockName)) ? "holds it" : "lost it";
            },
            [&] {
                struct stat made = {};
                ::stat((folder / LockName).c_str(), &made);
                lockMode = std::to_string(made.st_mode & 0777);
                if (madeUnreadable)
                    ::chmod((folder / LockName).c_str(), 0600);
                lockText = folder.read(LockName);
                said = runAs(&second, [&](const Pause &) -> std::string {
                    InFolder in(folder.path());
                    MessageRecorder messages;
                    const FolderHandle handle = FolderHandle::open(folder.path());
                    if (lockGame(handle))
                        return "taken";
                    return messages.messages.size() == 1 ? messages.messages[0].text.toStdString()
                                                         : "no single message";
                });
                lockTextAfter = folder.read(LockName);
            });
        QCOMPARE(lockMode, std::to_string(0644)); // readable as the roster is, not 0600
        QVERIFY2(QString::fromStdString(said).contains(refusal), said.c_str());
        QVERIFY2(QString::fromStdString(said).contains(QString("user %1").arg(first.uid)),
                 said.c_str());
        QCOMPARE(firstSaid, std::string("holds it"));
        QCOMPARE(lockTextAfter, lockText);
    }

    // Listed but gone when opened (a network folder's cache after another computer closed
    // the game): no lock is there, and this editor's is made.
    void aLockGoneWhenOpenedIsNoLock()
    {
        GameFolder folder;
        folder.write(LockName, encodeLockHolder(elsewhere()));
        const FolderHandle handle = FolderHandle::open(folder.path());
        LockSite site = LockSite::here();
        site.onStep = [&](const char *step) {
            if (std::string(step) == "seen" && folder.exists(LockName))
                fs::remove(folder / LockName);
        };
        GameLock lock(handle, GameLock::Elsewhere::Refuse, site);
        QVERIFY(heldByThisProcess(folder));
    }

    // A game folder renamed while its editor runs, and a new game made at the old path:
    // the first editor's close leaves the second's lock, which still keeps a third out.
    void aRenamedFolderNeverCostsAnotherEditorItsLock()
    {
        QTemporaryDir base;
        const fs::path game = base.path().toStdString() + "/game";
        fs::create_directory(game);
        const FolderHandle first = FolderHandle::open(game);
        auto firstLock = std::make_unique<GameLock>(first);
        fs::rename(game, base.path().toStdString() + "/game moved");
        fs::create_directory(game);
        const FolderHandle second = FolderHandle::open(game);
        GameLock secondLock(second);

        firstLock.reset();
        QVERIFY(fs::exists(game / LockName));
        QVERIFY(!fs::exists(base.path().toStdString() + "/game moved/" + LockName));
        const FolderHandle third = FolderHandle::open(game);
        QVERIFY_THROWS_EXCEPTION(GameLock::Held, GameLock{third});
    }

    // Started in a folder deeper than PATH_MAX, the editor works there: the lock is in the
    // game folder, not at the root.
    void aGameDeeperThanAPathCanName()
    {
        QTemporaryDir base;
        InFolder in(base.path().toStdString());
        const std::string part(200, 'd');
        for (int depth = 0; depth < 25; ++depth) { // 5,000 characters
            QCOMPARE(::mkdir(part.c_str(), 0755), 0);
            QCOMPARE(::chdir(part.c_str()), 0);
        }
        GameFolder source;
        source.populate();
        for (const auto &[name, bytes] : source.snapshot())
            std::ofstream(name, std::ios::binary) << bytes;
        const bool rootHadALock = fs::exists("/" + LockName);

        MessageRecorder messages;
        host::FolderWorker worker;
        auto session = GameSession::open(worker);
        QVERIFY(session);
        QVERIFY(fs::exists(LockName));
        QVERIFY(fs::exists("1.bmp"));
        QCOMPARE(fs::exists("/" + LockName), rootHadALock);
        session->editor().close();
        session.reset();
        QVERIFY(!fs::exists(LockName));
        QVERIFY(messages.messages.empty());
        QCOMPARE(QProcess::execute("rm", {"-rf", base.path() + "/" + QString::fromStdString(part)}),
                 0); // the standard library cannot name the depths
    }
};

QTEST_MAIN(GameLockTest)
#include "tst_gamelock.moc"
