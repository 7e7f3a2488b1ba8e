// Reading and writing players.dat: the exact format, malformed files, safe replacement.
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"

#include "folder/FileError.h"
#include "roster/CodeTables.h"
#include "roster/RosterFile.h"

#include <QtTest>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// Joins the items, each followed by end, which defaults to the game's CR LF; for example
// lines({"a", "b"}) gives "a\r\nb\r\n".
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
    // Six lines per player, in the file's order: name, description, strength, weakness, power,
    // power name.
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
    // Built with LF ends, so moving past a line end means skipping one character; the replacement
    // keeps the line's own end.
    std::string text = sampleText("\n");
    std::size_t start = 0;
    // number must lie from 1 to 48: each turn moves start just past the next LF, so withLine(3,
    // ...) starts at the third line, the first record's strength.
    for (int i = 1; i < number; ++i)
        start = text.find('\n', start) + 1;
    const std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, replacement);
}

// Real files, read in pieces of at most piece bytes (0: as large as asked).
class PieceFileOps : public FileOps
{
public:
    // Only openRead differs from the real operations; every other call is passed straight through,
    // so writes, renames and listings behave as in the folder.
    PieceFileOps(FileOps &real, std::size_t piece) : real_(real), piece_(piece) {}
    std::unique_ptr<InputFile> openRead(const fs::path &file) override
    {
        return std::make_unique<Pieces>(real_.openRead(file), piece_);
    }
    std::unique_ptr<OutputFile> createNew(const fs::path &file, Durability durability) override
    {
        return real_.createNew(file, durability);
    }
    void rename(const fs::path &from, const fs::path &to) override { real_.rename(from, to); }
    bool remove(const fs::path &file) override { return real_.remove(file); }
    FileStatus status(const fs::path &file) override { return real_.status(file); }
    void syncFolder(const fs::path &folder) override { real_.syncFolder(folder); }
    std::vector<std::string> list(const fs::path &folder,
                                  const std::function<bool(std::string_view)> &wanted) override
    {
        return real_.list(folder, wanted);
    }

private:
    struct Pieces : InputFile
    {
        Pieces(std::unique_ptr<InputFile> real, std::size_t piece)
            : real_(std::move(real)), piece_(piece)
        {}
        std::size_t read(char *buffer, std::size_t size) override
        {
            // With piece 0 the request passes unchanged; otherwise each read is capped, so asking
            // 4096 bytes with piece 7 yields at most 7, and a CR LF can be split between two
            // reads.
            return real_->read(buffer, piece_ ? std::min(size, piece_) : size);
        }
        std::uint64_t size() const override { return real_->size(); }
        int descriptor() const override { return real_->descriptor(); }
        FileMetadata metadata() const override { return real_->metadata(); }
        std::unique_ptr<InputFile> real_;
        std::size_t piece_;
    };
    FileOps &real_;
    std::size_t piece_;
};

