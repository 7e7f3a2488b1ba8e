// The rules of editing, without a window: which player and page are shown, what a stored
// text keeps, and what a chosen option changes.
#include "support/GameFolder.h"

#include "editor/Editing.h"
#include "host/FolderWorker.h"
#include "roster/RosterFile.h"

#include <QtTest>

class EditingTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Currentplayer = 0; }

    // A text left as it was keeps the file's bytes; a typed one is put in the code page.
    void storedTexts_data()
    {
        QTest::addColumn<QByteArray>("inFile");
        QTest::addColumn<QString>("typed"); // null: left as shown
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("left as shown: the same bytes")
            << QByteArray("Caf\xE9 \x81\x8D\x9D") << QString()
            << QByteArray("Caf\xE9 \x81\x8D\x9D");
        QTest::newRow("typed: in the code page")
            << QByteArray("Old") << QString::fromUtf8("Ren\u00e9e \u20ac5")
            << QByteArray("Ren\xE9"
                          "e \x80"
                          "5");
        QTest::newRow("typed back to what it was")
            << QByteArray("Same") << "Same" << QByteArray("Same");
        QTest::newRow("emptied") << QByteArray("Gone") << "" << QByteArray("");
    }
    void storedTexts()
    {
        QFETCH(QByteArray, inFile);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[3].description = inFile.toStdString();
        GameFolder folder;
        folder.populate(roster);
        host::FolderWorker worker;
        Editing editing(folder.ops(), {}, worker);
        editing.open();
        editing.switchTo(3);
        ShownTexts shown = editing.textsOf(3);
        if (!typed.isNull())
            shown.description = typed;
        editing.storeTexts(shown);
        QCOMPARE(QByteArray::fromStdString(editing.roster()[3].description), stored);
        QCOMPARE(editing.roster()[3].name, roster[3].name); // the others as they were
        QVERIFY(editing.roster()[2] == roster[2]);
    }

    // An option chosen sets the attribute of the page shown, for the player shown, and
    // nothing else.
    void choosingAnOption_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("weakness");
        QTest::addColumn<int>("power");
        // Player 6 of the sample roster: strength 0, weakness 1, power 5.
        QTest::newRow("Strength") << int(StrengthPage) << 3 << 3 << 1 << 5;
        QTest::newRow("Weakness") << int(WeaknessPage) << 5 << 0 << 5 << 5;
        QTest::newRow("Power") << int(PowerPage) << 6 << 0 << 1 << 6;
        QTest::newRow("no page yet: nothing") << int(NoPage) << 2 << 0 << 1 << 5;
    }
    void choosingAnOption()
    {
        QFETCH(int, page);
        QFETCH(int, option);
        QFETCH(int, strength);
        QFETCH(int, weakness);
        QFETCH(int, power);
        GameFolder folder;
        folder.populate();
        host::FolderWorker worker;
        Editing editing(folder.ops(), {}, worker);
        editing.open();
        editing.switchTo(5);
        QCOMPARE(Currentplayer, 5); // what the chooser reads
        if (page != NoPage)
            editing.showPage(PageCode(page));
        QCOMPARE(int(editing.page()), page);
        editing.choose(option);
        const PlayerRecord &player = editing.roster()[5];
        QCOMPARE(int(player.strength), strength);
        QCOMPARE(int(player.weakness), weakness);
        QCOMPARE(int(player.power), power);
        QVERIFY(editing.roster()[4] == GameFolder::sampleRoster()[4]);
    }

    // A page shows what the player shown holds, also just after a switch.
    void aPageShowsThePlayerShown()
    {
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[1].strength = 2;
        roster[6].strength = 4;
        GameFolder folder;
        folder.populate(roster);
        host::FolderWorker worker;
        Editing editing(folder.ops(), {}, worker);
        editing.open();
        editing.switchTo(6);
        QCOMPARE(editing.showPage(StrengthPage).selected, std::optional<int>(4));
        editing.switchTo(1);
        QCOMPARE(editing.showPage(StrengthPage).selected, std::optional<int>(2));
    }

    // A save saves the roster as edited, and says what it did besides.
    void aSaveSavesTheEditsAndSaysWhatElse()
    {
        GameFolder folder;
        folder.populate();
        host::FolderWorker worker;
        Editing editing(folder.ops(), {}, worker);
        editing.open();
        editing.switchTo(2);
        editing.showPage(PowerPage);
        editing.choose(4);
        std::filesystem::remove(folder / "7.bmp");
        const SaveReport report = editing.save();
        QCOMPARE(report.keptPortraits, std::vector<int>{7});
        PlayerRoster back;
        RosterFile::read(folder.ops(), "players.dat", back);
        QCOMPARE(int(back[2].power), 4);
        QVERIFY(editing.discard().empty());
    }
};

QTEST_APPLESS_MAIN(EditingTest)
#include "tst_editing.moc"
