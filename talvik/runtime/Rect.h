#pragma once

#include <cmath>

#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// An axis-aligned rectangle: its origin (minimum corner) and size. A negative width or height is kept
// as it is, so the maximum edge then lies below the minimum and the rectangle contains no point.
class Rect {
public:
    Vec2 origin;
    Size size;

    static const Rect ZERO;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height) {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMinY() const { return origin.y; }
    float getMaxX() const { return origin.x + size.width; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins by Vec2::equals, width and height each closer than FLT_EPSILON.
    bool equals(const Rect& r) const {
        return origin.equals(r.origin) && std::fabs(size.width - r.size.width) < MATH_EQUALITY_EPSILON &&
               std::fabs(size.height - r.size.height) < MATH_EQUALITY_EPSILON;
    }

    // All four edges count as inside.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }

    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
};

inline constexpr Rect Rect::ZERO{};

} // namespace talvik2d
