// Reading and writing players.dat: the exact format, malformed files, safe replacement.
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"

#include "roster/CodeTables.h"
#include "roster/FileError.h"
#include "roster/RosterFile.h"

#include <QtTest>

namespace {

std::string lines(std::initializer_list<std::string> items, const std::string &end = "\r\n")
{
    std::string text;
    for (const auto &item : items)
        text += item + end;
    return text;
}

// The 48 lines of the sample roster, each ending in end.
std::string sampleText(const std::string &end)
{
    std::string text;
    const PlayerRoster roster = GameFolder::sampleRoster();
    for (int slot = 0; slot < PlayerCount; ++slot) {
        const auto &r = roster[slot];
        text += lines({r.name, r.description, std::to_string(r.strength),
                       std::to_string(r.weakness), std::to_string(r.power), r.powerName},
                      end);
    }
    return text;
}

// The sample file with one line replaced (1-based).
std::string withLine(int number, const std::string &replacement)
{
    std::string text = sampleText("\n");
    std::size_t start = 0;
    for (int i = 1; i < number; ++i)
        start = text.find('\n', start) + 1;
    const std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, replacement);
}

std::string firstLines(int count)
{
    std::string text = sampleText("\r\n");
    std::size_t end = 0;
    for (int i = 0; i < count; ++i)
        end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

} // namespace

class RosterFileTest : public QObject
{
    Q_OBJECT

private slots:
    void captionsOfTheCodeTables()
    {
        QCOMPARE(unitCategoryCaption(0).value(), "Direct Attacks");
        QCOMPARE(unitCategoryCaption(5).value(), "None");
        QCOMPARE(powerKindCaption(1).value(), "Better direct attacks");
        QCOMPARE(powerKindCaption(6).value(), "75% chance of attacking ranged units firing twice");
        for (int code : {-32768, -1, 6, 9, 32767})
            QVERIFY(!unitCategoryCaption(code));
        for (int code : {-1, 7, 9})
            QVERIFY(!powerKindCaption(code));
    }

