#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the editor and its picture decoder say to each other over a stream socket: a request
// with the open files it concerns (passed as descriptors), and a reply with the pixels for
// a box, or why there are none. The editor believes nothing of a reply it has not checked.
namespace pictures::protocol {

inline constexpr std::uint32_t Magic = 0x56444331; // "VDC1"

enum class Kind : std::uint32_t {
    ForBox = 1,   // one descriptor: the picture; the reply holds it as the box shows it
    ToBitmap = 2, // two: the picture, and a file to write it into as a bitmap; the reply too
};

struct Request
{
    std::uint32_t magic = Magic;
    std::uint32_t kind = 0;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
};

struct Reply
{
    std::uint32_t magic = Magic;
    std::uint32_t reason = 0; // 0: done; else a PictureError::Reason, plus one
    std::int32_t width = 0;   // done: the box's; TooLarge: the picture's
    std::int32_t height = 0;
    std::uint32_t detailBytes = 0; // UTF-8 text after the reply
    std::uint32_t pixelBytes = 0;  // done: width * height * 4 bytes of 32-bit pixels, after it
};

// The largest box a request may name, and the longest detail a reply may hold.
inline constexpr int MostBox = 1024;
inline constexpr std::uint32_t MostDetail = 1024;

// Sends request with the descriptors over socket, never raising SIGPIPE; false when the
// other end is gone.
bool sendRequest(int socket, const Request &request, const std::vector<int> &descriptors);
// Waits for a request and its descriptors (at most two, the rest closed); false at the end
// of the stream or on anything that is no request.
bool receiveRequest(int socket, Request &request, std::vector<int> &descriptors);
// Writes every byte, waiting where it must; false when the other end is gone.
bool writeAll(int socket, const void *bytes, std::size_t size);

} // namespace pictures::protocol
