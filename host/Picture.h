#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

namespace host {

// A picture that could not be loaded; the message names the file and the reason.
class PictureError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Loads any picture the codec reads, the format detected from the content. Throws
// PictureError for a missing or unreadable file, one that is no picture, and a bitmap
// that ends before its pixels do.
QImage loadPicture(const QString &path);
// The picture as Windows bitmap bytes.
QByteArray encodeBitmap(const QImage &picture);
// How many pictures loadPicture has decoded so far; the benchmark counts with it.
long pictureDecodes();

} // namespace host
