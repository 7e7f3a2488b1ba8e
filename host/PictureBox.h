#pragma once

#include <QImage>
#include <QLabel>

namespace host {

// An image control: shows its picture stretched to its own size, and gives the picture
// back as it was set, at its own size.
class PictureBox : public QLabel
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return picture_; }
    // The empty picture: nothing shown.
    void clearPicture();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScaled();

    QImage picture_;
};

} // namespace host
