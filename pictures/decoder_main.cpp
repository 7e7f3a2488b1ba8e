// varnoth-decode: the editor's picture decoder, a process of its own. It decodes each
// picture the editor hands it (an open file, never a name) and writes back the pixels for a
// box, or a whole picture as a bitmap into a file the editor opened; nothing else. It runs
// confined (Sandbox.h) and limited, and the editor kills it when a picture takes too long:
// a picture can cost the decoder, never the editor.
#include "pictures/Fitting.h"
#include "pictures/PictureError.h"
#include "pictures/Protocol.h"
#include "pictures/Reading.h"
#include "pictures/Sandbox.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace pictures;

// The socket to the editor, where the editor puts it.
constexpr int Editor = 3;

// The codecs that are plugins are loaded now, while files may still be opened: a GIF and a
// JPEG are read once, from memory.
void loadCodecs()
{
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21"
                              "\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00"
                              "\x00\x02\x02\x44\x01\x00\x3b";
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QImageWriter(&out, "jpeg").write(one);
    for (const auto &[bytes, format] :
         {std::pair{QByteArray(gif, sizeof gif - 1), "gif"}, std::pair{jpeg, "jpeg"}}) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader(&in, format).read();
    }
    // The pictures a working copy can hold, with room for the codec's own reckoning.
    QImageReader::setAllocationLimit(int((MostPixels * 4 >> 20) + 56));
}

std::uint32_t reasonCode(PictureError::Reason reason)
{
    return static_cast<std::uint32_t>(reason) + 1;
}

bool reply(const QImage &shown)
{
    const QImage pixels = shown.convertToFormat(QImage::Format_RGB32);
    protocol::Reply r;
    r.width = pixels.width();
    r.height = pixels.height();
    r.pixelBytes = static_cast<std::uint32_t>(pixels.width() * pixels.height() * 4);
    if (!protocol::writeAll(Editor, &r, sizeof r))
        return false;
    for (int y = 0; y < pixels.height(); ++y) {
        if (!protocol::writeAll(Editor, pixels.constScanLine(y), std::size_t(pixels.width()) * 4))
            return false;
    }
    return true;
}

bool reply(const PictureError &e)
{
    const QByteArray detail = e.detail.toUtf8().left(protocol::MostDetail);
    protocol::Reply r;
    r.reason = reasonCode(e.reason);
    r.width = e.size.width();
    r.height = e.size.height();
    r.detailBytes = static_cast<std::uint32_t>(detail.size());
    return protocol::writeAll(Editor, &r, sizeof r) &&
           protocol::writeAll(Editor, detail.constData(), std::size_t(detail.size()));
}

bool serve(const protocol::Request &request, const std::vector<int> &files)
{
    const QSize box(request.boxWidth, request.boxHeight);
    const bool toBitmap = request.kind == std::uint32_t(protocol::Kind::ToBitmap);
    if (box.width() < 1 || box.height() < 1 || box.width() > protocol::MostBox ||
        box.height() > protocol::MostBox || files.size() != (toBitmap ? 2u : 1u) ||
        (!toBitmap && request.kind != std::uint32_t(protocol::Kind::ForBox)))
        return reply(PictureError({}, PictureError::Reason::DecoderFailed,
                                  QStringLiteral("a request it does not know")));
    try {
        if (!toBitmap)
            return reply(readPictureFor(files[0], {}, box));
        const QImage picture = readPicture(files[0], {});
        writeBitmap(picture, files[1]);
        return reply(fitted(picture, box));
    } catch (const PictureError &e) {
        return reply(e);
    } catch (const std::bad_alloc &) {
        return reply(PictureError({}, PictureError::Reason::DecoderFailed,
                                  QStringLiteral("not enough memory")));
    }
}

// A hidden test of the confinement: once confined, tries to open file and to connect to
// port on the loopback address, and says how each went on standard output.
int tryToEscape(const char *file, const char *port)
{
    const Confinement c = confine();
    std::printf("limits %d seccomp %d landlock %d\n", c.limits, c.seccomp, c.landlock);
    const int opened = ::open(file, O_RDONLY | O_CLOEXEC);
    std::printf("open: %s\n", opened >= 0 ? "opened" : std::strerror(errno));
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        std::printf("connect: %s\n", std::strerror(errno));
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
        std::printf("connect: %s\n", connected ? "connected" : std::strerror(errno));
    }
    // More memory than a picture may take: a gibibyte, touched.
    constexpr std::size_t Gibibyte = std::size_t(1) << 30;
    char *memory = static_cast<char *>(std::malloc(Gibibyte));
    if (memory)
        std::memset(memory, 1, Gibibyte);
    std::printf("memory: %s\n", memory ? "allocated" : "refused");
    std::free(memory);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    std::printf("fork: %s\n", child > 0 ? "forked" : std::strerror(errno));
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing of the editor's but the socket: every other descriptor goes.
    ::close_range(Editor + 1, ~0u, 0);
    std::signal(SIGPIPE, SIG_IGN); // the editor gone: write fails, and the loop ends
    std::signal(SIGXFSZ, SIG_IGN); // a bitmap past its limit: the write fails, it says so
    loadCodecs();
    if (argc == 4 && std::strcmp(argv[1], "--try-to-escape") == 0)
        return tryToEscape(argv[2], argv[3]);
    if (!confine().seccomp)
        return 2; // never unconfined
    protocol::Request request;
    std::vector<int> files;
    while (protocol::receiveRequest(Editor, request, files)) {
        const bool answered = serve(request, files);
        for (const int fd : files)
            ::close(fd);
        if (!answered)
            break;
    }
    ::_exit(0);
}
