// The game's file steps as one unit, with no application object: open with recovery, the
// save as one transaction, modes, owners and links, discard.
#include "support/DiskModel.h"
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"
#include "support/OtherUser.h"

#include "folder/ReplaceRule.h"
#include "folder/Replacement.h"
#include "folder/SaveJournal.h"
#include "roster/GameFiles.h"
#include "roster/RosterFile.h"

#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> gameFiles = {"players.dat", "player1.bmp", "player2.bmp",
                                            "player3.bmp", "player4.bmp", "player5.bmp",
                                            "player6.bmp", "player7.bmp", "player8.bmp"};

// The roster with one change, and one new picture in the working copies: what a save of
// an edit writes.
PlayerRoster edited()
{
    PlayerRoster roster = GameFolder::sampleRoster();
    roster[4].power = 2;
    roster[0].name = "Edited";
    return roster;
}
const std::string newPicture = makeBitmap(80, 80, 5, 5, 5);

std::map<std::string, std::string> gameOf(const GameFolder &folder)
{
    std::map<std::string, std::string> files;
    for (const std::string &name : gameFiles)
        files[name] = folder.read(name);
    return files;
}

// Hidden files but the record of the working copies, which stays as long as they do.
bool hasHiddenFiles(const GameFolder &folder)
{
    for (const auto &[name, bytes] : folder.snapshot()) {
        if (name.starts_with(".") && name != ".varnoth-copies")
            return true;
    }
    return false;
}

struct stat statOf(const fs::path &file)
{
    struct stat st = {};
    ::stat(file.c_str(), &st);
    return st;
}

// Opening the game in folder (through ops, where given) is refused for problem, naming
// file, and changes nothing in the folder; the refusal goes to refused, for what else there
// is to check.
void expectOpenRefused(GameFolder &folder, FileError::Problem problem, const fs::path &file,
                       std::optional<FileError> *refused = nullptr, FileOps *ops = nullptr)
{
    const auto before = folder.snapshot();
    try {
        GameFiles(ops ? *ops : folder.ops()).open();
        QFAIL("the game was opened");
    } catch (const FileError &e) {
        QCOMPARE(int(e.problem), int(problem));
        QCOMPARE(e.file, file);
        if (refused)
            refused->emplace(e);
    }
    QVERIFY(folder.snapshot() == before);
}

// Moves the game file name to place, in a folder inside the game folder, and leaves a link
// to it in its stead.
void linkInto(const GameFolder &folder, const std::string &name, const std::string &place)
{
    fs::create_directories((folder / place).parent_path());
    fs::rename(folder / name, folder / place);
    fs::create_symlink(place, folder / name);
}

bool hasHiddenFilesIn(const fs::path &folder)
{
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("."))
            return true;
    }
    return false;
}

// How a FileOps wrapper makes a file's status look.
using StatusChange = std::function<void(FileStatus &)>;

} // namespace

Q_DECLARE_METATYPE(FileStatus)
Q_DECLARE_METATYPE(StatusChange)

class GameFilesTest : public QObject
{
    Q_OBJECT

    // The game as a successful save of the edit leaves it.
    std::map<std::string, std::string> saved;
    int steps = 0;

    // A save of the edit cut short right after its commit point: each game file staged with
    // its saved bytes beside where it is (where its link leads, for a link), and the journal
    // naming them.
    std::vector<SaveJournal::Entry> interruptedSave(GameFolder &folder) const
    {
        std::vector<SaveJournal::Entry> entries;
        std::vector<std::unique_ptr<Replacement>> staged;
        for (const std::string &name : gameFiles) {
            auto out = std::make_unique<Replacement>(folder.ops(), folder.ops().status(name).place,
                                                     Durability::Durable);
            out->write(saved.at(name));
            out->finish();
            entries.push_back({out->temporary(), out->target()});
            staged.push_back(std::move(out));
        }
        SaveJournal::write(folder.ops(), entries);
        for (auto &out : staged)
            out->release();
        return entries;
    }

private slots:
    void initTestCase()
    {
        GameFolder folder;
        folder.populate();
        FaultyFileOps ops(folder.ops());
        GameFiles files(ops);
        files.open();
        files.portraits().storeWorkingCopy(6, newPicture);
        ops.reset();
        const SaveReport report = files.save(edited());
        QVERIFY(report.keptPortraits.empty());
        steps = ops.count();
        saved = gameOf(folder);
        QCOMPARE(saved.at("player6.bmp"), newPicture);
        QVERIFY(!hasHiddenFiles(folder));
        // Game files survive a power cut; so does the journal that commits them.
        for (Durability d : ops.created)
            QCOMPARE(d, Durability::Durable);
        QCOMPARE(ops.created.size(), std::size_t(9 + 1));
    }

    // Every step of a save failing in turn. Before the commit point: every game file old,
    // no temporary left, and a retry saves. After it: the next start finishes the save.
    void eachStepFailingLeavesTheGameOldOrFinishesItNew()
    {
        int before = 0, after = 0;
        for (int failing = 1; failing <= steps; ++failing) {
            GameFolder folder;
            folder.populate();
            const auto old = gameOf(folder);
            FaultyFileOps ops(folder.ops());
            GameFiles files(ops);
            ops.reset();
            files.open();
            files.portraits().storeWorkingCopy(6, newPicture);
            ops.reset(failing);
            try {
                files.save(edited());
                // Only forcing the journal's removal to the disk may fail quietly, and looking
                // at the files once saved (to tell later whether someone changed them).
                const auto removed =
                    std::find(ops.log.begin(), ops.log.end(), "remove .varnoth-save.journal");
                QVERIFY2(removed != ops.log.end() && failing > removed - ops.log.begin() + 1,
                         ("a failure went unnoticed: " + std::to_string(failing) + " " +
                          ops.log[failing - 1])
                             .c_str());
                continue;
            } catch (const FileError &) {
                const std::string what = std::to_string(failing) + ": " + ops.log[failing - 1];
                ++before;
                QVERIFY2(gameOf(folder) == old, what.c_str());
                QVERIFY2(!hasHiddenFiles(folder), what.c_str());
                ops.reset();
                files.save(edited());
                QVERIFY2(gameOf(folder) == saved, what.c_str());
            } catch (const UnfinishedSave &) {
                const std::string what = std::to_string(failing) + ": " + ops.log[failing - 1];
                ++after;
                QVERIFY2(folder.exists(".varnoth-save.journal"), what.c_str());
                GameFiles next(folder.ops());
                next.open();
                QVERIFY2(gameOf(folder) == saved, what.c_str());
                QVERIFY2(!hasHiddenFiles(folder), what.c_str());
            }
        }
        QVERIFY(before > 9 * 4);
        QVERIFY(after >= 9);
    }

