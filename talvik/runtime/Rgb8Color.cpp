#include "runtime/Rgb8Color.h"

#include "runtime/Rgba8Color.h"
#include "runtime/RgbaFloatColor.h"

namespace talvik2d {

Rgb8Color::Rgb8Color(const Rgba8Color& color) : r(color.r), g(color.g), b(color.b) {}

Rgb8Color::Rgb8Color(const RgbaFloatColor& color)
    : r(colorFloatToByte(color.r)), g(colorFloatToByte(color.g)), b(colorFloatToByte(color.b)) {}

} // namespace talvik2d
