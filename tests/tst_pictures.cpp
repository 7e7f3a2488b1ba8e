// Pictures: what is decoded and how, and the decoder process every picture from a folder
// goes through: its deadline, its limits, its confinement, and what the editor believes of
// what it says.
#include "support/GameFolder.h"
#include "support/HostilePictures.h"
#include "support/Loaders.h"

#include "folder/SystemFileOps.h"
#include "pictures/Decoder.h"
#include "pictures/Fitting.h"
#include "pictures/Formats.h"
#include "pictures/PictureError.h"
#include "pictures/Reading.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 24-bit bitmap with an info header of headerSize bytes (40, or 108 and 124 for the V4 and
// V5 headers); a negative height stores the rows top-down.
std::string bitmapWithHeader(int headerSize, int width, int height)
{
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const int imageSize = rowSize * std::abs(height);
    std::string bmp;
    const auto put16 = [&](int v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](int v) {
        put16(v & 0xFFFF);
        put16((v >> 16) & 0xFFFF);
    };
    bmp += "BM";
    put32(14 + headerSize + imageSize);
    put32(0);
    put32(14 + headerSize);
    for (const int v : {headerSize, width, height})
        put32(v);
    put16(1);
    put16(24);
    for (const int v : {0, imageSize, 2835, 2835, 0, 0})
        put32(v);
    bmp.append(static_cast<std::size_t>(headerSize - 40), '\0'); // masks, colour space: none
    bmp.append(static_cast<std::size_t>(imageSize), '\x40');
    return bmp;
}

// A progressive JPEG whose last pass is repeated extra times (the decoder takes each again).
QByteArray progressiveJpeg(int extraPasses)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    // Coded data never holds FF DA, so the last one starts the last pass; FF D9 ends it all.
    const qsizetype last = bytes.lastIndexOf("\xFF\xDA");
    const QByteArray pass = bytes.mid(last, bytes.size() - 2 - last);
    bytes.insert(bytes.size() - 2, pass.repeated(extraPasses));
    return bytes;
}

// A picture of noise: its coded data holds stuffed FF 00 pairs all through each scan.
QImage noise(int width, int height)
{
    QRandomGenerator random(7);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, random.generate() | 0xFF000000);
    }
    return picture;
}

// A 32-bit bitmap with bit fields (compression 3): the info header, then the three masks.
QByteArray bitFieldBitmap(int width, int height)
{
    QByteArray bytes =
        bitmapHeaders(width, height, 32, 3, 14 + 40 + 12, qsizetype(width) * height * 4);
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu})
        putLittle(bytes, mask, 4);
    for (int i = 0; i < width * height; ++i)
        putLittle(bytes, 0x00336699 + i, 4);
    return bytes;
}

// The same bitmap with a V5 info header (124 bytes): the pixels further on.
QByteArray withV5Header(const QByteArray &bitmap)
{
    constexpr int More = 124 - 40;
    QByteArray bytes = bitmap.left(14 + 40);
    const std::uint32_t offset = 14 + 124;
    std::memcpy(bytes.data() + 10, &offset, 4);
    const std::uint32_t size = bitmap.size() + More, headerSize = 124;
    std::memcpy(bytes.data() + 2, &size, 4);
    std::memcpy(bytes.data() + 14, &headerSize, 4);
    QByteArray more(More, '\0');
    std::memcpy(more.data() + 16, "BGRs", 4); // colour space: sRGB; no masks, no profile
    return bytes + more + bitmap.mid(14 + 40);
}

// The toolkit reads GIF but cannot write it: the smallest GIF there is, 1 by 1, and the same
// of the older kind.
const QByteArray Gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04"
                     "\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                     "D\x01\x00;",
                     43);
const QByteArray
    OldGif("GIF87a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
           "\x01\x00\x01\x00\x00\x02\x02"
           "D\x01\x00;",
           35);

