#include "device/Device.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "device/linux/SystemFontRenderer.h"
#include "device/linux/ZQAccelerometerDispatcher.h"
#include "device/linux/ZQEAGLView.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

int Device::s_dpi = -1;

namespace {

// A bounding dimension as a whole number of points; negative and NaN count as 0.
uint64_t constraintOf(float dimension) {
    if (!(dimension > 0.0f)) return 0;
    if (dimension >= 4294967295.0f) return 4294967295u;
    return saturated<uint64_t>(dimension);
}

constexpr uint64_t kMaxTextBitmapPixels = 4096 * 4096;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Mask = std::unique_ptr<uint8_t, FreeDeleter>;

uint8_t toByte(float value) { return uint8_t(std::lround(std::min(1.0f, std::max(0.0f, value)) * 255.0f)); }

} // namespace

int Device::getDPI() {
    if (s_dpi < 0) {
        // The screen's scale over the phone's base density: the application reports the phone kind.
        const float scale = ZQEAGLView::getMainScreenScale();
        s_dpi = saturatedInt(scale * float(DEFAULT_DPI));
    }
    return s_dpi;
}

void Device::setDPI(int dpi) { s_dpi = dpi > 0 ? dpi : -1; }

void Device::setAccelerometerEnabled(bool isEnabled) {
    if (ZQAccelerometerDispatcher* dispatcher = ZQAccelerometerDispatcher::sharedAccelerometerDispatcher()) {
        dispatcher->setAccelerometerEnabled(isEnabled);
    }
}

void Device::setAccelerometerInterval(float interval) {
    if (ZQAccelerometerDispatcher* dispatcher = ZQAccelerometerDispatcher::sharedAccelerometerDispatcher()) {
        dispatcher->setAccelerometerInterval(interval);
    }
}

void Device::setKeepScreenOn(bool /*keepScreenOn*/) {}

void Device::vibrate(float /*duration*/) {}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha) {
    Data result;
    if (!text || !*text) return result;
    SystemFontRenderer* renderer = SystemFontRenderer::getInstance();
    if (!renderer) return result;

    const uint64_t constraintWidth = constraintOf(textDefinition.boundingSize.width);
    const uint64_t constraintHeight = constraintOf(textDefinition.boundingSize.height);
    const float unconstrained = 2147483647.0f;
    SystemFontRenderer::Layout layout;
    if (!renderer->layOut(text, textDefinition.fontName, textDefinition.fontSize,
                          constraintWidth ? float(constraintWidth) : unconstrained,
                          constraintHeight ? float(constraintHeight) : unconstrained, layout)) {
        return result;
    }
    const uint64_t textWidth = saturated<uint64_t>(std::ceil(layout.width));
    const uint64_t textHeight = saturated<uint64_t>(std::ceil(layout.height));

    const unsigned vertical = (unsigned(align) >> 4) & 0x0F;
    const unsigned horizontal = unsigned(align) & 0x0F;
    uint64_t startY = 0;
    if (constraintHeight > textHeight && vertical != 1) {
        startY = vertical == 3 ? (constraintHeight - textHeight) / 2 : constraintHeight - textHeight;
    }

    const bool stroke =
        textDefinition.strokeEnabled && textDefinition.lineWidth > 0.0f && std::isfinite(textDefinition.lineWidth);
    const uint64_t margin = stroke ? saturated<uint64_t>(std::ceil(textDefinition.lineWidth)) : 0;
    const uint64_t bitmapWidth =
        (constraintWidth != 0 && textWidth < constraintWidth ? constraintWidth : textWidth) + 2 * margin;
    const uint64_t bitmapHeight =
        (constraintHeight != 0 && textHeight < constraintHeight ? constraintHeight : textHeight) + 2 * margin;
    // No texture is larger than this on a side, so a bigger bitmap could never be drawn: it is not made.
    const uint64_t largestSide = 16384;
    if (bitmapWidth == 0 || bitmapHeight == 0 || bitmapWidth > largestSide || bitmapHeight > largestSide) return result;
    const uint64_t pixels = bitmapWidth * bitmapHeight;
    // Six bytes a pixel here and a texture after: a screenful of text many times over, while a font size or a
    // box from a file could ask for gigabytes, as a glyph past its atlas page could on the TrueType path.
    if (pixels > kMaxTextBitmapPixels) {
        log("Device: a text bitmap of %llu x %llu pixels passes the %llu pixels a text may take; refused",
            static_cast<unsigned long long>(bitmapWidth), static_cast<unsigned long long>(bitmapHeight),
            static_cast<unsigned long long>(kMaxTextBitmapPixels));
        return result;
    }

    const int w = int(bitmapWidth), h = int(bitmapHeight);
    Mask fill(static_cast<uint8_t*>(std::calloc(size_t(pixels), 1)));
    Mask outline(stroke ? static_cast<uint8_t*>(std::calloc(size_t(pixels), 1)) : nullptr);
    Mask rgba(static_cast<uint8_t*>(std::calloc(size_t(pixels), 4)));
    if (!fill || !rgba || (stroke && !outline)) return result;

    // The text box starts at the left edge and one stroke margin below the top, lowered by the vertical start.
    const auto lineAlign = horizontal == 2   ? SystemFontRenderer::LineAlign::RIGHT
                           : horizontal == 3 ? SystemFontRenderer::LineAlign::CENTER
                                             : SystemFontRenderer::LineAlign::LEFT;
    const float top = float(margin + startY);
    if (stroke) {
        renderer->draw(layout, 0.0f, top, float(w), lineAlign, textDefinition.lineWidth, outline.get(), w, h);
    }
    renderer->draw(layout, 0.0f, top, float(w), lineAlign, 0.0f, fill.get(), w, h);

    // The fill is laid over the outline; both premultiplied by their coverage and alpha.
    const float fillAlpha = float(textDefinition.fillAlpha) / 255.0f;
    const float strokeAlpha = float(textDefinition.strokeAlpha) / 255.0f;
    const float fillRgb[3] = {textDefinition.fillColor.r / 255.0f, textDefinition.fillColor.g / 255.0f,
                              textDefinition.fillColor.b / 255.0f};
    const float strokeRgb[3] = {textDefinition.strokeStyle.r / 255.0f, textDefinition.strokeStyle.g / 255.0f,
                                textDefinition.strokeStyle.b / 255.0f};
    const uint8_t* fillMask = fill.get();
    const uint8_t* outlineMask = outline.get();
    uint8_t* out = rgba.get();
    for (uint64_t i = 0; i < pixels; ++i, out += 4) {
        const float f = float(fillMask[i]) / 255.0f * fillAlpha;
        const float s = outlineMask ? float(outlineMask[i]) / 255.0f * strokeAlpha * (1.0f - f) : 0.0f;
        if (f == 0.0f && s == 0.0f) continue;
        for (int c = 0; c < 3; ++c) out[c] = toByte(fillRgb[c] * f + strokeRgb[c] * s);
        out[3] = toByte(f + s);
    }

    result.fastSet(rgba.release(), ssize_t(pixels * 4));
    width = w;
    height = h;
    hasPremultipliedAlpha = true;
    return result;
}

} // namespace talvik2d
