// The record that tells the editor's own copies from files of the user's: its hash, its
// text, and what it will not take.
#include "folder/CopyRecord.h"
#include "folder/KeyedHash.h"

#include <QtTest>

class CopyRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // The reference vectors of SipHash-2-4: key 00..0f, messages 00, 00 01, ... of each
    // length; given in one piece and a byte at a time alike.
    void theHashIsSipHash_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("empty") << 0 << quint64(0x726fdb47dd0e0e31ull);
        QTest::newRow("one byte") << 1 << quint64(0x74f839c593dc67fdull);
        QTest::newRow("seven bytes") << 7 << quint64(0xab0200f58b01d137ull);
        QTest::newRow("eight bytes") << 8 << quint64(0x93f5f5799a932462ull);
        QTest::newRow("fifteen bytes") << 15 << quint64(0xa129ca6149be45e5ull);
        QTest::newRow("sixty-three bytes") << 63 << quint64(0x958a324ceb064572ull);
    }
    void theHashIsSipHash()
    {
        QFETCH(int, length);
        QFETCH(quint64, expected);
        const KeyedHash::Key key = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
        std::string message;
        for (int i = 0; i < length; ++i)
            message += char(i);
        KeyedHash whole(key), bytewise(key);
        whole.add(message);
        for (const char c : message)
            bytewise.add(std::string_view(&c, 1));
        QCOMPARE(quint64(whole.value()), expected);
        QCOMPARE(quint64(bytewise.value()), expected);
        // Zeros given as a hole hash as zeros written.
        KeyedHash written(key), skipped(key);
        written.add(std::string(5000, '\0'));
        skipped.addZeros(5000);
        QCOMPARE(written.value(), skipped.value());
    }

    void theRecordReadsBackAsWritten()
    {
        const std::vector<CopyRecord::Made> made = {
            {"3.bmp", 19254, 1797192331620036257, {1, 2}, 0x1234},
            {"3.bmp", 77, -5, {~0ull, 0}, ~0ull},
        };
        const std::string text = CopyRecord::encode(made);
        // One size for every record: a network folder that still remembers the size of an
        // older one reads all of a newer one.
        QCOMPARE(text.size(), std::size_t(4096));
        QCOMPARE(CopyRecord::decode(text), std::optional(made));
        QCOMPARE(CopyRecord::decode(CopyRecord::encode({})),
                 std::optional(std::vector<CopyRecord::Made>{}));
    }

    // Anything encode() did not write records nothing: no file of the user's is ever taken
    // for a copy on the word of a damaged record.
    void aRecordNotAsWrittenRecordsNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray line = "3.bmp 19254 1797192331620036257 0000000000000001 0000000000000002 "
                                "0000000000001234\n";
        QTest::newRow("another heading") << "varnoth working copies 2\n" + line;
        QTest::newRow("cut within a line") << "varnoth working copies 1\n" + line.left(40);
        QTest::newRow("a field missing")
            << QByteArray("varnoth working copies 1\n3.bmp 19254 1 2 3\n");
        QTest::newRow("a short key")
            << QByteArray("varnoth working copies 1\n3.bmp 1 1 01 02 03\n");
        QTest::newRow("a name with a folder")
            << "varnoth working copies 1\n" + QByteArray(line).replace("3.bmp", "../3.bmp");
        QTest::newRow("a line after the padding")
            << "varnoth working copies 1\n" + line + "\n\n" + line;
        QTest::newRow("a negative size")
            << "varnoth working copies 1\n" + QByteArray(line).replace(" 19254 ", " -1 ");
    }
    void aRecordNotAsWrittenRecordsNothing()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!CopyRecord::decode(text.toStdString()));
    }
};

QTEST_APPLESS_MAIN(CopyRecordTest)
#include "tst_copyrecord.moc"
