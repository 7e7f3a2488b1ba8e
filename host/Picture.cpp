#include "host/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <cstdlib>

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
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return fileSize < offset + stride * height;
}

long decodes = 0;

} // namespace

long pictureDecodes()
{
    return decodes;
}

QImage loadPicture(const QString &path)
{
    auto fail = [&](const QString &reason) {
        return PictureError((path + QStringLiteral(": ") + reason).toStdString());
    };
    if (QFileInfo(path).isDir())
        throw fail(QStringLiteral("is a folder, not a picture"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fail(file.errorString());
    // The header is enough to tell a truncated bitmap; the codec reads the rest itself.
    const QByteArray header = file.peek(64);
    const qint64 size = file.size();

    QImageReader reader(&file);
    if (header.startsWith("BM")) {
        // The built-in bitmap reader, without loading every format plugin to ask it first.
        reader.setFormat("bmp");
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    ++decodes;
    QImage picture = reader.read();
    if (picture.isNull())
        throw fail(reader.error() == QImageReader::UnsupportedFormatError
                       ? QStringLiteral("not a picture that can be read")
                       : reader.errorString());
    if (isTruncatedBitmap(header, size))
        throw fail(QStringLiteral("the bitmap is incomplete (the file ends too early)"));
    return picture;
}

QByteArray encodeBitmap(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    if (!writer.write(picture))
        throw PictureError(
            ("The picture could not be made into a bitmap: " + writer.errorString()).toStdString());
    return bytes;
}

} // namespace host