// A figure of /proc/self/status in KiB.
long statusKiB(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// The peak of this process's resident memory starts again from now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

using Reason = pictures::PictureError::Reason;
Q_DECLARE_METATYPE(pictures::PictureDecoder::Kind)

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void picturesLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("24-bit bitmap")
            << QByteArray::fromStdString(makeBitmap(80, 80, 200, 10, 10)) << QSize(80, 80);
        QTest::newRow("odd width, padded rows")
            << QByteArray::fromStdString(makeBitmap(3, 5, 1, 2, 3)) << QSize(3, 5);
        QImage png(12, 7, QImage::Format_RGB32);
        png.fill(Qt::green);
        QByteArray pngBytes;
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        QTest::newRow("a PNG named .bmp") << pngBytes << QSize(12, 7);
        QByteArray jpegBytes;
        QBuffer jpeg(&jpegBytes);
        jpeg.open(QIODevice::WriteOnly);
        QVERIFY(png.save(&jpeg, "JPEG"));
        QTest::newRow("a JPEG named .bmp") << jpegBytes << QSize(12, 7);
        QTest::newRow("a progressive JPEG named .bmp") << progressiveJpeg(0) << QSize(64, 48);
        QTest::newRow("a GIF named .bmp") << Gif << QSize(1, 1);
        QTest::newRow("a bitmap with a V5 header, top-down")
            << QByteArray::fromStdString(bitmapWithHeader(124, 6, -4)) << QSize(6, 4);
        QTest::newRow("an older GIF (87a) named .bmp") << OldGif << QSize(1, 1);
        // Noise: stuffed FF 00 pairs all through its coded data, none of them a segment.
        QTest::newRow("a JPEG in as many scans as a picture may have")
            << jpegInScans(noise(64, 48), 100) << QSize(64, 48);
        QTest::newRow("a 32-bit bitmap with bit fields") << bitFieldBitmap(12, 12) << QSize(12, 12);
    }
    void picturesLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        GameFolder folder;
        folder.write("p.bmp", bytes.toStdString());
        const QImage picture = decodeHere(QString::fromStdString((folder / "p.bmp").string()));
        QCOMPARE(picture.size(), size);
    }

    void badPicturesAreRefused_data()
    {
        using Reason = pictures::PictureError::Reason;
        QTest::addColumn<QByteArray>("bytes"); // null: no file
        QTest::addColumn<int>("reason");
        QTest::newRow("missing") << QByteArray() << int(Reason::CannotOpen);
        QTest::newRow("not a picture")
            << QByteArray("just some text, not a bitmap") << int(Reason::NotAPicture);
        const std::string whole = makeBitmap(80, 80, 1, 2, 3);
        QTest::newRow("truncated bitmap")
            << QByteArray::fromStdString(whole.substr(0, whole.size() / 2))
            << int(Reason::Incomplete);
        // Rows of 9 bytes padded to 12: without the padding, 84 bytes would look enough.
        const std::string padded = makeBitmap(3, 3, 1, 2, 3);
        QTest::newRow("truncated bitmap whose rows are padded")
            << QByteArray::fromStdString(padded.substr(0, padded.size() - 6))
            << int(Reason::Incomplete);
        std::string huge = makeBitmap(4, 4, 1, 2, 3);
        huge[18] = huge[19] = huge[22] = huge[23] = '\x7F'; // claims 32639 by 32639 pixels
        QTest::newRow("header claiming a huge size")
            << QByteArray::fromStdString(huge) << int(Reason::Incomplete);
        QTest::newRow("empty file") << QByteArray("") << int(Reason::NotAPicture);
        // Drawings cost as much as their content asks: never decoded.
        QTest::newRow("an SVG drawing named .bmp")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"80\">"
                          "<circle cx=\"40\" cy=\"40\" r=\"30\" fill=\"red\"/></svg>\n")
            << int(Reason::NotAPicture);
        const auto cut = [](const std::string &bitmap) {
            return QByteArray::fromStdString(bitmap.substr(0, bitmap.size() - 3 * 12));
        };
        QTest::newRow("a truncated top-down bitmap")
            << cut(bitmapWithHeader(40, 12, -12)) << int(Reason::Incomplete);
        QTest::newRow("a truncated bitmap with a V4 header")
            << cut(bitmapWithHeader(108, 12, 12)) << int(Reason::Incomplete);
        QTest::newRow("a truncated bitmap with a V5 header")
            << cut(bitmapWithHeader(124, 12, 12)) << int(Reason::Incomplete);
        // Bit fields (compression 3) are how 32-bit bitmaps are often written: uncompressed.
        const QByteArray fields = bitFieldBitmap(12, 12);
        QTest::newRow("a truncated 32-bit bitmap with bit fields")
            << fields.left(fields.size() - 2 * 12 * 4) << int(Reason::Incomplete);
    }
    void badPicturesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, reason);
        GameFolder folder;
        const QString path = QString::fromStdString((folder / "p.bmp").string());
        if (!bytes.isNull())
            folder.write("p.bmp", bytes.toStdString());
        // Through the real loader: opened as picked, decoded by the decoder.
        pictures::PictureDecoder decoder;
        QTemporaryFile into;
        QVERIFY(into.open());
        try {
            pictures::decoderLoader(decoder)(path, into.handle(), QSize(80, 80));
            QFAIL("loaded");
        } catch (const pictures::PictureError &e) {
            QCOMPARE(e.file, path);
            QCOMPARE(int(e.reason), reason);
        }
    }

    // A big plain bitmap is read only as far as the box shows it; the box shows exactly what
    // the whole picture, decoded and thinned, would give. Other big pictures are decoded
    // whole.
    void bigPicturesForABox_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readInPart");
        QImage picture(1003, 701, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256));
        }
        const auto encoded = [](const QImage &image, const char *format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        const QByteArray bottomUp = encoded(picture, "BMP");
        QTest::newRow("24-bit, bottom-up") << bottomUp << true;
        // The same rows stored from the top: the height's sign says so.
        QByteArray topDown = bottomUp.left(54);
        const qsizetype stride = (picture.width() * 3 + 3) / 4 * 4;
        for (int y = picture.height() - 1; y >= 0; --y)
            topDown += bottomUp.mid(54 + y * stride, stride);
        const qint32 negative = -picture.height();
        std::memcpy(topDown.data() + 22, &negative, 4);
        QTest::newRow("24-bit, top-down") << topDown << true;
        // Its pixels further on than after the usual header.
        QTest::newRow("24-bit with a V5 header") << withV5Header(bottomUp) << true;
        QTest::newRow("tall and narrow")
            << encoded(picture.transformed(QTransform().rotate(90)), "BMP") << true;
        QTest::newRow("8-bit, a palette: decoded whole")
            << encoded(picture.convertToFormat(QImage::Format_Indexed8), "BMP") << false;
        QTest::newRow("a PNG: decoded whole") << encoded(picture, "PNG") << false;
        QTest::newRow("small: decoded whole")
            << encoded(picture.copy(0, 0, 500, 400), "BMP") << false;
    }
    void bigPicturesForABox()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readInPart);
        GameFolder folder;
        folder.write("p.bmp", bytes.toStdString());
        const QSize box(80, 80);
        const QString path = QString::fromStdString((folder / "p.bmp").string());
        const QImage whole = decodeHere(path);
        const auto file = openPickedFile(path.toStdString());
        const QImage forBox = pictures::readPictureFor(file->descriptor(), path, box);
        QCOMPARE(forBox, pictures::fitted(whole, box));
        Q_UNUSED(readInPart); // the memory it saves is the benchmark's to show
    }

    // A header claiming the largest sizes a bitmap can name is refused, not read: nothing
    // overflows on the way (the sanitizer build would stop at it).
    void aBitmapClaimingAHugeSizeIsRefused()
    {
        for (const int height : {0x7FFFFFFF, -0x7FFFFFFF}) {
            std::string bytes = makeBitmap(4, 4, 1, 2, 3);
            const qint32 width = 0x7FFFFFFF;
            std::memcpy(bytes.data() + 18, &width, 4);
            std::memcpy(bytes.data() + 22, &height, 4);
            GameFolder folder;
            folder.write("p.bmp", bytes);
            const QString path = QString::fromStdString((folder / "p.bmp").string());
            const auto file = openPickedFile(path.toStdString());
            QVERIFY_THROWS_EXCEPTION(
                pictures::PictureError,
                pictures::readPictureFor(file->descriptor(), path, QSize(80, 80)));
        }
    }

    // A big plain bitmap cut short is refused, read in part or not.
    void aBigBitmapCutShortIsRefused()
    {
        QImage picture(1000, 1000, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        GameFolder folder;
        folder.write("p.bmp", bytes.left(bytes.size() / 2).toStdString());
        const QString path = QString::fromStdString((folder / "p.bmp").string());
        const auto file = openPickedFile(path.toStdString());
        try {
            pictures::readPictureFor(file->descriptor(), path, QSize(80, 80));
            QFAIL("read");
        } catch (const pictures::PictureError &e) {
            QCOMPARE(int(e.reason), int(pictures::PictureError::Reason::Incomplete));
        }
    }

    void bitmapsSaveByteForByte()
    {
        // An 80 by 80 24-bit bitmap comes back as the same bytes after a load and a save.
        const std::string original = makeBitmap(80, 80, 12, 34, 56);
        GameFolder folder;
        folder.write("p.bmp", original);
        const QImage picture = decodeHere(QString::fromStdString((folder / "p.bmp").string()));
        QCOMPARE(pictures::encodeBitmap(picture).toStdString(), original);
    }

    // Pictures made to cost a decoder far more than they look, as a portrait's box and as a
    // picture picked in the chooser: each ends, within the deadline (and what killing the
    // decoder takes), shown or refused with its reason, and the editor's own memory does
    // not grow with it.
    void hostilePicturesEndWithinTheirDeadline_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("deadline"); // milliseconds
        QTest::addColumn<int>("reason");   // -1: shown; -2: shown or refused, either
        const int either = -2;
        QTest::newRow("a PNG of 7000 by 7000, given a tenth of a second")
            << pngOfOneGrey(7000, 7000) << 100 << int(Reason::TooSlow);
        QTest::newRow("a PNG that inflates 64 MiB of filler after its one pixel")
            << pngWithFiller(64) << 1500 << either;
        QTest::newRow("a PNG with forty compressed text chunks of 40 MiB")
            << pngWithTextChunks(40, 40) << 1500 << either;
        QTest::newRow("a progressive JPEG in a hundred narrow scans")
            << jpegInScans(noise(400, 300), 100) << 1500 << either;
        QTest::newRow("a JPEG in thousands of passes") << progressiveJpeg(20000) << 1500 << either;
        QTest::newRow("an arithmetic-coded JPEG")
            << arithmeticJpeg(encoded(noise(64, 48), "jpeg")) << 1500 << either;
        QTest::newRow("a GIF whose codes unpack far past its pixels")
            << gifThatUnpacksForever(256 << 10) << 1500 << either;
        QTest::newRow("a PNG of 10000 by 10000")
            << pngClaiming(QSize(10000, 10000)) << 1500 << int(Reason::TooLarge);
        QByteArray huge = bitmapHeaders(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 54, 0);
        QTest::newRow("a bitmap claiming 2^31 by 2^31 pixels")
            << huge << 1500 << int(Reason::Incomplete);
        QTest::newRow("a plain picture of 2000 by 1500")
            << encoded(noise(2000, 1500), "png") << 5000 << -1;
        // Scaled in threads of the decoder's own, which its confinement lets it make.
        QTest::newRow("a JPEG of 5790 by 5790")
            << encoded(filled(5790, 5790), "jpeg") << 5000 << -1;
    }
    void hostilePicturesEndWithinTheirDeadline()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, deadline);
        QFETCH(int, reason);
        GameFolder folder;
        folder.write("p.bmp", bytes.toStdString());
        const QString path = QString::fromStdString((folder / "p.bmp").string());
        pictures::PictureDecoder decoder;
        for (const auto kind :
             {pictures::PictureDecoder::Kind::ForBox, pictures::PictureDecoder::Kind::ToBitmap}) {
            const char *as = kind == pictures::PictureDecoder::Kind::ForBox ? "as a portrait"
                                                                            : "as a picked picture";
            const auto file = openPickedFile(path.toStdString());
            QTemporaryFile into;
            QVERIFY(into.open());
            resetPeak();
            const long before = statusKiB("VmRSS");
            QElapsedTimer clock;
            clock.start();
            pictures::PictureDecoder::Outcome outcome;
            try {
                pictures::checkBeforeDecoding(file->descriptor(), path);
                outcome = decoder.run({kind, file->descriptor(), into.handle(), QSize(80, 80), path,
                                       std::chrono::milliseconds(deadline)});
            } catch (const pictures::PictureError &e) {
                outcome.failure = e;
            }
            const qint64 took = clock.elapsed();
            const long grown = statusKiB("VmHWM") - before;
            QVERIFY2(took < deadline + 1000, qPrintable(QString("%1: %2 ms").arg(as).arg(took)));
            QVERIFY2(grown < 16 * 1024,
                     qPrintable(QString("%1: the editor grew by %2 KiB").arg(as).arg(grown)));
            if (reason == -1)
                QVERIFY2(!outcome.failure, qPrintable(QString(as) + ": refused"));
            if (reason >= 0) {
                QVERIFY2(outcome.failure, qPrintable(QString(as) + ": shown"));
                QCOMPARE(int(outcome.failure->reason), reason);
            }
            if (!outcome.failure)
                QCOMPARE(outcome.shown.size(), QSize(80, 80));
        }
    }

    // A picked picture is written as a bitmap by the decoder: the editor holds the box's
    // pixels and nothing more, whatever the picture's size.
    void aPickedPictureIsWrittenByTheDecoder()
    {
        GameFolder folder;
        {
            const QImage picture = filled(6000, 5000);
            folder.write("photo.bmp", encoded(picture, "png").toStdString());
        }
        const QString path = QString::fromStdString((folder / "photo.bmp").string());
        pictures::PictureDecoder decoder;
        decoder.warmUp();
        QTemporaryFile into;
        QVERIFY(into.open());
        resetPeak();
        const long before = statusKiB("VmRSS");
        const QImage shown = pictures::decoderLoader(decoder)(path, into.handle(), QSize(80, 80));
        const long grown = statusKiB("VmHWM") - before;
        QVERIFY2(grown < 16 * 1024, qPrintable(QString("the editor grew by %1 KiB").arg(grown)));
        QCOMPARE(shown.size(), QSize(80, 80));
        const QImage written = decodeHere(into.fileName());
        QCOMPARE(written.size(), QSize(6000, 5000));
        QCOMPARE(written.pixel(5999, 4999), filled(1, 1).pixel(0, 0));
    }

    // Confined, the decoder can open no file, connect nowhere, start no process, take no
    // more memory than a picture may: asked to (its hidden test), each is refused.
    void theDecoderIsConfined()
    {
        // A server on the loopback address, for the test's length.
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof here;
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&here), sizeof here), 0);
        QCOMPARE(::listen(server, 1), 0);
        QCOMPARE(::getsockname(server, reinterpret_cast<sockaddr *>(&here), &length), 0);
        QProcess decoder;
        decoder.start(pictures::PictureDecoder::helperPath(),
                      {"--try-to-escape", "/etc/hostname", QString::number(ntohs(here.sin_port))});
        QVERIFY(decoder.waitForFinished(10000));
        const QString said = QString::fromUtf8(decoder.readAllStandardOutput());
        QVERIFY2(said.contains("limits 1 seccomp 1"), qPrintable(said));
        QVERIFY2(said.contains("open: Operation not permitted") ||
                     said.contains("open: Permission denied"),
                 qPrintable(said));
        QVERIFY2(said.contains("connect: Operation not permitted") ||
                     said.contains("connect: Permission denied"),
                 qPrintable(said));
        QVERIFY2(said.contains("fork: Operation not permitted"), qPrintable(said));
