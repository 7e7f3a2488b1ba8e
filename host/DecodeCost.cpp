#include "host/DecodeCost.h"

#include "host/PictureBox.h"

#include <QByteArray>
#include <QIODevice>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

// What each part of decoding takes on the development machine, in nanoseconds: set from the
// toolkit's own codecs decoding pictures of each kind (docs/performance.md), so that each
// estimate came out at 1.3 times the processor time measured or more.
constexpr qint64 PerByteRead = 1;         // reading the file, checking its chunks
constexpr qint64 PerPngPixel = 16;        // 8 bits a channel or fewer
constexpr qint64 PerDeepPngPixel = 64;    // 16 bits a channel; interlaced: half as much again
constexpr qint64 PerIndexedPixel = 2;     // a bitmap's palette entries, row by row
constexpr qint64 PerRunPixel = 16;        // the same, run-length coded
constexpr qint64 PerBitmapPixel = 8;      // a bitmap's colours
constexpr qint64 PerGifByte = 15;         // its codes, a few bits each
constexpr qint64 PerGifPixel = 4;         // the picture cleared and filled
constexpr qint64 PerUnpackedPixel = 6;    // each pixel a GIF's codes unpack to, inside or not
constexpr qint64 PerJpegPixel = 5;        // colours converted, the picture scaled to its size
constexpr qint64 PerSequentialByte = 16;  // the coded data, decoded once
constexpr qint64 PerProgressiveByte = 60; // refinement bits, decoded one by one
// A JPEG's coefficients, visited in tenths of a nanosecond: each scan walks those of its
// components and band, even where its data says nothing.
constexpr qint64 PerTenVisits = 7;
constexpr qint64 PerBlockVisits = 8; // a block's turn in a scan, in visits

// Reads a file front to back in large blocks.
class Reader
{
public:
    explicit Reader(QIODevice &file) : file_(file) {}

    int byte()
    {
        if (at_ == buffer_.size() && !fill())
            return -1;
        return static_cast<unsigned char>(buffer_[at_++]);
    }
    // Moves to the next 0xFF byte; false at the end of the file.
    bool toNextFF()
    {
        for (;;) {
            const char *from = buffer_.constData() + at_;
            if (const void *ff =
                    std::memchr(from, 0xFF, static_cast<std::size_t>(buffer_.size() - at_))) {
                at_ += static_cast<const char *>(ff) - from;
                return true;
            }
            at_ = buffer_.size();
            if (!fill())
                return false;
        }
    }
    QByteArray take(qsizetype count)
    {
        QByteArray bytes;
        while (bytes.size() < count && (at_ < buffer_.size() || fill())) {
            const qsizetype here = std::min(count - bytes.size(), buffer_.size() - at_);
            bytes += buffer_.mid(at_, here);
            at_ += here;
        }
        return bytes;
    }
    void skip(qint64 count)
    {
        const qint64 here = std::min<qint64>(count, buffer_.size() - at_);
        at_ += here;
        if (count > here) {
            file_.seek(file_.pos() + count - here);
            buffer_.clear();
            at_ = 0;
        }
    }

private:
    bool fill()
    {
        buffer_ = file_.read(1 << 16);
        at_ = 0;
        return !buffer_.isEmpty();
    }

    QIODevice &file_;
    QByteArray buffer_;
    qsizetype at_ = 0;
};

