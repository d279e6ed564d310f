#pragma once

#include <climits>
#include <cmath>

namespace talvik2d {

// The integer part of a number on its way to an int (a script's number may be anything): saturated at the ends
// of the range, and 0 for NaN.
inline int saturatedInt(double value) {
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    return value >= double(INT_MAX) ? INT_MAX : value <= double(INT_MIN) ? INT_MIN : static_cast<int>(value);
}

// The integer part where an int holds it, else 0 (NaN too): for sizes, where an end of the range would still be
// taken as a size.
inline int intOrZero(double value) {
    return std::isfinite(value) && std::fabs(value) < double(INT_MAX) ? static_cast<int>(value) : 0;
}

} // namespace talvik2d
