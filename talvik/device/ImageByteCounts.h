#pragma once

// Byte counts of images computed from header fields, which can claim any size: every product is
// checked, and a count past what a signed byte count (and so any buffer) can hold is refused.

#include <cstddef>
#include <cstdint>

namespace talvik2d {
namespace imagebytes {

inline bool multiply(uint64_t a, uint64_t b, uint64_t* out) {
    return !__builtin_mul_overflow(a, b, out) && *out <= uint64_t(PTRDIFF_MAX);
}

inline bool multiply(uint64_t a, uint64_t b, uint64_t c, uint64_t* out) {
    uint64_t ab = 0;
    return multiply(a, b, &ab) && multiply(ab, c, out);
}

inline bool add(uint64_t a, uint64_t b, uint64_t* out) {
    return !__builtin_add_overflow(a, b, out) && *out <= uint64_t(PTRDIFF_MAX);
}

// Whether a header's width x height is within the decoders' pixel limit (Image::setMaxPixelCount):
// formats that compress far (JPEG, TIFF) can claim gigabytes in a few hundred bytes.
bool pixelCountAllowed(uint64_t width, uint64_t height);

} // namespace imagebytes
} // namespace talvik2d
