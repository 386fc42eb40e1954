#pragma once

namespace mosalo {

// The allocator settings the program runs with: glibc's heaps grow in 64 MB steps and ask for
// transparent huge pages. Reading an account's kits allocates some 100 MB in small pieces; with
// 4 KB pages every first touch of a page is a fault, which on virtual machines costs tens of
// microseconds, and the first list took three times as long. At most two heaps: each heap keeps
// its 64 MB step of huge pages, and one per reader thread held some 30 MB more than plain glibc.
inline constexpr const char *kAllocatorTunables
    = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.arena_max=2";

// Called first thing in main(), before any thread starts: glibc reads its tunables only when a
// process starts, so the process starts itself again, once, with them in GLIBC_TUNABLES (the
// same process id, arguments and environment otherwise). Does nothing when GLIBC_TUNABLES is set
// already (by an earlier start or by the person), with another C library, or when the restart
// fails.
void restartWithAllocatorTuning(char **argv);

} // namespace mosalo
