#pragma once

namespace talvik2d {

// Source and destination GL blend factors. ONE with ZERO means blending off.
struct BlendFunc {
    unsigned int src;
    unsigned int dst;

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;

    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }
    bool operator<(const BlendFunc& other) const { return src < other.src || (src == other.src && dst < other.dst); }
};

// GL's values, spelled out so this header needs no GL include.
inline constexpr BlendFunc BlendFunc::DISABLE{1, 0};                           // ONE, ZERO
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1, 0x0303};          // ONE, ONE_MINUS_SRC_ALPHA
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x0302, 0x0303}; // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x0302, 1};                     // SRC_ALPHA, ONE

} // namespace talvik2d
