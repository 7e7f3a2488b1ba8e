#include "pictures/Fitting.h"

namespace pictures {

bool needsThinning(QSize size, QSize box)
{
    const QSize thinned = thinnedSize(box);
    return size.width() > thinned.width() * 2 || size.height() > thinned.height() * 2;
}

QImage fitted(const QImage &picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    // A big picture is first thinned out to four times the box, so that the smooth pass
    // costs the same whatever its size.
    QImage shown = picture;
    if (needsThinning(picture.size(), size)) {
        const QSize to = thinnedSize(size);
        shown =
            QImage(to, picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < to.height(); ++y) {
            const int sourceY = thinnedSource(y, to.height(), picture.height());
            auto *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
            for (int x = 0; x < to.width(); ++x)
                row[x] = picture.pixel(thinnedSource(x, to.width(), picture.width()), sourceY);
        }
    }
    return shown.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace pictures
