#pragma once

#include <cstdint>

namespace talvik2d {

// Decodes ETC1 data covering width x height pixels (blocks of 8 bytes, row by row over the size
// rounded up to multiples of 4). pixelSize 3 writes R, G, B; pixelSize 2 writes RGB565, low byte
// first. Rows are stride bytes apart. Returns 0, or -1 (writing nothing) for any other pixel size.
int etc1_decode_to_rgb(const uint8_t* encoded, uint8_t* decoded, unsigned width, unsigned height, unsigned pixelSize,
                       unsigned stride);

// The 16-byte PKM header: "PKM " magic, version "10", data type 0, then padded width and height
// and the image's own width and height, 16-bit big-endian.
bool pkm_header_is_valid(const uint8_t* header);
unsigned pkm_header_width(const uint8_t* header);
unsigned pkm_header_height(const uint8_t* header);

} // namespace talvik2d
