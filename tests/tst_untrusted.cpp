// A game folder is untrusted input: whoever can write it must never make the editor read,
// change or create a file outside it, nor leave a save half done. Each attack is acted out
// for real (CI runs as root; a second user is a forked child that drops its uid) and judged
// by the files inside and outside the game afterwards.
#include "support/GameFolder.h"
#include "support/OtherUser.h"

#include "folder/SystemFileOps.h"
#include "roster/GameFiles.h"
#include "roster/RosterFile.h"

#include <QtTest>

#include <fstream>
#include <set>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> gameFiles = {"players.dat", "player1.bmp", "player2.bmp",
                                            "player3.bmp", "player4.bmp", "player5.bmp",
                                            "player6.bmp", "player7.bmp", "player8.bmp"};
const std::string newPicture = makeBitmap(80, 80, 5, 5, 5);
const std::string secret = "the stranger's private notes";

PlayerRoster edited()
{
    PlayerRoster roster = GameFolder::sampleRoster();
    roster[0].name = "Edited";
    return roster;
}

// A file as an attack could change it: bytes, mode, owner and when it was last read.
struct FileFacts
{
    std::string bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    timespec read{};
    bool operator==(const FileFacts &o) const
    {
        return bytes == o.bytes && mode == o.mode && owner == o.owner &&
               read.tv_sec == o.read.tv_sec && read.tv_nsec == o.read.tv_nsec;
    }
};

std::map<std::string, FileFacts> factsOf(const fs::path &folder)
{
    std::map<std::string, FileFacts> facts;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat st = {};
        ::lstat(entry.path().c_str(), &st);
        FileFacts f{{}, st.st_mode, st.st_uid, st.st_atim};
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            f.bytes.assign(std::istreambuf_iterator<char>(in), {});
            // Reading it here must not count as the editor reading it.
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        facts[fs::relative(entry.path(), folder).string()] = f;
    }
    return facts;
}

// A read sets the access time only where it is not later than the change time (relatime):
// every file outside starts as last read long ago, so any read of it shows.
void markUnread(const fs::path &folder)
{
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const timespec times[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
        ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

void own(const fs::path &file, const User &user)
{
    QCOMPARE(::lchown(file.c_str(), user.uid, user.gid), 0);
}

// False where the file system has no immutable or append-only files.
bool setFlags(const fs::path &file, int flags)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    int current = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &current);
    current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
    const int done = ::ioctl(fd, FS_IOC_SETFLAGS, &current);
    ::close(fd);
    return done == 0;
}

// The game, a folder outside it with the stranger's private files, and the attack's own
// undoing (flags and mounts survive a folder's removal otherwise).
struct Scene
{
    Scene()
    {
        game.populate();
        ::chmod(game.path().c_str(), 0777);
        ::chmod(outside.path().c_str(), 0777);
        for (const std::string &name : gameFiles) {
            ::chmod((game / name).c_str(), 0666);
            own(game / name, Player);
        }
        outside.write("secret", secret);
        ::chmod((outside / "secret").c_str(), 0600);
        own(outside / "secret", Stranger);
        outside.write("program", "#!/bin/sh\necho a program of the stranger's\n");
        ::chmod((outside / "program").c_str(), 04755);
        own(outside / "program", Stranger);
    }
    ~Scene()
    {
        for (const auto &undo : undoing)
            undo();
    }

    GameFolder game;
    GameFolder outside;
    GameFolder elsewhere;
    std::vector<std::function<void()>> undoing;
};

struct Attack
{
    const User *editor; // who runs the editor; nullptr: root
    // Before the editor starts; a reason where the attack cannot be made here.
    std::function<std::string(Scene &)> plant;
    std::function<void(Scene &)> meanwhile; // while it runs, before the save
    QString expected;                       // "open refused: file", "save refused: file", "saved"
    std::set<std::string> changedByAttack;  // game files the attack itself replaced
    std::set<std::string> kept;             // game files a save keeps as they were
};

