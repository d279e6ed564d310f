#pragma once

#include <cmath>
#include <cstdint>
#include "runtime/SaturatedInt.h"

namespace talvik2d {

struct Rgb8Color;
struct Rgba8Color;

// Float channel to byte: times 255, truncated toward zero, low eight bits kept. There is no clamping
// (1.2 gives 50, -0.1 gives 231). A value whose product is beyond 32 bits, or NaN, gives 0: such an
// integer is a multiple of 256, and converting it directly would be undefined.
inline uint8_t colorFloatToByte(float channel) {
    const float scaled = channel * 255.0f;
    if (!(std::fabs(scaled) < 2147483648.0f)) return 0;
    return static_cast<uint8_t>(saturated<int32_t>(scaled));
}

inline float colorByteToFloat(uint8_t channel) { return static_cast<float>(channel) / 255.0f; }

// A colour of four floats, nominally 0..1; (0, 0, 0, 0) by default.
struct RgbaFloatColor {
    float r;
    float g;
    float b;
    float a;

    constexpr RgbaFloatColor() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr RgbaFloatColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Each byte / 255, alpha 1.
    RgbaFloatColor(const Rgb8Color& color);

    bool operator==(const RgbaFloatColor& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const RgbaFloatColor& other) const { return !(*this == other); }
    // Exact: each channel equals the byte divided by 255.
    bool operator==(const Rgba8Color& other) const;
    bool operator!=(const Rgba8Color& other) const { return !(*this == other); }

    // ORANGE and GRAY are their own values, not the byte constants divided by 255.
    static const RgbaFloatColor WHITE;
    static const RgbaFloatColor YELLOW;
    static const RgbaFloatColor GREEN;
    static const RgbaFloatColor BLUE;
    static const RgbaFloatColor RED;
    static const RgbaFloatColor MAGENTA;
    static const RgbaFloatColor BLACK;
    static const RgbaFloatColor ORANGE;
    static const RgbaFloatColor GRAY;
};

inline constexpr RgbaFloatColor RgbaFloatColor::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr RgbaFloatColor RgbaFloatColor::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

} // namespace talvik2d