std::uint32_t big(const QByteArray &b, qsizetype at, int size)
{
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint32_t little(const QByteArray &b, qsizetype at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// ---- JPEG

struct JpegComponent
{
    int id = 0;
    qint64 blocks = 0; // as the decoder holds them: whole units of its sampling
};

// A JPEG's frame and scans, walked segment by segment: only the frame and scan headers are
// read, the coded data is run through for the next marker.
DecodeCost jpegCost(QIODevice &file, QSize box, qint64 stopPast)
{
    DecodeCost cost;
    Reader in(file);
    std::vector<JpegComponent> components;
    bool progressive = false, arithmetic = false, buffered = false;
    qint64 visits = 0, saved = 0;
    const qint64 bytes = file.size();
    const auto time = [&] {
        const qint64 perByte = progressive || arithmetic ? PerProgressiveByte : PerSequentialByte;
        return visits * PerTenVisits / 10 + bytes * perByte;
    };
    while (cost.scans <= MostJpegScans && time() <= stopPast && in.toNextFF()) {
        in.byte();
        int marker = in.byte();
        while (marker == 0xFF) // fill bytes
            marker = in.byte();
        if (marker < 0 || marker == 0xD9) // the end
            break;
        // Stuffing in coded data, restart markers and the start carry no length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        const int high = in.byte(), low = in.byte();
        if (high < 0 || low < 0)
            break;
        const qint64 length = qMax(0, (high << 8 | low) - 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && components.empty()) {
            const QByteArray header = in.take(length);
            if (header.size() < 6)
                break;
            const int height = int(big(header, 1, 2)), width = int(big(header, 3, 2));
            const int count = static_cast<unsigned char>(header[5]);
            if (header.size() < 6 + 3 * count || count == 0)
                break;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            arithmetic = marker >= 0xC9;
            cost.size = QSize(width, height);
            int mostH = 1, mostV = 1;
            for (int i = 0; i < count; ++i) {
                const int sampling = static_cast<unsigned char>(header[6 + 3 * i + 1]);
                mostH = qMax(mostH, sampling >> 4);
                mostV = qMax(mostV, sampling & 0x0F);
            }
            for (int i = 0; i < count; ++i) {
                const int sampling = static_cast<unsigned char>(header[6 + 3 * i + 1]);
                // Blocks in whole units of the component's sampling, as the decoder keeps them.
                JpegComponent c;
                c.id = static_cast<unsigned char>(header[6 + 3 * i]);
                c.blocks = ceilDiv(width, 8 * mostH) * qMax(1, sampling >> 4) *
                           ceilDiv(height, 8 * mostV) * qMax(1, sampling & 0x0F);
                components.push_back(c);
            }
        } else if (marker == 0xDA) {
            const QByteArray header = in.take(length);
            ++cost.scans;
            const int count = header.isEmpty() ? 0 : static_cast<unsigned char>(header[0]);
            if (header.size() < 1 + 2 * count + 3)
                break;
            const int first = static_cast<unsigned char>(header[1 + 2 * count]);
            const int last = static_cast<unsigned char>(header[2 + 2 * count]);
            // Each block of the scan's components costs its turn, and its band's coefficients.
            const qint64 band = PerBlockVisits + qMax(1, qMin(last, 63) - first + 1);
            for (int i = 0; i < count; ++i) {
                const int id = static_cast<unsigned char>(header[1 + 2 * i]);
                for (const JpegComponent &c : components)
                    visits += c.id == id ? c.blocks * band : 0;
            }
            // A scan that holds only some of the components: the picture is kept whole as
            // coefficients until all have come, as in a progressive one.
            buffered = buffered || count < int(components.size());
            // Then the scan's coded data, up to the next marker.
        } else {
            // What the codec keeps of the file's notes (comments, Exif, colour profile).
            if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)
                saved += length + 64;
            in.skip(length);
        }
    }
    file.seek(0);
    buffered = buffered || progressive || cost.scans > 1;

    qint64 coefficients = 0;
    for (const JpegComponent &c : components)
        coefficients += c.blocks;
    // Then the pass that makes pixels of them all.
    if (buffered)
        visits += coefficients * 64;
    const qint64 width = cost.size.width(), height = cost.size.height();
    qint64 outWidth = width, outHeight = height;
    if (!box.isEmpty() && !cost.size.isEmpty() && PictureBox::needsThinning(cost.size, box)) {
        // As the codec chooses its scale, eighths of the picture, then scales to the size
        // asked for.
        cost.scaledTo = PictureBox::thinnedSize(box);
        const double f =
            qMin(double(width) / cost.scaledTo.width(), double(height) / cost.scaledTo.height());
        const int eighths = qBound(1, qCeil(8 / f), 8);
        outWidth = ceilDiv(width * eighths, 8);
        outHeight = ceilDiv(height * eighths, 8);
    }
    const qint64 out = outWidth * outHeight;
    const qint64 scaled =
        cost.scaledTo.isValid() ? qint64(cost.scaledTo.width()) * cost.scaledTo.height() : 0;
    cost.memory = (buffered ? coefficients * 128 : 0) + out * 4 + scaled * 4 +
                  outWidth * qint64(components.size()) * 64 + 2 * saved;
    cost.time = time() + (out + scaled) * PerJpegPixel;
    return cost;
}

// ---- PNG, bitmap: decoded whole

DecodeCost pngCost(QIODevice &file)
{
    DecodeCost cost;
    const QByteArray header = file.peek(29);
    if (header.size() < 29 || header.mid(12, 4) != "IHDR")
        return cost;
    const qint64 width = big(header, 16, 4), height = big(header, 20, 4);
    const bool deep = static_cast<unsigned char>(header[24]) == 16;
    const bool interlaced = header[28] != 0;
    cost.size = QSize(int(qMin<qint64>(width, INT_MAX)), int(qMin<qint64>(height, INT_MAX)));
    // Read whole into 32 or 64 bits a pixel, whatever the file holds.
    cost.memory = width * height * (deep ? 8 : 4) + width * 8;
    const qint64 perPixel = deep ? PerDeepPngPixel : PerPngPixel;
    cost.time =
        width * height * (interlaced ? perPixel * 3 / 2 : perPixel) + file.size() * PerByteRead;
    return cost;
}

DecodeCost bitmapCost(QIODevice &file)
{
    DecodeCost cost;
    const QByteArray header = file.peek(34);
    if (header.size() < 26)
        return cost;
    qint64 width = 0, height = 0;
    int bits = 0, compression = 0;
    if (little(header, 14, 4) == 12) {
        width = little(header, 18, 2);
        height = little(header, 20, 2);
        bits = int(little(header, 24, 2));
    } else if (header.size() >= 30) {
        width = std::abs(qint64(static_cast<std::int32_t>(little(header, 18, 4))));
        height = std::abs(qint64(static_cast<std::int32_t>(little(header, 22, 4))));
        bits = int(little(header, 28, 2));
        compression = header.size() >= 34 ? int(little(header, 30, 4)) : 0;
    }
    cost.size = QSize(int(qMin<qint64>(width, INT_MAX)), int(qMin<qint64>(height, INT_MAX)));
    // A palette's index a byte, anything else a 32-bit pixel.
    cost.memory = width * height * (bits <= 8 ? 1 : 4);
    const bool runs = compression == 1 || compression == 2;
    const qint64 perPixel = bits > 8 ? PerBitmapPixel : runs ? PerRunPixel : PerIndexedPixel;
    cost.time = width * height * perPixel + file.size() * PerByteRead;
    return cost;
}

// ---- GIF

// The pixels the codec's loop runs through for a GIF's first picture: its codes unpacked
// as the codec does, lengths only. A short file can unpack to billions of pixels, all
// outside the picture, and each costs the codec its time. Stops counting past most.
qint64 unpackedPixels(Reader &in, int rootBits, qint64 most)
{
    constexpr int MostBits = 12, TableSize = 1 << MostBits, MostString = 2 << MostBits;
    if (rootBits < 0 || rootBits > MostBits)
        return 0; // refused by the codec at once
    const int clear = 1 << rootBits, end = clear + 1;
    int codeSize = rootBits + 1, nextCode = clear + 2, nextSize = 2 * clear;
    // Each string is an earlier code's and one pixel more. The table is the codec's; a
    // string's length is kept once known, until the table is cleared (a new period): so
    // each code costs here about the same, whatever the length of its string.
    std::vector<short> prefix(TableSize, 0);
    std::vector<int> length(TableSize, 0), period(TableSize, -1), path;
    int now = 0;
    const auto lengthOf = [&](int code) -> qint64 { // -1: the codec gives up
        if (code < clear + 2)
            return 1;
        if (period[code] == now)
            return length[code];
        path.clear();
        while (code >= clear + 2 && period[code] != now) {
            // A code it has no string for yet, or a string that loops.
            if (code >= nextCode || code == prefix[code] || path.size() >= MostString)
                return -1;
            path.push_back(code);
            code = prefix[code];
        }
        int n = code >= clear + 2 ? length[code] : 1;
        for (auto on = path.rbegin(); on != path.rend(); ++on) {
            length[*on] = ++n;
            period[*on] = now;
        }
        return n;
    };
    bool first = true;
    int previous = 0;
    std::uint32_t bits = 0;
    int count = 0;
    qint64 pixels = 0;
    for (int block = in.byte(); block > 0; block = in.byte()) {
        const QByteArray data = in.take(block);
        if (data.size() < block)
            return pixels;
        for (const char c : data) {
            bits |= std::uint32_t(static_cast<unsigned char>(c)) << count;
            for (count += 8; count >= codeSize;) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                count -= codeSize;
                if (code == clear) {
                    if (!first) {
                        codeSize = rootBits + 1;
                        nextSize = 2 * clear;
                        nextCode = clear + 2;
                        ++now;
                    }
                    first = true;
                    continue;
                }
                if (code == end)
                    return pixels;
                if (first) {
                    ++pixels;
                    previous = code;
                    first = false;
                    continue;
                }
                // A code not in the table yet: the previous string and its first pixel.
                const qint64 n = code >= nextCode ? 1 + lengthOf(previous) : lengthOf(code);
                if (n <= 0 || n > MostString)
                    return pixels;
                pixels += n;
                if (pixels > most)
                    return pixels;
                if (nextCode < TableSize) {
                    prefix[nextCode] = static_cast<short>(previous);
                    // Its length at once where the previous string's is known (nearly always).
                    if (previous < clear + 2 || period[previous] == now) {
                        length[nextCode] = previous < clear + 2 ? 2 : length[previous] + 1;
                        period[nextCode] = now;
                    }
                    if (++nextCode >= nextSize && nextSize < TableSize) {
                        nextSize *= 2;
                        ++codeSize;
                    }
                }
                previous = code;
            }
        }
    }
    return pixels;
}

