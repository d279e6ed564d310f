#pragma once

namespace talvik2d {

// A signed distance field of an 8-bit coverage image, (width + 6) x (height + 6) bytes, new[]-allocated for
// the caller: 128 on the contour, 16 levels per pixel of distance, the image shifted 3 columns right.
unsigned char* makeDistanceField(const unsigned char* image, int width, int height);

} // namespace talvik2d
