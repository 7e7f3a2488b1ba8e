/*
 * Looks at a file through an O_PATH descriptor and refuses anything but a regular file, then opens
 * that same inode through /proc/self/fd, so no device or pipe is ever opened. lookAt keeps the
 * folder, leaf and follow flag so that openKnown can reopen by name where /proc is missing, and
 * openKnown checks the opened file's device and inode against the look.
 */
#include "folder/OpenRegular.h"

#include "folder/FileError.h"
#include "folder/SystemFileOps.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

KnownFile lookAt(int folder, const std::string &leaf, const std::filesystem::path &name,
                 bool follow)
{
    KnownFile file{
        Descriptor(::openat(folder, leaf.c_str(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW))),
        {},
        folder,
        leaf,
        follow};
    if (file.path.get() < 0)
        throw FileError::system(name, FileAction::Open, errno);
    if (::fstat(file.path.get(), &file.facts) != 0)
        throw FileError::system(name, FileAction::Open, errno);
    if (!S_ISREG(file.facts.st_mode))
        throw FileError::notAFile(name, kindOfFile(file.facts.st_mode));
    return file;
}

Descriptor openKnown(const KnownFile &file, const std::filesystem::path &name, int access)
{
    const int flags = access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const std::string self = "/proc/self/fd/" + std::to_string(file.path.get());
    Descriptor fd(::open(self.c_str(), flags));
    if (fd.get() < 0 && errno == ENOENT) {
        // No /proc: by name again, and only the same file counts.
        fd = Descriptor(
            ::openat(file.folder, file.leaf.c_str(), flags | (file.follow ? 0 : O_NOFOLLOW)));
    }
    if (fd.get() < 0) {
        // ELOOP here means O_NOFOLLOW met a link on the by-name reopen.
        if (errno == ELOOP)
            throw FileError::notAFile(name, FileError::Kind::Link);
        throw FileError::system(name, FileAction::Open, errno);
    }
    struct stat opened = {};
    if (::fstat(fd.get(), &opened) != 0)
        throw FileError::system(name, FileAction::Open, errno);
    // A file swapped in between, which only the by-name reopen can meet, fails with EAGAIN rather
    // than opening some other file.
    if (opened.st_dev != file.facts.st_dev || opened.st_ino != file.facts.st_ino ||
        !S_ISREG(opened.st_mode))
        throw FileError::system(name, FileAction::Open, EAGAIN);
    return fd;
}
