// The working copies of the portraits: open, store, discard, safely.
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"

#include "folder/FileError.h"
#include "roster/PortraitStore.h"

#include <QtTest>

#include <sys/stat.h>

namespace fs = std::filesystem;

class PortraitStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void names()
    {
        QCOMPARE(PortraitStore::portraitName(1), "player1.bmp");
        QCOMPARE(PortraitStore::workingCopyName(8), "8.bmp");
    }

    void workingCopiesAreExactCopies()
    {
        GameFolder folder;
        folder.populate();
        folder.write("2.bmp", "stale working copy from an earlier run");
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        for (int player = 1; player <= PlayerCount; ++player) {
            QCOMPARE(folder.read(std::to_string(player) + ".bmp"),
                     folder.read("player" + std::to_string(player) + ".bmp"));
        }
        QCOMPARE(folder.snapshot().size(), std::size_t(1 + 8 + 8)); // nothing else left
    }

    // A picture from the chooser that would take the working copies past the game's budget
    // is refused: saved, it would make a game that does not open.
    void aNewPictureStaysWithinTheGamesBudget()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        const std::uintmax_t share = PortraitsLimit / 7;
        for (int player = 1; player <= 7; ++player) // large, but sparse
            fs::resize_file(folder / (std::to_string(player) + ".bmp"), share);
        const std::string before = folder.read("8.bmp");
        try {
            store.storeWorkingCopy(8, std::string(64 << 10, 'x'));
            QFAIL("stored past the budget");
        } catch (const FileError &e) {
            QCOMPARE(int(e.problem), int(FileError::Problem::TooLargeTogether));
            QCOMPARE(e.file, fs::path("8.bmp"));
        }
        QCOMPARE(folder.read("8.bmp"), before);
        fs::resize_file(folder / "7.bmp", share / 2); // room again
        store.storeWorkingCopy(8, "a small picture");
        QCOMPARE(folder.read("8.bmp"), std::string("a small picture"));
    }

    // A file that ends before the size it had when opened is never copied in part.
    void aFileCutShortWhileCopiedIsNoCopy()
    {
        GameFolder folder;
        folder.populate();
        struct CutShort : FaultyFileOps
        {
            using FaultyFileOps::FaultyFileOps;
            std::unique_ptr<InputFile> openRead(const fs::path &name) override
            {
                struct Half : InputFile
                {
                    std::unique_ptr<InputFile> real;
                    std::uint64_t given = 0;
                    std::size_t read(char *buffer, std::size_t size) override
                    {
                        if (given >= real->size() / 2)
                            return 0;
                        const std::size_t n = real->read(buffer, 1);
                        given += n;
                        return n;
                    }
                    std::uint64_t size() const override { return real->size(); }
                    int descriptor() const override { return real->descriptor(); }
                    FileMetadata metadata() const override { return real->metadata(); }
                };
                auto half = std::make_unique<Half>();
                half->real = FaultyFileOps::openRead(name);
                return half;
            }
        } ops(folder.ops());
        PortraitStore store(ops);
        try {
            store.openWorkingCopy(3);
            QFAIL("half a portrait was copied");
        } catch (const FileError &e) {
            QCOMPARE(e.file, fs::path("player3.bmp"));
            QCOMPARE(e.action, FileAction::Read);
        }
        QVERIFY(!folder.exists("3.bmp"));
    }

    void linksAreReplacedNotWrittenThrough()
    {
        GameFolder folder;
        folder.populate();
        folder.write("victim.txt", "keep me");
        fs::create_symlink(folder / "victim.txt", folder / "5.bmp");
        PortraitStore store(folder.ops());

        store.openWorkingCopy(5);
        QVERIFY(!fs::is_symlink(folder / "5.bmp"));
        QCOMPARE(folder.read("5.bmp"), folder.read("player5.bmp"));
        QCOMPARE(folder.read("victim.txt"), std::string("keep me"));

        // The same for a new picture.
        fs::remove(folder / "5.bmp");
        fs::create_symlink(folder / "victim.txt", folder / "5.bmp");
        store.storeWorkingCopy(5, "new picture");
        QVERIFY(!fs::is_symlink(folder / "5.bmp"));
        QCOMPARE(folder.read("5.bmp"), std::string("new picture"));
        QCOMPARE(folder.read("victim.txt"), std::string("keep me"));
    }

    // The working copy shown is the editor's own file: a link in its place is not read.
    void aWorkingCopyThatIsALinkIsNeverRead()
    {
        GameFolder folder;
        folder.populate();
        fs::create_symlink(folder / "player5.bmp", folder / "5.bmp");
        PortraitStore store(folder.ops());
        try {
            store.readWorkingCopy(5);
            QFAIL("read through a link");
        } catch (const FileError &e) {
            QCOMPARE(int(e.problem), int(FileError::Problem::NotAFile));
            QCOMPARE(int(e.kind), int(FileError::Kind::Link));
        }
    }

    void newFilesAreNeverCreatedThroughALink()
    {
        GameFolder folder;
        folder.write("victim.txt", "keep me");
        fs::create_symlink(folder / "victim.txt", folder / "link");
        fs::create_symlink(folder / "nowhere", folder / "dangling");
        QVERIFY_THROWS_EXCEPTION(FileError, folder.ops().createNew("link", Durability::Volatile));
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 folder.ops().createNew("dangling", Durability::Volatile));
        QCOMPARE(folder.read("victim.txt"), std::string("keep me"));
        QVERIFY(!folder.exists("nowhere"));
    }

    void discardRemovesEveryWorkingCopy()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        QVERIFY(store.discard().empty());
        for (int player = 1; player <= PlayerCount; ++player)
            QVERIFY(!folder.exists(std::to_string(player) + ".bmp"));
        QVERIFY(folder.exists("player1.bmp"));
    }

    // A folder named 4.bmp that is not empty cannot be deleted, even by root.
    void discardGoesOnPastAFailureAndReportsItOnce()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        fs::remove(folder / "4.bmp");
        fs::create_directories(folder / "4.bmp" / "inside");
        const std::vector<FileError> failures = store.discard();
        QCOMPARE(failures.size(), std::size_t(1));
        QCOMPARE(failures[0].file, fs::path("4.bmp"));
        QCOMPARE(failures[0].action, FileAction::Delete);
        QCOMPARE(failures[0].systemError, EISDIR);
        for (int player : {1, 2, 3, 5, 6, 7, 8})
            QVERIFY(!folder.exists(std::to_string(player) + ".bmp"));
    }

    // A working copy is held to the mode of the file it copied, not to what a look at the
    // name said a moment before (someone may have renamed a private file there meanwhile).
    void aWorkingCopyTakesTheModeOfTheFileItCopied()
    {
        GameFolder folder;
        folder.populate();
        QCOMPARE(::chmod((folder / "player2.bmp").c_str(), 0600), 0);
        struct StaleLook : FaultyFileOps
        {
            using FaultyFileOps::FaultyFileOps;
            FileStatus status(const fs::path &name) override
            {
                FileStatus status = FaultyFileOps::status(name);
                status.metadata.mode = 0666; // what the name held before
                return status;
            }
        } ops(folder.ops());
        PortraitStore(ops).openWorkingCopy(2);
        struct stat st = {};
        QCOMPARE(::stat((folder / "2.bmp").c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    // Working copies are made anew at every start: they need not survive a power cut.
    void workingCopiesAreNotForcedToTheDisk()
    {
        GameFolder folder;
        folder.populate();
        FaultyFileOps ops(folder.ops());
        PortraitStore store(ops);
        store.openWorkingCopy(2);
        store.storeWorkingCopy(2, makeBitmap(4, 4, 1, 1, 1));
        QCOMPARE(ops.created,
                 (std::vector<Durability>{Durability::Volatile, Durability::Volatile}));
    }
};

QTEST_APPLESS_MAIN(PortraitStoreTest)
#include "tst_portraitstore.moc"
