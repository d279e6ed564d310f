#include "runtime/Rgba8Color.h"

#include "runtime/Rgb8Color.h"
#include "runtime/RgbaFloatColor.h"

namespace talvik2d {

Rgba8Color::Rgba8Color(const Rgb8Color& color) : r(color.r), g(color.g), b(color.b), a(255) {}

Rgba8Color::Rgba8Color(const RgbaFloatColor& color)
    : r(colorFloatToByte(color.r)), g(colorFloatToByte(color.g)), b(colorFloatToByte(color.b)),
      a(colorFloatToByte(color.a)) {}

bool Rgba8Color::operator==(const RgbaFloatColor& other) const { return *this == Rgba8Color(other); }

} // namespace talvik2d
