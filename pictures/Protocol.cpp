/*
 * Passes one fixed-size Request with its descriptors in a single SCM_RIGHTS message, and writes
 * reply bytes whole. Both sending and receiving retry on EINTR. A received request keeps its
 * descriptors only if it arrived whole and well-formed; otherwise every descriptor it brought is
 * closed, so none leak to the caller.
 */
#include "pictures/Protocol.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace pictures::protocol {

namespace {

// Both control buffers are sized for this many, one per file a request can name (ToBitmap's two).
constexpr std::size_t MostDescriptors = 2;

} // namespace

bool sendRequest(int socket, const Request &request, const std::vector<int> &descriptors)
{
    if (descriptors.empty() || descriptors.size() > MostDescriptors)
        return false;
    iovec part{const_cast<Request *>(&request), sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MostDescriptors)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // Only the space for the descriptors sent, so the kernel sees one header of exact length.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
    cmsghdr *rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(rights), descriptors.data(), sizeof(int) * descriptors.size());
    for (;;) {
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(sizeof request))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false; // a request is far smaller than any socket's buffer: never sent in part
    }
}

bool receiveRequest(int socket, Request &request, std::vector<int> &descriptors)
{
    descriptors.clear();
    iovec part{&request, sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MostDescriptors)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // The whole buffer: more descriptors than fit set MSG_CTRUNC, and the request is refused
    // below.
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    // MSG_WAITALL waits for the full request; MSG_CMSG_CLOEXEC marks each received descriptor
    // close-on-exec.
    do
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    while (got < 0 && errno == EINTR);
    // Collected before any check, even from a bad request, so every descriptor received can be
    // closed.
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the header: for two descriptors, (CMSG_LEN(8) - CMSG_LEN(0)) / 4 is 2.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            descriptors.push_back(fd);
        }
    }
    // Zero bytes (end of stream), a short read or a wrong magic all fail here.
    const bool whole = got == static_cast<ssize_t>(sizeof request) &&
                       !(message.msg_flags & MSG_CTRUNC) && request.magic == Magic &&
                       descriptors.size() <= MostDescriptors;
    if (!whole) {
        for (const int fd : descriptors)
            ::close(fd);
        descriptors.clear();
    }
    return whole;
}

bool writeAll(int socket, const void *bytes, std::size_t size)
{
    const char *at = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t sent = ::send(socket, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // Zero bytes sent for a nonzero size counts as the other end gone.
        if (sent <= 0)
            return false;
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace pictures::protocol
