#pragma once

#include <cstdint>

namespace talvik2d {

struct Rgba8Color;
struct RgbaFloatColor;

// An opaque colour of three bytes; black by default.
struct Rgb8Color {
    uint8_t r;
    uint8_t g;
    uint8_t b;

    constexpr Rgb8Color() : r(0), g(0), b(0) {}
    constexpr Rgb8Color(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    // Alpha dropped.
    Rgb8Color(const Rgba8Color& color);
    // Alpha dropped, channels converted by colorFloatToByte.
    Rgb8Color(const RgbaFloatColor& color);

    bool operator==(const Rgb8Color& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb8Color& other) const { return !(*this == other); }

    static const Rgb8Color WHITE;
    static const Rgb8Color YELLOW;
    static const Rgb8Color GREEN;
    static const Rgb8Color BLUE;
    static const Rgb8Color RED;
    static const Rgb8Color MAGENTA;
    static const Rgb8Color BLACK;
    static const Rgb8Color ORANGE;
    static const Rgb8Color GRAY;
};

inline constexpr Rgb8Color Rgb8Color::WHITE{255, 255, 255};
inline constexpr Rgb8Color Rgb8Color::YELLOW{255, 255, 0};
inline constexpr Rgb8Color Rgb8Color::GREEN{0, 255, 0};
inline constexpr Rgb8Color Rgb8Color::BLUE{0, 0, 255};
inline constexpr Rgb8Color Rgb8Color::RED{255, 0, 0};
inline constexpr Rgb8Color Rgb8Color::MAGENTA{255, 0, 255};
inline constexpr Rgb8Color Rgb8Color::BLACK{0, 0, 0};
inline constexpr Rgb8Color Rgb8Color::ORANGE{255, 127, 0};
inline constexpr Rgb8Color Rgb8Color::GRAY{166, 166, 166};

} // namespace talvik2d
