#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace talvik2d {

// The integer part of a number on its way to an integer type (a script's number may be anything): saturated at
// the ends of the type's range, and 0 for NaN. Every conversion of a float the engine cannot bound goes through
// here: a plain cast of a value past the range is undefined.
template <class Int> Int saturated(double value) {
    static_assert(std::is_integral<Int>::value, "saturated<> converts to integer types");
    if (std::isnan(value)) return 0;
    // The limits as doubles: an exact power of two at the top for the wide types, so ">=" is the test.
    constexpr double top = double(std::numeric_limits<Int>::max() / 2 + 1) * 2.0 - 1.0;
    constexpr double bottom = double(std::numeric_limits<Int>::min());
    if (value >= top) return std::numeric_limits<Int>::max();
    if (value <= bottom) return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

inline int saturatedInt(double value) { return saturated<int>(value); }

// A colour channel from a number: clamped to 0..255, NaN 0.
inline uint8_t saturatedByte(double value) { return saturated<uint8_t>(value); }

// The low 8 bits of the integer part (the integer part saturated first): the wrapping channel of an opacity an
// ease overshoots, and of a script's colour record.
inline uint8_t lowByteOf(double value) {
    return static_cast<uint8_t>(static_cast<uint32_t>(saturatedInt(value)) & 0xFFu);
}

// The integer part where an int holds it, else 0 (NaN too): for sizes, where an end of the range would still be
// taken as a size.
inline int intOrZero(double value) {
    return std::isfinite(value) && std::fabs(value) < double(INT_MAX) ? static_cast<int>(value) : 0;
}

} // namespace talvik2d
