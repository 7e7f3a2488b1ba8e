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
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        for (int player = 1; player <= PlayerCount; ++player) {
            QCOMPARE(folder.read(std::to_string(player) + ".bmp"),
                     folder.read("player" + std::to_string(player) + ".bmp"));
        }
        // Nothing else left but the record of the copies.
        QCOMPARE(folder.snapshot().size(), std::size_t(1 + 8 + 8 + 1));
        QVERIFY(folder.exists(".varnoth-copies"));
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

    // A picture for a player replaces that player's working copy: swapping it for another of
    // its size at the budget's very edge is no growth of the game.
    void aPictureSwappedForOneOfItsSizeAtTheBudgetsEdge()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        const std::size_t size = 1 << 20;
        store.storeWorkingCopy(8, std::string(size, 'a'));
        const std::uint64_t others = PortraitsLimit - size;
        for (int player = 1; player <= 7; ++player) // large, but sparse: the rest of the budget
            fs::resize_file(folder / (std::to_string(player) + ".bmp"),
                            others / 7 + (player == 1 ? others % 7 : 0));
        QVERIFY_THROWS_NO_EXCEPTION(store.storeWorkingCopy(8, std::string(size, 'b')));
        QCOMPARE(folder.read("8.bmp"), std::string(size, 'b'));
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

    // A link where a working copy belongs is the user's: neither written through nor
    // replaced, by a start's copy or by a new picture.
    void linksAreNeitherReplacedNorWrittenThrough()
    {
        GameFolder folder;
        folder.populate();
        folder.write("victim.txt", "keep me");
        fs::create_symlink(folder / "victim.txt", folder / "5.bmp");
        PortraitStore store(folder.ops());
        const auto refused = [&](auto &&step) {
            try {
                step();
                QFAIL("the link was replaced");
            } catch (const FileError &e) {
                QCOMPARE(int(e.problem), int(FileError::Problem::UsersFile));
                QCOMPARE(int(e.kind), int(FileError::Kind::Link));
                QCOMPARE(e.file, fs::path("5.bmp"));
            }
            QVERIFY(fs::is_symlink(folder / "5.bmp"));
            QCOMPARE(folder.read("victim.txt"), std::string("keep me"));
        };
        refused([&] { store.openWorkingCopy(5); });
        refused([&] { store.storeWorkingCopy(5, "new picture"); });
    }

    // Within a session the editor replaces and removes only what it made: a file the user
    // put at a working copy's name meanwhile stays as it is, and a new picture for that
    // player is refused, naming it.
    void aFileTheUserPutThereMeanwhileIsLeftAlone()
    {
        GameFolder folder;
        folder.populate();
        PortraitStore store(folder.ops());
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        fs::remove(folder / "3.bmp");
        folder.write("3.bmp", "my own picture");
        try {
            store.storeWorkingCopy(3, "a picture from the chooser");
            QFAIL("the user's file was replaced");
        } catch (const FileError &e) {
            QCOMPARE(int(e.problem), int(FileError::Problem::UsersFile));
            QCOMPARE(e.action, FileAction::Replace);
        }
        QVERIFY(store.discard().empty());
        QCOMPARE(folder.read("3.bmp"), std::string("my own picture"));
        for (int player : {1, 2, 4, 5, 6, 7, 8})
            QVERIFY(!folder.exists(std::to_string(player) + ".bmp"));
        QVERIFY(!folder.exists(".varnoth-copies"));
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

    // A working copy that cannot be deleted does not stop the others, is reported once, and
    // keeps the record that tells it is the editor's.
    void discardGoesOnPastAFailureAndReportsItOnce()
    {
        GameFolder folder;
        folder.populate();
        FaultyFileOps ops(folder.ops());
        PortraitStore store(ops);
        for (int player = 1; player <= PlayerCount; ++player)
            store.openWorkingCopy(player);
        ops.failIf = [](const std::string &op) { return op == "remove 4.bmp"; };
        const std::vector<FileError> failures = store.discard();
        QCOMPARE(failures.size(), std::size_t(1));
        QCOMPARE(failures[0].file, fs::path("4.bmp"));
        QCOMPARE(failures[0].action, FileAction::Delete);
        for (int player : {1, 2, 3, 5, 6, 7, 8})
            QVERIFY(!folder.exists(std::to_string(player) + ".bmp"));
        QVERIFY(folder.exists("4.bmp"));
        QVERIFY(folder.exists(".varnoth-copies"));
        // The next editor takes it for the leftover it is.
        PortraitStore next(folder.ops());
        QVERIFY_THROWS_NO_EXCEPTION(next.claimNames());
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
        // Nor need the record of the copies, made anew with them.
        QCOMPARE(ops.created, std::vector<Durability>(4, Durability::Volatile));
    }
};

QTEST_APPLESS_MAIN(PortraitStoreTest)
#include "tst_portraitstore.moc"
