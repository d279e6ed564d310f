#include "scene/graph/AutoPolygon.h"

#include <algorithm>
#include <clipper.hpp>
#include <cmath>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/LoadReport.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/graph/PolygonTriangulator.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

float autoPolygonScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

} // namespace

AutoPolygon::AutoPolygon(const std::string& filename) : _filename(filename), _scaleFactor(autoPolygonScaleFactor()) {
    _image = new Image();
    if (!_image->initWithImageFile(filename)) {
        if (FileUtils::getInstance()->isFileExist(filename))
            log("AUTOPOLYGON: cannot load the image %s", filename.c_str());
        else
            LoadReport::cannotLoad("AutoPolygon", filename);
        return;
    }
    if (_image->getRenderFormat() != Texture2D::PixelFormat::RGBA8888) {
        log("AUTOPOLYGON: %s is not an RGBA8888 image", filename.c_str());
        return;
    }
    _data = _image->getData();
    _width = static_cast<unsigned int>(_image->getWidth());
    _height = static_cast<unsigned int>(_image->getHeight());
}

AutoPolygon::~AutoPolygon() { _image->release(); }

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold) {
    AutoPolygon generator(filename);
    return generator.buildPolygon(rect, epsilon, threshold);
}

PolygonInfo AutoPolygon::buildPolygon(const Rect& rect, float epsilon, float threshold) {
    PolygonInfo info;
    if (!_data) return info; // the constructor logged why
    const Rect r = pixelRect(rect);
    Vec2 start;
    if (!findStartPixel(r, threshold, &start)) {
        log("AUTOPOLYGON: no solid pixel in %s, the polygon is empty", _filename.c_str());
        return info;
    }
    std::vector<Vec2> outline = traceOutline(r, start, threshold);
    outline = reducePoints(outline, r, epsilon);
    outline = expandPoints(outline, r, epsilon);
    TriangleList triangles = triangulatePoints(outline);
    assignTextureCoords(r, triangles.verts, triangles.vertCount);
    info.adoptTriangles(triangles);
    info.filename = _filename;
    info.rect = r;
    return info;
}

Rect AutoPolygon::pixelRect(const Rect& rect) const {
    if (rect.equals(Rect::ZERO)) return Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height));
    const float f = autoPolygonScaleFactor();
    return Rect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f);
}

bool AutoPolygon::isSolid(unsigned x, unsigned y, float threshold) const {
    if (!_data || x >= _width || y >= _height) return false;
    return static_cast<float>(_data[(x + y * _width) * 4 + 3]) > threshold;
}

bool AutoPolygon::findStartPixel(const Rect& r, float threshold, Vec2* start) const {
    for (int y = saturatedInt(r.origin.y); y < r.origin.y + r.size.height; ++y) {
        for (int x = saturatedInt(r.origin.x); x < r.origin.x + r.size.width; ++x) {
            if (x >= 0 && y >= 0 && isSolid(static_cast<unsigned>(x), static_cast<unsigned>(y), threshold)) {
                *start = Vec2(static_cast<float>(x), static_cast<float>(y + 1));
                return true;
            }
        }
    }
    return false;
}

int AutoPolygon::cellCode(int x, int y, const Rect& r, float threshold) const {
    const Rect t(r.origin.x, r.origin.y, r.size.width - 2, r.size.height - 2);
    auto counted = [&](int px, int py) {
        return px >= 0 && py >= 0 && t.containsPoint(Vec2(static_cast<float>(px), static_cast<float>(py))) &&
               isSolid(static_cast<unsigned>(px), static_cast<unsigned>(py), threshold);
    };
    int code = 0;
    if (counted(x - 1, y - 1)) code += 1;
    if (counted(x, y - 1)) code += 2;
    if (counted(x - 1, y)) code += 4;
    if (counted(x, y)) code += 8;
    return code;
}

