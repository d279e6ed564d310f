#pragma once

#include <cstdint>

namespace talvik2d {

// How the pixels of an image or a texture are laid out: what a decoder produces and what a texture holds
// (Texture2D::PixelFormat is this enum).
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0, // keep the source's own format
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
};

// What the image loader knows of a format a texture can hold: bits a pixel, whether it is block-compressed and
// whether it has alpha. The texture's GL table is made from these (Texture2D::PixelFormatTraits).
struct PixelFormatLayout {
    int bpp;
    bool compressed;
    bool alpha;
};

// Null for a format no texture holds: NONE, AUTO, and ETC, S3TC and ATC, which are decoded in software.
const PixelFormatLayout* findPixelFormatLayout(PixelFormat format);

} // namespace talvik2d
