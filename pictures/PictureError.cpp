/*
 * Builds a PictureError whose what() text is the file name plus ": not loaded"; reason, detail and
 * kind carry the rest as data.
 */
#include "pictures/PictureError.h"

namespace pictures {

PictureError::PictureError(QString file_, Reason reason_, QString detail_)
    : std::runtime_error((file_ + QStringLiteral(": not loaded")).toStdString()),
      file(std::move(file_)), reason(reason_), detail(std::move(detail_))
{}

PictureError::PictureError(QString file_, FileError::Kind kind_)
    : PictureError(std::move(file_), Reason::NotAFile)
{
    // Set after delegation, which left kind at Other.
    kind = kind_;
}

} // namespace pictures
