#include "scene/extras/ProgressTimer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "renderer/BackgroundPainter.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/ShapeBufferPainter.h"
#include "renderer/Texture2D.h"
#include "runtime/Rgb8Color.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

namespace {
constexpr int kProgressTextureCoordsCount = 4;
// The corners in sweep order, two bits each.
constexpr unsigned char kProgressTextureCoords = 0x4b;
} // namespace

ProgressTimer::ProgressTimer() = default;

ProgressTimer::~ProgressTimer() {
    if (_sprite) _sprite->release();
}

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    ProgressTimer* timer = new (std::nothrow) ProgressTimer();
    if (timer && timer->initWithSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (_percentage != 0.0f) setPercentage(0.0f);
    _vertexDataCount = 0;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    _midpoint = Vec2(0.5f, 0.5f);
    _barChangeRate = Vec2(1.0f, 1.0f);
    setSprite(sprite);
    takeProgramState();
    return true;
}

// Without a current context the program comes with the first draw.
void ProgressTimer::takeProgramState() {
    if (_glProgramState || !BackgroundPainter::hasCurrentContext()) return;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

void ProgressTimer::setPercentage(float percentage) {
    if (_percentage == percentage) return;
    _percentage = std::min(100.0f, std::max(0.0f, percentage));
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (!sprite || _sprite == sprite) return;
    sprite->retain();
    if (_sprite) _sprite->release();
    _sprite = sprite;
    setContentSize(_sprite->getContentSize());
    if (_vertexDataCount > 0) {
        _vertexDataCount = 0;
        updateProgress();
    }
}

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    _vertexDataCount = 0;
    _type = type;
}

void ProgressTimer::setReverseDirection(bool reverse) {
    if (reverse == _reverseDirection) return;
    _reverseDirection = reverse;
    _vertexDataCount = 0;
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    _midpoint = Vec2(std::min(1.0f, std::max(0.0f, point.x)), std::min(1.0f, std::max(0.0f, point.y)));
}

void ProgressTimer::setColor(const Rgb8Color& color) {
    if (_sprite) _sprite->setColor(color);
    updateColor();
}

const Rgb8Color& ProgressTimer::getColor() const { return _sprite ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite) _sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const { return _sprite ? _sprite->getOpacity() : Node::getOpacity(); }

void ProgressTimer::updateColor() {
    if (!_sprite || _vertexDataCount == 0) return;
    const Rgba8Color color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) _vertexData[i].colors = color;
}

