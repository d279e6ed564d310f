#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>

namespace talvik2d {

namespace {

using PF = Texture2D::PixelFormat;
using Traits = Texture2D::PixelFormatTraits;

constexpr uint32_t kUnused = 0xFFFFFFFFu;

// GL_BGRA as the BGRA8888 texture extensions define it.
constexpr uint32_t kGLBGRA = 0x80E1;

const Texture2D::PixelFormatInfoMap& pixelFormatInfo() {
    // Built on first use, so static initialisers elsewhere may already ask for it.
    static const Texture2D::PixelFormatInfoMap table = {
        {PF::BGRA8888, Traits{kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA8888, Traits{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA4444, Traits{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PF::RGB5A1, Traits{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PF::RGB565, Traits{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PF::RGB888, Traits{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PF::A8, Traits{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PF::I8, Traits{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PF::AI88, Traits{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PF::PVRTC2, Traits{GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, false}},
        {PF::PVRTC2A, Traits{GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, true}},
        {PF::PVRTC4, Traits{GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, false}},
        {PF::PVRTC4A, Traits{GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, true}},
    };
    return table;
}

// Read by the texture loader thread while the main thread may set it.
std::atomic<PF> defaultAlphaPixelFormat{PF::AUTO};

} // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return pixelFormatInfo(); }

const Texture2D::PixelFormatTraits* Texture2D::findPixelFormatTraits(PixelFormat format) {
    const auto& table = pixelFormatInfo();
    const auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { defaultAlphaPixelFormat.store(format); }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return defaultAlphaPixelFormat.load(); }

} // namespace talvik2d
