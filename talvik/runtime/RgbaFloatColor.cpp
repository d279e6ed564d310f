#include "runtime/RgbaFloatColor.h"

#include "runtime/Rgb8Color.h"
#include "runtime/Rgba8Color.h"

namespace talvik2d {

RgbaFloatColor::RgbaFloatColor(const Rgb8Color& color)
    : r(colorByteToFloat(color.r)), g(colorByteToFloat(color.g)), b(colorByteToFloat(color.b)), a(1.0f) {}

bool RgbaFloatColor::operator==(const Rgba8Color& other) const {
    return r == colorByteToFloat(other.r) && g == colorByteToFloat(other.g) && b == colorByteToFloat(other.b) &&
           a == colorByteToFloat(other.a);
}

} // namespace talvik2d
