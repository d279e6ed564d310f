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
#endif
}

} // namespace talvik2d
