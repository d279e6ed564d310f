#pragma once

#include <array>

namespace rendertest {

// Draws an axis-aligned quad in clip coordinates (x0, y0, x1, y1 in -1..1) at depth z with one colour,
// through the built-in uniform-colour program. The projection in use must be the identity (a
// FakeDirector installed with its defaults).
void drawSolidQuad(const std::array<float, 4>& rect, float z, const std::array<float, 4>& color);

} // namespace rendertest
