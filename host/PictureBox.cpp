#include "host/PictureBox.h"

#include "host/AccessibleRoles.h"
#include "pictures/Fitting.h"

#include <QPixmap>

namespace host {

PictureBox::PictureBox(QWidget *parent) : QLabel(parent)
{
    // An image to a screen reader also while empty: a label without a pixmap would say it is
    // a text, and the reason it is empty (its description) would read as a caption.
    setAccessibleRole("host::PictureBox", QAccessible::Graphic);
}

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
