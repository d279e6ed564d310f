#pragma once

#include <cstdint>

namespace talvik2d {

// Horizontal placement of text lines in their box; scripts pass the integer values.
enum class TextHAlignment : int32_t {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

// Vertical placement of a text block in its box; scripts pass the integer values.
enum class TextVAlignment : int32_t {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

} // namespace talvik2d