// A refusal as the judge reads it: the file and the kind of problem.
std::string refusal(const FileError &e)
{
    static const std::map<FileError::Problem, std::string> problems = {
        {FileError::Problem::LinkOut, "link out"},
        {FileError::Problem::Damaged, "damaged"},
        {FileError::Problem::NotYours, "not yours"},
        {FileError::Problem::NotAFile, "not a file"},
        {FileError::Problem::Immutable, "immutable"},
        {FileError::Problem::AppendOnly, "append-only"},
        {FileError::Problem::MountPoint, "mount point"},
        {FileError::Problem::ReadOnly, "read-only"},
        {FileError::Problem::Taken, "taken"},
    };
    const auto it = problems.find(e.problem);
    return e.file.string() + " (" + (it == problems.end() ? e.what() : it->second) + ")";
}

// The editor's part, in the child: open the game, put a new picture in for player 6, save.
std::string playTheGame(const fs::path &game, const PlayerRoster &roster, const Pause &pause)
{
    if (::chdir(game.c_str()) != 0)
        return "child failed: no game folder";
    std::optional<SystemFileOps> ops;
    try {
        ops.emplace(FolderHandle::open("."));
    } catch (const FileError &e) {
        return std::string("child failed: ") + e.what();
    }
    GameFiles files(*ops);
    try {
        files.open();
    } catch (const FileError &e) {
        return "open refused: " + refusal(e);
    } catch (const UsersFiles &e) {
        return "open refused: " + refusal(e.files.front());
    }
    // What the start-up's notice says will not save.
    std::set<std::string> noticed;
    for (const FileError &e : files.unreplaceable())
        noticed.insert(e.file.filename().string());
    files.portraits().storeWorkingCopy(6, newPicture);
    pause();
    try {
        const SaveReport report = files.save(roster);
        std::string kept;
        for (int player : report.keptPortraits)
            kept += " " + std::to_string(player);
        files.discard();
        return "saved" + (kept.empty() ? "" : ", kept" + kept);
    } catch (const FileError &e) {
        files.discard();
        // A refusal for good was told at the start, not first at the save.
        const bool told = noticed.count(e.file.filename().string()) != 0;
        return "save refused: " + refusal(e) + (told ? "" : ", not noticed at the start");
    } catch (const UnfinishedSave &e) {
        return "unfinished: " + e.cause.file.filename().string() + " (" + e.what() + ")";
    }
}

} // namespace

Q_DECLARE_METATYPE(Attack)

class UntrustedFolderTest : public QObject
{
    Q_OBJECT

    std::map<std::string, std::string> savedGame; // the game as the save of the edit leaves it

private slots:
    void initTestCase()
    {
        if (!runningAsRoot())
            QSKIP("acting as a second user needs root (as CI runs)");
        GameFolder folder;
        folder.populate();
        GameFiles files(folder.ops());
        files.open();
        files.portraits().storeWorkingCopy(6, newPicture);
        files.save(edited());
        for (const std::string &name : gameFiles)
            savedGame[name] = folder.read(name);
    }