std::vector<Vec2> AutoPolygon::traceOutline(const Rect& r, const Vec2& start, float threshold) const {
    const int sx = saturatedInt(start.x), sy = saturatedInt(start.y);
    int cx = sx, cy = sy;
    int prevX = 0, prevY = 0;
    std::vector<unsigned> case9, case6;
    std::vector<Vec2> points;
    // A closed walk visits each corner of the grid at most a few times; the bound keeps a walk that
    // never returns to its start (a start outside the tested area) from running forever.
    const long long limit = 4LL * (saturated<long long>(r.size.width) + 2) * (saturated<long long>(r.size.height) + 2);
    for (long long steps = 0; steps < limit; ++steps) {
        int stepX = prevX, stepY = prevY;
        const unsigned index = static_cast<unsigned>(cx) + static_cast<unsigned>(cy) * _width;
        switch (cellCode(cx, cy, r, threshold)) {
        case 1:
        case 5:
        case 13:
            stepX = 0;
            stepY = -1;
            break;
        case 8:
        case 10:
        case 11:
            stepX = 0;
            stepY = 1;
            break;
        case 4:
        case 12:
        case 14:
            stepX = -1;
            stepY = 0;
            break;
        case 2:
        case 3:
        case 7:
            stepX = 1;
            stepY = 0;
            break;
        case 9: {
            auto it = std::find(case9.begin(), case9.end(), index);
            if (it != case9.end()) {
                case9.erase(it);
                stepX = 0;
                stepY = 1;
            } else {
                case9.push_back(index);
                stepX = 0;
                stepY = -1;
            }
            break;
        }
        case 6: {
            auto it = std::find(case6.begin(), case6.end(), index);
            if (it != case6.end()) {
                case6.erase(it);
                stepX = -1;
                stepY = 0;
            } else {
                case6.push_back(index);
                stepX = 1;
                stepY = 0;
            }
            break;
        }
        default:
            break;
        }
        cx += stepX;
        cy += stepY;
        const Vec2 p((static_cast<float>(cx) - r.origin.x) / _scaleFactor,
                     (r.size.height - static_cast<float>(cy) + r.origin.y) / _scaleFactor);
        if (stepX == prevX && stepY == prevY && !points.empty())
            points.back() = p;
        else
            points.push_back(p);
        prevX = stepX;
        prevY = stepY;
        if (cx == sx && cy == sy) return points;
    }
    log("AUTOPOLYGON: the outline of %s does not close", _filename.c_str());
    return {};
}

float AutoPolygon::distanceToLine(const Vec2& p, const Vec2& a, const Vec2& b) {
    if (a.x == b.x) return std::fabs(p.x - b.x);
    if (a.y == b.y) return std::fabs(p.y - b.y);
    const float slope = (b.y - a.y) / (b.x - a.x);
    const float intercept = a.y - slope * a.x;
    return std::fabs(slope * p.x - p.y + intercept) / std::sqrt(slope * slope + 1.0f);
}

std::vector<Vec2> AutoPolygon::douglasPeucker(const std::vector<Vec2>& points, float epsilon) {
    if (points.size() < 3) return points;
    float maxDistance = 0.0f;
    size_t index = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const float d = distanceToLine(points[i], points.front(), points.back());
        if (d > maxDistance) {
            maxDistance = d;
            index = i;
        }
    }
    if (maxDistance > epsilon) {
        std::vector<Vec2> left =
            douglasPeucker(std::vector<Vec2>(points.begin(), points.begin() + static_cast<long>(index) + 1), epsilon);
        const std::vector<Vec2> right =
            douglasPeucker(std::vector<Vec2>(points.begin() + static_cast<long>(index), points.end()), epsilon);
        left.insert(left.end(), right.begin() + 1, right.end());
        return left;
    }
    return {points.front(), points.back()};
}

std::vector<Vec2> AutoPolygon::reducePoints(const std::vector<Vec2>& points, const Rect& r, float epsilon) const {
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f", _filename.c_str(),
            static_cast<double>(epsilon));
        return {};
    }
    if (points.size() < 9) {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", _filename.c_str(), static_cast<double>(epsilon));
        return points;
    }
    const float maxEpsilon = std::min(r.size.width, r.size.height) / _scaleFactor / 2.0f;
    const float e = std::clamp(epsilon, 0.0f, maxEpsilon);
    std::vector<Vec2> result = douglasPeucker(points, e);
    if (result.size() >= 2) {
        Vec2& first = result.front();
        const Vec2 last = result.back();
        if (last.y > first.y && last.distance(first) < e * 0.5f) {
            first.y = last.y;
            result.pop_back();
        }
    }
    return result;
}

