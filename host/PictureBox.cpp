#include "host/PictureBox.h"

#include "pictures/Fitting.h"

#include <QPixmap>

namespace host {

PictureBox::PictureBox(QWidget *parent) : QLabel(parent) {}

void PictureBox::setPicture(const QImage &picture)
{
    const QImage shown = pictures::fitted(picture, size());
    setToolTip({});
    setAccessibleDescription({});
    if (shown.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(shown));
}

void PictureBox::clearPicture(const QString &why)
{
    clear();
    setToolTip(why);
    setAccessibleDescription(why);
}

bool PictureBox::hasPicture() const
{
    return !pixmap().isNull();
}

} // namespace host