    void roundTripKeepsEveryField_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("comma") << QByteArray("Hands, Feet") << 0;
        QTest::newRow("quotes") << QByteArray("The \"Iron\" Duke") << 5;
        QTest::newRow("outer spaces") << QByteArray("   padded   ") << -1;
        QTest::newRow("empty") << QByteArray() << -32768;
        QTest::newRow("tab inside") << QByteArray("a\tb") << 32767;
        QTest::newRow("outside the tables") << QByteArray("Nine") << 9;
        QByteArray high;
        for (int b = 0x80; b <= 0xFF; ++b)
            high += static_cast<char>(b);
        QTest::newRow("bytes 0x80-0xFF") << high << 3;
        QTest::newRow("over any typing limit") << QByteArray(200, 'x') << 4;
    }
    void roundTripKeepsEveryField()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        GameFolder folder;
        PlayerRoster roster = GameFolder::sampleRoster();
        const auto c = static_cast<std::int16_t>(code);
        roster[3] =
            PlayerRecord{text.toStdString(), text.toStdString(), c, c, c, text.toStdString()};
        RosterFile::write(systemFileOps(), folder / "players.dat", roster);

        PlayerRoster back;
        RosterFile::read(systemFileOps(), folder / "players.dat", back);
        QVERIFY(back == roster);
        QVERIFY(folder.read("players.dat").find(std::to_string(code) + "\r\n") !=
                std::string::npos);
    }

    void writesTheExactBytes()
    {
        GameFolder folder;
        PlayerRoster roster;
        for (int slot = 0; slot < PlayerCount; ++slot)
            roster[slot] = PlayerRecord{"P" + std::to_string(slot), "", 0, 5, 1, "x"};
        roster[7] = PlayerRecord{" Caf\xE9, \"z\"", "d", -1, 32767, -32768, ""};
        RosterFile::write(systemFileOps(), folder / "players.dat", roster);

        std::string expected;
        for (int slot = 0; slot < 7; ++slot)
            expected += "P" + std::to_string(slot) + "\r\n\r\n0\r\n5\r\n1\r\nx\r\n";
        expected += " Caf\xE9, \"z\"\r\nd\r\n-1\r\n32767\r\n-32768\r\n\r\n";
        QCOMPARE(folder.read("players.dat"), expected);
        QCOMPARE(folder.snapshot().size(), std::size_t(1)); // no temporary file left
    }

    void readsWhatItCan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("CR LF") << QByteArray::fromStdString(sampleText("\r\n"));
        QTest::newRow("LF only") << QByteArray::fromStdString(sampleText("\n"));
        QTest::newRow("CR only") << QByteArray::fromStdString(sampleText("\r"));
        std::string noEnd = sampleText("\r\n");
        noEnd.resize(noEnd.size() - 2);
        QTest::newRow("last line without its end") << QByteArray::fromStdString(noEnd);
        QTest::newRow("ninth record ignored")
            << QByteArray::fromStdString(sampleText("\r\n") + "Extra\r\nx\r\nbad\r\n");
        QTest::newRow("blanks around numbers") << QByteArray::fromStdString(withLine(3, " \t0 "));
    }
    void readsWhatItCan()
    {
        QFETCH(QByteArray, content);
        GameFolder folder;
        folder.write("players.dat", content.toStdString());
        PlayerRoster roster;
        RosterFile::read(systemFileOps(), folder / "players.dat", roster);
        QVERIFY(roster == GameFolder::sampleRoster());
    }

    void refusesMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray()
                                 << "players.dat: could not be opened: No such file or directory";
        QTest::newRow("47 lines")
            << QByteArray::fromStdString(firstLines(47))
            << "players.dat, line 48: missing (the file ends after line 47; it needs 48 lines)";
        QTest::newRow("empty file")
            << QByteArray("")
            << "players.dat, line 1: missing (the file ends after line 0; it needs 48 lines)";
        const QString expected = "players.dat, line %1: expected a whole number from -32768 to "
                                 "32767, found \"%2\"";
        const std::vector<std::pair<int, std::string>> bad = {
            {3, ""},        {4, "abc"}, {5, "3x"},   {9, "40000"}, {10, "-"},
            {11, "-32769"}, {45, "+1"}, {46, "1 2"}, {47, "0x10"},
        };
        for (const auto &[line, text] : bad) {
            QTest::addRow("line %d \"%s\"", line, text.c_str())
                << QByteArray::fromStdString(withLine(line, text))
                << expected.arg(line).arg(QString::fromStdString(text));
        }
    }
    void refusesMalformedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        GameFolder folder;
        if (!content.isNull())
            folder.write("players.dat", content.toStdString());
        const auto before = folder.snapshot();
        PlayerRoster roster;
        try {
            RosterFile::read(systemFileOps(), folder / "players.dat", roster);
            QFAIL("no error");
        } catch (const FileError &e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QString::fromStdString((folder / "").string()) + message);
        }
        QVERIFY(folder.snapshot() == before);
    }

    void callsTheRecordStepAfterEachRecord()
    {
        GameFolder folder;
        folder.populate();
        PlayerRoster roster;
        std::vector<int> order;
        RosterFile::read(systemFileOps(), folder / "players.dat", roster, [&](int slot) {
            order.push_back(slot);
            QCOMPARE(roster[slot], GameFolder::sampleRoster()[slot]);
            if (slot + 1 < PlayerCount)
                QCOMPARE(roster[slot + 1], PlayerRecord{}); // the next one is not read yet
        });
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

        order.clear();
        const std::string before = folder.read("players.dat");
        RosterFile::write(systemFileOps(), folder / "players.dat", roster, [&](int slot) {
            order.push_back(slot);
            QCOMPARE(folder.read("players.dat"), before); // invisible until complete
        });
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }

    void refusesATextWithALineBreak()
    {
        GameFolder folder;
        folder.populate();
        const auto before = folder.snapshot();
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[2].description = "two\nlines";
        try {
            RosterFile::write(systemFileOps(), folder / "players.dat", roster);
            QFAIL("no error");
        } catch (const FileError &e) {
            QVERIFY(std::string(e.what()).find("player 3, description") != std::string::npos);
        }
        QVERIFY(folder.snapshot() == before);
    }

    // Each single step of a write failing leaves the old file whole and nothing else behind.
    void writeFailureLeavesTheOldFile()
    {
        GameFolder folder;
        folder.populate();
        const auto before = folder.snapshot();
        PlayerRoster changed = GameFolder::sampleRoster();
        changed[5].name = "Changed";

        FaultyFileOps ops;
        RosterFile::write(ops, folder / "players.dat", GameFolder::sampleRoster());
        const int steps = ops.count();
        QVERIFY(steps >= 10); // create, eight writes, finish, rename

        for (int failing = 1; failing <= steps; ++failing) {
            ops.reset(failing);
            QVERIFY_THROWS_EXCEPTION(FileError,
                                     RosterFile::write(ops, folder / "players.dat", changed));
            QVERIFY2(folder.snapshot() == before, ops.log.back().c_str());
        }
        ops.reset();
        RosterFile::write(ops, folder / "players.dat", changed);
        PlayerRoster back;
        RosterFile::read(systemFileOps(), folder / "players.dat", back);
        QVERIFY(back == changed);
    }
};

QTEST_APPLESS_MAIN(RosterFileTest)
#include "tst_rosterfile.moc"
