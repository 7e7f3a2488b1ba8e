#pragma once

// The decoder's confinement, which it puts on itself for good once its codecs are loaded
// and before it reads anything it is handed. A decoder tricked into running an attacker's
// code can then reach nothing but the descriptors it holds (the picture, the file it
// writes, the socket back to the editor): no file system, no network, no other process,
// no new privileges, and only so much memory, processor time and output.
namespace pictures {

struct Confinement
{
    bool limits = false;   // memory, processor time, file size, descriptors, no core
    bool seccomp = false;  // system calls: those decoding needs, no others
    bool landlock = false; // no path opened, no TCP bound or connected (where the kernel has it)
};

// Puts the confinement on this process. seccomp is required on the architectures it is
// written for (x86-64, AArch64): where it cannot be put on, the decoder must not run.
Confinement confine();

} // namespace pictures