// The first count lines of the CR LF sample, ends included: each turn moves end 2 past the next CR
// LF, so firstLines(47) leaves out only the last power name.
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
        // In-range codes give their caption; codes outside each table give an empty optional, down
        // to the int16 extremes for unit categories.
        QCOMPARE(unitCategoryCaption(0).value(), "Direct Attacks");
        QCOMPARE(unitCategoryCaption(5).value(), "None");
        QCOMPARE(powerKindCaption(1).value(), "Better direct attacks");
        QCOMPARE(powerKindCaption(6).value(), "75% chance of attacking ranged units firing twice");
        for (int code : {-32768, -1, 6, 9, 32767})
            QVERIFY(!unitCategoryCaption(code));
        for (int code : {-1, 7, 9})
            QVERIFY(!powerKindCaption(code));
    }

    // Texts and codes the form would not normally produce: the file must still carry each of them
    // back byte for byte.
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
        // Every code in the rows fits int16, so the cast keeps its value and the same number goes
        // into strength, weakness and power.
        const auto c = static_cast<std::int16_t>(code);
        roster[3] =
            PlayerRecord{text.toStdString(), text.toStdString(), c, c, c, text.toStdString()};
        RosterFile::write(folder.ops(), "players.dat", roster);

        PlayerRoster back;
        RosterFile::read(folder.ops(), "players.dat", back);
        QVERIFY(back == roster);
        // A number is written in plain decimal followed by CR LF, so -32768 appears as
        // "-32768\r\n".
        QVERIFY(folder.read("players.dat").find(std::to_string(code) + "\r\n") !=
                std::string::npos);
    }

    void writesTheExactBytes()
    {
        GameFolder folder;
        PlayerRoster roster;
        for (int slot = 0; slot < PlayerCount; ++slot)
            roster[slot] = PlayerRecord{"P" + std::to_string(slot), "", 0, 5, 1, "x"};
        // A leading space, byte 0xE9, a comma, quotes and an empty power name: each is written as
        // it is, without quoting, trimming or re-encoding.
        roster[7] = PlayerRecord{" Caf\xE9, \"z\"", "d", -1, 32767, -32768, ""};
        RosterFile::write(folder.ops(), "players.dat", roster);

        std::string expected;
        for (int slot = 0; slot < 7; ++slot)
            expected += "P" + std::to_string(slot) + "\r\n\r\n0\r\n5\r\n1\r\nx\r\n";
        expected += " Caf\xE9, \"z\"\r\nd\r\n-1\r\n32767\r\n-32768\r\n\r\n";
        QCOMPARE(folder.read("players.dat"), expected);
        // Only players.dat remains, so the file the write went through was renamed onto it.
        QCOMPARE(folder.snapshot().size(), std::size_t(1)); // no temporary file left
    }

    // Every row must read as the sample roster: LF or CR alone as line ends, a last line with no
    // end, a ninth record that is ignored, and blanks around a number.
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
        // Whole, and in pieces so small that every line end falls across two reads.
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(7)}) {
            // Piece 1 and piece 7 split the input so that each CR LF, and each multi-digit number,
            // crosses a read.
            PieceFileOps ops(folder.ops(), piece);
            PlayerRoster roster;
            RosterFile::read(ops, "players.dat", roster);
            QVERIFY2(roster == GameFolder::sampleRoster(), qPrintable(QString::number(piece)));
        }
    }

    void refusesMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("systemError");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("found");
        const int system = int(FileError::Problem::System);
        const int missing = int(FileError::Problem::MissingLine);
        const int number = int(FileError::Problem::BadNumber);
        QTest::newRow("missing") << QByteArray() << system << ENOENT << 0 << QByteArray();
        QTest::newRow("47 lines") << QByteArray::fromStdString(firstLines(47)) << missing << 0 << 48
                                  << QByteArray();
        QTest::newRow("empty file") << QByteArray("") << missing << 0 << 1 << QByteArray();
        const std::vector<std::pair<int, std::string>> bad = {
            {3, ""},        {4, "abc"}, {5, "3x"},   {9, "40000"}, {10, "-"},
            {11, "-32769"}, {45, "+1"}, {46, "1 2"}, {47, "0x10"},
        };
        for (const auto &[line, text] : bad) {
            // The row name carries the line and the refused text, so a failing row tells which
            // case it was.
            QTest::addRow("line %d \"%s\"", line, text.c_str())
                << QByteArray::fromStdString(withLine(line, text)) << number << 0 << line
                << QByteArray::fromStdString(text);
        }
    }
    void refusesMalformedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, problem);
        QFETCH(int, systemError);
        QFETCH(int, line);
        QFETCH(QByteArray, found);
        GameFolder folder;
        // A null array means no file at all; QByteArray("") is not null, so the empty-file row
        // writes a file of zero bytes.
        if (!content.isNull())
            folder.write("players.dat", content.toStdString());
        // A failed read must leave the folder exactly as it was, with no file created or changed.
        const auto before = folder.snapshot();
        PlayerRoster roster;
        try {
            RosterFile::read(folder.ops(), "players.dat", roster);
            QFAIL("no error");
        } catch (const FileError &e) {
            QCOMPARE(e.file, fs::path("players.dat"));
            QCOMPARE(int(e.problem), problem);
            QCOMPARE(e.systemError, systemError);
            QCOMPARE(e.line, line);
            QCOMPARE(e.found, found.toStdString());
        }
        QVERIFY(folder.snapshot() == before);
    }

    // The step gets the 0-based slot just filled, before the next record is read, so a caller can
    // act on each player as it arrives.
    void callsTheRecordStepAfterEachRecord()
    {
        GameFolder folder;
        folder.populate();
        PlayerRoster roster;
        std::vector<int> order;
        RosterFile::read(folder.ops(), "players.dat", roster, [&](int slot) {
            order.push_back(slot);
            QCOMPARE(roster[slot], GameFolder::sampleRoster()[slot]);
            // Past the last slot there is no next record to check.
            if (slot + 1 < PlayerCount)
                QCOMPARE(roster[slot + 1], PlayerRecord{}); // the next one is not read yet
        });
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }

    // A line end inside a text would shift every line after it: refused, in every text.
    void refusesATextWithALineBreak_data()
    {
        // One row per text field, with CR, LF and CR LF, including a break as the text's last
        // character.
        QTest::addColumn<int>("field");
        QTest::addColumn<QByteArray>("text");
        using Field = FileError::Field;
        QTest::newRow("name, LF") << int(Field::Name) << QByteArray("two\nlines");
        QTest::newRow("description, CR") << int(Field::Description) << QByteArray("two\rlines");
        QTest::newRow("power name, CR LF") << int(Field::PowerName) << QByteArray("a\r\nb");
        QTest::newRow("power name, LF at the end") << int(Field::PowerName) << QByteArray("a\n");
    }
    void refusesATextWithALineBreak()
    {
        QFETCH(int, field);
        QFETCH(QByteArray, text);
        GameFolder folder;
        folder.populate();
        const auto before = folder.snapshot();
        PlayerRoster roster = GameFolder::sampleRoster();
        PlayerRecord &player = roster[2];
        (field == int(FileError::Field::Name)          ? player.name
         : field == int(FileError::Field::Description) ? player.description
                                                       : player.powerName) = text.toStdString();
        // The write must refuse before touching the folder, naming the player 1-based (roster[2]
        // is player 3) and the field.
        try {
            RosterFile::write(folder.ops(), "players.dat", roster);
            QFAIL("no error");
        } catch (const FileError &e) {
            QCOMPARE(int(e.problem), int(FileError::Problem::LineBreak));
            QCOMPARE(e.player, 3);
            QCOMPARE(int(e.field), field);
            QCOMPARE(e.file, fs::path("players.dat"));
        }
        QVERIFY(folder.snapshot() == before);
    }

    // Each single step of a write failing leaves the old file whole and nothing else behind.
    void writeFailureLeavesTheOldFile()
    {
        GameFolder folder;
        folder.populate();
        const auto before = folder.snapshot();
        // Only one name differs, so a successful write is told from a failed one by reading it
        // back.
        PlayerRoster changed = GameFolder::sampleRoster();
        changed[5].name = "Changed";

        FaultyFileOps ops(folder.ops());
        // A clean write of the unchanged roster counts the steps a write takes, for the loop
        // below.
        RosterFile::write(ops, "players.dat", GameFolder::sampleRoster());
        const int steps = ops.count();
        // Written, forced to the disk and closed before it is renamed over the old file.
        QCOMPARE(ops.log.size(), std::size_t(5));
        // The temporary file is made under a hidden name next to players.dat; only the final
        // rename touches the real file.
        QVERIFY(ops.log[0].starts_with("create .players.dat.varnoth-"));
        QVERIFY(ops.log[1].starts_with("write .players.dat.varnoth-"));
        QVERIFY(ops.log[2].starts_with("adopt .players.dat.varnoth-"));
        QVERIFY(ops.log[3].starts_with("finish .players.dat.varnoth-"));
        QCOMPARE(ops.log[4], std::string("rename players.dat"));

        // The changed roster is written again and again, stopped at each step in turn from the
        // first to the last; each time the folder must still hold the old file and nothing else.
        for (int failing = 1; failing <= steps; ++failing) {
            ops.reset(failing);
            QVERIFY_THROWS_EXCEPTION(FileError, RosterFile::write(ops, "players.dat", changed));
            // The last logged operation names the step that failed, should the folder differ.
            QVERIFY2(folder.snapshot() == before, ops.log.back().c_str());
        }
        // With no failure set, the same write goes through and reads back as the changed roster.
        ops.reset();
        RosterFile::write(ops, "players.dat", changed);
        PlayerRoster back;
        RosterFile::read(folder.ops(), "players.dat", back);
        QVERIFY(back == changed);
    }
};

// These tests use no widgets or event loop, so no application object is made.
QTEST_APPLESS_MAIN(RosterFileTest)
#include "tst_rosterfile.moc"
