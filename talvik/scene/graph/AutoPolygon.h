#pragma once

#include <string>
#include <vector>

#include "runtime/Rect.h"
#include "runtime/Vec2.h"
#include "scene/graph/PolygonInfo.h"

namespace talvik2d {

class Image;

// Traces the outline of an image's solid pixels, simplifies and widens it and triangulates it, so a
// sprite drawn from the result skips the transparent parts. Only RGBA8888 images can be traced.
class AutoPolygon {
public:
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon();
    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;

    // rect in points; the zero rect is the whole image. An empty polygon when nothing can be traced.
    PolygonInfo buildPolygon(const Rect& rect = Rect::ZERO, float epsilon = 2.0f, float threshold = 0.05f);
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO, float epsilon = 2.0f,
                                       float threshold = 0.05f);

    // The steps of buildPolygon; r is in pixels, the outlines in points with y upwards from r's bottom.
    bool findStartPixel(const Rect& r, float threshold, Vec2* start) const;
    std::vector<Vec2> traceOutline(const Rect& r, const Vec2& start, float threshold) const;
    std::vector<Vec2> reducePoints(const std::vector<Vec2>& points, const Rect& r, float epsilon) const;
    std::vector<Vec2> expandPoints(const std::vector<Vec2>& points, const Rect& r, float epsilon) const;
    TriangleList triangulatePoints(const std::vector<Vec2>& points) const;
    void assignTextureCoords(const Rect& r, TexturedVertex* verts, int count) const;
    Rect pixelRect(const Rect& rect) const;

    static std::vector<Vec2> douglasPeucker(const std::vector<Vec2>& points, float epsilon);
    static float distanceToLine(const Vec2& p, const Vec2& a, const Vec2& b);

private:
    bool isSolid(unsigned x, unsigned y, float threshold) const;
    int cellCode(int x, int y, const Rect& r, float threshold) const;

    Image* _image = nullptr;
    const unsigned char* _data = nullptr;
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    float _scaleFactor = 1.0f;
};

} // namespace talvik2d