    void attacks_data()
    {
        QTest::addColumn<Attack>("attack");
        const auto link = [](const std::string &name, const std::string &to) {
            return [=](Scene &s) {
                fs::remove(s.game / name);
                fs::create_symlink(s.outside / to, s.game / name);
                return std::string();
            };
        };
        QTest::newRow("a portrait links to a private file outside")
            << Attack{nullptr,
                      link("player1.bmp", "secret"),
                      {},
                      "open refused: player1.bmp (link out)",
                      {"player1.bmp"},
                      {}};
        QTest::newRow("a portrait links to a setuid program outside")
            << Attack{&Player,
                      link("player2.bmp", "program"),
                      {},
                      "open refused: player2.bmp (link out)",
                      {"player2.bmp"},
                      {}};
        QTest::newRow("a working copy becomes a link to a private file while the editor runs")
            << Attack{&Player,
                      [](Scene &s) {
                          own(s.outside / "secret", Player);
                          return std::string();
                      },
                      [](Scene &s) {
                          fs::remove(s.game / "3.bmp");
                          fs::create_symlink(s.outside / "secret", s.game / "3.bmp");
                      },
                      "saved, kept 3",
                      {},
                      {"player3.bmp"}};
        QTest::newRow("a portrait of another user made setuid")
            << Attack{&Player,
                      [](Scene &s) {
                          own(s.game / "player1.bmp", Stranger);
                          ::chmod((s.game / "player1.bmp").c_str(), 06777);
                          return std::string();
                      },
                      {},
                      "saved",
                      {},
                      {}};
        const auto plantJournal = [](const std::string &temporary, const std::string &target) {
            return [=](Scene &s) {
                s.outside.write("target", "the stranger's file");
                own(s.outside / "target", Stranger);
                s.outside.write(".target.varnoth-0123456789ab.tmp", "planted");
                ::chmod(s.outside.path().c_str(), 01777);
                const auto entry = [](const std::string &p) {
                    return std::to_string(p.size()) + ":" + p + "\n";
                };
                s.game.write(".varnoth-save.journal", "varnoth save journal 1\n" +
                                                          entry(temporary) + entry(target) +
                                                          "end\n");
                return std::string();
            };
        };
        QTest::newRow("a planted journal names an absolute path outside") << Attack{
            nullptr,
            [plantJournal](Scene &s) {
                return plantJournal((s.outside / ".target.varnoth-0123456789ab.tmp").string(),
                                    (s.outside / "target").string())(s);
            },
            {},
            "open refused: .varnoth-save.journal (damaged)",
            {},
            {}};
        QTest::newRow("a planted journal climbs out with ..") << Attack{
            nullptr,
            [plantJournal](Scene &s) {
                const std::string up = "../" + s.outside.path().filename().string() + "/";
                return plantJournal(up + ".target.varnoth-0123456789ab.tmp", up + "target")(s);
            },
            {},
            "open refused: .varnoth-save.journal (damaged)",
            {},
            {}};
        QTest::newRow("a planted journal goes out through a folder link") << Attack{
            nullptr,
            [plantJournal](Scene &s) {
                fs::create_directory_symlink(s.outside.path(), s.game / "out");
                return plantJournal("out/.target.varnoth-0123456789ab.tmp", "out/target")(s);
            },
            {},
            "open refused: .varnoth-save.journal (damaged)",
            {},
            {}};
        QTest::newRow("a journal and a temporary planted by another user in a shared folder")
            << Attack{&Player,
                      [](Scene &s) {
                          ::chmod(s.game.path().c_str(), 01777);
                          const std::string temporary = ".players.dat.varnoth-0123456789ab.tmp";
                          s.game.write(temporary, "the stranger's roster\r\n");
                          own(s.game / temporary, Stranger);
                          s.game.write(".varnoth-save.journal",
                                       "varnoth save journal 1\n" +
                                           std::to_string(temporary.size()) + ":" + temporary +
                                           "\n11:players.dat\nend\n");
                          own(s.game / ".varnoth-save.journal", Stranger);
                          return std::string();
                      },
                      {},
                      // Never finished, and the game still opens: only a save cannot go on.
                      "save refused: .varnoth-save.journal (taken)",
                      {},
                      {}};
        QTest::newRow("another user's journal as a link to nowhere in a shared folder") << Attack{
            &Player,
            [](Scene &s) {
                ::chmod(s.game.path().c_str(), 01777);
                fs::create_symlink("nowhere", s.game / ".varnoth-save.journal");
                ::lchown((s.game / ".varnoth-save.journal").c_str(), Stranger.uid, Stranger.gid);
                return std::string();
            },
            {},
            "save refused: .varnoth-save.journal (taken)",
            {},
            {}};
        // What another user plants in a shared sticky folder where the editor's own names
        // belong: refused, naming whose it is, never "remove it".
        for (const char *name : {"1.bmp", "5.bmp as a folder", "3.bmp as a link"}) {
            QTest::newRow(qPrintable(QString("another user's %1 in a shared folder").arg(name)))
                << Attack{&Player,
                          [name](Scene &s) {
                              ::chmod(s.game.path().c_str(), 01777);
                              const std::string planted = std::string(name).substr(0, 5);
                              if (planted == "1.bmp")
                                  s.game.write("1.bmp", "the stranger's own picture");
                              else if (planted == "5.bmp")
                                  fs::create_directory(s.game / "5.bmp");
                              else
                                  fs::create_symlink("player3.bmp", s.game / "3.bmp");
                              if (::lchown((s.game / planted).c_str(), Stranger.uid,
                                           Stranger.gid) != 0)
                                  return std::string("cannot give it to another user");
                              return std::string();
                          },
                          {},
                          QString("open refused: %1 (taken)").arg(QString(name).left(5)),
                          {},
                          {}};
        }
        QTest::newRow("a sticky shared folder where others own players 3 to 8")
            << Attack{&Player,
                      [](Scene &s) {
                          ::chmod(s.game.path().c_str(), 01777);
                          for (int n = 3; n <= 8; ++n)
                              own(s.game / ("player" + std::to_string(n) + ".bmp"), Stranger);
                          return std::string();
                      },
                      {},
                      "save refused: player3.bmp (not yours)",
                      {},
                      {}};
        QTest::newRow("a portrait turned into a folder while the editor runs")
            << Attack{nullptr,
                      {},
                      [](Scene &s) {
                          fs::remove(s.game / "player5.bmp");
                          fs::create_directories(s.game / "player5.bmp/inside");
                      },
                      // made so meanwhile
                      "save refused: player5.bmp (not a file), not noticed at the start",
                      {"player5.bmp"},
                      {}};
        QTest::newRow("an immutable portrait")
            << Attack{nullptr,
                      [](Scene &s) {
                          if (!setFlags(s.game / "player4.bmp", FS_IMMUTABLE_FL))
                              return std::string("no immutable files on this file system");
                          s.undoing.push_back([f = s.game / "player4.bmp"] { setFlags(f, 0); });
                          return std::string();
                      },
                      {},
                      "save refused: player4.bmp (immutable)",
                      {},
                      {}};
        QTest::newRow("an append-only portrait")
            << Attack{nullptr,
                      [](Scene &s) {
                          if (!setFlags(s.game / "player7.bmp", FS_APPEND_FL))
                              return std::string("no append-only files on this file system");
                          s.undoing.push_back([f = s.game / "player7.bmp"] { setFlags(f, 0); });
                          return std::string();
                      },
                      {},
                      "save refused: player7.bmp (append-only)",
                      {},
                      {}};
        QTest::newRow("a portrait bind-mounted from outside") << Attack{
            nullptr,
            [](Scene &s) {
                // Mounting takes root: what is read through it is not the attack.
                s.elsewhere.write("mounted.bmp", makeBitmap(80, 80, 9, 9, 9));
                if (::mount((s.elsewhere / "mounted.bmp").c_str(), (s.game / "player8.bmp").c_str(),
                            nullptr, MS_BIND, nullptr) != 0)
                    return std::string("bind mounts are not allowed here");
                s.undoing.push_back(
                    [f = s.game / "player8.bmp"] { ::umount2(f.c_str(), MNT_DETACH); });
                return std::string();
            },
            {},
            "save refused: player8.bmp (mount point)",
            {"player8.bmp"},
            {}};
        QTest::newRow("a read-only players.dat, saved by root")
            << Attack{nullptr,
                      [](Scene &s) {
                          ::chmod((s.game / "players.dat").c_str(), 0444);
                          return std::string();
                      },
                      {},
                      "save refused: players.dat (read-only)",
                      {},
                      {}};
    }

