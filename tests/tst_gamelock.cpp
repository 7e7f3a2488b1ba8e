// One editor per game: whatever the folder holds where the lock belongs, the editor answers
// at once, takes a lock no running editor holds, and never costs another editor its lock.
#include "support/GameFolder.h"
#include "support/OtherUser.h"
#include "support/Ui.h"

#include "app/GameSession.h"
#include "app/Startup.h"
#include "editor/Form1.h"
#include "folder/GameLock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string LockName = ".varnoth.lock";

std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

} // namespace

class GameLockTest : public QObject
{
    Q_OBJECT

private slots:
    void plantedLockFiles_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("message"); // empty: the lock is taken
        QTest::newRow("a named pipe") << "pipe"
                                      << ".varnoth.lock: is a named pipe, not a file";
        QTest::newRow("a link to /dev/zero") << "link"
                                             << ".varnoth.lock: is a symbolic link, not a file";
        QTest::newRow("a folder") << "folder"
                                  << ".varnoth.lock: is a folder, not a file";
        QTest::newRow("an empty file, as an editor killed while taking it leaves") << "empty"
                                                                                   << "";
        QTest::newRow("the lock of an editor on another host") << "other host"
                                                               << "";
        QTest::newRow("the lock of an editor that is gone") << "gone"
                                                            << "";
        QTest::newRow("held by a running editor")
            << "held"
            << QString("is already open in another Varnoth (process %1 on " +
                       QString::fromStdString(hostName()) + ")");
    }
    void plantedLockFiles()
    {
        QFETCH(QString, plant);
        QFETCH(QString, message);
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
        else if (plant == "other host")
            folder.write(LockName, "4242\nfaraway\n");
        else if (plant == "gone")
            folder.write(LockName, "999999\n" + hostName() + "\n");

        const auto tryToLock = [&]() -> QString {
            InFolder in(folder.path());
            MessageRecorder messages;
            const FolderHandle handle = FolderHandle::open(folder.path());
            QElapsedTimer clock;
            clock.start();
            auto lock = lockGame(handle);
            if (clock.elapsed() > 2000)
                return "slow";
            if (lock) {
                // Taken: the file says who holds it, and goes when the lock does.
                if (!messages.messages.empty() ||
                    folder.read(LockName) != std::to_string(::getpid()) + "\n" + hostName() + "\n")
                    return "taken, but not cleanly";
                lock.reset();
                return folder.exists(LockName) ? "taken, and left behind" : "";
            }
            return messages.messages.size() == 1 ? messages.messages[0].text : "no message";
        };

        QString said;
        long holder = 0;
        if (plant == "held") {
            const std::string child = runAs(
                nullptr,
                [&](const Pause &pause) {
                    const FolderHandle handle = FolderHandle::open(folder.path());
                    GameLock lock(handle);
                    pause();
                    return std::to_string(::getpid());
                },
                [&] { said = tryToLock(); });
            holder = std::stol(child);
            message = message.arg(holder);
        } else {
            said = tryToLock();
        }
        if (message.isEmpty()) {
            QCOMPARE(said, QString());
            return;
        }
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY(said.contains(
            QFileInfo(QString::fromStdString(folder.path().string())).canonicalFilePath()));
        if (plant == "held")
            return;
        QVERIFY2(said.contains("remove it"), qPrintable(said)); // the way out
        QVERIFY(fs::exists(fs::symlink_status(lockFile)));      // what was planted is left alone
    }

    // Who holds the lock is written only into a plain lock file of this user's: never
    // through a hard link into a file elsewhere, nor into another user's file.
    void theLockNeverWritesIntoAnotherFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a hard link to a file outside") << "hard link";
        QTest::newRow("another user's lock file") << "another user's";
    }
    void theLockNeverWritesIntoAnotherFile()
    {
        QFETCH(QString, kind);
        GameFolder folder;
        GameFolder outside;
        const std::string kept = "the file's own content\n";
        if (kind == "hard link") {
            outside.write("victim", kept);
            fs::create_hard_link(outside / "victim", folder / LockName);
        } else {
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            folder.write(LockName, kept);
            QCOMPARE(::chown((folder / LockName).c_str(), Stranger.uid, Stranger.gid), 0);
        }
        {
            const FolderHandle handle = FolderHandle::open(folder.path());
            GameLock lock(handle); // taken all the same: no running editor holds it
            if (kind == "hard link")
                QCOMPARE(outside.read("victim"), kept);
            else
                QCOMPARE(folder.read(LockName), kept);
        }
        if (kind == "hard link")
            QCOMPARE(outside.read("victim"), kept);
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
        auto session = GameSession::open();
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