    // The power goes after each step of a save in turn, and the disk keeps only what was
    // forced to it, with any part of what was not: the next start finds the game wholly
    // old or wholly new, whatever the disk kept. A file a link leads to is replaced in its
    // own folder, which must reach the disk as well.
    void aPowerCutAtAnyStepLeavesTheGameOldOrNew_data()
    {
        QTest::addColumn<QString>("linked"); // a game file that is a link, if any
        QTest::addColumn<QString>("place");  // the file it leads to, in a folder inside
        QTest::newRow("plain files") << QString() << QString();
        QTest::newRow("a new portrait linked into a folder inside") << "player6.bmp"
                                                                    << "art/six.bmp";
    }
    void aPowerCutAtAnyStepLeavesTheGameOldOrNew()
    {
        QFETCH(QString, linked);
        QFETCH(QString, place);
        GameFolder folder;
        folder.populate();
        const DiskModel::Files old = gameOf(folder);
        DiskModel::Files onDisk = old;
        DiskModel::Links links;
        if (!linked.isEmpty()) {
            links[linked.toStdString()] = place.toStdString();
            onDisk[place.toStdString()] = onDisk.extract(linked.toStdString()).mapped();
        }
        // The start and the picture picked long before the save: on the disk by then.
        const auto startEditing = [&](DiskModel &disk) {
            GameFiles files(disk);
            files.open();
            files.portraits().storeWorkingCopy(6, newPicture);
            disk.settle();
        };
        int saveSteps = 0;
        {
            DiskModel disk(onDisk, links);
            startEditing(disk);
            const int before = disk.steps();
            GameFiles(disk).save(edited());
            saveSteps = disk.steps() - before;
        }
        int outcomes = 0;
        for (int cut = 0; cut <= saveSteps; ++cut) {
            DiskModel disk(onDisk, links);
            startEditing(disk);
            disk.cutAfter(cut);
            try {
                GameFiles(disk).save(edited());
            } catch (const PowerCut &) {
            }
            for (const DiskModel::Files &left : disk.afterPowerCut()) {
                ++outcomes;
                DiskModel after(left, links);
                const std::string where = "power cut after step " + std::to_string(cut);
                try {
                    GameFiles(after).open();
                } catch (const FileError &e) {
                    QFAIL((where + ": the next start fails: " + e.what()).c_str());
                }
                const DiskModel::Files now = after.files();
                DiskModel::Files game;
                for (const std::string &name : gameFiles) {
                    const auto file = now.find(links.count(name) ? links.at(name) : name);
                    game[name] = file == now.end() ? "<missing>" : file->second;
                }
                QVERIFY2(game == old || game == saved, where.c_str());
            }
        }
        QVERIFY(outcomes > saveSteps * 4);
    }