Vec2 ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (!_sprite) return Vec2();
    const VertexQuad& quad = _sprite->getQuad();
    const Vec2 minT(quad.bl.texCoords.u, quad.bl.texCoords.v), maxT(quad.tr.texCoords.u, quad.tr.texCoords.v);
    if (_sprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
    return Vec2(minT.x * (1.0f - alpha.x) + maxT.x * alpha.x, minT.y * (1.0f - alpha.y) + maxT.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const {
    if (!_sprite) return Vec2();
    const VertexQuad& quad = _sprite->getQuad();
    const Vec2 minV(quad.bl.vertices.x, quad.bl.vertices.y), maxV(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(minV.x * (1.0f - alpha.x) + maxV.x * alpha.x, minV.y * (1.0f - alpha.y) + maxV.y * alpha.y);
}

Vec2 ProgressTimer::boundaryTexCoord(int index) const {
    if (index < 0 || index >= kProgressTextureCoordsCount) return Vec2();
    const int c = index * 2;
    auto bit = [](int n) { return static_cast<float>((kProgressTextureCoords >> n) & 1); };
    return _reverseDirection ? Vec2(bit(7 - c), bit(6 - c)) : Vec2(bit(c + 1), bit(c));
}

void ProgressTimer::setVertex(int index, const Vec2& alpha) {
    ColorTexVertex2D& vertex = _vertexData[index];
    vertex.vertices = vertexFromAlphaPoint(alpha);
    const Vec2 tex = textureCoordFromAlphaPoint(alpha);
    vertex.u = tex.x;
    vertex.v = tex.y;
}

void ProgressTimer::updateProgress() {
    if (_type == Type::RADIAL)
        updateRadial();
    else
        updateBar();
}

void ProgressTimer::updateRadial() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const float angle = 6.2831855f * (_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = std::numeric_limits<float>::max();
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            Vec2 edgeA = boundaryTexCoord(i % kProgressTextureCoordsCount);
            Vec2 edgeB = boundaryTexCoord(pIndex);
            if (i == 0) edgeB = edgeA + (edgeB - edgeA) * (1.0f - _midpoint.x);
            if (i == 4) edgeA = edgeA + (edgeB - edgeA) * (1.0f - _midpoint.x);
            float s = 0.0f, t = 0.0f;
            if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) continue;
            if ((i == 0 || i == 4) && !(0.0f <= s && s <= 1.0f)) continue;
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    const int count = index + 3;
    const bool sameCount = _vertexDataCount == count;
    _vertexDataCount = count;
    updateColor();
    if (!sameCount) {
        setVertex(0, _midpoint);
        setVertex(1, topMid);
        for (int i = 0; i < index; ++i) setVertex(i + 2, boundaryTexCoord(i));
    }
    setVertex(count - 1, hit);
}

void ProgressTimer::updateBar() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const Vec2 offset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                             (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                        0.5f;
    Vec2 min = _midpoint - offset, max = _midpoint + offset;
    auto shiftInside = [](float& low, float& high) {
        if (low < 0.0f) {
            high += -low;
            low = 0.0f;
        }
        if (high > 1.0f) {
            low -= high - 1.0f;
            high = 1.0f;
        }
    };
    shiftInside(min.x, max.x);
    shiftInside(min.y, max.y);

    int first = 0;
    if (_reverseDirection) {
        if (_vertexDataCount != 8) {
            _vertexDataCount = 8;
            setVertex(0, Vec2(0, 1));
            setVertex(1, Vec2(0, 0));
            setVertex(6, Vec2(1, 1));
            setVertex(7, Vec2(1, 0));
        }
        first = 2;
    } else {
        _vertexDataCount = 4;
    }
    setVertex(first + 0, Vec2(min.x, max.y));
    setVertex(first + 1, Vec2(min.x, min.y));
    setVertex(first + 2, Vec2(max.x, max.y));
    setVertex(first + 3, Vec2(max.x, min.y));
    updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || _vertexDataCount == 0 || !_sprite) return;
    takeProgramState();
    // The shape as this visit sees it, and the renderer's command when the timer's own is queued already: a timer
    // visited again before the frame is drawn draws each visit as it stood.
    Shape shape;
    shape.vertices = renderer->visitsMayChange()
                         ? renderer->keepCopy(_vertexData, static_cast<size_t>(_vertexDataCount))
                         : _vertexData;
    shape.count = _vertexDataCount;
    shape.type = _type;
    shape.reverse = _reverseDirection;
    shape.texture = _sprite->getTexture() ? _sprite->getTexture()->getName() : 0;
    shape.blend = _sprite->getBlendFunc();
    CustomCommand* command = renderer->commandFor(&_customCommand);
    command->init(_globalZOrder, transform, flags);
    command->func = [this, transform, shape] { onDraw(transform, shape); };
    renderer->addCommand(command);
}

void ProgressTimer::onDraw(const Mat4& transform, const Shape& shape) {
    using Mode = ShapeBufferPainter::Mode;
    if (shape.type == Type::RADIAL) {
        ShapeBufferPainter::drawClientVertices(getGLProgram(), transform, shape.blend, shape.texture,
                                               Mode::TriangleFan, shape.vertices, 0, shape.count);
    } else if (!shape.reverse) {
        ShapeBufferPainter::drawClientVertices(getGLProgram(), transform, shape.blend, shape.texture,
                                               Mode::TriangleStrip, shape.vertices, 0, shape.count);
    } else {
        for (int first : {0, 4})
            ShapeBufferPainter::drawClientVertices(getGLProgram(), transform, shape.blend, shape.texture,
                                                   Mode::TriangleStrip, shape.vertices, first, shape.count / 2);
    }
}

} // namespace talvik2d