void skipBlocks(Reader &in)
{
    for (int block = in.byte(); block > 0; block = in.byte())
        in.skip(block);
}

DecodeCost gifCost(QIODevice &file, qint64 stopPast)
{
    DecodeCost cost;
    cost.time = file.size() * PerGifByte;
    Reader in(file);
    const QByteArray header = cost.time > stopPast ? QByteArray() : in.take(13);
    if (header.size() < 13) {
        file.seek(0);
        return cost;
    }
    qint64 width = little(header, 6, 2), height = little(header, 8, 2);
    const int flags = static_cast<unsigned char>(header[10]);
    if (flags & 0x80)
        in.skip(3 * (2 << (flags & 7)));
    bool restores = false;
    int introducer = in.byte();
    for (; introducer == '!'; introducer = in.byte()) {
        if (in.byte() == 0xF9) {
            const QByteArray control = in.take(2);
            // Disposal by restoring: the codec keeps a copy of what the frame covers.
            restores =
                control.size() == 2 && ((static_cast<unsigned char>(control[1]) >> 2) & 7) == 3;
            if (!control.isEmpty())
                in.skip(qMax(0, static_cast<unsigned char>(control[0]) - 1));
        }
        skipBlocks(in);
    }
    // Anything but a picture next is refused by the codec at once.
    const QByteArray frame = introducer == ',' ? in.take(9) : QByteArray();
    if (frame.size() == 9) {
        const qint64 left = little(frame, 0, 2), top = little(frame, 2, 2);
        const qint64 frameWidth = little(frame, 4, 2), frameHeight = little(frame, 6, 2);
        // The codec disbelieves a screen far larger than the frame, and takes the frame's.
        if (width / 10 > qMax<qint64>(frameWidth, 16384) || width == 0)
            width = left + frameWidth;
        if (height / 10 > qMax<qint64>(frameHeight, 16384) || height == 0)
            height = top + frameHeight;
        const int frameFlags = static_cast<unsigned char>(frame[8]);
        if (frameFlags & 0x80)
            in.skip(3 * (2 << (frameFlags & 7)));
        const qint64 picture = width * height;
        cost.time += picture * PerGifPixel;
        const qint64 spare = qMax<qint64>(0, stopPast - cost.time) / PerUnpackedPixel;
        cost.time += unpackedPixels(in, in.byte(), spare) * PerUnpackedPixel;
        cost.memory =
            picture * 4 + (restores ? qMin(frameWidth, width) * qMin(frameHeight, height) * 4 : 0);
    }
    cost.size = QSize(int(width), int(height));
    file.seek(0);
    return cost;
}

} // namespace

DecodeCost decodeCost(QIODevice &file, const char *format, QSize box, qint64 stopPast)
{
    const QByteArray name(format);
    if (name == "jpeg")
        return jpegCost(file, box, stopPast);
    if (name == "png")
        return pngCost(file);
    if (name == "gif")
        return gifCost(file, stopPast);
    return bitmapCost(file);
}

} // namespace host
