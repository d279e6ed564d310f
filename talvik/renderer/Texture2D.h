#pragma once

#include <cstdint>
#include <map>

#include "runtime/Ref.h"

namespace talvik2d {

// A GL texture with its pixel format and sizes. This header carries the pixel formats shared by
// the image loader, the texture cache and the renderer; it stays free of GL headers.
class Texture2D : public Ref {
public:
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

    // How a format is handed to GL. Compressed rows carry all bits set in format and type, which
    // compressed uploads do not use.
    struct PixelFormatTraits {
        uint32_t internalFormat;
        uint32_t format;
        uint32_t type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatTraits>;

    // The 13 formats a texture can hold; ETC, S3TC and ATC have no row (such files are decoded in
    // software).
    static const PixelFormatInfoMap& getPixelFormatInfoMap();
    // The row of a format, or null when it has none.
    static const PixelFormatTraits* findPixelFormatTraits(PixelFormat format);

    // The format opaque and translucent images are converted to on upload; AUTO keeps theirs.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
};

} // namespace talvik2d