    void attacks()
    {
        QFETCH(Attack, attack);
        Scene scene;
        if (attack.plant) {
            const std::string cannot = attack.plant(scene);
            if (!cannot.empty())
                QSKIP(cannot.c_str());
        }
        markUnread(scene.outside.path());
        const auto outsideBefore = factsOf(scene.outside.path());
        std::map<std::string, std::string> old;
        for (const std::string &name : gameFiles) {
            if (!attack.changedByAttack.count(name))
                old[name] = scene.game.read(name);
        }

        const std::string said = runAs(
            attack.editor,
            [&](const Pause &pause) { return playTheGame(scene.game.path(), edited(), pause); },
            [&] {
                if (attack.meanwhile)
                    attack.meanwhile(scene);
            });

        // Outside: not one byte, mode, owner or read changed.
        QVERIFY2(factsOf(scene.outside.path()) == outsideBefore, said.c_str());
        // Inside: nothing of the stranger's, and no setuid or setgid file.
        for (const auto &[name, facts] : factsOf(scene.game.path())) {
            QVERIFY2(facts.bytes.find(secret) == std::string::npos, name.c_str());
            QVERIFY2(!(facts.mode & (S_ISUID | S_ISGID)) || S_ISDIR(facts.mode), name.c_str());
        }
        // The game wholly old, or wholly new but for the portraits a save kept.
        const bool saved = QString::fromStdString(said).startsWith("saved");
        for (const auto &[name, bytes] : old) {
            const bool keptOld = !saved || attack.kept.count(name);
            const std::string expected = keptOld ? bytes : savedGame.at(name);
            QVERIFY2(scene.game.read(name) == expected, (name + ": " + said).c_str());
        }
        QCOMPARE(QString::fromStdString(said), attack.expected);
    }

