#pragma once

#include <cstddef>

namespace talvik2d {

// The FastLZ block format of the navigation tiles: compression at level 1, decompression of levels 1
// and 2 (the level is in the top three bits of the first byte). Both stay inside the buffers given.
namespace fastlz {

// The compressed size, or -1 when the output would not fit in capacity bytes. An empty input gives 0.
int compress(const unsigned char* input, int length, unsigned char* output, int capacity);
// The decompressed size, or -1 for a stream that is damaged, of an unknown level, or that would write
// past capacity bytes. An empty input gives 0.
int decompress(const unsigned char* input, int length, unsigned char* output, int capacity);

} // namespace fastlz
} // namespace talvik2d
