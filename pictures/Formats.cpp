/*
 * Checks the first bytes of a picture file before it is handed to the decoder. formatOf()
 * recognizes a few formats by their leading bytes. isTruncatedBitmap() and plainBitmap() read
 * bitmap header fields through little(). checkBeforeDecoding() reads the header with pread at
 * offset 0, which leaves the descriptor's position untouched, and rejects files of no known format
 * and bitmaps too short for their rows.
 */
#include "pictures/Formats.h"

#include "pictures/PictureError.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace pictures {

namespace {

// Reads size bytes from at as a little-endian number, highest byte first into the shift; bytes
// 0x34 0x12 with size 2 give 0x1234. Callers make sure the bytes are there.
std::uint32_t little(const QByteArray &b, int at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

// An empty or short header matches nothing and gives nullptr.
const char *formatOf(const QByteArray &header)
{
    if (header.startsWith("BM"))
        return "bmp";
    if (header.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (header.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (header.startsWith("GIF87a") || header.startsWith("GIF89a"))
        return "gif";
    return nullptr;
}

bool isTruncatedBitmap(const QByteArray &bytes, qint64 fileSize)
{
    // Returns false whenever it cannot tell, so only a clear shortfall is flagged.
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    const qint64 offset = little(bytes, 10, 4);
    const std::uint32_t headerSize = little(bytes, 14, 4);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (headerSize == 12) {
        width = little(bytes, 18, 2);
        height = little(bytes, 20, 2);
        bits = little(bytes, 24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 34) {
        width = static_cast<std::int32_t>(little(bytes, 18, 4));
        // The sign is dropped: only the row count matters here.
        height = std::llabs(static_cast<std::int32_t>(little(bytes, 22, 4)));
        bits = little(bytes, 28, 2);
        compression = little(bytes, 30, 4);
    } else {
        return false;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || bits <= 0)
        return false;
    // Each row is padded to a whole number of 4-byte words.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // Compared by division: a header's sizes may claim far more than 64 bits can multiply.
    const qint64 room = fileSize - offset;
    if (room < 0)
        return true;
    // A width of 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes a row; with 100 bytes of room
    // and height 4, 32 exceeds 100 / 4 = 25, so the file is truncated.
    return height > 0 && stride > room / height;
}

std::optional<PlainBitmap> plainBitmap(const QByteArray &header)
{
    // 65,535 a side at most: far past any picture decoded, and small enough that no size
    // computed from it overflows.
    constexpr std::int32_t MostSide = 0xFFFF;
    if (header.size() < 34 || !header.startsWith("BM") || little(header, 26, 2) != 1 ||
        little(header, 28, 2) != 24 || little(header, 30, 4) != 0)
        return std::nullopt;
    const std::uint32_t headerSize = little(header, 14, 4);
    PlainBitmap bitmap;
    bitmap.offset = little(header, 10, 4);
    bitmap.width = static_cast<std::int32_t>(little(header, 18, 4));
    const auto height = static_cast<std::int32_t>(little(header, 22, 4));
    // The pixels must start after the 14 leading bytes and the header, and each side must be
    // nonzero and within MostSide.
    if (headerSize < 40 || headerSize > 124 || bitmap.offset < 14 + qint64(headerSize) ||
        bitmap.width <= 0 || bitmap.width > MostSide || height == 0 || height < -MostSide ||
        height > MostSide)
        return std::nullopt;
    bitmap.topDown = height < 0;
    bitmap.height = std::abs(height);
    return bitmap;
}

void checkBeforeDecoding(int descriptor, const QString &name)
{
    QByteArray header(HeaderSize, Qt::Uninitialized);
    const ssize_t got = ::pread(descriptor, header.data(), HeaderSize, 0);
    struct stat st = {};
    if (got < 0 || ::fstat(descriptor, &st) != 0)
        throw PictureError(name, PictureError::Reason::CannotOpen,
                           QString::fromLocal8Bit(std::strerror(errno)));
    // A file shorter than HeaderSize leaves a shorter header, and both checks below test its
    // length first.
    header.resize(got);
    if (!formatOf(header))
        throw PictureError(name, PictureError::Reason::NotAPicture);
    if (isTruncatedBitmap(header, st.st_size))
        throw PictureError(name, PictureError::Reason::Incomplete);
}

} // namespace pictures