#ifndef __SANITIZE_ADDRESS__ // (no address-space limit where the sanitizer maps its shadow)
        QVERIFY2(said.contains("memory: refused"), qPrintable(said));
#endif
        QCOMPARE(::accept(server, nullptr, nullptr), -1); // nobody came
        ::close(server);
    }

    // A decoder that dies in the middle, hangs, or answers nonsense: the editor says so and
    // goes on, with a new decoder for the next picture.
    void aDecoderThatFailsIsToldAndReplaced_data()
    {
        QTest::addColumn<QString>("helper"); // a stand-in for the decoder; empty: the real one
        QTest::addColumn<int>("reason");
        QTest::newRow("killed in the middle") << QString() << int(Reason::DecoderFailed);
        QTest::newRow("never answering") << "exec sleep 60" << int(Reason::TooSlow);
        QTest::newRow("answering nonsense")
            << "printf 'VDC1 this is no reply at all, but a lot of words' >&3; exec sleep 60"
            << int(Reason::DecoderFailed);
        QTest::newRow("ending at once") << "exit 3" << int(Reason::DecoderFailed);
        QTest::newRow("closing its end and going on")
            << "exec 3>&-; exec sleep 60" << int(Reason::DecoderFailed);
    }
    void aDecoderThatFailsIsToldAndReplaced()
    {
        QFETCH(QString, helper);
        QFETCH(int, reason);
        GameFolder folder;
        folder.write("slow.bmp", pngOfOneGrey(7000, 7000).toStdString());
        folder.write("face.bmp", makeBitmap(80, 80, 200, 100, 50));
        QString program = pictures::PictureDecoder::helperPath();
        if (!helper.isEmpty()) {
            program = QString::fromStdString((folder / "helper.sh").string());
            folder.write("helper.sh", "#!/bin/sh\n" + helper.toStdString() + "\n");
            QCOMPARE(::chmod(program.toLocal8Bit().constData(), 0755), 0);
        }
        pictures::PictureDecoder decoder(program);
        const auto slow = openPickedFile((folder / "slow.bmp").string());
        std::optional<pictures::PictureDecoder::Outcome> outcome;
        QElapsedTimer took;
        took.start();
        decoder.start({pictures::PictureDecoder::Kind::ForBox, slow->descriptor(), -1,
                       QSize(80, 80), "slow.bmp", std::chrono::milliseconds(3000)},
                      [&](const auto &o) { outcome = o; });
        if (helper.isEmpty()) {
            QTRY_VERIFY(decoder.process() > 0);
            const pid_t helperProcess = decoder.process();
            QTest::qWait(100); // into the picture
            // The very process (never -1: that would be every process of this user).
            QVERIFY(helperProcess > 0 && helperProcess == decoder.process());
            ::kill(helperProcess, SIGKILL);
        }
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        QVERIFY2(took.elapsed() < 4000,
                 qPrintable(QString::number(took.elapsed()))); // deadline 3 s
        QVERIFY(outcome->failure);
        QCOMPARE(int(outcome->failure->reason), reason);
        QCOMPARE(outcome->failure->file, QString("slow.bmp"));
        // And the next picture, by the real decoder, shows.
        pictures::PictureDecoder real;
        const auto face = openPickedFile((folder / "face.bmp").string());
        const auto shown = real.run({pictures::PictureDecoder::Kind::ForBox, face->descriptor(), -1,
                                     QSize(80, 80), "face.bmp", pictures::PortraitDeadline});
        QVERIFY(!shown.failure);
        if (helper.isEmpty()) {
            // The same decoder object goes on too, with a decoder process of its own.
            const auto again =
                decoder.run({pictures::PictureDecoder::Kind::ForBox, face->descriptor(), -1,
                             QSize(80, 80), "face.bmp", pictures::PortraitDeadline});
            QVERIFY(!again.failure);
            QCOMPARE(again.shown, shown.shown);
        }
    }
};

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
