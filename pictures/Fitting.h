#pragma once

#include <QImage>
#include <QSize>

namespace pictures {

// picture as a box of size shows it: a big picture is first thinned out to
// thinnedSize(size), keeping the pixels thinnedSource() names, then smoothed.
QImage fitted(const QImage &picture, QSize size);

// Whether a picture of size is thinned out before it is shown in a box of box.
bool needsThinning(QSize size, QSize box);
inline QSize thinnedSize(QSize box)
{
    return box * 4;
}
// The source column (or row) that column i of a thinned picture shows, the one under its
// middle: the same whether the picture was decoded whole or read a row at a time.
inline int thinnedSource(int i, int thinnedExtent, int sourceExtent)
{
    return static_cast<int>((2 * static_cast<qint64>(i) + 1) * sourceExtent /
                            (2 * static_cast<qint64>(thinnedExtent)));
}

} // namespace pictures
