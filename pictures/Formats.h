#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pictures {

// The first bytes of a file that tell its format.
inline constexpr int HeaderSize = 64;

// The picture formats a file named .bmp may really hold, by their first bytes: "bmp",
// "png", "jpeg" or "gif"; nothing for anything else (a drawing, whose cost grows with what
// it draws, is never decoded).
const char *formatOf(const QByteArray &header);

// An uncompressed bitmap shorter than its header says (the codec would fill the rest with
// black and call it success).
bool isTruncatedBitmap(const QByteArray &header, qint64 fileSize);

// What a bitmap's headers say, where it is an uncompressed 24-bit one.
struct PlainBitmap
{
    qint64 offset = 0;
    int width = 0;
    int height = 0; // rows, whatever their order
    bool topDown = false;
};
std::optional<PlainBitmap> plainBitmap(const QByteArray &header);

// The checks that cost nothing, made before a decoder is asked: a file that is no picture
// of ours, or a bitmap cut short, is refused (PictureError naming name) from its header,
// read from descriptor without moving its position.
void checkBeforeDecoding(int descriptor, const QString &name);

} // namespace pictures
