#include "memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneMemoryAllocator()
{
#if defined(__GLIBC__)
    // Decoded pictures (a tile is 100 KB and up) come and go as the log scrolls.
    // glibc raises its mmap threshold after the first large free, after which such
    // buffers land in the heap and their pages stay resident when freed; a fixed
    // threshold hands every large buffer back to the system when it goes.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Pictures are decoded on worker threads; each thread that allocates would
    // otherwise get an arena of its own that keeps its freed pages.
    mallopt(M_ARENA_MAX, 2);
#endif
}
