#include "host/Picture.h"

#include "folder/SystemFileOps.h"
#include "host/PictureBox.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace host {

namespace {

std::uint32_t little(const QByteArray &b, int at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The codec fills the missing rows of a truncated bitmap with black and reports success;
// an uncompressed bitmap shorter than its header says is refused here instead.
bool isTruncatedBitmap(const QByteArray &bytes, qint64 fileSize)
{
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
    return fileSize < offset + stride * height;
}

constexpr int HeaderSize = 64;

// The picture formats a file named .bmp may really hold, by their first bytes.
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

// A progressive JPEG is drawn in passes (scans), each over the whole picture: a file of a
// few megabytes can hold thousands, and hold the editor for minutes. Pictures need about
// ten; far more is refused unread.
constexpr int MostJpegScans = 100;

// Counts the scans of a JPEG file, walking its segments without decoding anything; stops
// counting past the limit.
int jpegScans(QIODevice &file)
{
    int scans = 0;
    QByteArray buffer;
    qsizetype at = 0;
    const auto byte = [&]() -> int {
        if (at == buffer.size()) {
            buffer = file.read(1 << 16);
            at = 0;
            if (buffer.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(buffer[at++]);
    };
    const auto skip = [&](qint64 count) {
        const qint64 here = qMin<qint64>(count, buffer.size() - at);
        at += here;
        if (count > here)
            file.seek(file.pos() + count - here);
    };
    int c = byte();
    while (c >= 0 && scans <= MostJpegScans) {
        if (c != 0xFF) {
            c = byte();
            continue;
        }
        int marker = byte();
        while (marker == 0xFF) // fill bytes
            marker = byte();
        if (marker < 0 || marker == 0xD9) // the end
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            c = byte(); // stuffing, restart markers and the start carry no length
            continue;
        }
        const int high = byte(), low = byte();
        if (high < 0 || low < 0)
            break;
        skip(qMax(0, (high << 8 | low) - 2));
        scans += marker == 0xDA;
        c = byte(); // then the scan's coded data, up to the next marker
    }
    file.seek(0);
    return scans;
}

} // namespace

PictureError::PictureError(QString file_, Reason reason_, QString detail_)
    : std::runtime_error((file_ + QStringLiteral(": not loaded")).toStdString()),
      file(std::move(file_)), reason(reason_), detail(std::move(detail_))
{}

PictureError::PictureError(QString file_, FileError::Kind kind_)
    : PictureError(std::move(file_), Reason::NotAFile)
{
    kind = kind_;
}

QImage readPicture(InputFile &input, const QString &name)
{
    using Reason = PictureError::Reason;
    QFile file;
    if (input.descriptor() < 0 ||
        !file.open(input.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw PictureError(name, Reason::CannotOpen, file.errorString());
    // The header tells the format, and whether a bitmap is cut short.
    const QByteArray header = file.peek(HeaderSize);
    const char *format = formatOf(header);
    if (!format)
        throw PictureError(name, Reason::NotAPicture);
    if (qstrcmp(format, "jpeg") == 0 && jpegScans(file) > MostJpegScans)
        throw PictureError(name, Reason::TooManyPasses);
    // That format's reader alone: no other plugin is loaded or asked.
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            throw PictureError(name, Reason::NotAPicture);
        throw PictureError(name, Reason::Undecodable, reader.errorString());
    }
    if (isTruncatedBitmap(header, static_cast<qint64>(input.size())))
        throw PictureError(name, Reason::Incomplete);
    return picture;
}

namespace {

// What a bitmap's headers say, where it is an uncompressed 24-bit one.
struct PlainBitmap
{
    qint64 offset = 0;
    int width = 0;
    int height = 0; // rows, whatever their order
    bool topDown = false;
};

std::optional<PlainBitmap> plainBitmap(const QByteArray &header)
{
    // 65,535 a side at most: far past any picture the toolkit would allocate, and small
    // enough that no size computed from it overflows.
    constexpr std::int32_t MostPixels = 0xFFFF;
    if (header.size() < 34 || !header.startsWith("BM") || little(header, 26, 2) != 1 ||
        little(header, 28, 2) != 24 || little(header, 30, 4) != 0)
        return std::nullopt;
    const std::uint32_t headerSize = little(header, 14, 4);
    PlainBitmap bitmap;
    bitmap.offset = little(header, 10, 4);
    bitmap.width = static_cast<std::int32_t>(little(header, 18, 4));
    const auto height = static_cast<std::int32_t>(little(header, 22, 4));
    if (headerSize < 40 || headerSize > 124 || bitmap.offset < 14 + qint64(headerSize) ||
        bitmap.width <= 0 || bitmap.width > MostPixels || height == 0 || height < -MostPixels ||
        height > MostPixels)
        return std::nullopt;
    bitmap.topDown = height < 0;
    bitmap.height = std::abs(height);
    return bitmap;
}

} // namespace

QImage readPictureFor(InputFile &input, const QString &name, QSize box)
{
    // Read where it is, without moving the file's position for the full reading.
    QByteArray header(HeaderSize, Qt::Uninitialized);
    const ssize_t got =
        input.descriptor() < 0 ? -1 : ::pread(input.descriptor(), header.data(), HeaderSize, 0);
    header.resize(got > 0 ? got : 0);
    const std::optional<PlainBitmap> bitmap = plainBitmap(header);
    const QSize full = bitmap ? QSize(bitmap->width, bitmap->height) : QSize();
    // The toolkit's allocation limit holds here too: what it would not decode is not read.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20; // 0: none
    if (!bitmap || !PictureBox::needsThinning(full, box) ||
        (limit > 0 && qint64(full.width()) * full.height() * 4 > limit) ||
        isTruncatedBitmap(header, static_cast<qint64>(input.size())))
        return readPicture(input, name);

    const QSize to = PictureBox::thinnedSize(box);
    const qint64 stride = (qint64(bitmap->width) * 24 + 31) / 32 * 4;
    QImage picture(to, QImage::Format_RGB32);
    QByteArray row(static_cast<qsizetype>(stride), Qt::Uninitialized);
    for (int y = 0; y < to.height(); ++y) {
        const int sourceY = PictureBox::thinnedSource(y, to.height(), bitmap->height);
        const int fileRow = bitmap->topDown ? sourceY : bitmap->height - 1 - sourceY;
        const ssize_t read =
            ::pread(input.descriptor(), row.data(), static_cast<std::size_t>(stride),
                    bitmap->offset + fileRow * stride);
        if (read != stride)
            throw PictureError(name, PictureError::Reason::Incomplete);
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < to.width(); ++x) {
            const auto *pixel = reinterpret_cast<const unsigned char *>(row.constData()) +
                                3 * PictureBox::thinnedSource(x, to.width(), bitmap->width);
            line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
    return picture;
}

QImage loadPicture(const QString &path)
{
    std::unique_ptr<InputFile> file;
    try {
        file = openPickedFile(QFile::encodeName(path).toStdString());
    } catch (const FileError &e) {
        if (e.problem == FileError::Problem::NotAFile)
            throw PictureError(path, e.kind);
        throw PictureError(path, PictureError::Reason::CannotOpen,
                           QString::fromLocal8Bit(std::strerror(e.systemError)));
    }
    return readPicture(*file, path);
}

QByteArray encodeBitmap(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    if (!writer.write(picture))
        throw PictureError(QString(), PictureError::Reason::CannotEncode, writer.errorString());
    return bytes;
}

} // namespace host
