#include "scene/extras/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "renderer/BackgroundPainter.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "scene/actions/ActionSpline.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

constexpr float kDrawNodeTwoPi = 6.2831855f;

Vec2 drawNodePerp(const Vec2& v) { return Vec2(-v.y, v.x); }

Vec2 drawNodeUnitPerp(const Vec2& v) {
    Vec2 n = drawNodePerp(v);
    n.normalize();
    return n;
}

// Grows an owned vertex array by the doubling rule; false leaves it as it was.
bool drawNodeReserve(ColorTexVertex2D*& buffer, int& capacity, int count, int n) {
    if (n <= 0 || count + static_cast<long long>(n) <= capacity) return true;
    const long long grown = static_cast<long long>(capacity) + std::max(capacity, n);
    if (grown > std::numeric_limits<int>::max() / static_cast<long long>(sizeof(ColorTexVertex2D))) {
        log("DrawNode: a buffer of %lld vertices is too large", grown);
        return false;
    }
    void* moved = std::realloc(buffer, static_cast<size_t>(grown) * sizeof(ColorTexVertex2D));
    if (!moved) {
        log("DrawNode: out of memory for %lld vertices", grown);
        return false;
    }
    buffer = static_cast<ColorTexVertex2D*>(moved);
    capacity = static_cast<int>(grown);
    return true;
}

// A temporary point array for a curve of SEGMENTS segments (and EXTRA more points); null when the count is past
// the limit (a script's count, logged) or the allocation fails.
std::unique_ptr<Vec2[]> drawNodePoints(unsigned int segments, size_t extra) {
    if (!withinLimit("DrawNode", "segments", segments, limits::DRAW_SEGMENTS)) return nullptr;
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[static_cast<size_t>(segments) + extra]);
}

} // namespace

DrawNode::DrawNode(int lineWidth)
    : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _lineWidth(lineWidth), _defaultLineWidth(lineWidth) {}

DrawNode::~DrawNode() {
    std::free(_bufferTriangle);
    std::free(_bufferPoint);
    std::free(_bufferLine);
}

