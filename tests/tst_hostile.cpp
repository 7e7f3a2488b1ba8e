// Hostile things where the editor expects a file: pipes, folders, sockets, devices and huge
// files, at each place a file is read. Each is refused with its message, at once, and
// nothing changes.
#include "support/Controls.h"
#include "support/EditorSession.h"
#include "support/GameFolder.h"
#include "support/HostilePictures.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "folder/Replacement.h"
#include "roster/PortraitStore.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QStringListModel>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Puts a thing of kind at file, in place of whatever was there.
void makeHostile(const fs::path &file, const QString &kind)
{
    fs::remove_all(file);
    if (kind == "pipe") {
        QCOMPARE(::mkfifo(file.c_str(), 0644), 0);
    } else if (kind == "folder") {
        fs::create_directories(file / "inside");
    } else if (kind == "socket") {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(file.native().size() < sizeof address.sun_path);
        std::strcpy(address.sun_path, file.c_str());
        QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(s);
    } else if (kind == "link to a device") {
        fs::create_symlink("/dev/zero", file);
    }
}

} // namespace

class HostileTest : public QObject
{
    Q_OBJECT

    void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe") << "pipe"
                              << "is a named pipe, not a file";
        QTest::newRow("folder") << "folder"
                                << "is a folder, not a file";
        QTest::newRow("socket") << "socket"
                                << "is a socket, not a file";
        QTest::newRow("oversized") << "oversized"
                                   << "is far too large for a game file";
    }
    // A sparse file of 2 GiB: large on paper, nothing on the disk.
    static void growSparse(const fs::path &file)
    {
        std::FILE *f = std::fopen(file.c_str(), "wb");
        QVERIFY(f);
        std::fclose(f);
        fs::resize_file(file, std::uint64_t(2) << 30);
    }

