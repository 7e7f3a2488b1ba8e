#pragma once

#include "folder/FileError.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace pictures {

// The most pixels a picture may have: its working copy, a 24-bit bitmap, then stays within
// what a portrait may hold (CopyLimit). A photograph of 8000 by 6000 pixels fits.
inline constexpr std::int64_t MostPixels = 50'000'000;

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
        TooLarge,      // more than MostPixels: size says how many
        TooSlow,       // its decoding took longer than the editor gives it
        Undecodable,   // the codec refused it; detail: its reason
        CannotEncode,  // it could not be made into a bitmap; detail: the codec's reason
        DecoderFailed, // the decoder ended, or answered nonsense (memory, a fault); detail: how
        NoDecoder,     // the decoder could not be started; detail: why
    };

    PictureError(QString file, Reason reason, QString detail = {});
    PictureError(QString file, FileError::Kind kind);

    QString file;
    Reason reason;
    QString detail;
    FileError::Kind kind = FileError::Kind::Other;
    QSize size; // TooLarge: the picture's
};

} // namespace pictures