std::vector<Vec2> AutoPolygon::expandPoints(const std::vector<Vec2>& points, const Rect& r, float epsilon) const {
    using namespace ClipperLib;
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f", _filename.c_str(),
            static_cast<double>(epsilon));
        return {};
    }
    Path subject;
    for (const Vec2& p : points) subject.emplace_back(saturated<cInt>(p.x * 10.0f), saturated<cInt>(p.y * 10.0f));
    ClipperOffset offset(2.0, 0.25);
    offset.AddPath(subject, jtMiter, etClosedPolygon);
    PolyTree widened;
    offset.Execute(widened, static_cast<double>(epsilon) * 10.0);
    PolyNode* outer = widened.GetFirst();
    if (!outer) {
        log("AUTOPOLYGON: Clipper failed to expand the points");
        return points;
    }
    while (outer && outer->IsHole()) outer = outer->GetNext();
    if (!outer) {
        log("AUTOPOLYGON: Clipper left no outline for %s", _filename.c_str());
        return {};
    }

    const cInt w = saturated<cInt>(r.size.width / _scaleFactor * 10.0f);
    const cInt h = saturated<cInt>(r.size.height / _scaleFactor * 10.0f);
    const Path bounds = {IntPoint(0, 0), IntPoint(w, 0), IntPoint(w, h), IntPoint(0, h)};
    Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPath(outer->Contour, ptSubject, true);
    clipper.AddPath(bounds, ptClip, true);
    PolyTree clipped;
    clipper.Execute(ctIntersection, clipped, pftNonZero, pftNonZero);
    PolyNode* inside = clipped.GetFirst();
    while (inside && inside->IsHole()) inside = inside->GetNext();
    if (!inside) {
        log("AUTOPOLYGON: nothing of %s is left inside its rect, the polygon is empty", _filename.c_str());
        return {};
    }
    std::vector<Vec2> result;
    result.reserve(inside->Contour.size());
    for (const IntPoint& p : inside->Contour)
        result.emplace_back(static_cast<float>(p.X) / 10.0f, static_cast<float>(p.Y) / 10.0f);
    return result;
}

TriangleList AutoPolygon::triangulatePoints(const std::vector<Vec2>& points) const {
    TriangleList list;
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", _filename.c_str());
        return list;
    }
    if (points.size() > 65535) {
        log("AUTOPOLYGON: %s has too many points for 16-bit indices", _filename.c_str());
        return list;
    }
    const std::vector<PolygonTriangulator::Triangle> triangles = PolygonTriangulator::triangulate(points);
    list.verts = new TexturedVertex[points.size()];
    list.indices = new unsigned short[triangles.size() * 3];
    int vertCount = 0, indexCount = 0;
    for (const auto& triangle : triangles) {
        for (int corner : triangle) {
            const Vec3 position(points[corner].x, points[corner].y, 0.0f);
            int found = -1;
            for (int k = 0; k < vertCount && found < 0; ++k) {
                const Vec3& v = list.verts[k].vertices;
                if (v.x == position.x && v.y == position.y && v.z == position.z) found = k;
            }
            if (found < 0) {
                found = vertCount++;
                list.verts[found].vertices = position;
                list.verts[found].colors = Rgba8Color(255, 255, 255, 255);
                list.verts[found].texCoords = TexCoord2F{0.0f, 0.0f};
            }
            list.indices[indexCount++] = static_cast<unsigned short>(found);
        }
    }
    list.vertCount = vertCount;
    list.indexCount = indexCount;
    return list;
}

void AutoPolygon::assignTextureCoords(const Rect& r, TexturedVertex* verts, int count) const {
    if (!_width || !_height) return;
    for (int i = 0; i < count; ++i) {
        verts[i].texCoords.u = (verts[i].vertices.x * _scaleFactor + r.origin.x) / static_cast<float>(_width);
        verts[i].texCoords.v =
            (r.origin.y + r.size.height - verts[i].vertices.y * _scaleFactor) / static_cast<float>(_height);
    }
}

} // namespace talvik2d