private slots:
    void init() { Currentplayer = 0; }

    // A game file that links to a device is an absolute link: refused as such.
    void atStartUp_data()
    {
        kinds();
        QTest::newRow("link to a device") << "link to a device"
                                          << "is an absolute link, to";
    }
    void atStartUp()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        for (const std::string name : {"players.dat", "player3.bmp"}) {
            GameFolder folder;
            folder.populate();
            if (kind == "oversized")
                growSparse(folder / name);
            else
                makeHostile(folder / name, kind);
            const auto before = folder.snapshot();
            InFolder in(folder.path());
            MessageRecorder messages;
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!openEditor(folder.ops()));
            QVERIFY2(clock.elapsed() < 2000, name.c_str());
            QCOMPARE(messages.messages.size(), std::size_t(1));
            QVERIFY2(
                messages.messages[0].text.contains(QString::fromStdString(name) + ": " + message),
                qPrintable(messages.messages[0].text));
            QVERIFY(folder.snapshot() == before);
        }
    }

    // A working copy that is no file shows as an empty portrait, silently, at once.
    void atASwitch_data()
    {
        kinds();
        QTest::newRow("link to a device") << "link to a device"
                                          << "";
    }
    void atASwitch()
    {
        QFETCH(QString, kind);
        EditorSession s;
        QVERIFY(s.open());
        if (kind == "oversized")
            growSparse(s.folder / "3.bmp");
        else
            makeHostile(s.folder / "3.bmp", kind);
        QElapsedTimer clock;
        clock.start();
        s.form->Command4_Click(2);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!ui(*s.form).Image1->hasPicture());
        QVERIFY(s.messages.messages.empty());
    }

    // The chooser's "Load" on a thing picked as a picture: its message, the chooser open,
    // the portrait and working copy unchanged.
    // A picked file is the user's: its link is followed, and the device then refused.
    void inTheChooser_data()
    {
        kinds();
        QTest::newRow("link to a device") << "link to a device"
                                          << "is a device, not a file";
    }
    void inTheChooser()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        EditorSession s;
        QVERIFY(s.open());
        fs::create_directory(s.folder / "pictures");
        if (kind == "oversized") {
            growSparse(s.folder / "pictures/pick.bmp");
            message = "not a picture that can be read";
        } else {
            makeHostile(s.folder / "pictures/pick.bmp", kind);
        }
        const auto before = s.folder.snapshot();
        s.form->Command6_Click();
        Form2 *chooser = s.form->chooser();
        QVERIFY(chooser);
        ui(chooser).Dir1->setPath(QString::fromStdString((s.folder / "pictures").string()));
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        // Listed or not (a folder is not), the name is what "Load" takes.
        auto *names = static_cast<QStringListModel *>(ui(chooser).File1->model());
        names->setStringList({"pick.bmp"});
        ui(chooser).File1->setCurrentIndex(names->index(0, 0));
        QElapsedTimer clock;
        clock.start();
        chooser->Command1_Click();
        QVERIFY(clock.elapsed() < 100);
        QCOMPARE(s.messages.messages.size(), std::size_t(1));
        QVERIFY2(s.messages.messages[0].text.contains("pick.bmp: " + message),
                 qPrintable(s.messages.messages[0].text));
        QCOMPARE(s.form->chooser(), chooser);
        QVERIFY(s.folder.snapshot() == before);
    }

    // A drawing named .bmp costs as much as its content asks (SVG: every shape drawn), so it
    // is never given to the image plugins: an empty portrait, and "not a picture" in the
    // chooser. The drawing here is small; a planted one would hold the editor for minutes.
    void aDrawingIsNeverDecoded()
    {
        const std::string drawing =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"80\">"
            "<circle cx=\"40\" cy=\"40\" r=\"30\" fill=\"red\"/></svg>\n";
        EditorSession s;
        s.folder.write("player1.bmp", drawing);
        s.folder.write("player2.bmp", drawing);
        QVERIFY(s.open());
        QVERIFY(!ui(*s.form).Image1->hasPicture());
        s.form->Command4_Click(1);
        QVERIFY(!ui(*s.form).Image1->hasPicture());
        QVERIFY(s.messages.messages.empty());

        fs::create_directory(s.folder / "pictures");
        s.folder.write("pictures/drawing.bmp", drawing);
        s.form->Command6_Click();
        Form2 *chooser = s.form->chooser();
        ui(chooser).Dir1->setPath(QString::fromStdString((s.folder / "pictures").string()));
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        ui(chooser).File1->setCurrentIndex(ui(chooser).File1->model()->index(0, 0));
        chooser->Command1_Click();
        QCOMPARE(s.messages.messages.size(), std::size_t(1));
        QVERIFY2(s.messages.messages[0].text.contains("drawing.bmp: not a picture"),
                 qPrintable(s.messages.messages[0].text));
        QCOMPARE(s.folder.read("2.bmp"), drawing); // the working copy as it was
    }

    // A portrait that cannot be shown (more pixels than any working copy may hold, or a
    // bitmap header claiming the most a bitmap can) shows as an empty image, silently but
    // for its reason in the box, at start-up and at a switch, and the next portrait shows.
    void aPortraitThatCannotBeShownShowsEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("a PNG of 10000 by 10000")
            << pngClaiming(QSize(10000, 10000)) << "it is 10000 by 10000 pixels";
        QTest::newRow("a bitmap claiming 2^31 by 2^31")
            << bitmapHeaders(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 54, 0) << "it is cut short";
    }
    void aPortraitThatCannotBeShownShowsEmpty()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        EditorSession s;
        s.folder.write("player1.bmp", bytes.toStdString());
        s.folder.write("player2.bmp", bytes.toStdString());
        QVERIFY(s.open());
        QVERIFY(!ui(*s.form).Image1->hasPicture());
        QVERIFY2(ui(*s.form).Image1->toolTip().contains(why),
                 qPrintable(ui(*s.form).Image1->toolTip()));
        s.form->Command4_Click(1);
        QTRY_VERIFY(ui(*s.form).Image1->toolTip().startsWith("player2.bmp is not shown: " + why));
        QVERIFY(!ui(*s.form).Image1->hasPicture());
        s.form->Command4_Click(2); // a portrait that is a picture still shows
        QTRY_VERIFY(ui(*s.form).Image1->hasPicture());
        QVERIFY(s.messages.messages.empty());
    }

    // A text far past any toolkit limit survives showing, switching and saving.
    void aLongTextSurvivesByteForByte_data()
    {
        QTest::addColumn<int>("nameSize");
        QTest::addColumn<int>("otherSize"); // of the description and the power name
        QTest::newRow("past the box's own limit") << 40000 << 40000;
        // The whole file one byte under its limit: one name takes nearly all of it.
        const int rest = static_cast<int>(GameFolder::sampleRosterText().size()) -
                         static_cast<int>(GameFolder::sampleRoster()[1].name.size());
        QTest::newRow("a players.dat just under its limit")
            << static_cast<int>(WholeFileLimit) - 1 - rest - 1 << 0;
    }
    void aLongTextSurvivesByteForByte()
    {
        QFETCH(int, nameSize);
        QFETCH(int, otherSize);
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[1].name = std::string(static_cast<std::size_t>(nameSize), 'n') + "\xE9";
        if (otherSize > 0) {
            roster[1].description = std::string(static_cast<std::size_t>(otherSize), 'd');
            roster[1].powerName = std::string(static_cast<std::size_t>(otherSize), 'p');
        }
        EditorSession s(roster);
        QVERIFY(s.open());
        const std::string file = s.folder.read("players.dat");
        QVERIFY(file.size() < WholeFileLimit);
        s.form->Command4_Click(1);
        // Whole in the box, but only its start laid out.
        QCOMPARE(ui(*s.form).Text1->wholeText().size(), qsizetype(nameSize + 1));
        QCOMPARE(ui(*s.form).Text1->text().size(), qsizetype(host::TextBox::ShownLimit));
        s.form->Command3_Click();
        s.form->Command4_Click(0);
        s.form->Command4_Click(1);
        s.form->Command5_Click();
        QCOMPARE(s.messages.messages.back().title, QString("Saved"));
        QCOMPARE(s.folder.read("players.dat"), file);
        QVERIFY(s.form->roster() == roster);
    }
};

QTEST_MAIN(HostileTest)
#include "tst_hostile.moc"
