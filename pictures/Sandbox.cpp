#include "pictures/Sandbox.h"

#include "folder/Replacement.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pictures {

namespace {

// What decoding may take beyond what the decoder holds once its codecs are loaded: the
// largest picture (MostPixels at 32 bits a pixel is 200 MB) with the codec's own buffers.
constexpr rlim_t MemoryBudget = rlim_t(768) << 20;
// Processor time over the decoder's whole life: far past any deadline the editor gives a
// picture, so only a runaway reaches it; the editor starts a new decoder after.
constexpr rlim_t ProcessorSeconds = 30;

// The address space mapped now, from the kernel's account of this process.
rlim_t mappedNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return rlim_t(std::stoull(line.substr(7))) << 10;
    }
    return 0;
}

bool setLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
}

bool setLimits()
{
    bool all = true;
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer maps terabytes of shadow memory: no address-space limit under it.)
    const rlim_t mapped = mappedNow();
    all &= mapped > 0 && setLimit(RLIMIT_AS, mapped + MemoryBudget);
#endif
    const rlimit cpu{ProcessorSeconds, ProcessorSeconds + 1};
    all &= ::setrlimit(RLIMIT_CPU, &cpu) == 0;
    all &= setLimit(RLIMIT_FSIZE, CopyLimit); // the bitmap it writes: a working copy at most
    all &= setLimit(RLIMIT_NOFILE, 16);
    all &= setLimit(RLIMIT_CORE, 0);
    return all;
}

// Landlock, as the kernel's own headers for Debian 12 do not yet know all of it.
struct RulesetAttributes
{
    std::uint64_t handledFileSystem;
    std::uint64_t handledNetwork; // from ABI 4
};
constexpr std::uint64_t EveryFileSystemRight[] = {
    0,
    (1ull << 13) - 1, // ABI 1: execute to make a symbolic link
    (1ull << 14) - 1, // 2: refer
    (1ull << 15) - 1, // 3: truncate
    (1ull << 15) - 1, // 4
    (1ull << 16) - 1, // 5: device ioctls
};
constexpr std::uint64_t TcpBindAndConnect = 3;

bool restrictWithLandlock()
{
#ifdef SYS_landlock_create_ruleset
    constexpr unsigned Version = 1; // LANDLOCK_CREATE_RULESET_VERSION
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, Version);
    if (abi < 1)
        return false;
    const long known = std::min<long>(abi, std::size(EveryFileSystemRight) - 1);
    RulesetAttributes attributes{EveryFileSystemRight[known], TcpBindAndConnect};
    const std::size_t size = abi >= 4 ? sizeof attributes : sizeof attributes.handledFileSystem;
    // No rule at all: every path and every TCP port is out of reach.
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
    if (ruleset < 0)
        return false;
    const bool done = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(static_cast<int>(ruleset));
    return done;
#else
    return false;
#endif
}

#if defined(__x86_64__)
constexpr std::uint32_t ThisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t ThisArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t ThisArchitecture = 0; // not written for it: no filter
#endif

// What decoding needs of the kernel: reading and writing what it holds, memory, threads of
// its own (the toolkit scales big pictures in several), time, and ending.
const long Allowed[] = {
    SYS_read,
    SYS_write,
    SYS_readv,
    SYS_writev,
    SYS_pread64,
    SYS_pwrite64,
    SYS_lseek,
    SYS_close,
    SYS_fstat,
    SYS_newfstatat,
    SYS_statx,
    SYS_fcntl,
    SYS_mmap,
    SYS_munmap,
    SYS_mremap,
    SYS_mprotect,
    SYS_brk,
    SYS_madvise,
    SYS_futex,
    SYS_set_robust_list,
    SYS_rseq,
    SYS_sched_yield,
    SYS_sched_getaffinity,
    SYS_getpid,
    SYS_gettid,
    SYS_getuid,
    SYS_geteuid,
    SYS_getgid,
    SYS_getegid,
    SYS_uname,
    SYS_rt_sigreturn,
    SYS_rt_sigprocmask,
    SYS_rt_sigaction,
    SYS_sigaltstack,
    SYS_exit,
    SYS_exit_group,
    SYS_clock_gettime,
    SYS_clock_getres,
    SYS_gettimeofday,
    SYS_nanosleep,
    SYS_clock_nanosleep,
    SYS_getrandom,
    SYS_sendmsg,
    SYS_recvmsg,
    SYS_sendto,
    SYS_recvfrom,
    // A thread's event loop wakes through one (the toolkit scales big pictures in threads),
    // the sanitizers test memory with the other: descriptors of the process's own, that reach
    // nothing outside it.
    SYS_eventfd2,
    SYS_pipe2,
};

sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return BPF_STMT(code, k);
}
sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no)
{
    return BPF_JUMP(code, k, yes, no);
}

bool filterSystemCalls()
{
    if (ThisArchitecture == 0)
        return false;
    constexpr std::uint32_t Allow = SECCOMP_RET_ALLOW;
    constexpr std::uint32_t Refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
    const auto argument = [](int i) {
        return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + i * sizeof(std::uint64_t));
    };
    std::vector<sock_filter> filter = {
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, ThisArchitecture, 1, 0),
        statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
#if defined(__x86_64__)
    // The x32 calls, another numbering of the same kernel: none.
    filter.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, Refuse));
#endif
    for (const long call : Allowed) {
        filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
        filter.push_back(statement(BPF_RET | BPF_K, Allow));
    }
    // A thread, never a process: clone only with CLONE_THREAD. clone3 hides its flags from
    // the filter: "not there", and the C library falls back to clone.
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4));
    filter.push_back(statement(BPF_LD | BPF_W | BPF_ABS, argument(0)));
    filter.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, Allow));
    filter.push_back(statement(BPF_RET | BPF_K, Refuse));
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)));
    // Signals to itself alone (abort() raises one).
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_tgkill, 0, 4));
    filter.push_back(statement(BPF_LD | BPF_W | BPF_ABS, argument(0)));
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(::getpid()), 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, Allow));
    filter.push_back(statement(BPF_RET | BPF_K, Refuse));
    // Anything else (opening a file, a socket, another program, another process): refused.
    filter.push_back(statement(BPF_RET | BPF_K, Refuse));

    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

Confinement confine()
{
    Confinement confinement;
    confinement.limits = setLimits();
    // Required by both below: nothing this process runs may gain privileges.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return confinement;
    confinement.landlock = restrictWithLandlock();
    confinement.seccomp = filterSystemCalls();
    return confinement;
}

} // namespace pictures
