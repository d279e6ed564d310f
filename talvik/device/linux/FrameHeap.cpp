#include "device/linux/FrameHeap.h"

#include <malloc.h>

namespace talvik2d {

void keepHeapBetweenFrames() {
#if defined(__GLIBC__)
    // Setting one of the two ends the C library's own raising of both, so both are set: blocks up to the largest
    // it would map on its own come from the heap and go back to it, and the heap's free top is handed back only
    // past twice that.
    constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
    // Every thread takes its blocks from the one heap. A thread of its own heap keeps what it frees there, so
    // the script engine's helper threads (their compiles and sweeps) would each hold a megabyte or so beside the
    // frame's freed bins, which they can take instead. Threads made before this keep the heap they have.
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace talvik2d
