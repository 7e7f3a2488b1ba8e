#include "pictures/Reading.h"

#include "pictures/Fitting.h"
#include "pictures/Formats.h"
#include "pictures/PictureError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <sys/stat.h>
#include <unistd.h>

namespace pictures {

namespace {

qint64 sizeOf(int descriptor)
{
    struct stat st = {};
    return ::fstat(descriptor, &st) == 0 ? qint64(st.st_size) : -1;
}

// The file at descriptor, from its start, as a device the codec reads.
void openOn(QFile &file, int descriptor, const QString &name)
{
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        throw PictureError(name, PictureError::Reason::CannotOpen, file.errorString());
}

// Decodes file with its format's reader alone: no other plugin is loaded or asked. A
// picture past MostPixels is refused from its header; at scaledTo where that is valid.
QImage decode(QFile &file, const char *format, const QString &name, QSize box = {})
{
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size(); // from the header alone
    if (size.isValid() && qint64(size.width()) * size.height() > MostPixels) {
        PictureError e(name, PictureError::Reason::TooLarge);
        e.size = size;
        throw e;
    }
    // A JPEG is drawn at a reduced size by the codec itself: far less to decode.
    if (box.isValid() && qstrcmp(format, "jpeg") == 0 && size.isValid() && needsThinning(size, box))
        reader.setScaledSize(thinnedSize(box));
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            throw PictureError(name, PictureError::Reason::NotAPicture);
        throw PictureError(name, PictureError::Reason::Undecodable, reader.errorString());
    }
    return picture;
}

} // namespace

QImage readPicture(int descriptor, const QString &name)
{
    QFile file;
    openOn(file, descriptor, name);
    // The header tells the format, and whether a bitmap is cut short.
    const QByteArray header = file.peek(HeaderSize);
    const char *format = formatOf(header);
    if (!format)
        throw PictureError(name, PictureError::Reason::NotAPicture);
    if (isTruncatedBitmap(header, sizeOf(descriptor)))
        throw PictureError(name, PictureError::Reason::Incomplete);
    return decode(file, format, name);
}

QImage readPictureFor(int descriptor, const QString &name, QSize box)
{
    QByteArray header(HeaderSize, Qt::Uninitialized);
    const ssize_t got = ::pread(descriptor, header.data(), HeaderSize, 0);
    header.resize(got > 0 ? got : 0);
    if (isTruncatedBitmap(header, sizeOf(descriptor)))
        throw PictureError(name, PictureError::Reason::Incomplete);
    const std::optional<PlainBitmap> bitmap = plainBitmap(header);
    const QSize full = bitmap ? QSize(bitmap->width, bitmap->height) : QSize();
    if (!bitmap || !needsThinning(full, box)) {
        QFile file;
        openOn(file, descriptor, name);
        const char *format = formatOf(header);
        if (!format)
            throw PictureError(name, PictureError::Reason::NotAPicture);
        return fitted(decode(file, format, name, box), box);
    }

    // The rows and columns the box shows, and no others: the same picture as thinning the
    // whole, without holding it or reading all of it.
    const QSize to = thinnedSize(box);
    const qint64 stride = (qint64(bitmap->width) * 24 + 31) / 32 * 4;
    QImage picture(to, QImage::Format_RGB32);
    QByteArray row(static_cast<qsizetype>(stride), Qt::Uninitialized);
    for (int y = 0; y < to.height(); ++y) {
        const int sourceY = thinnedSource(y, to.height(), bitmap->height);
        const int fileRow = bitmap->topDown ? sourceY : bitmap->height - 1 - sourceY;
        const ssize_t read = ::pread(descriptor, row.data(), static_cast<std::size_t>(stride),
                                     bitmap->offset + fileRow * stride);
        if (read != stride)
            throw PictureError(name, PictureError::Reason::Incomplete);
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < to.width(); ++x) {
            const auto *pixel = reinterpret_cast<const unsigned char *>(row.constData()) +
                                3 * thinnedSource(x, to.width(), bitmap->width);
            line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
    return fitted(picture, box);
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

void writeBitmap(const QImage &picture, int descriptor)
{
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw PictureError(QString(), PictureError::Reason::CannotEncode, file.errorString());
    QImageWriter writer(&file, "BMP");
    if (!writer.write(picture) || !file.flush())
        throw PictureError(QString(), PictureError::Reason::CannotEncode,
                           writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                        : file.errorString());
}

} // namespace pictures