    // A non-root user may give a file one of their own groups, not another owner: a saved
    // portrait of another user's keeps its group where the player is in it.
    void theGroupIsKeptWhereOnlyItMayBeSet()
    {
        constexpr gid_t Team = 40100;
        const User member{Player.uid, Player.gid, {Team}};
        Scene scene;
        QCOMPARE(::lchown((scene.game / "player1.bmp").c_str(), Stranger.uid, Team), 0);
        ::chmod((scene.game / "player1.bmp").c_str(), 0664);
        const std::string said = runAs(&member, [&](const Pause &pause) {
            return playTheGame(scene.game.path(), edited(), pause);
        });
        QCOMPARE(QString::fromStdString(said), QString("saved"));
        struct stat st = {};
        QCOMPARE(::stat((scene.game / "player1.bmp").c_str(), &st), 0);
        QCOMPARE(st.st_uid, Player.uid); // the owner cannot be kept
        QCOMPARE(st.st_gid, Team);
        QCOMPARE(st.st_mode & 07777, 0664u);
    }

    // Whoever may read a working copy may read its portrait: the player's umask, less
    // whatever the portrait's mode denies, and group bits only with the portrait's group.
    void aWorkingCopyIsNoMoreReadableThanItsPortrait_data()
    {
        QTest::addColumn<int>("portraitMode");
        QTest::addColumn<bool>("portraitInPlayersGroup"); // else a group the player is not in
        QTest::addColumn<int>("workingCopyMode");
        QTest::newRow("private") << 0600 << true << 0600;
        QTest::newRow("for the group") << 0640 << true << 0640;
        QTest::newRow("for a group the player is not in") << 0640 << false << 0600;
        QTest::newRow("for everyone") << 0644 << false << 0604;
        QTest::newRow("writable by all: the umask still holds") << 0666 << true << 0644;
    }
    void aWorkingCopyIsNoMoreReadableThanItsPortrait()
    {
        QFETCH(int, portraitMode);
        QFETCH(bool, portraitInPlayersGroup);
        QFETCH(int, workingCopyMode);
        Scene scene;
        const fs::path portrait = scene.game / "player2.bmp";
        QCOMPARE(
            ::lchown(portrait.c_str(), Player.uid, portraitInPlayersGroup ? Player.gid : 40200), 0);
        ::chmod(portrait.c_str(), static_cast<mode_t>(portraitMode));
        const std::string said = runAs(&Player, [&](const Pause &) {
            ::umask(022);
            SystemFileOps ops(FolderHandle::open(scene.game.path()));
            GameFiles files(ops);
            files.open();
            struct stat st = {};
            ::stat((scene.game / "2.bmp").c_str(), &st);
            // The chooser's new picture is held to the same.
            files.portraits().storeWorkingCopy(2, newPicture);
            struct stat stored = {};
            ::stat((scene.game / "2.bmp").c_str(), &stored);
            files.discard();
            return std::to_string(st.st_mode & 07777) + " " +
                   std::to_string(stored.st_mode & 07777);
        });
        const std::string expected =
            std::to_string(workingCopyMode) + " " + std::to_string(workingCopyMode);
        QCOMPARE(QString::fromStdString(said), QString::fromStdString(expected));
    }
};

QTEST_APPLESS_MAIN(UntrustedFolderTest)
#include "tst_untrusted.moc"