DrawNode* DrawNode::create(int defaultLineWidth) {
    DrawNode* node = new (std::nothrow) DrawNode(defaultLineWidth);
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    if (!reserveTriangleVertices(512) || !reservePointVertices(64) || !reserveLineVertices(256)) return false;
    createGLObjects();
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

// Without a current context (a node made before the view) the program comes with the first draw instead. Each
// kind's buffer comes with its first draw (the painter makes it): most nodes draw one kind, and every buffer costs
// the driver memory and time.
void DrawNode::createGLObjects() {
    if (!_glProgramState && BackgroundPainter::hasCurrentContext())
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
}

bool DrawNode::reserveTriangleVertices(int n) {
    return drawNodeReserve(_bufferTriangle, _bufferCapacityTriangle, _bufferCountTriangle, n);
}

bool DrawNode::reservePointVertices(int n) {
    return drawNodeReserve(_bufferPoint, _bufferCapacityPoint, _bufferCountPoint, n);
}

bool DrawNode::reserveLineVertices(int n) {
    return drawNodeReserve(_bufferLine, _bufferCapacityLine, _bufferCountLine, n);
}

void DrawNode::appendLine(const Vec2& a, const Vec2& b, const Rgba8Color& color) {
    _bufferLine[_bufferCountLine++] = {a, color, 0.0f, 0.0f};
    _bufferLine[_bufferCountLine++] = {b, color, 0.0f, 0.0f};
}

void DrawNode::appendTriangleVertex(const Vec2& position, const Rgba8Color& color, const Vec2& edge) {
    _bufferTriangle[_bufferCountTriangle++] = {position, color, edge.x, edge.y};
}

void DrawNode::drawPoint(const Vec2& position, float pointSize, const RgbaFloatColor& color) {
    drawPoints(&position, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned int count, const RgbaFloatColor& color) {
    drawPoints(positions, count, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned int count, float pointSize, const RgbaFloatColor& color) {
    if (!positions || count == 0 || count > static_cast<unsigned int>(std::numeric_limits<int>::max())) return;
    if (!reservePointVertices(static_cast<int>(count))) return;
    const Rgba8Color c(color);
    for (unsigned int i = 0; i < count; ++i) _bufferPoint[_bufferCountPoint++] = {positions[i], c, pointSize, 0.0f};
    _dirtyGLPoint = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const RgbaFloatColor& color) {
    if (!reserveLineVertices(2)) return;
    appendLine(origin, destination, Rgba8Color(color));
    _dirtyGLLine = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const RgbaFloatColor& color) {
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const RgbaFloatColor& color) {
    if (!reserveLineVertices(8)) return;
    const Rgba8Color c(color);
    appendLine(p1, p2, c);
    appendLine(p2, p3, c);
    appendLine(p3, p4, c);
    appendLine(p4, p1, c);
    _dirtyGLLine = true;
}

void DrawNode::appendSplineSegments(const Vec2* points, unsigned int count, bool closed, const RgbaFloatColor& color) {
    // Fewer than two points make no segment (and 0 - 1 would wrap).
    if (!points || count < 2 || count > static_cast<unsigned int>(std::numeric_limits<int>::max() / 2)) return;
    const int n = static_cast<int>(count);
    if (!reserveLineVertices(closed ? 2 * n : 2 * (n - 1))) return;
    const Rgba8Color c(color);
    for (int i = 0; i + 1 < n; ++i) appendLine(points[i], points[i + 1], c);
    if (closed) appendLine(points[n - 1], points[0], c);
    _dirtyGLLine = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const RgbaFloatColor& color) {
    auto points = drawNodePoints(segments, 2);
    if (!points) return;
    const float step = kDrawNodeTwoPi / segments;
    for (unsigned int i = 0; i <= segments; ++i) {
        const float a = step * i + angle;
        points[i] = Vec2(radius * cosf(a) * scaleX + center.x, radius * sinf(a) * scaleY + center.y);
    }
    unsigned int n = segments + 1;
    if (drawLineToCenter) points[n++] = center;
    appendSplineSegments(points.get(), n, true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const RgbaFloatColor& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const RgbaFloatColor& color) {
    auto points = drawNodePoints(segments, 1);
    if (!points) return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        points[i] = Vec2(u * u * origin.x + 2.0f * t * u * control.x + t * t * destination.x,
                         u * u * origin.y + 2.0f * t * u * control.y + t * t * destination.y);
        t += 1.0f / segments;
    }
    points[segments] = destination;
    appendSplineSegments(points.get(), segments + 1, false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                               unsigned int segments, const RgbaFloatColor& color) {
    auto points = drawNodePoints(segments, 1);
    if (!points) return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        const float a = powf(u, 3), b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
        points[i] = Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                         a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += 1.0f / segments;
    }
    points[segments] = destination;
    appendSplineSegments(points.get(), segments + 1, false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments,
                                  const RgbaFloatColor& color) {
    // An empty array has no segment to find a point in (1 / 0).
    if (!config || config->count() == 0) return;
    auto points = drawNodePoints(segments, 1);
    if (!points) return;
    const ssize_t n = config->count();
    const float deltaT = 1.0f / static_cast<float>(n);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ssize_t p;
        float lt;
        if (dt == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            p = saturated<ssize_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        points[i] =
            cardinalSplineAt(config->getControlPointAtIndex(p - 1), config->getControlPointAtIndex(p),
                             config->getControlPointAtIndex(p + 1), config->getControlPointAtIndex(p + 2), tension, lt);
    }
    appendSplineSegments(points.get(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const RgbaFloatColor& color) {
    drawCardinalSpline(points, 0.5f, segments, color);
}

void DrawNode::drawDot(const Vec2& pos, float radius, const RgbaFloatColor& color) {
    if (!reserveTriangleVertices(6)) return;
    const Rgba8Color c(color);
    const float r = radius;
    const Vec2 a(pos.x - r, pos.y - r), b(pos.x - r, pos.y + r), cc(pos.x + r, pos.y + r), d(pos.x + r, pos.y - r);
    appendTriangleVertex(a, c, Vec2(-1.0f, -1.0f));
    appendTriangleVertex(b, c, Vec2(-1.0f, 1.0f));
    appendTriangleVertex(cc, c, Vec2(1.0f, 1.0f));
    appendTriangleVertex(a, c, Vec2(-1.0f, -1.0f));
    appendTriangleVertex(cc, c, Vec2(1.0f, 1.0f));
    appendTriangleVertex(d, c, Vec2(1.0f, -1.0f));
    _dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const RgbaFloatColor& color) {
    if (!reserveTriangleVertices(18)) return;
    const Rgba8Color c(color);
    const Vec2 a = from, b = to;
    const Vec2 n = drawNodeUnitPerp(b - a);
    const Vec2 t = drawNodePerp(n);
    const Vec2 w = n * radius, u = t * radius;
    const Vec2 k0 = b - (w + u), k1 = b + (w - u), k2 = b - w, k3 = b + w;
    const Vec2 k4 = a - w, k5 = a + w, k6 = a - (w - u), k7 = a + (w + u);
    const Vec2 nt = n + t, nMinusT = n - t, tMinusN = t - n;
    const Vec2 minusN = -n;
    const Vec2 minusNT = -nt;
    const struct {
        const Vec2& position;
        const Vec2& edge;
    } corners[18] = {{k0, minusNT}, {k1, nMinusT}, {k2, minusN}, {k3, n},       {k1, nMinusT}, {k2, minusN},
                     {k3, n},       {k4, minusN},  {k2, minusN}, {k3, n},       {k4, minusN},  {k5, n},
                     {k6, tMinusN}, {k4, minusN},  {k5, n},      {k6, tMinusN}, {k7, nt},      {k5, n}};
    for (const auto& corner : corners) appendTriangleVertex(corner.position, c, corner.edge);
    _dirty = true;
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const RgbaFloatColor& color) {
    if (!reserveTriangleVertices(3)) return;
    const Rgba8Color c(color);
    appendTriangleVertex(p1, c, Vec2());
    appendTriangleVertex(p2, c, Vec2());
    appendTriangleVertex(p3, c, Vec2());
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const RgbaFloatColor& fillColor, float borderWidth,
                           const RgbaFloatColor& borderColor) {
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Fewer points would reserve a negative count (or less than the outline writes).
    if (!verts || count < (outline ? 2 : 3) || count > std::numeric_limits<int>::max() / 9) return;
    const int total = outline ? 3 * (3 * count - 2) : 3 * (count - 2);
    if (!reserveTriangleVertices(total)) return;

    const Rgba8Color fill(fillColor);
    for (int i = 0; i + 2 < count; ++i) {
        appendTriangleVertex(verts[0], fill, Vec2());
        appendTriangleVertex(verts[i + 1], fill, Vec2());
        appendTriangleVertex(verts[i + 2], fill, Vec2());
    }
    if (outline) {
        struct ExtrudeVerts {
            Vec2 offset;
            Vec2 normal;
        };
        std::vector<ExtrudeVerts> extrude;
        try {
            extrude.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            log("DrawNode: out of memory for a polygon outline");
            _dirty = true;
            return;
        }
        for (int i = 0; i < count; ++i) {
            const Vec2 p = verts[(i - 1 + count) % count], q = verts[i], r = verts[(i + 1) % count];
            const Vec2 e1 = drawNodeUnitPerp(q - p), e2 = drawNodeUnitPerp(r - q);
            const double denominator = static_cast<double>(e1.dot(e2)) + 1.0;
            // Edges that double back cancel their normals: mitre along the edge normal instead.
            const Vec2 offset = std::fabs(denominator) < 1e-6 ? e2 : (e1 + e2) * static_cast<float>(1.0 / denominator);
            extrude[i] = {offset, e2};
        }
        const Rgba8Color border(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 m = extrude[i].normal, minusM = -m;
            const Vec2 inner0 = verts[i] - extrude[i].offset * borderWidth;
            const Vec2 inner1 = verts[j] - extrude[j].offset * borderWidth;
            const Vec2 outer0 = verts[i] + extrude[i].offset * borderWidth;
            const Vec2 outer1 = verts[j] + extrude[j].offset * borderWidth;
            appendTriangleVertex(inner0, border, minusM);
            appendTriangleVertex(inner1, border, minusM);
            appendTriangleVertex(outer1, border, m);
            appendTriangleVertex(inner0, border, minusM);
            appendTriangleVertex(outer0, border, m);
            appendTriangleVertex(outer1, border, m);
        }
    }
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const RgbaFloatColor& color) {
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* points, unsigned int count, const RgbaFloatColor& color) {
    if (count > static_cast<unsigned int>(std::numeric_limits<int>::max())) return;
    drawPolygon(points, static_cast<int>(count), color, 0.0f, RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const RgbaFloatColor& color) {
    if (segments == 0) return;
    auto points = drawNodePoints(segments, 0);
    if (!points) return;
    const float step = kDrawNodeTwoPi / segments;
    for (unsigned int i = 0; i < segments; ++i) {
        const float a = step * i + angle;
        points[i] = Vec2(radius * cosf(a) * scaleX + center.x, radius * sinf(a) * scaleY + center.y);
    }
    drawSolidPoly(points.get(), segments, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const RgbaFloatColor& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::clear() {
    _bufferCountTriangle = _bufferCountPoint = _bufferCountLine = 0;
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    _lineWidth = _defaultLineWidth;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    struct Queued {
        Shapes shapes;
        int count;
        const ColorTexVertex2D* vertices;
        CustomCommand& command;
        void (DrawNode::*callback)(const Mat4&, uint32_t);
    };
    const Queued queued[] = {
        {Shapes::triangles, _bufferCountTriangle, _bufferTriangle, _customCommand, &DrawNode::onDraw},
        {Shapes::points, _bufferCountPoint, _bufferPoint, _customCommandGLPoint, &DrawNode::onDrawGLPoint},
        {Shapes::lines, _bufferCountLine, _bufferLine, _customCommandGLLine, &DrawNode::onDrawGLLine}};
    // A node visited again before the frame is drawn queues a command of the renderer's: each visit draws with
    // its own transform.
    const bool copies = renderer->visitsMayChange();
    for (const Queued& entry : queued) {
        if (entry.count == 0) continue;
        CustomCommand* command = renderer->commandFor(&entry.command);
        command->init(_globalZOrder, transform, flags);
        if (copies) {
            // The game may draw more, clear or restyle the node before the frame is drawn.
            Kept kept{entry.shapes, renderer->keepCopy(entry.vertices, static_cast<size_t>(entry.count)), entry.count,
                      _blendFunc, static_cast<float>(_lineWidth), entry.callback};
            command->func = [this, transform, kept] { drawKept(transform, kept); };
        } else {
            auto callback = entry.callback;
            command->func = [this, callback, transform, flags] { (this->*callback)(transform, flags); };
        }
        renderer->addCommand(command);
    }
}

void DrawNode::drawKept(const Mat4& transform, const Kept& kept) {
    // Unchanged since the visit (a node visited once a frame): its own buffer is drawn, and goes up only when it
    // changed, as at a draw of the scene's walk.
    const ColorTexVertex2D* own = kept.shapes == Shapes::triangles ? _bufferTriangle
                                  : kept.shapes == Shapes::points  ? _bufferPoint
                                                                   : _bufferLine;
    const int ownCount = kept.shapes == Shapes::triangles ? _bufferCountTriangle
                         : kept.shapes == Shapes::points  ? _bufferCountPoint
                                                          : _bufferCountLine;
    if (kept.count == ownCount && kept.blend == _blendFunc && kept.lineWidth == static_cast<float>(_lineWidth) &&
        std::memcmp(kept.vertices, own, sizeof(ColorTexVertex2D) * static_cast<size_t>(kept.count)) == 0) {
        (this->*kept.ownDraw)(transform, 0);
        return;
    }
    createGLObjects();
    using Mode = ShapeBufferPainter::Mode;
    // Uploaded as it is; the node's own vertices go up again at its next draw of them.
    bool upload = true;
    switch (kept.shapes) {
    case Shapes::triangles:
        _trianglePainter.draw(getGLProgram(), transform, kept.blend, Mode::Triangles, kept.vertices, kept.count,
                              kept.count, upload);
        _dirty = true;
        break;
    case Shapes::points:
        _pointPainter.draw(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE),
                           transform, kept.blend, Mode::Points, kept.vertices, kept.count, kept.count, upload);
        _dirtyGLPoint = true;
        break;
    case Shapes::lines:
        _linePainter.draw(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR),
                          transform, kept.blend, Mode::Lines, kept.vertices, kept.count, kept.count, upload,
                          kept.lineWidth);
        _dirtyGLLine = true;
        break;
    }
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    createGLObjects();
    _trianglePainter.draw(getGLProgram(), transform, _blendFunc, ShapeBufferPainter::Mode::Triangles, _bufferTriangle,
                          _bufferCapacityTriangle, _bufferCountTriangle, _dirty);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/) {
    createGLObjects();
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    _linePainter.draw(program, transform, _blendFunc, ShapeBufferPainter::Mode::Lines, _bufferLine, _bufferCapacityLine,
                      _bufferCountLine, _dirtyGLLine, static_cast<float>(_lineWidth));
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/) {
    createGLObjects();
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    _pointPainter.draw(program, transform, _blendFunc, ShapeBufferPainter::Mode::Points, _bufferPoint,
                       _bufferCapacityPoint, _bufferCountPoint, _dirtyGLPoint);
}

} // namespace talvik2d
