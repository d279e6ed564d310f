#pragma once

#include <cstdint>

namespace talvik2d {

struct Rgb8Color;
struct RgbaFloatColor;

// A colour of four bytes; (0, 0, 0, 0) by default.
struct Rgba8Color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    constexpr Rgba8Color() : r(0), g(0), b(0), a(0) {}
    constexpr Rgba8Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Alpha 255.
    Rgba8Color(const Rgb8Color& color);
    // Channels converted by colorFloatToByte.
    Rgba8Color(const RgbaFloatColor& color);

    bool operator==(const Rgba8Color& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Rgba8Color& other) const { return !(*this == other); }
    // The float colour is converted to bytes first.
    bool operator==(const RgbaFloatColor& other) const;
    bool operator!=(const RgbaFloatColor& other) const { return !(*this == other); }

    static const Rgba8Color WHITE;
    static const Rgba8Color YELLOW;
    static const Rgba8Color GREEN;
    static const Rgba8Color BLUE;
    static const Rgba8Color RED;
    static const Rgba8Color MAGENTA;
    static const Rgba8Color BLACK;
    static const Rgba8Color ORANGE;
    static const Rgba8Color GRAY;
};

inline constexpr Rgba8Color Rgba8Color::WHITE{255, 255, 255, 255};
inline constexpr Rgba8Color Rgba8Color::YELLOW{255, 255, 0, 255};
inline constexpr Rgba8Color Rgba8Color::GREEN{0, 255, 0, 255};
inline constexpr Rgba8Color Rgba8Color::BLUE{0, 0, 255, 255};
inline constexpr Rgba8Color Rgba8Color::RED{255, 0, 0, 255};
inline constexpr Rgba8Color Rgba8Color::MAGENTA{255, 0, 255, 255};
inline constexpr Rgba8Color Rgba8Color::BLACK{0, 0, 0, 255};
inline constexpr Rgba8Color Rgba8Color::ORANGE{255, 127, 0, 255};
inline constexpr Rgba8Color Rgba8Color::GRAY{166, 166, 166, 255};

} // namespace talvik2d
