#pragma once

#include <QSize>
#include <QtGlobal>

#include <limits>

class QIODevice;

namespace host {

// What decoding a picture would cost at most, told from its file's structure before any of
// its pixels are decoded: the memory the codec holds at once (the picture and its own
// buffers) and the time it runs, as measured on the development machine (the figures are in
// docs/performance.md).
struct DecodeCost
{
    qint64 memory = 0; // bytes
    qint64 time = 0;   // nanoseconds
    QSize size;        // the picture's, as its header says
    // The size to ask the codec for where it decodes at a reduced size (a JPEG); invalid: the
    // whole picture is decoded.
    QSize scaledTo;
    int scans = 0; // a JPEG's, counted up to one past MostJpegScans

    bool within(qint64 mostMemory, qint64 mostTime) const
    {
        return memory <= mostMemory && time <= mostTime;
    }
};

// A progressive JPEG is drawn in passes (scans), each over the whole picture: a file of a
// few megabytes can hold thousands, and hold the editor for minutes. Pictures need about
// ten; far more is refused unread.
inline constexpr int MostJpegScans = 100;

// What a portrait may cost to decode for its box, at start-up and again at every switch: a
// memory that leaves the editor well within 100 MiB of a plain game's, and well under the
// second in which it must answer. Any picture of up to 4096 by 4096 pixels decoded at the
// codecs' usual speed fits.
inline constexpr qint64 PortraitMemory = qint64(64) << 20;
inline constexpr qint64 PortraitTime = 400'000'000;

// The cost of decoding file, a picture in format ("bmp", "png", "jpeg" or "gif"): for a box
// of box (at a reduced size where the format allows, as PictureBox thins it), or whole for
// an empty box. Reads the file's structure, never decodes a pixel, and leaves the file at
// its start. Stops looking once the time passes stopPast: the cost is then past it.
DecodeCost decodeCost(QIODevice &file, const char *format, QSize box,
                      qint64 stopPast = std::numeric_limits<qint64>::max());

} // namespace host
