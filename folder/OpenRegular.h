#pragma once

#include "folder/Descriptor.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

// Opening a file only once it is known to be a regular file, so that no device or pipe is
// ever opened, not even to be refused: first a look (an O_PATH descriptor, which opens
// nothing), then the very file looked at is opened through that descriptor, so nobody can
// swap a device in between.

// A file looked at, not opened.
struct KnownFile
{
    Descriptor path; // O_PATH
    struct stat facts;
    // Where it was looked at, for a system without /proc to reopen it from.
    int folder;
    std::string leaf;
    bool follow;
};

// Looks at leaf in folder (AT_FDCWD: a path of the user's); a link is followed only if
// follow. Throws FileError naming name: NotAFile for anything but a regular file (a link
// too, where not followed), or the system's error.
KnownFile lookAt(int folder, const std::string &leaf, const std::filesystem::path &name,
                 bool follow);
// Opens the file looked at, without blocking, with access (O_RDONLY, O_RDWR).
Descriptor openKnown(const KnownFile &file, const std::filesystem::path &name, int access);
