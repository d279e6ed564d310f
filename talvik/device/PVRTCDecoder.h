#pragma once

#include <cstdint>

namespace talvik2d {

// Decodes PVRTC (version 1) data into RGBA8888, rows of width pixels. Blocks are 4 x 4 pixels at
// 4 bpp, 8 x 4 at 2 bpp, 8 bytes each, stored in twiddled order; a dimension below two blocks is
// addressed as two blocks, so encoded must hold max(2, width / blockWidth) * max(2, height / 4) blocks.
// Pixels past the last whole block are not written. Returns the number of encoded bytes read, or 0 (nothing
// decoded) when the block grid is not a power of two in both directions.
int decodePvrtcBlocks(const uint8_t* encoded, int width, int height, uint8_t* decoded, bool twoBitsPerPixel);

} // namespace talvik2d
