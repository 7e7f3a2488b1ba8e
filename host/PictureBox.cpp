#include "host/PictureBox.h"

#include <QPixmap>

namespace host {

PictureBox::PictureBox(QWidget *parent) : QLabel(parent) {}

void PictureBox::setPicture(const QImage &picture)
{
    picture_ = picture;
    showScaled();
}

void PictureBox::clearPicture()
{
    picture_ = QImage();
    clear();
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void PictureBox::showScaled()
{
    if (picture_.isNull() || size().isEmpty()) {
        clear();
        return;
    }
    // Scaled once here rather than at every paint. A big picture is first thinned out to
    // four times the box, so that the smooth pass costs the same whatever its size.
    QImage shown = picture_;
    const QSize thinned = size() * 4;
    if (shown.width() > thinned.width() * 2 || shown.height() > thinned.height() * 2)
        shown = shown.scaled(thinned, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    setPixmap(
        QPixmap::fromImage(shown.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace host
