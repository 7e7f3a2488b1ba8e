#pragma once

#include "folder/SystemFileOps.h"
#include "pictures/Decoder.h"
#include "pictures/Fitting.h"
#include "pictures/Reading.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <functional>

#include <unistd.h>

// A picked picture decoded here, in the test, as the decoder would (no process between):
// what tests compare the real thing with.
inline QImage decodeHere(const QString &path)
{
    const auto file = openPickedFile(QFile::encodeName(path).toStdString());
    return pictures::readPicture(file->descriptor(), path);
}

// A loader for the chooser made of a function that gives a picked picture whole, as a test
// wants it (recording the paths tried, failing on purpose): it writes the bitmap and gives
// the box's picture, as the decoder does.
inline pictures::PictureLoader loaderFrom(std::function<QImage(const QString &path)> whole)
{
    return [whole = std::move(whole)](const QString &path, int into, QSize box) {
        const QImage picture = whole(path);
        const QByteArray bitmap = pictures::encodeBitmap(picture);
        qsizetype written = 0;
        while (written < bitmap.size()) {
            const ssize_t n = ::write(into, bitmap.constData() + written,
                                      static_cast<std::size_t>(bitmap.size() - written));
            if (n <= 0)
                throw pictures::PictureError(path, pictures::PictureError::Reason::CannotEncode);
            written += n;
        }
        return pictures::fitted(picture, box);
    };
}
