#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decoding pictures, in the process that does it: the decoder (varnoth-decode), never the
// editor, which hands it files (Decoder.h). Every function throws PictureError naming name.
namespace pictures {

// Decodes the picture in descriptor, a regular file open for reading: a Windows bitmap,
// or a PNG, JPEG or GIF picture that was named .bmp by mistake, the format told by the
// content. Nothing else is decoded: formats whose cost grows with their content (SVG and
// the like) would cost as much as the file likes. A picture of more than MostPixels is
// refused before it is decoded (TooLarge); a bitmap that ends before its pixels do too.
QImage readPicture(int descriptor, const QString &name);

// The picture as a box of box shows it (fitted()), decoded for no more than the box shows:
// a big uncompressed 24-bit bitmap (the usual portrait) is read only as far as the box shows
// it, a big JPEG is decoded at a reduced size; anything else as readPicture() does.
QImage readPictureFor(int descriptor, const QString &name, QSize box);

// The picture as Windows bitmap bytes; written to descriptor, a file open for writing.
QByteArray encodeBitmap(const QImage &picture);
void writeBitmap(const QImage &picture, int descriptor);

} // namespace pictures
