#include "host/PictureBox.h"

#include <QPixmap>

namespace host {

PictureBox::PictureBox(QWidget *parent) : QLabel(parent) {}

QImage PictureBox::fitted(const QImage &picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    // A big picture is first thinned out to four times the box, so that the smooth pass
    // costs the same whatever its size.
    QImage shown = picture;
    const QSize thinned = size * 4;
    if (shown.width() > thinned.width() * 2 || shown.height() > thinned.height() * 2)
        shown = shown.scaled(thinned, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return shown.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PictureBox::setPicture(const QImage &picture)
{
    const QImage shown = fitted(picture, size());
    if (shown.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(shown));
}

void PictureBox::clearPicture()
{
    clear();
}

bool PictureBox::hasPicture() const
{
    return !pixmap().isNull();
}

} // namespace host
