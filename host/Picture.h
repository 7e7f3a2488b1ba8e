#pragma once

#include "folder/FileError.h"
#include "folder/FileOps.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <stdexcept>

namespace host {

// A picture that could not be loaded or made into a bitmap, kept as data; FailureText
// puts it in words.
class PictureError : public std::runtime_error
{
public:
    enum class Reason {
        CannotOpen,    // detail: the system's reason
        NotAFile,      // a folder, pipe, device or socket: kind says which
        NotAPicture,   // no format the codec reads
        Incomplete,    // a bitmap that ends before its pixels do
        TooManyPasses, // a JPEG in far more scans than any picture needs
        TooCostly,     // decoding it for a portrait's box would cost past the budget
        Undecodable,   // the codec refused it; detail: its reason
        CannotEncode,  // it could not be made into a bitmap; detail: the codec's reason
    };

    PictureError(QString file, Reason reason, QString detail = {});
    PictureError(QString file, FileError::Kind kind);

    QString file;
    Reason reason;
    QString detail;
    FileError::Kind kind = FileError::Kind::Other;
};

// How a window reads a picture; tests and the benchmark put another in its place.
using PictureLoader = std::function<QImage(const QString &path)>;

// Decodes an open picture file: a Windows bitmap, or a PNG, JPEG or GIF picture that was
// named .bmp by mistake, the format told by the content. Nothing else is decoded: formats
// whose cost grows with their content (SVG and the like) would hold the editor for as long
// as the file likes. Throws PictureError (naming name) for a file that is no such picture,
// and for a bitmap that ends before its pixels do.
QImage readPicture(InputFile &file, const QString &name);
// The picture for a box of box, decoded for no more than the box shows: a big uncompressed
// 24-bit bitmap (the usual portrait) is read only as far as the box shows it, the rows and
// columns PictureBox's thinning would keep (the same picture in the box, without holding the
// whole of it in memory or reading all of its rows); a big JPEG is decoded at a reduced size
// (thinnedSize). Anything else is decoded as readPicture does, once its cost, told from its
// file, is within the portrait's budget (DecodeCost.h): one past it is refused (TooCostly)
// without decoding, whatever its format, header or scan count.
QImage readPictureFor(InputFile &file, const QString &name, QSize box);
// Opens a file the user picked (links followed, as the user meant them) and reads it as
// readPicture does. Only a regular file is read, and opening never blocks (a named pipe
// is refused at once).
QImage loadPicture(const QString &path);
// The picture as Windows bitmap bytes.
QByteArray encodeBitmap(const QImage &picture);

} // namespace host
