#include "host/Picture.h"

#include "folder/SystemFileOps.h"
#include "host/DecodeCost.h"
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
    // Compared by division: a header's sizes may claim far more than 64 bits can multiply.
    const qint64 room = fileSize - offset;
    if (room < 0)
        return true;
    return height > 0 && stride > room / height;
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

namespace {

void openOn(QFile &file, InputFile &input, const QString &name)
{
    if (input.descriptor() < 0 ||
        !file.open(input.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw PictureError(name, PictureError::Reason::CannotOpen, file.errorString());
}

const char *pictureFormat(QFile &file, const QString &name)
{
    const char *format = formatOf(file.peek(HeaderSize));
    if (!format)
        throw PictureError(name, PictureError::Reason::NotAPicture);
    return format;
}

// Decodes file with that format's reader alone: no other plugin is loaded or asked. At
// scaledTo where it is valid.
QImage decode(QFile &file, const char *format, const QString &name, QSize scaledTo = {})
{
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    if (scaledTo.isValid())
        reader.setScaledSize(scaledTo);
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            throw PictureError(name, PictureError::Reason::NotAPicture);
        throw PictureError(name, PictureError::Reason::Undecodable, reader.errorString());
    }
    return picture;
}

} // namespace

QImage readPicture(InputFile &input, const QString &name)
{
    QFile file;
    openOn(file, input, name);
    // The header tells the format, and whether a bitmap is cut short.
    const QByteArray header = file.peek(HeaderSize);
    const char *format = pictureFormat(file, name);
    if (qstrcmp(format, "jpeg") == 0 && decodeCost(file, format, {}).scans > MostJpegScans)
        throw PictureError(name, PictureError::Reason::TooManyPasses);
    QImage picture = decode(file, format, name);
    if (isTruncatedBitmap(header, static_cast<qint64>(input.size())))
        throw PictureError(name, PictureError::Reason::Incomplete);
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
    const bool truncated = isTruncatedBitmap(header, static_cast<qint64>(input.size()));
    if (!bitmap || !PictureBox::needsThinning(full, box) ||
        (limit > 0 && qint64(full.width()) * full.height() * 4 > limit) || truncated) {
        // Anything else goes to the codec, which decodes it whole or at a reduced size. What
        // that would cost is judged from the file first: a picture past the budget, or a
        // bitmap cut short, is refused before any of it is decoded.
        QFile file;
        openOn(file, input, name);
        const char *format = pictureFormat(file, name);
        if (truncated)
            throw PictureError(name, PictureError::Reason::Incomplete);
        const DecodeCost cost = decodeCost(file, format, box, PortraitTime);
        if (cost.scans > MostJpegScans)
            throw PictureError(name, PictureError::Reason::TooManyPasses);
        if (!cost.within(PortraitMemory, PortraitTime))
            throw PictureError(name, PictureError::Reason::TooCostly);
        return decode(file, format, name, cost.scaledTo);
    }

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
