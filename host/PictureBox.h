#pragma once

#include <QImage>
#include <QLabel>

namespace host {

// An image control: shows a picture stretched to its own size. It keeps only what it
// shows (a portrait of 4000 by 4000 pixels would otherwise cost 64 MiB), so the box's
// size must be set before its picture.
class PictureBox : public QLabel
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    // The empty picture: nothing shown.
    void clearPicture();
    bool hasPicture() const;

    // picture as the box of that size shows it: a big picture is first thinned out to
    // thinnedSize(size), keeping the pixels thinnedSource() names, then smoothed.
    static QImage fitted(const QImage &picture, QSize size);

    // Whether a picture of size is thinned out before it is shown in a box of box.
    static bool needsThinning(QSize size, QSize box);
    static QSize thinnedSize(QSize box) { return box * 4; }
    // The source column (or row) that column i of a thinned picture shows, the one under
    // its middle: the same whether the picture was decoded whole or read a row at a time.
    static int thinnedSource(int i, int thinnedExtent, int sourceExtent)
    {
        return static_cast<int>((2 * static_cast<qint64>(i) + 1) * sourceExtent /
                                (2 * static_cast<qint64>(thinnedExtent)));
    }
};

} // namespace host
