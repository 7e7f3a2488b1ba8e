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
    // Scaled once here rather than at every paint, whatever the picture's size.
    setPixmap(QPixmap::fromImage(
        picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace host