    // Another editor saved the game after this one read it (its lock taken over, or never
    // seen): this editor's save puts nothing over theirs and names the file, once; a second
    // save is the user's choice, and goes through. Also a change of the same length within
    // the same second.
    void aGameSavedByAnotherEditorIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("said");
        QTest::newRow("the roster") << "players.dat"
                                    << "players.dat";
        QTest::newRow("a portrait, as long as it was") << "player3.bmp"
                                                       << "player3.bmp";
    }
    void aGameSavedByAnotherEditorIsNotOverwritten()
    {
        QFETCH(QString, changed);
        QFETCH(QString, said);
        GameFolder folder;
        folder.populate();
        GameFiles mine(folder.ops());
        mine.open();
        const std::string name = changed.toStdString();
        std::string theirs = folder.read(name);
        theirs.back() ^= 1; // their change, of the same length
        folder.write(name + ".new", theirs);
        fs::rename(folder / (name + ".new"), folder / name);
        const auto afterTheirs = folder.snapshot();

        try {
            mine.save(edited());
            QFAIL("saved over another editor's save");
        } catch (const FileError &e) {
            QCOMPARE(e.problem, FileError::Problem::ChangedSince);
            QCOMPARE(QString::fromStdString(e.file.string()), said);
        }
        QVERIFY(folder.snapshot() == afterTheirs);
        QVERIFY_THROWS_NO_EXCEPTION(mine.save(edited())); // told, and saved again
        QVERIFY(GameFiles(folder.ops()).open() == edited());
    }

    // The temporaries a journal names are its roll-forward's: while it is there, nothing
    // is swept.
    void leftoversStayWhileAJournalIsThere()
    {
        GameFolder folder;
        folder.populate();
        folder.write(".players.dat.varnoth-0123456789ab.tmp", "a staged roster");
        folder.write(".varnoth-save.journal", "a journal");
        GameFiles(folder.ops()).removeLeftovers();
        QVERIFY(folder.exists(".players.dat.varnoth-0123456789ab.tmp"));
        fs::remove(folder / ".varnoth-save.journal");
        GameFiles(folder.ops()).removeLeftovers();
        QVERIFY(!folder.exists(".players.dat.varnoth-0123456789ab.tmp"));
    }

    // A start-up finds a journal with the renames of players.dat and three portraits done,
    // the rest not: it finishes them before it reads anything. The journal names the files
    // links lead to, and those are what the start-up lets it replace. A save that finds one
    // it could not finish earlier finishes it first, in the same terms.
    void anInterruptedSaveIsFinished_data()
    {
        QTest::addColumn<QString>("linked"); // a game file that is a link, if any
        QTest::addColumn<QString>("place");  // the file it leads to, in a folder inside
        QTest::addColumn<bool>("bySave");    // by the next save, else by the next start
        for (const bool bySave : {false, true}) {
            const char *by = bySave ? ", by the next save" : ", by the next start";
            QTest::addRow("plain files%s", by) << QString() << QString() << bySave;
            QTest::addRow("a portrait linked into a folder inside%s", by)
                << "player6.bmp"
                << "art/six.bmp" << bySave;
            QTest::addRow("players.dat linked into a folder inside%s", by)
                << "players.dat"
                << "art/roster.dat" << bySave;
        }
    }
    void anInterruptedSaveIsFinished()
    {
        QFETCH(QString, linked);
        QFETCH(QString, place);
        QFETCH(bool, bySave);
        GameFolder folder;
        folder.populate();
        if (!linked.isEmpty())
            linkInto(folder, linked.toStdString(), place.toStdString());
        FaultyFileOps ops(folder.ops());
        GameFiles files(ops);
        PlayerRoster roster;
        if (bySave) {
            // This editor's own save, cut after four of its renames.
            roster = files.open();
            files.portraits().storeWorkingCopy(6, newPicture);
            int renames = 0;
            ops.failIf = [&](const std::string &step) {
                return step.starts_with("rename ") && !step.starts_with("rename .") &&
                       ++renames > 4;
            };
            QVERIFY_THROWS_EXCEPTION(std::exception, files.save(edited()));
            ops.reset();
            QVERIFY(renames > 4); // cut after its fourth
        } else {
            const std::vector<SaveJournal::Entry> entries = interruptedSave(folder);
            for (std::size_t i = 0; i < 4; ++i)
                fs::rename(folder / entries[i].temporary, folder / entries[i].target);
        }
        folder.write(".player2.bmp.varnoth-00000000abcd.tmp", "a loose temporary");

        if (bySave) {
            QVERIFY_THROWS_NO_EXCEPTION(files.save(edited()));
        } else {
            QVERIFY_THROWS_NO_EXCEPTION(roster = files.open());
            QVERIFY(roster == edited());
            QCOMPARE(folder.read("6.bmp"), newPicture); // the working copies are the new ones
        }
        QVERIFY(gameOf(folder) == saved);
        files.removeLeftovers(); // as the editor does once its window is up
        QVERIFY(!hasHiddenFiles(folder));
        if (!linked.isEmpty()) {
            QVERIFY(fs::is_symlink(folder / linked.toStdString()));
            QVERIFY(!hasHiddenFilesIn(folder / "art"));
        }
    }

    // A journal whose target this user may not replace is refused as a whole before
    // anything is renamed, and left for the next start once that is mended: a roll-forward
    // must no more fail halfway for a reason the folder holds than a save may.
    void aRollForwardRefusesATargetItMayNotReplace_data()
    {
        QTest::addColumn<int>("mode");          // the target's own mode; -1: as it is
        QTest::addColumn<StatusChange>("seen"); // how the target's status is seen
        QTest::addColumn<int>("problem");
        using P = FileError::Problem;
        const auto seen = [](auto change) { return StatusChange(change); };
        QTest::newRow("no write bit, for root too")
            << 0444 << seen([](FileStatus &) {}) << int(P::ReadOnly);
        QTest::newRow("not writable for this user")
            << -1 << seen([](FileStatus &s) { s.writable = false; }) << int(P::ReadOnly);
        QTest::newRow("immutable")
            << -1 << seen([](FileStatus &s) { s.immutable = true; }) << int(P::Immutable);
        QTest::newRow("append-only")
            << -1 << seen([](FileStatus &s) { s.appendOnly = true; }) << int(P::AppendOnly);
        QTest::newRow("a mount point")
            << -1 << seen([](FileStatus &s) { s.mountPoint = true; }) << int(P::MountPoint);
        QTest::newRow("another's, in a sticky folder of another's")
            << -1 << seen([](FileStatus &s) {
                   s.inStickyFolder = true;
                   s.metadata.owner = s.folderOwner = ::geteuid() + 1;
               })
            << int(P::NotYours);
    }
    void aRollForwardRefusesATargetItMayNotReplace()
    {
        QFETCH(int, mode);
        QFETCH(StatusChange, seen);
        QFETCH(int, problem);
        GameFolder folder;
        folder.populate();
        interruptedSave(folder);
        const fs::path target = folder / "player4.bmp";
        if (mode >= 0)
            QCOMPARE(::chmod(target.c_str(), static_cast<mode_t>(mode)), 0);
        struct Seeing : FaultyFileOps
        {
            using FaultyFileOps::FaultyFileOps;
            StatusChange seen;
            FileStatus status(const fs::path &name) override
            {
                FileStatus status = FaultyFileOps::status(name);
                if (name == "player4.bmp")
                    seen(status);
                return status;
            }
        } ops(folder.ops());
        ops.seen = seen;
        expectOpenRefused(folder, FileError::Problem(problem), "player4.bmp", nullptr, &ops);
        for (const std::string &op : ops.log)
            QVERIFY2(!op.starts_with("rename"), op.c_str());
        // Mended, the next start finishes the save.
        QCOMPARE(::chmod(target.c_str(), 0644), 0);
        QVERIFY_THROWS_NO_EXCEPTION(GameFiles(folder.ops()).open());
        QVERIFY(gameOf(folder) == saved);
    }

    void aJournalCanNameNothingButItsOwnTemporaries_data()
    {
        QTest::addColumn<QByteArray>("journal");
        const std::string header = "varnoth save journal 1\n";
        const auto path = [](const std::string &p) {
            return std::to_string(p.size()) + ":" + p + "\n";
        };
        QTest::newRow("cut short")
            << QByteArray::fromStdString(header + path(".players.dat.varnoth-0123456789ab.tmp"));
        QTest::newRow("another file as the temporary") << QByteArray::fromStdString(
            header + path("player1.bmp") + path("players.dat") + "end\n");
        QTest::newRow("a temporary of another target") << QByteArray::fromStdString(
            header + path(".player1.bmp.varnoth-0123456789ab.tmp") + path("players.dat") + "end\n");
        QTest::newRow("a wrong length")
            << QByteArray::fromStdString(header + "99:players.dat\nend\n");
        QTest::newRow("not a journal") << QByteArray("hello\n");
        QTest::newRow("an absolute path") << QByteArray::fromStdString(
            header + path("/tmp/.players.dat.varnoth-0123456789ab.tmp") + path("/tmp/players.dat") +
            "end\n");
        QTest::newRow("a way up with ..")
            << QByteArray::fromStdString(header + path("../.players.dat.varnoth-0123456789ab.tmp") +
                                         path("../players.dat") + "end\n");
        // A NUL ends the name the system sees: ".player1.bmp" renamed over "player1.bmp".
        const std::string cut = std::string("player1.bmp") + '\0' + "Z";
        QTest::newRow("a name with a NUL in it") << QByteArray::fromStdString(
            header + path("." + cut + ".varnoth-0123456789ab.tmp") + path(cut) + "end\n");
        QTest::newRow("a target that is no game file") << QByteArray::fromStdString(
            header + path(".notes.txt.varnoth-0123456789ab.tmp") + path("notes.txt") + "end\n");
        QTest::newRow("a temporary that is a link") << QByteArray::fromStdString(
            header + path(".player1.bmp.varnoth-0123456789ab.tmp") + path("player1.bmp") + "end\n");
    }
    void aJournalCanNameNothingButItsOwnTemporaries()
    {
        QFETCH(QByteArray, journal);
        GameFolder folder;
        folder.populate();
        if (QByteArray(QTest::currentDataTag()) == "a temporary that is a link")
            fs::create_symlink("players.dat", folder / ".player1.bmp.varnoth-0123456789ab.tmp");
        else
            folder.write(".player1.bmp.varnoth-0123456789ab.tmp", "not a portrait");
        folder.write(".player1.bmp", "not a portrait either");
        folder.write(".notes.txt.varnoth-0123456789ab.tmp", "planted");
        folder.write(".varnoth-save.journal", journal.toStdString());
        // Nothing renamed, the journal left for the user.
        expectOpenRefused(folder, FileError::Problem::Damaged, ".varnoth-save.journal");
    }

    void theRoundTripOfAJournal()
    {
        const std::vector<SaveJournal::Entry> entries = {
            {"a b/.players.dat.varnoth-0123456789ab.tmp", "a b/players.dat"},
            {"x\ny/.p:1.bmp.varnoth-ffffffffffff.tmp", "x\ny/p:1.bmp"},
        };
        QVERIFY(SaveJournal::decode(SaveJournal::encode(entries)) == entries);
    }

    // A working copy deleted behind the editor's back does not block the save.
    void aMissingWorkingCopyKeepsThatPortrait()
    {
        GameFolder folder;
        folder.populate();
        const auto old = gameOf(folder);
        GameFiles files(folder.ops());
        files.open();
        files.portraits().storeWorkingCopy(6, newPicture);
        fs::remove(folder / "5.bmp");
        const SaveReport report = files.save(edited());
        QCOMPARE(report.keptPortraits, std::vector<int>{5});
        QVERIFY(report.notRemade.empty());
        QCOMPARE(folder.read("player5.bmp"), old.at("player5.bmp"));
        QCOMPARE(folder.read("5.bmp"), old.at("player5.bmp")); // made again
        QCOMPARE(folder.read("player6.bmp"), newPicture);
        QCOMPARE(folder.read("players.dat"), saved.at("players.dat"));
        QVERIFY(files.save(edited()).keptPortraits.empty()); // and the next save is whole
    }

    // A file this user may not change is refused before anything is written.
    void aReadOnlyGameFileIsRefusedFirst()
    {
        GameFolder folder;
        folder.populate();
        FaultyFileOps ops(folder.ops());
        ops.readOnly = {"player7.bmp"};
        GameFiles files(ops);
        files.open();
        files.portraits().storeWorkingCopy(6, newPicture);
        const auto before = folder.snapshot();
        ops.reset();
        try {
            files.save(edited());
            QFAIL("saved");
        } catch (const FileError &e) {
            QCOMPARE(int(e.problem), int(FileError::Problem::ReadOnly));
            QCOMPARE(e.file, fs::path("player7.bmp"));
        }
        for (const std::string &op : ops.log)
            QVERIFY2(op.starts_with("open") || op.starts_with("status"), op.c_str());
        QVERIFY(folder.snapshot() == before);
    }

    // Modes, owners and groups stay; as root, a file of another user stays theirs.
    void aSaveKeepsModesAndOwners()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        GameFolder folder;
        folder.populate();
        QCOMPARE(::chmod((folder / "players.dat").c_str(), 0640), 0);
        QCOMPARE(::chown((folder / "players.dat").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        QCOMPARE(::chmod((folder / "player3.bmp").c_str(), 0600), 0);
        GameFiles files(folder.ops());
        files.open();
        files.portraits().storeWorkingCopy(3, newPicture);
        files.save(edited());

        const struct stat roster = statOf(folder / "players.dat");
        QCOMPARE(roster.st_mode & 07777, 0640u);
        QCOMPARE(roster.st_uid, nobody->pw_uid);
        QCOMPARE(roster.st_gid, nobody->pw_gid);
        const struct stat portrait = statOf(folder / "player3.bmp");
        QCOMPARE(portrait.st_mode & 07777, 0600u);
        QCOMPARE(folder.read("player3.bmp"), newPicture);
    }

    // A game file that is a link to a file elsewhere in the game folder stays a link: the
    // file it leads to is replaced, with its mode, the temporary beside it.
    void linksInsideStayLinks()
    {
        GameFolder folder;
        folder.populate();
        fs::create_directory(folder / "art");
        fs::rename(folder / "players.dat", folder / "art/roster.dat");
        fs::create_symlink("art/roster.dat", folder / "players.dat");
        fs::rename(folder / "player6.bmp", folder / "art/six.bmp");
        fs::create_symlink("art/../art/six.bmp", folder / "player6.bmp");
        QCOMPARE(::chmod((folder / "art/six.bmp").c_str(), 0604), 0);
        // A killed save's temporary beside the link's target goes; a file of the user's stays.
        folder.write("art/.six.bmp.varnoth-0123456789ab.tmp", "half a picture");
        folder.write("art/.notes.varnoth-0123456789ab.tmp", "the user's own");

        GameFiles files(folder.ops());
        files.open();
        files.removeLeftovers();
        QVERIFY(!folder.exists("art/.six.bmp.varnoth-0123456789ab.tmp"));
        fs::remove(folder / "art/.notes.varnoth-0123456789ab.tmp");
        files.portraits().storeWorkingCopy(6, newPicture);
        files.save(edited());

        QVERIFY(fs::is_symlink(folder / "players.dat"));
        QVERIFY(fs::is_symlink(folder / "player6.bmp"));
        QCOMPARE(folder.read("art/roster.dat"), saved.at("players.dat"));
        QCOMPARE(folder.read("art/six.bmp"), newPicture);
        QCOMPARE(statOf(folder / "art/six.bmp").st_mode & 07777, 0604u);
        QCOMPARE(std::distance(fs::directory_iterator(folder / "art"), {}), 2); // no temporary
    }

    // Portraits are copied within a budget, each and all together, and a sparse one's copy
    // costs what its data does: past the budget, the game is refused before anything is
    // copied, naming the portrait.
    void portraitsAreCopiedWithinABudget_data()
    {
        QTest::addColumn<int>("portraits"); // made sparse, players 1 to this
        QTest::addColumn<qint64>("size");   // each
        QTest::addColumn<int>("problem");   // -1: opens
        QTest::addColumn<QString>("file");
        const qint64 each = qint64(CopyLimit);
        const qint64 share = qint64(PortraitsLimit / 5) + 1;
        QTest::newRow("one at the limit") << 1 << each << -1 << "";
        QTest::newRow("one past it")
            << 1 << each + 1 << int(FileError::Problem::TooLarge) << "player1.bmp";
        QTest::newRow("four that fit together") << 4 << share << -1 << "";
        QTest::newRow("five that do not")
            << 5 << share << int(FileError::Problem::TooLargeTogether) << "player5.bmp";
    }
    void portraitsAreCopiedWithinABudget()
    {
        QFETCH(int, portraits);
        QFETCH(qint64, size);
        QFETCH(int, problem);
        QFETCH(QString, file);
        GameFolder folder;
        folder.populate();
        for (int player = 1; player <= portraits; ++player) {
            const fs::path portrait = folder / ("player" + std::to_string(player) + ".bmp");
            fs::resize_file(portrait, static_cast<std::uintmax_t>(size)); // a hole after its head
        }
        if (problem >= 0) {
            expectOpenRefused(folder, FileError::Problem(problem), file.toStdString());
            return;
        }
        GameFiles files(folder.ops());
        files.open();
        for (int player = 1; player <= portraits; ++player) {
            const struct stat copy = statOf(folder / (std::to_string(player) + ".bmp"));
            QCOMPARE(qint64(copy.st_size), size);
            QVERIFY2(copy.st_blocks * 512 < (std::int64_t(1) << 20), // only its head written
                     qPrintable(QString::number(copy.st_blocks)));
        }
        files.discard();
    }

    // The leftover sweep lists each folder once, however many game files lead into it, and
    // takes a killed editor's half-made lock there too.
    void theSweepListsEachFolderOnce()
    {
        GameFolder folder;
        folder.populate();
        fs::create_directory(folder / "big");
        for (const std::string name : {"player2.bmp", "player5.bmp", "player7.bmp"}) {
            fs::rename(folder / name, folder / "big" / name);
            fs::create_symlink("big/" + name, folder / name);
        }
        folder.write("big/.player5.bmp.varnoth-0123456789ab.tmp", "half a picture");
        folder.write("..varnoth.lock.varnoth-0123456789ab.tmp", "half a lock");
        FaultyFileOps counting(folder.ops());
        GameFiles(counting).removeLeftovers();
        std::map<std::string, int> listings;
        for (const std::string &op : counting.log) {
            if (op.starts_with("list "))
                ++listings[op.substr(5)];
        }
        QCOMPARE(listings, (std::map<std::string, int>{{".", 1}, {"big", 1}}));
        QVERIFY(!folder.exists("big/.player5.bmp.varnoth-0123456789ab.tmp"));
        QVERIFY(!folder.exists("..varnoth.lock.varnoth-0123456789ab.tmp"));
    }

    // A link that leads out of the game folder, however it is written, refuses the game
    // before anything is read or made.
    void linksOutRefuseTheGame_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("absolute") << "ELSEWHERE/roster.dat";
        QTest::newRow("up and out") << "../OUTSIDE/roster.dat";
        QTest::newRow("through a folder link") << "out/roster.dat";
        QTest::newRow("through a chain of links") << "chain";
    }
    void linksOutRefuseTheGame()
    {
        QFETCH(QString, to);
        GameFolder folder;
        folder.populate();
        GameFolder elsewhere;
        fs::rename(folder / "players.dat", elsewhere / "roster.dat");
        fs::create_directory_symlink(elsewhere.path(), folder / "out");
        fs::create_symlink("out/roster.dat", folder / "chain");
        to.replace("ELSEWHERE", QString::fromStdString(elsewhere.path().string()));
        to.replace("OUTSIDE", QString::fromStdString(elsewhere.path().filename().string()));
        fs::create_symlink(to.toStdString(), folder / "players.dat");
        std::optional<FileError> refused;
        expectOpenRefused(folder, FileError::Problem::LinkOut, "players.dat", &refused);
        QVERIFY(refused && !refused->found.empty()); // where it points, for the message
    }

    // Following links costs a bounded number of look-ups: what a game needs (a few short
    // links) opens, a longer chain or a link holding a long way round is refused, named.
    void linkChainsAreFollowedWithinBounds_data()
    {
        QTest::addColumn<int>("links");   // in the chain from players.dat to the file
        QTest::addColumn<int>("detours"); // "x/../" steps in each link
        QTest::addColumn<int>("error");   // 0: opens
        QTest::newRow("one link") << 1 << 0 << 0;
        QTest::newRow("a chain of eight") << 8 << 0 << 0;
        QTest::newRow("a chain of nine") << 9 << 0 << ELOOP;
        QTest::newRow("a link of 255 characters") << 1 << 49 << 0;
        QTest::newRow("a link of over 255 characters") << 1 << 60 << ENAMETOOLONG;
        QTest::newRow("three long ways round") << 3 << 45 << ELOOP;
    }
    void linkChainsAreFollowedWithinBounds()
    {
        QFETCH(int, links);
        QFETCH(int, detours);
        QFETCH(int, error);
        GameFolder folder;
        folder.populate();
        fs::create_directory(folder / "x");
        fs::rename(folder / "players.dat", folder / "roster.dat");
        std::string detour;
        for (int i = 0; i < detours; ++i)
            detour += "x/../";
        for (int i = links; i >= 1; --i) {
            const std::string to = i == links ? "roster.dat" : "link" + std::to_string(i + 1);
            fs::create_symlink(detour + to,
                               folder / (i == 1 ? "players.dat" : "link" + std::to_string(i)));
        }
        if (error == 0) {
            QVERIFY_THROWS_NO_EXCEPTION(GameFiles(folder.ops()).open());
            return;
        }
        std::optional<FileError> refused;
        expectOpenRefused(folder, FileError::Problem::System, "players.dat", &refused);
        QVERIFY(refused);
        QCOMPARE(refused->systemError, error);
    }

    // A game file that is a link to another game file, or to one of the editor's own files,
    // would have a save overwrite the one with the other: refused before anything is read.
    void linksToTheGamesOwnFilesRefuseTheGame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("to");
        QTest::newRow("to the journal") << "players.dat"
                                        << ".varnoth-save.journal";
        QTest::newRow("to the lock") << "player4.bmp"
                                     << ".varnoth.lock";
        QTest::newRow("to a working copy") << "player3.bmp"
                                           << "3.bmp";
        QTest::newRow("to the last working copy") << "player8.bmp"
                                                  << "8.bmp";
    }
    void linksToTheGamesOwnFilesRefuseTheGame()
    {
        QFETCH(QString, name);
        QFETCH(QString, to);
        GameFolder folder;
        folder.populate();
        fs::remove(folder / name.toStdString());
        fs::create_symlink(to.toStdString(), folder / name.toStdString());
        expectOpenRefused(folder, FileError::Problem::LinkInside, name.toStdString());
    }

    // Two game files that are one file, in either order: a save would rename both new files
    // onto it and lose one. The link is named, and the other game file.
    void twoGameFilesInOneFileRefuseTheGame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("other"); // the game file named beside it
        QTest::newRow("to an earlier portrait") << "player2.bmp"
                                                << "player1.bmp"
                                                << "player1.bmp";
        QTest::newRow("to a later portrait") << "player1.bmp"
                                             << "player2.bmp"
                                             << "player2.bmp";
        QTest::newRow("the last to the first") << "player8.bmp"
                                               << "player1.bmp"
                                               << "player1.bmp";
        QTest::newRow("players.dat to a portrait") << "players.dat"
                                                   << "player5.bmp"
                                                   << "player5.bmp";
        QTest::newRow("two links to one file") << "player8.bmp"
                                               << "seven.bmp"
                                               << "player7.bmp";
    }
    void twoGameFilesInOneFileRefuseTheGame()
    {
        QFETCH(QString, name);
        QFETCH(QString, to);
        QFETCH(QString, other);
        GameFolder folder;
        folder.populate();
        if (to == "seven.bmp")
            linkInto(folder, "player7.bmp", "seven.bmp");
        const std::string own = folder.read(name.toStdString());
        fs::remove(folder / name.toStdString());
        fs::create_symlink(to.toStdString(), folder / name.toStdString());
        std::optional<FileError> refused;
        expectOpenRefused(folder, FileError::Problem::SameFile, name.toStdString(), &refused);
        QCOMPARE(QString::fromStdString(refused->found), other);
        // Nor can a save get past it, should the link come after the start.
        fs::remove(folder / name.toStdString());
        folder.write(name.toStdString(), own);
        GameFiles files(folder.ops());
        const PlayerRoster roster = files.open();
        fs::remove(folder / name.toStdString());
        fs::create_symlink(to.toStdString(), folder / name.toStdString());
        const auto before = folder.snapshot();
        QVERIFY_THROWS_EXCEPTION(FileError, files.save(roster));
        QVERIFY(folder.snapshot() == before);
    }

    // Game files copied from Windows or a FAT stick keep their letter case (PLAYERS.DAT):
    // the game takes them whatever it is, and so does the editor, saving back under the
    // names found. Where two names differ only by case, nothing says which is the game's.
    void gameFilesInAnyLetterCase_data()
    {
        QTest::addColumn<QStringList>("names");   // as the folder holds the game's files
        QTest::addColumn<QStringList>("also");    // copies of players.dat or player4.bmp
        QTest::addColumn<QString>("refusedFile"); // empty: the game opens
        QTest::addColumn<QString>("refusedBeside");
        QStringList lower;
        for (const std::string &name : gameFiles)
            lower << QString::fromStdString(name);
        QStringList upper;
        for (const QString &name : lower)
            upper << name.toUpper();
        QStringList mixed = lower;
        mixed[0] = "Players.Dat";
        mixed[1] = "PLAYER1.BMP";
        mixed[2] = "Player2.Bmp";
        mixed[8] = "player8.BMP";
        QTest::newRow("all lower") << lower << QStringList() << ""
                                   << "";
        QTest::newRow("all upper") << upper << QStringList() << ""
                                   << "";
        QTest::newRow("mixed") << mixed << QStringList() << ""
                               << "";
        // Every file there under the game's own name is the game (the folder is not read for
        // others: that would cost a start in a big folder); another case beside is left be.
        QTest::newRow("PLAYERS.DAT beside the game's own players.dat")
            << lower << QStringList{"PLAYERS.DAT"} << ""
            << "";
        QTest::newRow("a portrait under three cases")
            << upper << QStringList{"player4.bmp", "Player4.Bmp"} << "player4.bmp"
            << "PLAYER4.BMP, Player4.Bmp";
        QTest::newRow("two cases, neither the game's own")
            << upper << QStringList{"player4.BMP"} << "PLAYER4.BMP"
            << "player4.BMP";
    }
    void gameFilesInAnyLetterCase()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, also);
        QFETCH(QString, refusedFile);
        QFETCH(QString, refusedBeside);
        GameFolder folder;
        folder.populate();
        for (std::size_t i = 0; i < gameFiles.size(); ++i)
            fs::rename(folder / gameFiles[i], folder / names[int(i)].toStdString());
        for (const QString &copy : also) {
            const int of = copy.startsWith("player4", Qt::CaseInsensitive) ? 4 : 0;
            folder.write(copy.toStdString(), folder.read(names[of].toStdString()));
        }
        if (!refusedFile.isEmpty()) {
            std::optional<FileError> refused;
            expectOpenRefused(folder, FileError::Problem::CaseTwins, refusedFile.toStdString(),
                              &refused);
            QCOMPARE(QString::fromStdString(refused->found), refusedBeside);
            return;
        }

        std::set<std::string> entries;
        for (const auto &[name, bytes] : folder.snapshot())
            entries.insert(name);
        const auto before = folder.snapshot();
        GameFiles files(folder.ops());
        QCOMPARE(files.open(), GameFolder::sampleRoster());
        std::vector<fs::path> found;
        for (const QString &name : names)
            found.push_back(name.toStdString());
        QCOMPARE(files.names(), found);
        QCOMPARE(folder.read("3.bmp"), folder.read(names[3].toStdString()));
        QCOMPARE(files.portraits().portraitFile(3), names[3].toStdString());

        // Saved back under the names found, and no file of the game's names beside them.
        files.portraits().storeWorkingCopy(3, newPicture);
        files.save(edited());
        QCOMPARE(folder.read(names[0].toStdString()), RosterFile::text(edited()));
        QCOMPARE(folder.read(names[3].toStdString()), newPicture);
        QVERIFY(files.discard().empty());
        std::set<std::string> after;
        for (const auto &[name, bytes] : folder.snapshot())
            after.insert(name);
        QVERIFY(after == entries);
        for (const QString &copy : also) // the other spellings are not the game's
            QCOMPARE(folder.read(copy.toStdString()), before.at(copy.toStdString()));
    }

    // A game file renamed to another case while the game is open (by the user, or by the
    // game) is saved under its new name, never as a second file beside it.
    void aGameFileRenamedToAnotherCaseIsSavedUnderItsNewName()
    {
        GameFolder folder;
        folder.populate();
        fs::rename(folder / "players.dat", folder / "PLAYERS.DAT");
        fs::rename(folder / "player3.bmp", folder / "PLAYER3.BMP");
        GameFiles files(folder.ops());
        files.open();
        fs::rename(folder / "PLAYERS.DAT", folder / "Players.dat");
        fs::rename(folder / "PLAYER3.BMP", folder / "player3.bmp");
        files.portraits().storeWorkingCopy(3, newPicture);
        files.save(edited());
        QCOMPARE(folder.read("Players.dat"), RosterFile::text(edited()));
        QCOMPARE(folder.read("player3.bmp"), newPicture);
        QVERIFY(!folder.exists("PLAYERS.DAT"));
        QVERIFY(!folder.exists("PLAYER3.BMP"));
        QVERIFY(!folder.exists("players.dat"));
        QCOMPARE(files.names()[0], fs::path("Players.dat"));
    }

    // On a folder that ignores letter case (SMB, a case-folding ext4), a link to PLAYER2.BMP
    // leads to player2.bmp, and one to .VARNOTH.LOCK to the lock: the same file, told apart
    // by no letter. As the file system reports such a link: its place as the link says.
    void aLinkInAnotherCaseIsTheSameFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("to"); // lower case: the file the link leads to
        QTest::addColumn<int>("problem");
        QTest::newRow("to a later portrait") << "player1.bmp"
                                             << "player2.bmp" << int(FileError::Problem::SameFile);
        QTest::newRow("to an earlier portrait")
            << "player5.bmp"
            << "player2.bmp" << int(FileError::Problem::SameFile);
        QTest::newRow("to the lock") << "player4.bmp"
                                     << ".varnoth.lock" << int(FileError::Problem::LinkInside);
        QTest::newRow("to a working copy") << "player6.bmp"
                                           << "6.bmp" << int(FileError::Problem::LinkInside);
    }
    void aLinkInAnotherCaseIsTheSameFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, to);
        QFETCH(int, problem);
        GameFolder folder;
        folder.populate();
        folder.write(".varnoth.lock", "");
        folder.write("6.bmp", "");
        struct CaseBlind : FaultyFileOps
        {
            using FaultyFileOps::FaultyFileOps;
            std::string link, target;
            FileStatus status(const fs::path &at) override
            {
                if (at != link)
                    return FaultyFileOps::status(at);
                FileStatus there = FaultyFileOps::status(target);
                std::string upper = target;
                for (char &c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                there.isLink = true;
                there.pointsTo = upper;
                there.place = upper;
                return there;
            }
        } ops(folder.ops());
        ops.link = name.toStdString();
        ops.target = to.toStdString();
        expectOpenRefused(folder, FileError::Problem(problem), name.toStdString(), nullptr, &ops);
    }

    // A temporary that goes missing after the commit point, during the save itself, is a
    // failure to tell, not a file saved: only a start-up's roll-forward may take a temporary
    // gone for one renamed before a crash.
    void aTemporaryLostDuringTheSaveIsNotCalledSaved_data()
    {
        QTest::addColumn<bool>("atCommitPoint"); // else as its own rename begins
        QTest::newRow("right after the commit point") << true;
        QTest::newRow("as its own rename begins") << false;
    }
    void aTemporaryLostDuringTheSaveIsNotCalledSaved()
    {
        QFETCH(bool, atCommitPoint);
        GameFolder folder;
        folder.populate();
        struct LosingOne : FaultyFileOps
        {
            using FaultyFileOps::FaultyFileOps;
            GameFolder *folder = nullptr;
            bool atCommitPoint = false;
            void rename(const fs::path &from, const fs::path &to) override
            {
                if (to == "player4.bmp" && !atCommitPoint)
                    lose();
                FaultyFileOps::rename(from, to);
                if (to == SaveJournal::FileName && atCommitPoint)
                    lose(); // the journal is in place: the save is committed
            }
            void lose() const
            {
                std::vector<fs::path> staged;
                for (const auto &entry : fs::directory_iterator(folder->path())) {
                    if (entry.path().filename().string().starts_with(".player4.bmp.varnoth-"))
                        staged.push_back(entry.path());
                }
                QCOMPARE(staged.size(), std::size_t(1));
                fs::remove(staged.front());
            }
        } ops(folder.ops());
        ops.folder = &folder;
        ops.atCommitPoint = atCommitPoint;
        GameFiles files(ops);
        files.open();
        files.portraits().storeWorkingCopy(4, newPicture); // unlike what player4.bmp holds
        try {
            files.save(edited());
            QFAIL("called saved");
        } catch (const UnfinishedSave &e) {
            QCOMPARE(e.notSaved, std::vector<fs::path>{"player4.bmp"});
            QCOMPARE(e.saved.size(), std::size_t(8));
        }
    }

    // A network or FUSE file system may report a write error only when the file is closed:
    // a staged file, or the journal, that fails to close is a failed save that changed
    // nothing, named as the user knows it.
    // A rename whose answer a network folder lost, asked again: "no such file", the file
    // being in place already. Looked at again, it is saved, and the save says so.
    void aRenameAnsweredLateIsSaved()
    {
        GameFolder folder;
        folder.populate();
        struct AnsweringLate : FaultyFileOps
        {
            using FaultyFileOps::FaultyFileOps;
            void rename(const fs::path &from, const fs::path &to) override
            {
                FaultyFileOps::rename(from, to);
                if (to == "player4.bmp")
                    throw FileError::system(to, FileAction::Replace, ENOENT);
            }
        } ops(folder.ops());
        GameFiles files(ops);
        files.open();
        files.portraits().storeWorkingCopy(4, newPicture);
        QVERIFY_THROWS_NO_EXCEPTION(files.save(edited()));
        QCOMPARE(folder.read("player4.bmp"), newPicture);
        QVERIFY(!folder.exists(".varnoth-save.journal"));
    }

    void aFailedCloseIsAFailedSave_data()
    {
        QTest::addColumn<QString>("target"); // of the temporary whose close fails
        QTest::newRow("players.dat") << "players.dat";
        QTest::newRow("a new portrait") << "player6.bmp";
        QTest::newRow("a portrait as it was") << "player8.bmp";
        QTest::newRow("the journal") << ".varnoth-save.journal";
    }
    void aFailedCloseIsAFailedSave()
    {
        QFETCH(QString, target);
        GameFolder folder;
        folder.populate();
        const auto old = gameOf(folder);
        FaultyFileOps ops(folder.ops());
        ops.countCloses(folder.ops());
        GameFiles files(ops);
        files.open();
        files.portraits().storeWorkingCopy(6, newPicture);
        ops.reset();
        const std::string closing = "close ." + target.toStdString() + ".varnoth-";
        ops.failIf = [&](const std::string &op) { return op.starts_with(closing); };
        try {
            files.save(edited());
            QFAIL("saved");
        } catch (const FileError &e) {
            QCOMPARE(int(e.action), int(FileAction::Close));
            QCOMPARE(e.systemError, EIO);
            QCOMPARE(e.file, fs::path(target.toStdString()));
        }
        QVERIFY(gameOf(folder) == old);
        QVERIFY(!hasHiddenFiles(folder));
        ops.reset();
        QVERIFY_THROWS_NO_EXCEPTION(files.save(edited()));
        QVERIFY(gameOf(folder) == saved);
    }

    // What keeps a rename from working after the commit point is found before it.
    void replaceRule_data()
    {
        QTest::addColumn<FileStatus>("status");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("problem"); // -1: may be replaced
        FileStatus plain;
        plain.exists = plain.regular = true;
        plain.metadata = {0644, 1000, 1000};
        plain.folderOwner = 1000;
        const auto with = [&](auto change) {
            FileStatus s = plain;
            change(s);
            return s;
        };
        using P = FileError::Problem;
        QTest::newRow("a plain file") << plain << 1000 << -1;
        QTest::newRow("a missing file") << FileStatus{} << 1000 << -1;
        QTest::newRow("a link out")
            << with([](FileStatus &s) { s.leadsOut = true; }) << 1000 << int(P::LinkOut);
        QTest::newRow("a folder") << with([](FileStatus &s) {
            s.regular = false;
            s.kind = FileError::Kind::Folder;
        }) << 1000 << int(P::NotAFile);
        QTest::newRow("a mount point")
            << with([](FileStatus &s) { s.mountPoint = true; }) << 1000 << int(P::MountPoint);
        QTest::newRow("immutable")
            << with([](FileStatus &s) { s.immutable = true; }) << 0 << int(P::Immutable);
        QTest::newRow("append-only")
            << with([](FileStatus &s) { s.appendOnly = true; }) << 0 << int(P::AppendOnly);
        QTest::newRow("not writable for this user")
            << with([](FileStatus &s) { s.writable = false; }) << 1000 << int(P::ReadOnly);
        QTest::newRow("no write bit, for root too")
            << with([](FileStatus &s) { s.metadata.mode = 0444; }) << 0 << int(P::ReadOnly);
        QTest::newRow("only the group may write")
            << with([](FileStatus &s) { s.metadata.mode = 0464; }) << 1000 << -1;
        QTest::newRow("another's, in a sticky folder") << with([](FileStatus &s) {
            s.inStickyFolder = true;
            s.metadata.owner = 2000;
            s.folderOwner = 0;
        }) << 1000 << int(P::NotYours);
        QTest::newRow("another's, in a sticky folder of this user's") << with([](FileStatus &s) {
            s.inStickyFolder = true;
            s.metadata.owner = 2000;
        }) << 1000 << -1;
        QTest::newRow("this user's, in a sticky folder of another's") << with([](FileStatus &s) {
            s.inStickyFolder = true;
            s.folderOwner = 0;
        }) << 1000 << -1;
        QTest::newRow("another's, in a plain shared folder")
            << with([](FileStatus &s) { s.metadata.owner = 2000; }) << 1000 << -1;
        QTest::newRow("as on exFAT or NTFS: all 0777, every flag unknown")
            << with([](FileStatus &s) {
                   s.metadata = {0777, 0, 0};
               })
            << 1000 << -1;
    }
    void replaceRule()
    {
        QFETCH(FileStatus, status);
        QFETCH(int, user);
        QFETCH(int, problem);
        const auto refusal = replaceRefusal("player3.bmp", status, static_cast<unsigned>(user));
        QCOMPARE(refusal ? int(refusal->problem) : -1, problem);
        if (refusal)
            QCOMPARE(refusal->file, fs::path("player3.bmp"));
    }

    // What may be at a working copy's name when the game opens. Anything the editor did not
    // make is the user's: the game does not open, each is named, and nothing changes. A copy
    // a killed editor left, which the record it left names, is the editor's to replace.
    void whatIsAtAWorkingCopysNameAtTheStart_data()
    {
        QTest::addColumn<QString>("there"); // what is at 3.bmp (and the other names)
        QTest::addColumn<int>("kind");      // the kind named for 3.bmp; -1: the game opens
        QTest::addColumn<int>("named");     // how many names are the user's
        using K = FileError::Kind;
        QTest::newRow("the user's picture") << "picture" << int(K::Other) << 1;
        QTest::newRow("a text file") << "text" << int(K::Other) << 1;
        QTest::newRow("a folder") << "folder" << int(K::Folder) << 1;
        QTest::newRow("a link to its portrait") << "link" << int(K::Link) << 1;
        QTest::newRow("a link to nothing") << "dangling" << int(K::Link) << 1;
        QTest::newRow("a killed editor's copies and their record") << "leftover" << -1 << 0;
        QTest::newRow("a killed editor's copies, their record gone")
            << "no record" << int(K::Other) << 8;
        QTest::newRow("a killed editor's copies, their record garbled")
            << "garbled record" << int(K::Other) << 8;
        QTest::newRow("a killed editor's copy, changed since") << "changed" << int(K::Other) << 1;
        QTest::newRow("a killed editor's copy, replaced by other bytes of its size and time")
            << "same size and time" << int(K::Other) << 1;
        QTest::newRow("a killed editor's copies, their record another user's")
            << "another's record" << int(K::Other) << 8;
    }
    void whatIsAtAWorkingCopysNameAtTheStart()
    {
        QFETCH(QString, there);
        QFETCH(int, kind);
        QFETCH(int, named);
        GameFolder folder;
        folder.populate();
        const auto game = folder.snapshot();
        const fs::path copy = folder / "3.bmp";
        if (there == "picture")
            folder.write("3.bmp", makeBitmap(80, 80, 1, 2, 3));
        else if (there == "text")
            folder.write("3.bmp", "notes for the new portrait of player 3\n");
        else if (there == "folder")
            fs::create_directory(copy);
        else if (there == "link")
            fs::create_symlink("player3.bmp", copy);
        else if (there == "dangling")
            fs::create_symlink("nowhere.bmp", copy);
        else
            GameFiles(folder.ops()).open(); // and killed: its copies and record stay
        if (there == "no record")
            fs::remove(folder / ".varnoth-copies");
        else if (there == "garbled record")
            folder.write(".varnoth-copies", "varnoth working copies 1\n3.bmp 12 garbled\n");
        else if (there == "changed")
            folder.write("3.bmp", folder.read("3.bmp") + "x");
        else if (there == "same size and time") {
            const auto time = fs::last_write_time(copy);
            std::string bytes = folder.read("3.bmp");
            bytes.back() ^= 1;
            folder.write("3.bmp", bytes);
            fs::last_write_time(copy, time);
        } else if (there == "another's record") {
            if (!runningAsRoot())
                QSKIP("needs root, to give the record to another user");
            QCOMPARE(::chown((folder / ".varnoth-copies").c_str(), Stranger.uid, Stranger.gid), 0);
        }

        const auto before = folder.snapshot();
        GameFiles files(folder.ops());
        try {
            files.open();
            QVERIFY2(kind == -1, "opened over a file of the user's");
        } catch (const UsersFiles &e) {
            QVERIFY2(kind != -1, "a leftover was taken for the user's");
            QCOMPARE(int(e.files.size()), named);
            const FileError &three = e.files[named == 1 ? 0 : 2];
            QCOMPARE(three.file, fs::path("3.bmp"));
            QCOMPARE(int(three.problem), int(FileError::Problem::UsersFile));
            QCOMPARE(int(three.kind), kind);
            QCOMPARE(three.player, 3);
            QCOMPARE(three.action, FileAction::Open);
            QVERIFY(folder.snapshot() == before);
            return;
        }
        QCOMPARE(folder.read("3.bmp"), folder.read("player3.bmp"));
        QVERIFY(files.discard().empty());
        QVERIFY(folder.snapshot() == game); // the leftovers and their record are gone
    }

    // Every file of the user's at the working copies' names is named at once.
    void eachFileOfTheUsersIsNamed()
    {
        GameFolder folder;
        folder.populate();
        folder.write("3.bmp", makeBitmap(8, 8, 1, 2, 3));
        folder.write("5.bmp", "a note");
        const auto before = folder.snapshot();
        try {
            GameFiles(folder.ops()).open();
            QFAIL("opened over the user's files");
        } catch (const UsersFiles &e) {
            QCOMPARE(e.files.size(), std::size_t(2));
            QCOMPARE(e.files[0].file, fs::path("3.bmp"));
            QCOMPARE(e.files[1].file, fs::path("5.bmp"));
        }
        QVERIFY(folder.snapshot() == before);
    }

    // The editor killed at any step of its start or its close: the next start opens the
    // game, and its close leaves the folder as it was; a file the user then puts where a
    // copy was left is the user's, named, and left as it is.
    void aKillAtAnyStepOfTheStartOrTheCloseCostsNothing()
    {
        DiskModel::Files original;
        {
            GameFolder folder;
            folder.populate();
            for (const std::string &name : gameFiles)
                original[name] = folder.read(name);
        }
        original["notes.txt"] = "the user's own";
        const auto session = [](DiskModel &disk) {
            GameFiles files(disk);
            files.open();
            files.portraits().storeWorkingCopy(4, newPicture);
            if (!files.discard().empty())
                throw std::logic_error("the close failed");
        };
        int sessionSteps = 0;
        {
            DiskModel disk(original);
            session(disk);
            sessionSteps = disk.steps();
            QVERIFY(disk.files() == original);
        }
        int refusals = 0;
        for (int cut = 0; cut < sessionSteps; ++cut) {
            DiskModel killed(original);
            killed.cutAfter(cut);
            QVERIFY_THROWS_EXCEPTION(PowerCut, session(killed));
            const std::string where = "killed after step " + std::to_string(cut);
            DiskModel next(killed.files());
            try {
                session(next);
                GameFiles(next).removeLeftovers();
            } catch (const std::exception &e) {
                QFAIL((where + ": " + e.what()).c_str());
            }
            QVERIFY2(next.files() == original, where.c_str());

            // A copy left behind, replaced by the user's own file before the next start.
            DiskModel::Files left = killed.files();
            for (int player = 1; player <= PlayerCount; ++player) {
                const std::string name = std::to_string(player) + ".bmp";
                if (!left.count(name))
                    continue;
                left[name] = "the user's picture " + name;
                DiskModel mended(left);
                try {
                    GameFiles(mended).open();
                    QFAIL((where + ": opened over " + name).c_str());
                } catch (const UsersFiles &e) {
                    QCOMPARE(e.files.size(), std::size_t(1));
                    QCOMPARE(e.files[0].file, fs::path(name));
                }
                QVERIFY2(mended.files() == left, where.c_str());
                ++refusals;
                break;
            }
        }
        QVERIFY(refusals > 0);
    }

    void discardRemovesTheWorkingCopiesOnly()
    {
        GameFolder folder;
        folder.populate();
        const auto before = folder.snapshot();
        GameFiles files(folder.ops());
        files.open();
        QVERIFY(files.discard().empty());
        QVERIFY(folder.snapshot() == before);
    }
};

QTEST_APPLESS_MAIN(GameFilesTest)
#include "tst_gamefiles.moc"
