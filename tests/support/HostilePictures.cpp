#include "support/HostilePictures.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>

#include <algorithm>

QByteArray encoded(const QImage &picture, const char *format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

QByteArray jpegInScans(const QImage &picture, int scans)
{
    QByteArray bytes = encoded(picture, "jpeg", true);
    const qsizetype last = bytes.lastIndexOf("\xFF\xDA");
    const QByteArray pass = bytes.mid(last, bytes.size() - 2 - last);
    bytes.insert(bytes.size() - 2,
                 pass.repeated(std::max<qsizetype>(0, scans - bytes.count("\xFF\xDA"))));
    return bytes;
}

QImage filled(int width, int height, QImage::Format format)
{
    QImage picture(width, height, format);
    picture.fill(QColor(90, 140, 200));
    return picture;
}

// A JPEG whose frame header claims size, over the coded data of a small picture.
QByteArray jpegClaiming(QByteArray jpeg, QSize size)
{
    qsizetype frame = jpeg.indexOf("\xFF\xC2");
    if (frame < 0)
        frame = jpeg.indexOf("\xFF\xC0");
    jpeg[frame + 5] = static_cast<char>(size.height() >> 8);
    jpeg[frame + 6] = static_cast<char>(size.height() & 0xFF);
    jpeg[frame + 7] = static_cast<char>(size.width() >> 8);
    jpeg[frame + 8] = static_cast<char>(size.width() & 0xFF);
    return jpeg;
}

void putLittle(QByteArray &bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putBig(QByteArray &bytes, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

std::uint32_t crc32(const QByteArray &bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A PNG of 16 by 16 whose header claims size (its checksum made right).
QByteArray pngClaiming(QSize size)
{
    QByteArray bytes = encoded(filled(16, 16), "png");
    putBig(bytes, 16, size.width());
    putBig(bytes, 20, size.height());
    putBig(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

namespace {

// A PNG chunk: its length, type, data and checksum.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray bytes(4, '\0');
    putBig(bytes, 0, static_cast<std::uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    bytes += body;
    QByteArray sum(4, '\0');
    putBig(sum, 0, crc32(body));
    return bytes + sum;
}

// A zlib stream, as a PNG holds it (qCompress puts the length first).
QByteArray zlib(const QByteArray &data)
{
    return qCompress(data, 9).mid(4);
}

} // namespace

QByteArray pngWithFiller(int filler)
{
    QByteArray header(13, '\0'); // 1 by 1, 8-bit grey
    putBig(header, 0, 1);
    putBig(header, 4, 1);
    header[8] = 8;
    QByteArray rows(2, '\0'); // filter byte, one pixel
    rows += QByteArray(filler << 20, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib(rows)) +
           chunk("IEND", {});
}

QByteArray pngOfOneGrey(int width, int height)
{
    QByteArray header(13, '\0'); // 8-bit grey
    putBig(header, 0, static_cast<std::uint32_t>(width));
    putBig(header, 4, static_cast<std::uint32_t>(height));
    header[8] = 8;
    const QByteArray rows = QByteArray(qsizetype(width + 1) * height, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib(rows)) +
           chunk("IEND", {});
}

QByteArray pngWithTextChunks(int chunks, int mib)
{
    QByteArray bytes = encoded(filled(16, 16), "png");
    const qsizetype end = bytes.size() - 12; // before IEND
    QByteArray text;
    const QByteArray one =
        chunk("zTXt", QByteArray("Comment\0\0", 9) + zlib(QByteArray(mib << 20, '\0')));
    for (int i = 0; i < chunks; ++i)
        text += one;
    return bytes.insert(end, text);
}

QByteArray arithmeticJpeg(QByteArray jpeg)
{
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    if (frame >= 0)
        jpeg[frame + 1] = '\xC9';
    return jpeg;
}

// A bitmap's file header and info header (40 bytes) for pixels of that size, at offset.
QByteArray bitmapHeaders(int width, int height, int bits, int compression, int offset,
                         qsizetype pixels, int colours)
{
    QByteArray bytes("BM");
    putLittle(bytes, offset + pixels, 4);
    putLittle(bytes, 0, 4);
    putLittle(bytes, offset, 4);
    for (const int v : {40, width, height})
        putLittle(bytes, v, 4);
    putLittle(bytes, 1, 2);
    putLittle(bytes, bits, 2);
    for (const int v : {compression, int(pixels), 2835, 2835, colours, 0})
        putLittle(bytes, v, 4);
    return bytes;
}

// An 8-bit run-length bitmap of one grey: two bytes for every 255 pixels.
QByteArray runLengthBitmap(int width, int height)
{
    QByteArray row;
    for (int left = width; left > 0; left -= 255)
        row += QByteArray(1, static_cast<char>(qMin(left, 255))) + '\x07';
    row += QByteArray(2, '\0'); // the end of the row
    const QByteArray pixels = row.repeated(height) + QByteArray("\x00\x01", 2);
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        putLittle(palette, i * 0x010101, 4);
    return bitmapHeaders(width, height, 8, 1, 14 + 40 + 1024, pixels.size(), 256) + palette +
           pixels;
}

// A GIF of 100 by 100 whose codes unpack to far more pixels than it has: after the table is
// built, each code the longest string it holds.
QByteArray gifThatUnpacksForever(int dataSize)
{
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](int value, int size) {
        bits |= std::uint32_t(value) << count;
        for (count += size; count >= 8; count -= 8, bits >>= 8)
            data += static_cast<char>(bits & 0xFF);
    };
    int size = 9;
    code(256, size); // clear
    code(0, size);
    for (int next = 258; next < 4096;) {
        code(next, size); // the string just made, once more
        if (++next == (1 << size) && size < 12)
            ++size;
    }
    while (data.size() < dataSize)
        code(4095, 12);
    code(257, 12); // the end
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    QByteArray bytes("GIF89a");
    for (const int v : {100, 100})
        putLittle(bytes, v, 2);
    bytes += QByteArray("\xF7\x00\x00", 3);
    for (int i = 0; i < 256; ++i)
        putLittle(bytes, i * 0x010101, 3);
    bytes += ',';
    for (const int v : {0, 0, 100, 100})
        putLittle(bytes, v, 2);
    bytes += QByteArray("\x00\x08", 2);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        bytes += static_cast<char>(block.size());
        bytes += block;
    }
    return bytes + QByteArray("\x00;", 2);
}
