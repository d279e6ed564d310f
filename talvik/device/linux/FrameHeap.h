#pragma once

namespace talvik2d {

// Keeps the memory a frame frees with the process for the next frame. The software GL driver takes several
// megabytes a frame in blocks of tens of kilobytes (its bins) and gives them all back at the frame's end; the C
// library would hand that top of the heap back to the kernel at once and fault every page in again the next
// frame (about a thousand page faults a frame at 10,000 sprites). Other threads take their blocks from the same heap,
// so what one frees another takes. A process that plays frames calls this once, early, before it starts threads.
void keepHeapBetweenFrames();

} // namespace talvik2d
