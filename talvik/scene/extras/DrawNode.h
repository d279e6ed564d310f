#pragma once

#include "renderer/BlendFunc.h"
#include "renderer/ColorTexVertex2D.h"
#include "renderer/CustomCommand.h"
#include "renderer/ShapeBufferPainter.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Vec2.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class PointArray;

// A node that keeps vector shapes (points, lines, curves, fills) in three in-memory vertex buffers until
// clear, and draws each non-empty buffer with one command and one draw call per frame.
class DrawNode : public Node {
public:
    static DrawNode* create(int defaultLineWidth = 2);
    ~DrawNode() override;

    bool init() override;

    void drawPoint(const Vec2& position, float pointSize, const RgbaFloatColor& color);
    void drawPoints(const Vec2* positions, unsigned int count, const RgbaFloatColor& color);
    void drawPoints(const Vec2* positions, unsigned int count, float pointSize, const RgbaFloatColor& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const RgbaFloatColor& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const RgbaFloatColor& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const RgbaFloatColor& color);
    void appendSplineSegments(const Vec2* points, unsigned int count, bool closed, const RgbaFloatColor& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const RgbaFloatColor& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const RgbaFloatColor& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const RgbaFloatColor& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const RgbaFloatColor& color);
    void drawCardinalSpline(PointArray* points, float tension, unsigned int segments, const RgbaFloatColor& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const RgbaFloatColor& color);
    void drawDot(const Vec2& position, float radius, const RgbaFloatColor& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const RgbaFloatColor& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const RgbaFloatColor& color);
    // Fewer than 3 points (2 with an outline) draw nothing.
    void drawPolygon(const Vec2* points, int count, const RgbaFloatColor& fillColor, float borderWidth,
                     const RgbaFloatColor& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const RgbaFloatColor& color);
    void drawSolidPoly(const Vec2* points, unsigned int count, const RgbaFloatColor& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const RgbaFloatColor& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         const RgbaFloatColor& color);

    void clear();
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    void setLineWidth(int lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return static_cast<float>(_lineWidth); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    // The buffers as they stand, for inspection.
    int getTriangleVertexCount() const { return _bufferCountTriangle; }
    int getTriangleCapacity() const { return _bufferCapacityTriangle; }
    const ColorTexVertex2D* getTriangleVertices() const { return _bufferTriangle; }
    int getPointVertexCount() const { return _bufferCountPoint; }
    int getPointCapacity() const { return _bufferCapacityPoint; }
    const ColorTexVertex2D* getPointVertices() const { return _bufferPoint; }
    int getLineVertexCount() const { return _bufferCountLine; }
    int getLineCapacity() const { return _bufferCapacityLine; }
    const ColorTexVertex2D* getLineVertices() const { return _bufferLine; }

protected:
    explicit DrawNode(int lineWidth = 2);

    // Grow so n more vertices fit; false (nothing changed) when the memory cannot be had.
    bool reserveTriangleVertices(int n);
    bool reservePointVertices(int n);
    bool reserveLineVertices(int n);

    ShapeBufferPainter _trianglePainter;
    ShapeBufferPainter _pointPainter;
    ShapeBufferPainter _linePainter;

    int _bufferCapacityTriangle = 0;
    int _bufferCountTriangle = 0;
    ColorTexVertex2D* _bufferTriangle = nullptr;
    int _bufferCapacityPoint = 0;
    int _bufferCountPoint = 0;
    ColorTexVertex2D* _bufferPoint = nullptr;
    int _bufferCapacityLine = 0;
    int _bufferCountLine = 0;
    ColorTexVertex2D* _bufferLine = nullptr;

    BlendFunc _blendFunc;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;
    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;
    int _lineWidth;
    int _defaultLineWidth;

private:
    // What a visit that may change before the frame is drawn queues: a copy of one buffer's vertices.
    enum class Shapes { triangles, points, lines };
    struct Kept {
        Shapes shapes;
        const ColorTexVertex2D* vertices;
        int count;
        BlendFunc blend;
        float lineWidth;
        void (DrawNode::*ownDraw)(const Mat4&, uint32_t);
    };
    void drawKept(const Mat4& transform, const Kept& kept);
    void createGLObjects();
    void appendLine(const Vec2& a, const Vec2& b, const Rgba8Color& color);
    void appendTriangleVertex(const Vec2& position, const Rgba8Color& color, const Vec2& edge);
};

} // namespace talvik2d
