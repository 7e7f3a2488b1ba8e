// Start-up, switching players, saving and closing, in a real temporary game folder.
#include "support/Controls.h"
#include "support/EditorSession.h"
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"
#include "support/HostilePictures.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "editor/Form1.h"
#include "folder/FileOps.h"
#include "host/OptionGroup.h"
#include "host/PictureBox.h"
#include "host/Plurals.h"
#include "host/TextBox.h"
#include "roster/GameFiles.h"
#include "roster/RosterFile.h"
#include "support/Loaders.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

const std::vector<std::string> gameFiles = {"players.dat", "player1.bmp", "player2.bmp",
                                            "player3.bmp", "player4.bmp", "player5.bmp",
                                            "player6.bmp", "player7.bmp", "player8.bmp"};

// The picture in a file of the folder, as the portrait box shows it.
QImage pictureOf(const GameFolder &folder, const std::string &name)
{
    return asShown(decodeHere(QString::fromStdString((folder / name).string())));
}

std::string rosterText(const PlayerRoster &roster)
{
    std::string text;
    for (int slot = 0; slot < PlayerCount; ++slot)
        text += RosterFile::recordText(roster[slot]);
    return text;
}

} // namespace

class EditorTest : public QObject
{
    Q_OBJECT

private slots:
    // A game the user may not save is said once the window is up, in a notice that holds
    // nothing up: the editor goes on answering, and the notice names each file and why.
    void aReadOnlyGameIsNoticedAtOnce_data()
    {
        QTest::addColumn<QStringList>("readOnly"); // no write bit: for root too
        QTest::newRow("a game that can be saved") << QStringList();
        QTest::newRow("players.dat read-only") << QStringList{"players.dat"};
        QTest::newRow("two portraits read-only") << QStringList{"player3.bmp", "player7.bmp"};
    }
    void aReadOnlyGameIsNoticedAtOnce()
    {
        QFETCH(QStringList, readOnly);
        EditorSession s;
        for (const QString &name : readOnly)
            QCOMPARE(::chmod((s.folder / name.toStdString()).c_str(), 0444), 0);
        QVERIFY(s.open());
        QMessageBox *notice = nullptr;
        const auto findNotice = [&] {
            notice = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "Notice" && w->isVisible())
                    notice = qobject_cast<QMessageBox *>(w);
            }
            return notice != nullptr;
        };
        if (readOnly.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(!findNotice());
            return;
        }
        QTRY_VERIFY(findNotice());
        QVERIFY(!notice->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        for (const QString &name : readOnly)
            QVERIFY2(notice->text().contains(name + ": is read-only for you"),
                     qPrintable(notice->text()));
        QVERIFY(s.messages.messages.empty()); // no modal box came first
        s.form->Command4_Click(1);            // the editor answers while it is shown
        QCOMPARE(Currentplayer, 1);
        notice->close();
    }

    void init() { Currentplayer = 0; }

    void startsOnPlayerOne()
    {
        EditorSession s;
        QVERIFY(s.open());
        const PlayerRecord first = GameFolder::sampleRoster()[0];

        QCOMPARE(ui(*s.form).Label1->text(), QString("Player #1"));
        QCOMPARE(ui(*s.form).Label2->text(), QString("Strength"));
        QCOMPARE(int(s.form->currentPage()), int(StrengthPage));
        QCOMPARE(ui(*s.form).selectedOption(), int(first.strength));
        QCOMPARE(ui(*s.form).Text1->text(), QString::fromStdString(first.name));
        QCOMPARE(ui(*s.form).Text2->text(), QString::fromStdString(first.description));
        QCOMPARE(ui(*s.form).Text3->text(), QString::fromStdString(first.powerName));
        // The portrait, once decoded apart: the window did not wait for it.
        QTRY_COMPARE(shownIn(ui(*s.form).Image1), pictureOf(s.folder, "1.bmp"));
        QVERIFY(s.form->roster() == GameFolder::sampleRoster()); // no design text got in
        for (int player = 1; player <= PlayerCount; ++player) {
            QCOMPARE(s.folder.read(std::to_string(player) + ".bmp"),
                     s.folder.read("player" + std::to_string(player) + ".bmp"));
        }
        QVERIFY(s.messages.messages.empty());
    }

    // The road a user takes most: pick a player, change an attribute, save.
    void typicalRoad()
    {
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[2].weakness = 0;
        EditorSession s(roster);
        QVERIFY(s.open());

        click(ui(*s.form).Command4[2]);
        QCOMPARE(Currentplayer, 2);
        QCOMPARE(ui(*s.form).Label1->text(), QString("Player #3"));
        QCOMPARE(ui(*s.form).Label2->text(), QString("Strength"));
        QCOMPARE(ui(*s.form).selectedOption(), int(roster[2].strength));
        QVERIFY(!ui(*s.form).Option1[0]->isEnabled()); // its weakness, Direct Attacks
        QCOMPARE(ui(*s.form).Text1->text(), QString::fromStdString(roster[2].name));
        QCOMPARE(ui(*s.form).Text2->text(), QString::fromStdString(roster[2].description));
        QCOMPARE(ui(*s.form).Text3->text(), QString::fromStdString(roster[2].powerName));
        QCOMPARE(shownIn(ui(*s.form).Image1), pictureOf(s.folder, "3.bmp"));

        click(ui(*s.form).Command2);
        QCOMPARE(ui(*s.form).Label2->text(), QString("Weakness"));
        click(ui(*s.form).Option1[3]);
        QCOMPARE(ui(*s.form).Option1[3]->text(), QString("Air Units"));
        QCOMPARE(int(s.form->roster()[2].weakness), 3);

        const auto portraitsBefore = s.folder.snapshot();
        click(ui(*s.form).Command5);
        QCOMPARE(s.messages.messages.size(), std::size_t(1));
        QCOMPARE(s.messages.messages[0].title, QString("Saved"));
        QCOMPARE(s.messages.messages[0].text, QString("Player data has been saved"));
        QCOMPARE(s.messages.messages[0].icon, QMessageBox::NoIcon); // a plain box, as ever
        roster[2].weakness = 3;
        QCOMPARE(s.folder.read("players.dat"), rosterText(roster));
        for (int player = 1; player <= PlayerCount; ++player) {
            const std::string portrait = "player" + std::to_string(player) + ".bmp";
            QCOMPARE(s.folder.read(portrait), portraitsBefore.at(portrait));
            QCOMPARE(s.folder.read(std::to_string(player) + ".bmp"), portraitsBefore.at(portrait));
        }
        QCOMPARE(int(s.form->currentPage()), int(StrengthPage)); // saving lands on Strength
        QCOMPARE(Currentplayer, 2);
    }

    void typedTextsSurviveSwitching()
    {
        EditorSession s;
        QVERIFY(s.open());
        const std::string fileBefore = s.folder.read("players.dat");

        type(ui(*s.form).Text1, QString::fromUtf8("Réna"));
        type(ui(*s.form).Text2, "A new description");
        click(ui(*s.form).Command3);
        type(ui(*s.form).Text3, "Storm");
        click(ui(*s.form).Command4[5]);
        QCOMPARE(ui(*s.form).Text1->text(), QString("Name 6"));
        click(ui(*s.form).Command4[0]);
        QCOMPARE(ui(*s.form).Text1->text(), QString::fromUtf8("Réna"));
        QCOMPARE(ui(*s.form).Text2->text(), QString("A new description"));
        QCOMPARE(ui(*s.form).Text3->text(), QString("Storm"));
        QCOMPARE(s.form->roster()[0].name, std::string("R\xE9na"));
        QCOMPARE(s.folder.read("players.dat"), fileBefore); // nothing saved yet
    }

    void clickingThePlayerShownStoresAndReloads()
    {
        EditorSession s;
        QVERIFY(s.open());
        click(ui(*s.form).Command4[3]);
        click(ui(*s.form).Command3);
        type(ui(*s.form).Text3, "Changed power");
        s.folder.write("green.bmp", makeBitmap(80, 80, 1, 250, 1));
        loadInChooser(*s.form, "green.bmp");
        const PlayerRoster rosterBefore = s.form->roster();

        click(ui(*s.form).Command4[3]);
        QCOMPARE(int(s.form->currentPage()), int(StrengthPage));
        QCOMPARE(ui(*s.form).Label2->text(), QString("Strength"));
        QCOMPARE(s.form->roster()[3].powerName, std::string("Changed power"));
        QCOMPARE(ui(*s.form).Text3->text(), QString("Changed power"));
        QCOMPARE(shownIn(ui(*s.form).Image1), pictureOf(s.folder, "4.bmp"));
        PlayerRoster expected = rosterBefore;
        expected[3].powerName = "Changed power";
        QVERIFY(s.form->roster() == expected);
    }

    // The keys a keyboard user expects: Ctrl+S saves, Alt+1 to Alt+8 show the players; no
    // key closes the window, and Enter and Esc press no button.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown"); // the player label afterwards
        QTest::addColumn<bool>("saved");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << "Player #2"
                                << true;
        QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << "Player #1" << false;
        QTest::newRow("Alt+8") << int(Qt::Key_8) << int(Qt::AltModifier) << "Player #8" << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "Player #2" << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << "Player #2" << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << "Player #2"
                                << false;
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "Player #2"
                                << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        QFETCH(bool, saved);
        EditorSession s;
        QVERIFY(s.open());
        s.form->Command4_Click(1);
        type(ui(*s.form).Text1, "Typed");
        ui(*s.form).Command3->setFocus(); // Enter on a focused button must not press it
        QCOMPARE(QApplication::focusWidget(), ui(*s.form).Command3);
        QTest::keyClick(ui(*s.form).Command3, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(s.form->isVisible());
        QCOMPARE(ui(*s.form).Label1->text(), shown);
        // The focused Power button was not pressed.
        QCOMPARE(ui(*s.form).Label2->text(), QString("Strength"));
        QCOMPARE(s.messages.messages.size(), std::size_t(saved ? 1 : 0));
        if (saved) {
            QCOMPARE(s.messages.messages[0].title, QString("Saved"));
            QVERIFY(s.folder.read("players.dat").find("Typed") != std::string::npos);
        }
    }

    // Alt+N with the focus in the options, on any page: the switch shows the Strength page,
    // and the focus goes to the new player's selected option there, so that Down selects
    // the next one, as it does after a click.
    void theFocusFollowsTheSelectedOptionAfterASwitch_data()
    {
        QTest::addColumn<int>("page"); // 0 Strength, 1 Weakness, 2 Power
        QTest::newRow("from the Strength page") << 0;
        QTest::newRow("from the Weakness page") << 1;
        QTest::newRow("from the Power page") << 2;
    }
    void theFocusFollowsTheSelectedOptionAfterASwitch()
    {
        QFETCH(int, page);
        EditorSession s;
        QVERIFY(s.open());
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        const auto options = ui(*s.form).Option1;
        const auto value = [&](int slot, int of) {
            const auto &player = s.form->roster()[static_cast<std::size_t>(slot)];
            return int(of == 0 ? player.strength : of == 1 ? player.weakness : player.power);
        };
        const auto selected = [&] {
            for (int i = 0; i < int(std::size(options)); ++i) {
                if (options[i]->isChecked())
                    return i;
            }
            return -1;
        };
        click(page == 0   ? ui(*s.form).Command1
              : page == 1 ? ui(*s.form).Command2
                          : ui(*s.form).Command3);
        const int focused = value(0, page);
        QCOMPARE(selected(), focused);
        options[focused]->setFocus();
        // A player whose strength is another option than the one focused.
        int other = 1;
        while (other < PlayerCount && value(other, 0) == focused)
            ++other;
        QVERIFY(other < PlayerCount);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_1 + other), Qt::AltModifier);
        QCOMPARE(ui(*s.form).Label1->text(), "Player #" + QString::number(other + 1));
        QCOMPARE(ui(*s.form).Label2->text(), QString("Strength"));
        QCOMPARE(selected(), value(other, 0));
        QCOMPARE(QApplication::focusWidget(), options[value(other, 0)]);

        // Down (Up from the last option): it chooses, and the ring is on what it chose.
        const int before = value(other, 0);
        bool below = false;
        for (int i = before + 1; i < int(std::size(options)); ++i)
            below = below || (options[i]->isEnabled() && options[i]->isVisible());
        QTest::keyClick(QApplication::focusWidget(), below ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(selected() >= 0 && selected() != before);
        QCOMPARE(value(other, 0), selected());
        QCOMPARE(QApplication::focusWidget(), options[selected()]);
    }

    // The option the focus is on goes grey (the new player's weakness) or hidden (the
    // seventh, off the Power page) at the switch: the focus stays in the options, on the
    // chosen one, where the toolkit would have moved it on to the next control.
    void theFocusStaysInTheOptionsWhenItsOptionGoes_data()
    {
        QTest::addColumn<int>("page"); // 0 Strength, 2 Power
        QTest::addColumn<int>("focused");
        QTest::newRow("its option greyed") << 0 << 0;
        QTest::newRow("its option hidden") << 2 << 6;
    }
    void theFocusStaysInTheOptionsWhenItsOptionGoes()
    {
        QFETCH(int, page);
        QFETCH(int, focused);
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[0].strength = 0; // player 1: Direct Attacks, and the seventh power
        roster[0].weakness = 5;
        roster[0].power = 6;
        roster[1].strength = 1; // player 2: Ranged Attacks, weak in Direct Attacks
        roster[1].weakness = 0;
        EditorSession s(roster);
        QVERIFY(s.open());
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        const auto options = ui(*s.form).Option1;
        click(page == 0 ? ui(*s.form).Command1 : ui(*s.form).Command3);
        options[focused]->setFocus();
        QCOMPARE(QApplication::focusWidget(), options[focused]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::AltModifier);
        QCOMPARE(ui(*s.form).Label1->text(), QString("Player #2"));
        QVERIFY(!options[focused]->isEnabled() || options[focused]->isHidden());
        QCOMPARE(QApplication::focusWidget(), options[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(int(s.form->roster()[1].strength), 2); // Down chose Land Units
        QCOMPARE(QApplication::focusWidget(), options[2]);
    }

    void saveWritesTheTextsOnScreen()
    {
        EditorSession s;
        QVERIFY(s.open());
        click(ui(*s.form).Command4[7]);
        type(ui(*s.form).Text1, "Typed last");
        click(ui(*s.form).Command5);
        PlayerRoster back;
        RosterFile::read(s.folder.ops(), "players.dat", back);
        QCOMPARE(back[7].name, std::string("Typed last"));
        QCOMPARE(ui(*s.form).Text1->text(), QString("Typed last"));
    }

    // A working copy that cannot be shown shows an empty portrait, no message; the box says
    // why, in its tooltip and to a screen reader.
    void unreadableWorkingCopyShowsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: the working copy is gone
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray() << "its working copy is gone";
        QTest::newRow("not a picture") << QByteArray("garbage") << "it is not a picture";
        const std::string bmp = makeBitmap(80, 80, 1, 2, 3);
        QTest::newRow("truncated")
            << QByteArray::fromStdString(bmp.substr(0, 1000)) << "it is cut short";
        std::string huge = bmp;
        huge[18] = huge[19] = huge[22] = huge[23] = '\x7F'; // claims 32639 by 32639 pixels
        QTest::newRow("a header claiming a huge size")
            << QByteArray::fromStdString(huge) << "it is cut short";
        QTest::newRow("a PNG of 10000 by 10000 pixels")
            << pngClaiming(QSize(10000, 10000))
            << "it is 10000 by 10000 pixels, more than the 50 million Varnoth shows";
    }
    void unreadableWorkingCopyShowsNoPicture()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        EditorSession s;
        QVERIFY(s.start());
        QTRY_VERIFY(!shownIn(ui(*s.form).Image1).isNull());
        QVERIFY(ui(*s.form).Image1->toolTip().isEmpty());
        if (content.isNull())
            std::filesystem::remove(s.folder / "2.bmp");
        else
            s.folder.write("2.bmp", content.toStdString());
        s.form->Command4_Click(1);
        const QString said = "player2.bmp is not shown: " + why;
        QTRY_COMPARE(ui(*s.form).Image1->toolTip(), said);
        QCOMPARE(ui(*s.form).Image1->accessibleDescription(), said);
        // Still an image to a screen reader, not a text (a label shows no pixels), and what
        // it reads is why.
        QAccessibleInterface *image = QAccessible::queryAccessibleInterface(ui(*s.form).Image1);
        QCOMPARE(image->role(), QAccessible::Graphic);
        QCOMPARE(image->text(QAccessible::Description), said);
        QVERIFY(shownIn(ui(*s.form).Image1).isNull());
        QVERIFY(ui(*s.form).Image1->pixmap().isNull());
        QVERIFY(s.messages.messages.empty());
        s.form->Command4_Click(0); // a portrait shown says nothing of the one before
        QTRY_VERIFY(!shownIn(ui(*s.form).Image1).isNull());
        QVERIFY(ui(*s.form).Image1->toolTip().isEmpty());
    }

    // A killed save's temporaries go once the window is up (reading a folder of many files
    // must not hold the window back), or at the latest when it closes; the user's own files
    // stay, however they are named.
    void leftoversOfAKilledSaveGoOnceTheWindowIsUp_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("closed before it was ever shown") << false;
    }
    void leftoversOfAKilledSaveGoOnceTheWindowIsUp()
    {
        QFETCH(bool, shown);
        EditorSession s;
        s.folder.write(".players.dat.varnoth-0123456789ab.tmp", "half a roster");
        s.folder.write(".player3.bmp.varnoth-00000000ffff.tmp", "half a picture");
        s.folder.write(".notes.varnoth-mine.tmp", "the user's own file");
        s.folder.write(".notes.varnoth-0123456789ab.tmp", "a file of the user's, named alike");
        QVERIFY(s.start());
        QVERIFY(s.folder.exists(".players.dat.varnoth-0123456789ab.tmp")); // not before
        if (shown) {
            s.form->show();
            QTRY_VERIFY(!s.folder.exists(".players.dat.varnoth-0123456789ab.tmp"));
        } else {
            s.form->close();
        }
        QVERIFY(!s.folder.exists(".players.dat.varnoth-0123456789ab.tmp"));
        QVERIFY(!s.folder.exists(".player3.bmp.varnoth-00000000ffff.tmp"));
        QCOMPARE(s.folder.read(".notes.varnoth-mine.tmp"), std::string("the user's own file"));
        QCOMPARE(s.folder.read(".notes.varnoth-0123456789ab.tmp"),
                 std::string("a file of the user's, named alike"));
    }

    void closingWithoutSavingChangesNoGameFile()
    {
        EditorSession s;
        s.folder.write("grey.bmp", makeBitmap(80, 80, 9, 9, 9));
        const auto before = s.folder.snapshot();
        QVERIFY(s.open());
        type(ui(*s.form).Text1, "Unsaved");
        s.form->Command2_Click();
        click(ui(*s.form).Option1[4]);
        loadInChooser(*s.form, "grey.bmp");
        QCOMPARE(s.folder.read("1.bmp"), makeBitmap(80, 80, 9, 9, 9));
        QVERIFY(s.form->close());
        s.form.reset();
        QVERIFY(s.folder.snapshot() == before); // and no working copy is left
        QVERIFY(s.messages.messages.empty());
    }

    void startUpFailures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("no players.dat")
            << "remove players.dat"
            << "There is no game in FOLDER: the folder holds no players.dat.";
        QTest::newRow("40 lines")
            << "cut players.dat"
            << "players.dat, line 41 (player 7's special power): missing (the file "
               "ends after line 40; it needs 48 lines).";
        QTest::newRow("a bad number line")
            << "spoil line 28"
            << "players.dat, line 28 (player 5's weakness): expected one of the game's unit "
               "category codes, found \"x\". The codes are 0: Direct Attacks; 1: Ranged Attacks; "
               "2: Land Units; 3: Air Units; 4: Sea Units; 5: None.";
        QTest::newRow("no player5.bmp")
            << "remove player5.bmp"
            << "player5.bmp: is not in the game folder. The game needs a portrait for each of "
               "its eight players: put a bitmap there under that name (a copy of another "
               "player's portrait will do), then open the game again.";
        QTest::newRow("a folder named 3.bmp")
            << "folder 3.bmp"
            << "3.bmp is a folder in the game folder, and Varnoth keeps player 3's working copy "
               "under that name while the game is open: rename or move it, then open the game "
               "again.";
        QTest::newRow("a picture of the user's named 5.bmp")
            << "picture 5.bmp"
            << "5.bmp is in the game folder, and Varnoth keeps player 5's working copy under "
               "that name while the game is open: rename or move it, then open the game again.";
    }
    void startUpFailures()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        GameFolder folder;
        folder.populate();
        std::string text = folder.read("players.dat");
        if (damage == "remove players.dat") {
            std::filesystem::remove(folder / "players.dat");
        } else if (damage == "remove player5.bmp") {
            std::filesystem::remove(folder / "player5.bmp");
        } else if (damage == "folder 3.bmp") {
            std::filesystem::create_directories(folder / "3.bmp" / "inside");
        } else if (damage == "picture 5.bmp") {
            folder.write("5.bmp", makeBitmap(80, 80, 1, 2, 3));
        } else {
            std::size_t at = 0;
            const int lines = damage == "cut players.dat" ? 40 : 27;
            for (int i = 0; i < lines; ++i)
                at = text.find("\r\n", at) + 2;
            folder.write("players.dat",
                         damage == "cut players.dat"
                             ? text.substr(0, at)
                             : text.substr(0, at) + "x" + text.substr(text.find("\r\n", at)));
        }
        const auto before = folder.snapshot();
        InFolder in(folder.path());
        MessageRecorder messages;

        QVERIFY(!openEditor(folder.ops()));
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QCOMPARE(messages.messages[0].title, QString("Varnoth"));
        message.replace("FOLDER", QDir::currentPath());
        QVERIFY2(messages.messages[0].text.contains(message + "\n"),
                 qPrintable(messages.messages[0].text));
        QVERIFY(folder.snapshot() == before); // no working copy left, no game file changed
    }

    // Every single step of a start-up failing in turn: a message, and the folder as it was.
    void startUpFailureAtEachStep()
    {
        int steps = 0;
        {
            GameFolder folder;
            folder.populate();
            FaultyFileOps ops(folder.ops());
            QVERIFY(openEditor(ops));
            steps = ops.count();
        }
        QVERIFY(steps >= 1 + 8 * 5); // players.dat, then eight copies of several steps each
        for (int failing = 1; failing <= steps; ++failing) {
            GameFolder folder;
            folder.populate();
            const auto before = folder.snapshot();
            MessageRecorder messages;
            FaultyFileOps ops(folder.ops());
            ops.reset(failing);
            const auto form = openEditor(ops);
            const std::string failed = ops.log[static_cast<std::size_t>(failing - 1)];
            const std::string step = std::to_string(failing) + ": " + failed;
            const auto renamed = std::find_if(ops.log.rbegin(), ops.log.rend(), [](const auto &e) {
                return e.starts_with("rename");
            });
            const bool afterCopies =
                renamed != ops.log.rend() && failing > ops.log.rend() - renamed;
            if (failed == "status .varnoth-copies" ||
                (afterCopies && failed.starts_with("status"))) {
                // Looking for a record a killed editor left (there is none to read), or at the
                // game's files once opened (to tell later whether someone changed them).
                QVERIFY2(form, step.c_str());
                continue;
            }
            if (failed == "open 1.bmp" && form) {
                // Showing player 1's portrait, the last step: an empty portrait, silently.
                QVERIFY2(form, step.c_str());
                QVERIFY(!ui(*form).Image1->hasPicture());
                QVERIFY(messages.messages.empty());
                continue;
            }
            QVERIFY2(!form, step.c_str());
            QCOMPARE(messages.messages.size(), std::size_t(1));
            QVERIFY2(messages.messages[0].text.contains("Input/output error"), step.c_str());
            QVERIFY2(folder.snapshot() == before, step.c_str());
        }
    }

    // A save cut short whose roll-forward still cannot finish (a disk error at one rename):
    // the start-up says which files are saved and which not, and what stops it; once
    // mended, the next start finishes the save.
    void aSaveThatStillCannotFinishSaysWhatIsSaved()
    {
        GameFolder folder;
        folder.populate();
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[0].name = "Saved name";
        const auto failingRename = [](const std::string &op) { return op == "rename player3.bmp"; };
        {
            FaultyFileOps ops(folder.ops());
            GameFiles files(ops);
            files.open();
            ops.failIf = failingRename;
            QVERIFY_THROWS_EXCEPTION(UnfinishedSave, files.save(roster));
            files.discard();
        }
        const std::string newRoster = folder.read("players.dat");
        const std::string oldPortrait = folder.read("player3.bmp");

        InFolder in(folder.path());
        MessageRecorder messages;
        FaultyFileOps stillFailing(folder.ops());
        stillFailing.failIf = failingRename;
        QVERIFY(!openEditor(stillFailing));
        QCOMPARE(messages.messages.size(), std::size_t(1));
        const QString text = messages.messages[0].text;
        QVERIFY2(text.contains("its last save could not be finished") &&
                     text.contains("Saved: players.dat, player1.bmp, player2.bmp, player4.bmp") &&
                     text.contains("Not saved yet: player3.bmp.") &&
                     text.contains("What stops it: player3.bmp: could not be replaced: "
                                   "Input/output error") &&
                     !text.contains("No game file was changed"),
                 qPrintable(text));
        QVERIFY(folder.exists(".varnoth-save.journal"));
        QCOMPARE(folder.read("player3.bmp"), oldPortrait);

        const auto form = openEditor(folder.ops());
        QVERIFY(form);
        QCOMPARE(ui(*form).Text1->text(), QString("Saved name"));
        QVERIFY(!folder.exists(".varnoth-save.journal"));
        QCOMPARE(folder.read("players.dat"), newRoster);
    }

    // Portraits kept because their working copies went: said in the English form for the
    // number of them.
    void keptPortraitsAreCounted_data()
    {
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QString>("said");
        QTest::newRow("one") << QStringList{"5.bmp"}
                             << "The portrait of player 5 was kept as it was: its working copy "
                                "had gone missing";
        QTest::newRow("two") << QStringList{"5.bmp", "7.bmp"}
                             << "The portraits of players 5, 7 were kept as they were: their "
                                "working copies had gone missing";
    }
    void keptPortraitsAreCounted()
    {
        QFETCH(QStringList, gone);
        QFETCH(QString, said);
        host::installPluralForms();
        EditorSession s;
        QVERIFY(s.open());
        for (const QString &name : gone)
            std::filesystem::remove(s.folder / name.toStdString());
        s.form->Command5_Click();
        QCOMPARE(s.messages.messages.size(), std::size_t(1));
        QCOMPARE(s.messages.messages[0].title, QString("Saved"));
        QVERIFY2(s.messages.messages[0].text.contains(said),
                 qPrintable(s.messages.messages[0].text));
    }

    // A save that cannot work until something is changed does not say "try again".
    void aSaveRefusedSaysSomethingMustChange_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("tail");
        QTest::newRow("a disk error") << "io"
                                      << "Your changes are still here; try again.";
        QTest::newRow("a read-only players.dat")
            << "read-only"
            << "Saving again will not help until that is changed.";
    }
    void aSaveRefusedSaysSomethingMustChange()
    {
        QFETCH(QString, cause);
        QFETCH(QString, tail);
        EditorSession s;
        FaultyFileOps ops(s.folder.ops());
        QVERIFY(s.open(&ops));
        if (cause == "io")
            ops.failIf = [](const std::string &op) { return op.starts_with("write .players"); };
        else
            QCOMPARE(::chmod((s.folder / "players.dat").c_str(), 0444), 0);
        s.form->Command5_Click();
        QCOMPARE(s.messages.messages.size(), std::size_t(1));
        QCOMPARE(s.messages.messages[0].title, QString("Not saved"));
        QCOMPARE(s.messages.messages[0].icon, QMessageBox::Warning);
        QVERIFY2(s.messages.messages[0].text.endsWith(tail),
                 qPrintable(s.messages.messages[0].text));
    }

    void aWorkingCopyThatCannotBeDeletedIsReportedOnceAtClose()
    {
        EditorSession s;
        FaultyFileOps ops(s.folder.ops());
        QVERIFY(s.open(&ops));
        ops.failIf = [](const std::string &op) { return op == "remove 4.bmp"; };
        QVERIFY(s.form->close()); // closing goes on all the same
        QCOMPARE(s.messages.messages.size(), std::size_t(1));
        QVERIFY(s.messages.messages[0].text.contains("4.bmp: could not be deleted"));
        for (int player : {1, 2, 3, 5, 6, 7, 8})
            QVERIFY(!s.folder.exists(std::to_string(player) + ".bmp"));
    }

    // Every single step of a save failing in turn: each game file stays wholly old or
    // becomes wholly new, nothing temporary is left, the edits stay, and a retry saves.
    void saveFailureAtEachStep()
    {
        auto edit = [](Form1 &form, const GameFolder &folder) {
            ui(form).Text1->setText("Edited name");
            form.Command4_Click(4);
            form.Command3_Click();
            form.Option1_Click(2);
            form.Command4_Click(5);
            folder.write("six.bmp", makeBitmap(80, 80, 5, 5, 5));
            loadInChooser(form, "six.bmp");
        };
        // The folder but the record of the working copies, whose keys are new each time.
        const auto snapshotOf = [](const GameFolder &folder) {
            auto files = folder.snapshot();
            files.erase(".varnoth-copies");
            return files;
        };
        // The state a successful save leaves, and how many steps it takes.
        std::map<std::string, std::string> saved;
        int steps = 0;
        {
            GameFolder folder;
            folder.populate();
            InFolder in(folder.path()); // where the chooser opens
            FaultyFileOps ops(folder.ops());
            MessageRecorder messages;
            auto form = openEditor(ops);
            QVERIFY(form);
            edit(*form, folder);
            ops.reset();
            form->Command5_Click();
            QCOMPARE(messages.messages.back().title, QString("Saved"));
            saved = snapshotOf(folder);
            steps = ops.count();
        }
        QVERIFY(steps > 9 * 3);

        int beforeCommit = 0, afterCommit = 0;
        for (int failing = 1; failing <= steps; ++failing) {
            GameFolder folder;
            folder.populate();
            InFolder in(folder.path());
            const auto old = folder.snapshot();
            FaultyFileOps ops(folder.ops());
            MessageRecorder messages;
            auto form = openEditor(ops);
            QVERIFY(form);
            edit(*form, folder);
            ops.reset(failing);
            form->Command5_Click();
            const std::string step = std::to_string(failing) + ": " + ops.log[failing - 1];
            QCOMPARE(messages.messages.size(), std::size_t(1));
            const auto now = snapshotOf(folder);
            if (messages.messages[0].title == "Saved") {
                // Only forcing the journal's removal to the disk may fail unreported, and
                // showing the portrait again as the save begins (an empty portrait).
                const auto removed =
                    std::find(ops.log.begin(), ops.log.end(), "remove .varnoth-save.journal");
                QVERIFY2((removed != ops.log.end() && failing > removed - ops.log.begin() + 1) ||
                             ops.log[failing - 1] == "open 6.bmp",
                         step.c_str());
                QVERIFY2(now == saved, step.c_str());
                continue;
            }
            QVERIFY2(messages.messages[0].text.contains("Input/output error"), step.c_str());

            if (messages.messages[0].title == "Not saved") {
                // Before the commit point: the game wholly old, nothing of the save left.
                ++beforeCommit;
                for (const std::string &name : gameFiles)
                    QVERIFY2(now.at(name) == old.at(name), (step + ", " + name).c_str());
                for (const auto &[name, bytes] : now)
                    QVERIFY2(!name.starts_with("."), (step + ", left " + name).c_str());
                form->Command4_Click(0);
                QCOMPARE(ui(*form).Text1->text(), QString("Edited name"));
                QCOMPARE(int(form->roster()[4].power), 2);
                ops.reset();
                form->Command5_Click();
                QCOMPARE(messages.messages.back().title, QString("Saved"));
                QVERIFY2(snapshotOf(folder) == saved, step.c_str());
                continue;
            }
            // After it: the next start finishes the save, and the game is wholly new.
            ++afterCommit;
            QCOMPARE(messages.messages[0].title, QString("Save not finished"));
            QVERIFY2(messages.messages[0].text.contains("\nNot saved yet: "), step.c_str());
            QVERIFY2(folder.exists(".varnoth-save.journal"), step.c_str());
            QVERIFY(form->close());
            form.reset();
            form = openEditor(folder.ops());
            QVERIFY2(form, step.c_str());
            const auto next = folder.snapshot();
            for (const std::string &name : gameFiles)
                QVERIFY2(next.at(name) == saved.at(name), (step + ", " + name).c_str());
            QVERIFY(!folder.exists(".varnoth-save.journal"));
        }
        QVERIFY(beforeCommit > 9 * 3);
        QVERIFY(afterCommit >= 9);
    }
};

QTEST_MAIN(EditorTest)
#include "tst_editor.moc"
