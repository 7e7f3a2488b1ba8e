#pragma once

#include <QImage>
#include <QLabel>

namespace host {

// An image control: shows a picture stretched to its own size (pictures::fitted). It keeps
// only what it shows, so the box's size must be set before its picture. Empty, it says why
// where it was given a reason: in its tooltip and its accessible description.
class PictureBox : public QLabel
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    // The empty picture: nothing shown; why, where given, said.
    void clearPicture(const QString &why = {});
    bool hasPicture() const;
};

} // namespace host
