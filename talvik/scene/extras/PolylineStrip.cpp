#include "scene/extras/PolylineStrip.h"

#include <algorithm>
#include <cmath>

namespace talvik2d {

namespace {
Vec2 polylinePerp(const Vec2& v) { return Vec2(-v.y, v.x); }
} // namespace

void polylineToTriangleStrip(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                             unsigned int count) {
    const unsigned int n = offset + count;
    if (!points || !vertices || n <= 1) return;
    const float h = stroke * 0.5f;
    const unsigned int last = n - 1;
    for (unsigned int i = offset; i < n; ++i) {
        const Vec2 p = points[i];
        Vec2 d;
        if (i == 0) {
            d = polylinePerp((p - points[1]).getNormalized());
        } else if (i == last) {
            d = polylinePerp((points[i - 1] - p).getNormalized());
        } else {
            const Vec2 a = (points[i + 1] - p).getNormalized();
            const Vec2 b = (points[i - 1] - p).getNormalized();
            const float angle = std::acos(std::max(-1.0f, std::min(1.0f, a.dot(b))));
            if (angle < 1.2217305f)
                d = polylinePerp(((a + b) * 0.5f).getNormalized());
            else if (angle < 2.9670596f)
                d = ((a + b) * 0.5f).getNormalized();
            else
                d = polylinePerp((points[i + 1] - points[i - 1]).getNormalized());
        }
        vertices[i * 2] = p + d * h;
        vertices[i * 2 + 1] = p - d * h;
    }
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i) {
        const Vec2 p1 = vertices[i * 2], p2 = vertices[i * 2 + 1];
        const Vec2 p3 = vertices[i * 2 + 2], p4 = vertices[i * 2 + 3];
        float t = 0.0f;
        const bool crosses = intersectLines(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
        if (!crosses || t < 0.0f || t > 1.0f) {
            vertices[i * 2 + 2] = p4;
            vertices[i * 2 + 3] = p3;
        }
    }
}

bool intersectLines(float ax, float ay, float bx, float by, float ex, float ey, float fx, float fy, float* t) {
    if ((ax == bx && ay == by) || (ex == fx && ey == fy)) return false;
    const float bxa = bx - ax, bya = by - ay;
    const float ex0 = ex - ax, ey0 = ey - ay, fx0 = fx - ax, fy0 = fy - ay;
    const float dist = std::sqrt(bxa * bxa + bya * bya);
    const float cosine = bxa / dist, sine = bya / dist;
    const float erx = ex0 * cosine + ey0 * sine, ery = ey0 * cosine - ex0 * sine;
    const float frx = fx0 * cosine + fy0 * sine, fry = fy0 * cosine - fx0 * sine;
    if (ery == fry) return false;
    const float along = frx + (erx - frx) * fry / (fry - ery);
    if (t) *t = along / dist;
    return true;
}

} // namespace talvik2d
