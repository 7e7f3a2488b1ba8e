// Drafts of unsaved work, as kept on the disk: their text, their pictures, whole or not at
// all, and their tidying.
#include "support/DiskModel.h"
#include "support/GameFolder.h"
#include "support/OtherUser.h"

#include "folder/FileError.h"
#include "folder/Replacement.h"
#include "roster/DraftStore.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string machine = "0123456789abcdef0123456789abcdef";
const std::string game = "/home/ann/games/war";

Draft draftWith(std::int64_t made, const std::string &name)
{
    Draft draft;
    draft.game = game;
    draft.machine = machine;
    draft.device = 2049;
    draft.made = draft.opened = made;
    draft.base = "569.1797 19254.1797 ";
    draft.players[2].name = name;
    draft.players[2].weakness = 3;
    draft.players[6].powerName = std::string("caf\xe9\r\n ", 7); // any bytes whatever
    return draft;
}

} // namespace

class DraftStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void theTextReadsBackAsWritten()
    {
        Draft draft = draftWith(1797193356, "Captain Three");
        draft.players[4].picture = DraftPicture{"x.picture5-0123456789ab.bmp", 19254, {1, 2}, 3};
        draft.players[7].strength = -1;
        QCOMPARE(decodeDraft(encodeDraft(draft)), std::optional(draft));
    }

    // Whole or nothing: anything encodeDraft() did not write is no draft at all.
    void aTextNotAsWrittenIsNoDraft_data()
    {
        QTest::addColumn<QByteArray>("change"); // what is done to a good draft's text
        QTest::newRow("cut short") << QByteArray("cut");
        QTest::newRow("no end") << QByteArray("no end");
        QTest::newRow("a player 9") << QByteArray("player 9");
        QTest::newRow("a field twice") << QByteArray("twice");
        QTest::newRow("a picture's name with a folder") << QByteArray("picture path");
        QTest::newRow("a code past 16 bits") << QByteArray("big code");
        QTest::newRow("no machine") << QByteArray("no machine");
    }
    void aTextNotAsWrittenIsNoDraft()
    {
        QFETCH(QByteArray, change);
        Draft draft = draftWith(1, "Three");
        draft.players[4].picture = DraftPicture{"x.picture5-0123456789ab.bmp", 1, {1, 2}, 3};
        std::string text = encodeDraft(draft);
        const auto replace = [&](const std::string &from, const std::string &to) {
            const std::size_t at = text.find(from);
            QVERIFY(at != std::string::npos);
            text.replace(at, from.size(), to);
        };
        if (change == "cut")
            text.resize(text.size() / 2);
        else if (change == "no end")
            text.resize(text.size() - 4);
        else if (change == "player 9")
            replace("player 3 weakness", "player 9 weakness");
        else if (change == "twice")
            replace("player 3 weakness 3\n", "player 3 weakness 3\nplayer 3 weakness 4\n");
        else if (change == "picture path")
            replace("x.picture5", "../x.picture5");
        else if (change == "big code")
            replace("player 3 weakness 3", "player 3 weakness 40000");
        else if (change == "no machine")
            replace("machine ", "machines ");
        QVERIFY(!decodeDraft(text));
    }

    // A draft's pictures are kept under names of their own, whole: one that is not is
    // left out, the rest of the draft stays.
    void picturesAreKeptWhole()
    {
        GameFolder state;
        DraftStore store(state.ops(), machine, game);
        QVERIFY(!store.read());
        Draft draft = draftWith(100, "Three");
        BytesInput picture(makeBitmap(8, 8, 1, 2, 3));
        draft.players[4].picture = store.keepPicture(5, picture, CopyLimit);
        store.write(draft);
        QCOMPARE(store.read(), std::optional(draft));
        QCOMPARE(readWholeFile(state.ops(), draft.players[4].picture->file, CopyLimit),
                 makeBitmap(8, 8, 1, 2, 3));
        // Private, whoever could read the picture.
        struct stat st = {};
        QCOMPARE(::stat((state / draft.players[4].picture->file).c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        std::string bytes = state.read(draft.players[4].picture->file);
        bytes.back() ^= 1;
        state.write(draft.players[4].picture->file, bytes);
        const std::optional<Draft> read = store.read();
        QVERIFY(read);
        QVERIFY(!read->players[4].picture);
        QCOMPARE(read->players[2].name, draft.players[2].name);

        // Another picture for the same player: the one before goes once the draft names it.
        const std::string before = draft.players[4].picture->file;
        BytesInput next(makeBitmap(8, 8, 9, 9, 9));
        draft.players[4].picture = store.keepPicture(5, next, CopyLimit);
        QVERIFY(state.exists(before));
        store.write(draft);
        QVERIFY(!state.exists(before));
        store.remove();
        QVERIFY(state.snapshot().empty());
    }

    // A draft of another computer, or another game, under the same name is none of this
    // game's.
    void aDraftOfAnotherComputerOrGameIsNone()
    {
        GameFolder state;
        DraftStore(state.ops(), machine, game).write(draftWith(5, "Mine"));
        QVERIFY(DraftStore(state.ops(), machine, game).read());
        QVERIFY(!DraftStore(state.ops(), "another machine", game).read());
        QVERIFY(!DraftStore(state.ops(), machine, game + "2").read());
    }

    // The power goes at each step of keeping a picture and writing the draft over an older
    // one: the next read finds the older draft or the newer one, whole, with its pictures.
    void aPowerCutLeavesTheOlderDraftOrTheNewer()
    {
        Draft older = draftWith(10, "Older");
        Draft newer = draftWith(20, "Newer");
        DiskModel::Files start;
        {
            DiskModel disk({});
            DraftStore store(disk, machine, game);
            BytesInput picture("first picture");
            older.players[0].picture = store.keepPicture(1, picture, CopyLimit);
            store.write(older);
            disk.settle();
            start = disk.files();
        }
        const auto session = [&](DiskModel &disk) {
            DraftStore store(disk, machine, game);
            BytesInput picture("second picture");
            Draft draft = newer;
            draft.players[0].picture = store.keepPicture(1, picture, CopyLimit);
            store.write(draft);
            return draft;
        };
        int steps = 0;
        {
            DiskModel disk(start);
            session(disk);
            steps = disk.steps();
        }
        int olders = 0, newers = 0;
        for (int cut = 0; cut <= steps; ++cut) {
            DiskModel disk(start);
            disk.cutAfter(cut);
            try {
                session(disk);
            } catch (const PowerCut &) {
            }
            for (const DiskModel::Files &left : disk.afterPowerCut()) {
                DiskModel after(left);
                const std::optional<Draft> read = DraftStore(after, machine, game).read();
                const std::string where = "power cut after step " + std::to_string(cut);
                QVERIFY2(read, where.c_str());
                QVERIFY2(read->players[0].picture, (where + ": its picture is lost").c_str());
                if (read->made == older.made) {
                    ++olders;
                    QCOMPARE(read->players[2].name, older.players[2].name);
                } else {
                    ++newers;
                    QCOMPARE(read->players[2].name, newer.players[2].name);
                }
            }
        }
        QVERIFY(olders > 0);
        QVERIFY(newers > 0);
    }

    // Drafts of games not opened for thirty days, or whose folder is gone, go; another
    // computer's stay, and so does one that cannot be read until it is that old itself.
    void tidying_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("kept");
        QTest::newRow("opened a day ago") << "recent" << true;
        QTest::newRow("not opened for thirty-one days") << "old" << false;
        QTest::newRow("its game's folder gone") << "gone" << false;
        QTest::newRow("another computer's, old") << "another's" << true;
        QTest::newRow("unreadable, new") << "garbled" << true;
        QTest::newRow("unreadable, old") << "garbled, old" << false;
    }
    void tidying()
    {
        QFETCH(QString, draft);
        QFETCH(bool, kept);
        GameFolder state;
        const std::int64_t now = 1797193356;
        const std::int64_t day = 24 * 3600;
        Draft d = draftWith(now - day, "Three");
        if (draft == "old" || draft == "another's")
            d.made = d.opened = now - 31 * day;
        if (draft == "gone")
            d.game = "/gone";
        if (draft == "another's")
            d.machine = "another machine";
        DraftStore store(state.ops(), d.machine, d.game);
        BytesInput picture("a picture");
        d.players[1].picture = store.keepPicture(2, picture, CopyLimit);
        store.write(d);
        if (draft.startsWith("garbled")) {
            for (const auto &[name, bytes] : state.snapshot()) {
                if (name.ends_with(".draft"))
                    state.write(name, "garbled");
            }
            if (draft == "garbled, old")
                for (const auto &entry : fs::directory_iterator(state.path()))
                    fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) -
                                                          std::chrono::hours(24 * 400));
        }
        const auto isGone = [](const Draft &gone) { return gone.game == "/gone"; };
        DraftStore::tidy(state.ops(), machine, draft == "garbled, old" ? now + 400 * day : now,
                         isGone);
        QCOMPARE(!state.snapshot().empty(), kept);
    }

    // A game's folder is gone where it is not there and the folder that held it is, on
    // the file system it was on; not where that file system is not there (a stick that is
    // not plugged in).
    void aFolderIsGoneOnlyFromAFileSystemThatIsThere()
    {
        GameFolder parent;
        struct stat st = {};
        QCOMPARE(::stat(parent.path().c_str(), &st), 0);
        Draft draft;
        draft.game = (parent / "war").string();
        draft.device = st.st_dev;
        QVERIFY(DraftStore::folderIsGone(draft));
        fs::create_directory(parent / "war");
        QVERIFY(!DraftStore::folderIsGone(draft));
        fs::remove(parent / "war");
        draft.device = st.st_dev + 1; // it was on a stick of its own
        QVERIFY(!DraftStore::folderIsGone(draft));
        draft.game = (parent / "stick/war").string();
        draft.device = st.st_dev;
        QVERIFY(!DraftStore::folderIsGone(draft));
    }

    // The drafts folder is this user's alone: made private, made so, or refused.
    void theDraftsFolderIsThisUsersAlone()
    {
        GameFolder home;
        DraftPlace place{home / "state/varnoth", machine, game, 0};
        place.open();
        struct stat st = {};
        QCOMPARE(::stat(place.folder.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(::stat((home / "state").c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(::chmod(place.folder.c_str(), 0777), 0);
        place.open();
        QCOMPARE(::stat(place.folder.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        if (!runningAsRoot())
            QSKIP("giving the folder to another user needs root");
        QCOMPARE(::chown(place.folder.c_str(), Stranger.uid, Stranger.gid), 0);
        try {
            place.open();
            QFAIL("another user's drafts folder was used");
        } catch (const FileError &e) {
            QCOMPARE(int(e.problem), int(FileError::Problem::Taken));
        }
    }
};

QTEST_APPLESS_MAIN(DraftStoreTest)
#include "tst_draftstore.moc"
