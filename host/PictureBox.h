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

    // picture as the box of that size shows it.
    static QImage fitted(const QImage &picture, QSize size);
};

} // namespace host
