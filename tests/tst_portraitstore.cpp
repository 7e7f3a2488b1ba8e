// The portrait files and their working copies: open, commit, discard, safely.
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"

#include "roster/FileError.h"
#include "roster/PortraitStore.h"
#include "roster/RosterFile.h"

#include <QtTest>

namespace fs = std::filesystem;

class PortraitStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void names()
    {
        QCOMPARE(PortraitStore::portraitName(1), "player1.bmp");
        QCOMPARE(PortraitStore::workingCopyName(8), "8.bmp");
        QCOMPARE(PortraitStore().workingCopyPath(3), fs::path("3.bmp"));
    }

    void workingCopiesAreExactCopies()
    {
        GameFolder folder;
        folder.populate();
        folder.write("2.bmp", "stale working copy from an earlier run");
        PortraitStore store(systemFileOps(), folder.path());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        for (int player = 1; player <= PlayerCount; ++player) {
            QCOMPARE(folder.read(std::to_string(player) + ".bmp"),
                     folder.read("player" + std::to_string(player) + ".bmp"));
        }
        QCOMPARE(folder.snapshot().size(), std::size_t(1 + 8 + 8)); // nothing else left
    }

    void commitMakesThePortraitHoldTheWorkingCopy()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(systemFileOps(), folder.path());
        store.openWorkingCopy(4);
        const std::string edited = makeBitmap(80, 80, 1, 2, 3);
        store.storeWorkingCopy(4, edited);
        QVERIFY(folder.read("player4.bmp") != edited); // not before the commit

        store.commit(4);
        QCOMPARE(folder.read("player4.bmp"), edited);
        QCOMPARE(folder.read("4.bmp"), edited);
    }

    void missingWorkingCopyLeavesThePortrait()
    {
        GameFolder folder;
        folder.populate();
        const auto before = folder.snapshot();
        PortraitStore store(systemFileOps(), folder.path());
        try {
            store.commit(3);
            QFAIL("no error");
        } catch (const FileError &e) {
            QCOMPARE(QString(e.what()), QString::fromStdString((folder / "3.bmp").string()) +
                                            ": could not be opened: No such file or directory");
        }
        QVERIFY(folder.snapshot() == before);
    }

    void linksAreReplacedNotWrittenThrough()
    {
        GameFolder folder;
        folder.populate();
        folder.write("victim.txt", "keep me");
        fs::create_symlink(folder / "victim.txt", folder / "5.bmp");
        PortraitStore store(systemFileOps(), folder.path());

        store.openWorkingCopy(5);
        QVERIFY(!fs::is_symlink(folder / "5.bmp"));
        QCOMPARE(folder.read("5.bmp"), folder.read("player5.bmp"));
        QCOMPARE(folder.read("victim.txt"), std::string("keep me"));

        // The same for a new picture, and for a portrait that is a link.
        fs::remove(folder / "5.bmp");
        fs::create_symlink(folder / "victim.txt", folder / "5.bmp");
        store.storeWorkingCopy(5, "new picture");
        QVERIFY(!fs::is_symlink(folder / "5.bmp"));
        fs::remove(folder / "player5.bmp");
        fs::create_symlink(folder / "victim.txt", folder / "player5.bmp");
        store.commit(5);
        QVERIFY(!fs::is_symlink(folder / "player5.bmp"));
        QCOMPARE(folder.read("player5.bmp"), std::string("new picture"));
        QCOMPARE(folder.read("victim.txt"), std::string("keep me"));
    }

    void newFilesAreNeverCreatedThroughALink()
    {
        GameFolder folder;
        folder.write("victim.txt", "keep me");
        fs::create_symlink(folder / "victim.txt", folder / "link");
        fs::create_symlink(folder / "nowhere", folder / "dangling");
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 systemFileOps().createNew(folder / "link", Durability::Volatile));
        QVERIFY_THROWS_EXCEPTION(
            FileError, systemFileOps().createNew(folder / "dangling", Durability::Volatile));
        QCOMPARE(folder.read("victim.txt"), std::string("keep me"));
        QVERIFY(!folder.exists("nowhere"));
    }

    void discardRemovesEveryWorkingCopy()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(systemFileOps(), folder.path());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        store.discardAll();
        for (int player = 1; player <= PlayerCount; ++player)
            QVERIFY(!folder.exists(std::to_string(player) + ".bmp"));
        QVERIFY(folder.exists("player1.bmp"));
    }

    // A folder named 4.bmp that is not empty cannot be deleted, even by root.
    void discardGoesOnPastAFailureAndReportsItOnce()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(systemFileOps(), folder.path());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        fs::remove(folder / "4.bmp");
        fs::create_directories(folder / "4.bmp" / "inside");
        try {
            store.discardAll();
            QFAIL("no error");
        } catch (const FileError &e) {
            const QString message = e.what();
            QVERIFY2(message.contains("4.bmp: could not be deleted"), e.what());
            QCOMPARE(message.count("could not be deleted"), 1);
        }
        for (int player : {1, 2, 3, 5, 6, 7, 8})
            QVERIFY(!folder.exists(std::to_string(player) + ".bmp"));
    }

    // Game files must survive a power cut; working copies are made anew at every start.
    void onlyGameFilesAreForcedToTheDisk()
    {
        GameFolder folder;
        folder.populate();
        FaultyFileOps ops;
        PortraitStore store(ops, folder.path());
        store.openWorkingCopy(2);
        store.storeWorkingCopy(2, makeBitmap(4, 4, 1, 1, 1));
        QCOMPARE(ops.created,
                 (std::vector<Durability>{Durability::Volatile, Durability::Volatile}));
        ops.reset();
        store.commit(2);
        RosterFile::write(ops, folder / "players.dat", GameFolder::sampleRoster());
        QCOMPARE(ops.created, (std::vector<Durability>{Durability::Durable, Durability::Durable}));
    }

    // Any step of a commit failing leaves both files whole, and no temporary file.
    void commitFailureLeavesBothFilesWhole()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore plain(systemFileOps(), folder.path());
        plain.openWorkingCopy(6);
        plain.storeWorkingCopy(6, makeBitmap(80, 80, 9, 9, 9));
        const auto before = folder.snapshot();

        FaultyFileOps ops;
        PortraitStore store(ops, folder.path());
        store.commit(6);
        const int steps = ops.count();
        const auto after = folder.snapshot();
        QVERIFY(after != before);

        for (int failing = 1; failing <= steps; ++failing) {
            // Start from the old state again each time.
            for (const auto &[name, bytes] : before)
                folder.write(name, bytes);
            ops.reset(failing);
            QVERIFY_THROWS_EXCEPTION(FileError, store.commit(6));
            QVERIFY2(folder.snapshot() == before, ops.log.back().c_str());
        }
    }
};

QTEST_APPLESS_MAIN(PortraitStoreTest)
#include "tst_portraitstore.moc"
