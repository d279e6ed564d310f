#include "scene/graph/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvik2d {

namespace {

struct TriPoint {
    double x;
    double y;
};

double triCross(const TriPoint& a, const TriPoint& b, const TriPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double triSignedArea(const std::vector<TriPoint>& pts, const std::vector<int>& ring) {
    double area = 0.0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const TriPoint& a = pts[ring[i]];
        const TriPoint& b = pts[ring[(i + 1) % n]];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2.0;
}

// Inside or on the edges of the counter-clockwise triangle abc.
bool triContains(const TriPoint& a, const TriPoint& b, const TriPoint& c, const TriPoint& p) {
    return triCross(a, b, p) >= 0 && triCross(b, c, p) >= 0 && triCross(c, a, p) >= 0;
}

bool triSamePoint(const TriPoint& a, const TriPoint& b) { return a.x == b.x && a.y == b.y; }

// Joins a clockwise hole to the counter-clockwise ring: from the hole's rightmost vertex M a ray to the
// right meets the ring's nearest edge; the bridge goes to that edge's right end, or to the reflex vertex
// inside the triangle it spans that makes the smallest angle with the ray.
void triBridgeHole(const std::vector<TriPoint>& pts, std::vector<int>& ring, const std::vector<int>& hole) {
    size_t mi = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (pts[hole[i]].x > pts[hole[mi]].x) mi = i;
    const TriPoint m = pts[hole[mi]];

    double bestX = std::numeric_limits<double>::infinity();
    size_t bridge = ring.size();
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const TriPoint& a = pts[ring[i]];
        const TriPoint& b = pts[ring[(i + 1) % n]];
        if ((a.y > m.y) == (b.y > m.y) && a.y != m.y && b.y != m.y) continue;
        if (a.y == b.y) {
            if (a.y != m.y) continue;
            const double x = std::min(a.x, b.x);
            if (x >= m.x && x < bestX) {
                bestX = x;
                bridge = a.x < b.x ? i : (i + 1) % n;
            }
            continue;
        }
        const double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x < m.x || x >= bestX) continue;
        bestX = x;
        bridge = a.x > b.x ? i : (i + 1) % n;
    }
    if (bridge == ring.size()) bridge = 0; // the hole lies outside: join it anywhere

    // A reflex vertex inside (M, hit point, candidate) would block the bridge.
    const TriPoint hit{bestX, m.y};
    const TriPoint p = pts[ring[bridge]];
    double bestAngle = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n && std::isfinite(bestX); ++i) {
        const TriPoint& v = pts[ring[i]];
        if (i == bridge || v.x < m.x) continue;
        const TriPoint& prev = pts[ring[(i + n - 1) % n]];
        const TriPoint& next = pts[ring[(i + 1) % n]];
        if (triCross(prev, v, next) > 0) continue; // convex
        const bool inside = hit.y <= p.y ? triContains(m, hit, p, v) : triContains(m, p, hit, v);
        if (!inside) continue;
        const double angle = std::atan2(std::fabs(v.y - m.y), v.x - m.x);
        if (angle < bestAngle) {
            bestAngle = angle;
            bridge = i;
        }
    }

    std::vector<int> joined(ring.begin(), ring.begin() + static_cast<long>(bridge) + 1);
    for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
    joined.push_back(ring[bridge]);
    joined.insert(joined.end(), ring.begin() + static_cast<long>(bridge) + 1, ring.end());
    ring.swap(joined);
}

bool triIsEar(const std::vector<TriPoint>& pts, const std::vector<int>& ring, size_t i) {
    const size_t n = ring.size();
    const TriPoint& a = pts[ring[(i + n - 1) % n]];
    const TriPoint& b = pts[ring[i]];
    const TriPoint& c = pts[ring[(i + 1) % n]];
    if (triCross(a, b, c) <= 0) return false;
    for (size_t k = 0; k < n; ++k) {
        const TriPoint& p = pts[ring[k]];
        // Bridge ends repeat the triangle's own corners; they do not block it.
        if (triSamePoint(p, a) || triSamePoint(p, b) || triSamePoint(p, c)) continue;
        if (triContains(a, b, c, p)) return false;
    }
    return true;
}

} // namespace

std::vector<PolygonTriangulator::Triangle>
PolygonTriangulator::triangulate(const std::vector<Vec2>& outline, const std::vector<std::vector<Vec2>>& holes) {
    std::vector<Triangle> result;
    if (outline.size() < 3) return result;

    std::vector<TriPoint> pts;
    std::vector<int> ring;
    for (const Vec2& v : outline) {
        ring.push_back(static_cast<int>(pts.size()));
        pts.push_back({v.x, v.y});
    }
    if (triSignedArea(pts, ring) < 0) std::reverse(ring.begin(), ring.end());

    std::vector<std::vector<int>> holeRings;
    for (const auto& hole : holes) {
        std::vector<int> h;
        for (const Vec2& v : hole) {
            h.push_back(static_cast<int>(pts.size()));
            pts.push_back({v.x, v.y});
        }
        if (h.size() < 3) continue;
        if (triSignedArea(pts, h) > 0) std::reverse(h.begin(), h.end());
        holeRings.push_back(std::move(h));
    }
    // Rightmost holes first, so each bridge can only cross holes already joined into the ring.
    auto maxX = [&pts](const std::vector<int>& h) {
        double x = -std::numeric_limits<double>::infinity();
        for (int i : h) x = std::max(x, pts[i].x);
        return x;
    };
    std::sort(holeRings.begin(), holeRings.end(),
              [&maxX](const std::vector<int>& a, const std::vector<int>& b) { return maxX(a) > maxX(b); });
    for (const auto& h : holeRings) triBridgeHole(pts, ring, h);

    size_t stall = 0;
    size_t i = 0;
    while (ring.size() > 3) {
        const size_t n = ring.size();
        i %= n;
        if (triIsEar(pts, ring, i)) {
            result.push_back({ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]});
            ring.erase(ring.begin() + static_cast<long>(i));
            stall = 0;
            continue;
        }
        if (++stall <= n) {
            ++i;
            continue;
        }
        // A whole pass found no ear: collinear corners or rounding on a self-touching outline. Drop a
        // flat corner if there is one, else clip the first convex corner, else give up a corner.
        stall = 0;
        size_t pick = n;
        for (size_t k = 0; k < n && pick == n; ++k)
            if (triCross(pts[ring[(k + n - 1) % n]], pts[ring[k]], pts[ring[(k + 1) % n]]) == 0) pick = k;
        if (pick != n) {
            ring.erase(ring.begin() + static_cast<long>(pick));
            continue;
        }
        for (size_t k = 0; k < n && pick == n; ++k)
            if (triCross(pts[ring[(k + n - 1) % n]], pts[ring[k]], pts[ring[(k + 1) % n]]) > 0) pick = k;
        if (pick == n) break;
        result.push_back({ring[(pick + n - 1) % n], ring[pick], ring[(pick + 1) % n]});
        ring.erase(ring.begin() + static_cast<long>(pick));
    }
    if (ring.size() == 3 && triCross(pts[ring[0]], pts[ring[1]], pts[ring[2]]) > 0)
        result.push_back({ring[0], ring[1], ring[2]});
    return result;
}

} // namespace talvik2d
