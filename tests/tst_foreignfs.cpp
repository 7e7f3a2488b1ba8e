// Games on USB sticks (exFAT) and Windows partitions (NTFS), mounted through Debian's FUSE
// drivers, as the user's desktop mounts them: every file reads as 0777, modes and owners
// are not kept, the flags ioctl answers ENOTTY or EINVAL, there are no links. Start-up,
// switching, the chooser's Load and the save work there as on ext4. Needs root to mount.
#include "support/Controls.h"
#include "support/GameFolder.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "folder/GameLock.h"
#include "roster/RosterFile.h"

#include "host/Fonts.h"

#include <QProcess>
#include <QtTest>

#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs a command; its error output when it fails.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program cannot be started, so a missing tool is
    // reported here with Qt's error text rather than the command's own output.
    if (!process.waitForFinished(30000))
        return program + ": " + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + ": " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return {};
}

// A file system in an image of its own, mounted while this lives.
class Mount
{
public:
    explicit Mount(const QString &kind)
    {
        image_ = scratch_.filePath("disk.img");
        place_ = scratch_.filePath("mounted");
        QDir().mkpath(place_);
        QFile img(image_);
        // 64 << 20 is 64 MiB, which is enough room to format the image and hold a game with its
        // pictures.
        if (!img.open(QIODevice::WriteOnly) || !img.resize(64 << 20)) {
            why = "no room for an image";
            return;
        }
        img.close();
        // exFAT is mounted from a loop device that losetup attaches, while ntfs-3g is handed the
        // image file itself with its loop option.
        if (kind == "exFAT") {
            why = run("mkfs.exfat", {image_});
            if (why.isEmpty()) {
                QProcess losetup;
                // -f takes the first free loop device and --show prints its name. loop_ keeps that
                // name so the destructor can detach it.
                losetup.start("losetup", {"-f", "--show", image_});
                losetup.waitForFinished();
                loop_ = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
                // Empty output means no device was attached, so losetup's error output becomes the
                // reason. Otherwise the reason is whatever the mount command reports.
                why = loop_.isEmpty() ? QString::fromLocal8Bit(losetup.readAllStandardError())
                                      : run("mount.exfat-fuse", {loop_, place_});
            }
        } else {
            why = run("mkntfs", {"-F", "-Q", image_});
            if (why.isEmpty())
                why = run("ntfs-3g", {"-o", "loop", image_, place_});
        }
        // The destructor unmounts only when every step succeeded. It detaches a loop device
        // whenever one was attached, even if the mount failed.
        mounted_ = why.isEmpty();
    }
    ~Mount()
    {
        // The file system is unmounted before the loop device it sits on is detached.
        if (mounted_)
            run("umount", {place_});
        if (!loop_.isEmpty())
            run("losetup", {"-d", loop_});
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    fs::path path() const { return place_.toStdString(); }
    QString why; // empty once mounted

private:
    // The destructor body runs before any member is destroyed, so the image and mount point still
    // exist while they are unmounted and detached.
    QTemporaryDir scratch_;
    QString image_, place_, loop_;
    bool mounted_ = false;
};

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path &file, const std::string &bytes)
{
    // Any existing file is truncated, and a write error goes unreported.
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

class ForeignFileSystemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("mounting exFAT and NTFS images needs root (as CI runs)");
        host::installFonts();
    }

    void aGameWorksThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("exFAT") << "exFAT";
        QTest::newRow("NTFS") << "NTFS";
    }
    void aGameWorksThere()
    {
        QFETCH(QString, kind);
        Mount mount(kind);
        // A machine without the FUSE drivers or loop devices skips the row instead of failing it.
        if (!mount.why.isEmpty())
            QSKIP(qPrintable("cannot mount " + kind + " here: " + mount.why));
        GameFolder source;
        source.populate();
        const fs::path game = mount.path() / "war game";
        fs::create_directories(game / "pictures");
        // The folder name contains a space, which the path handling must cope with on these file
        // systems.
        for (const auto &[name, bytes] : source.snapshot())
            writeFile(game / name, bytes);
        const std::string face = makeBitmap(80, 80, 250, 200, 0);
        writeFile(game / "pictures/face.bmp", face);

        SystemFileOps files(FolderHandle::open(game));
        InFolder in(game);
        MessageRecorder messages;
        Currentplayer = 0;
        // The lock, made where the file system has no links.
        const FolderHandle handle = FolderHandle::open(game);
        auto lock = lockGame(handle);
        QVERIFY(lock);
        QVERIFY(fs::is_regular_file(game / GameLock::FileName));
        auto form = openEditor(files, nullptr, lock.get());
        QVERIFY(form);
        form->show();
        // Opening the editor makes a working copy of each portrait, and 1.bmp must match
        // player1.bmp byte for byte.
        QCOMPARE(readFile(game / "1.bmp"), source.read("player1.bmp"));

        // Switching, typing, an attribute, and a picture through the chooser.
        form->Command4_Click(2);
        QTRY_VERIFY(ui(*form).Image1->hasPicture()); // decoded apart
        ui(*form).Text1->setText("Foreign");
        form->Command2_Click();
        form->Option1_Click(5);
        form->Command6_Click();
        Form2 *chooser = form->chooser();
        QVERIFY(chooser);
        ui(chooser).Dir1->setPath(QString::fromStdString((game / "pictures").string()));
        // The listing is filled in apart from the UI thread, so the row is looked up only once it
        // is done. If face.bmp were absent, indexOf would give -1 and the index would be invalid.
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        const QModelIndex row = ui(chooser).File1->model()->index(
            static_cast<int>(ui(chooser).File1->fileNames().indexOf("face.bmp")), 0);
        ui(chooser).File1->setCurrentIndex(row);
        chooser->Command1_Click();
        // Index 2 is the third player, so the chosen picture replaces working copy 3.bmp. The save
        // then writes roster entry back[2] and player3.bmp.
        QCOMPARE(readFile(game / "3.bmp"), face);

        form->Command5_Click();
        // Exactly one message, the save's, is expected so far.
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QCOMPARE(messages.messages[0].title, QString("Saved"));
        QCOMPARE(readFile(game / "player3.bmp"), face);
        PlayerRoster back;
        RosterFile::read(files, "players.dat", back);
        QCOMPARE(back[2].name, std::string("Foreign"));
        QCOMPARE(int(back[2].weakness), 5);

        QVERIFY(form->close());
        // The form is destroyed before the lock is released, matching the order in which they were
        // made.
        form.reset();
        lock.reset();
        // Closing after a save adds no further message.
        QCOMPARE(messages.messages.size(), std::size_t(1));
        // Once the editor is gone, no working copy, lock or journal may be left: only the game's
        // player files and the pictures folder.
        for (const auto &entry : fs::directory_iterator(game)) {
            const std::string name = entry.path().filename().string();
            QVERIFY2(name.starts_with("player") || name == "pictures", name.c_str());
        }
    }
};

QTEST_MAIN(ForeignFileSystemTest)
#include "tst_foreignfs.moc"
