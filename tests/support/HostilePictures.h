#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

// Pictures made in memory to cost a decoder more than they look: for the picture tests and
// the benchmark's costly portraits alike.

// picture in format (a name the toolkit's writers know), progressive where asked.
QByteArray encoded(const QImage &picture, const char *format, bool progressive = false);
// A progressive JPEG of picture in scans passes: its last pass repeated.
QByteArray jpegInScans(const QImage &picture, int scans);
// A picture of one colour.
QImage filled(int width, int height, QImage::Format format = QImage::Format_RGB32);
// A JPEG whose frame header claims size, over the coded data of a small picture.
QByteArray jpegClaiming(QByteArray jpeg, QSize size);
// A PNG of 16 by 16 whose header claims size (its checksum made right).
QByteArray pngClaiming(QSize size);
// A bitmap's file header and info header (40 bytes) for pixels of that size, at offset.
QByteArray bitmapHeaders(int width, int height, int bits, int compression, int offset,
                         qsizetype pixels, int colours = 0);
// An 8-bit run-length bitmap of one grey: two bytes for every 255 pixels.
QByteArray runLengthBitmap(int width, int height);
// A PNG of one pixel whose compressed pixels go on with filler MiB of zeros, which the codec
// inflates after the last row: a few kilobytes on the disk.
QByteArray pngWithFiller(int filler);
// A PNG of width by height pixels of one grey, a few dozen kilobytes however large: its
// decoding costs what its size does.
QByteArray pngOfOneGrey(int width, int height);
// A PNG of 16 by 16 with chunks compressed text chunks of MiB zeros each.
QByteArray pngWithTextChunks(int chunks, int mib);
// A JPEG marked as arithmetic-coded (SOF9) over its Huffman-coded data.
QByteArray arithmeticJpeg(QByteArray jpeg);
// A GIF of 100 by 100 whose codes unpack to far more pixels than it has.
QByteArray gifThatUnpacksForever(int dataSize);

// Numbers in a file's bytes: little-endian appended, big-endian written at at.
void putLittle(QByteArray &bytes, std::uint32_t value, int size);
void putBig(QByteArray &bytes, qsizetype at, std::uint32_t value);
// The checksum PNG chunks carry.
std::uint32_t crc32(const QByteArray &bytes);
