#include "widgets/Scale9Sprite.h"

#include <cmath>
#include <new>

#include "device/LoadReport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/TexturedVertex.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/graph/Camera.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/PolygonInfo.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace ui {

namespace {

template <class Init> Scale9Sprite* makeScale9(Scale9Sprite* sprite, const Init& init) {
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// a / b, with 0 for a zero or non-finite quotient: a centre or side of zero width stretches nothing.
float safeDivide(float a, float b) {
    if (b == 0) return 0.0f;
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

struct Pair {
    float a;
    float b;
};

} // namespace

Scale9Sprite::Scale9Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Scale9Sprite::~Scale9Sprite() {
    freeGrid();
    holdNode<Sprite>(this, _sprite, nullptr, "Scale9Sprite::~Scale9Sprite");
}

Scale9Sprite* Scale9Sprite::create() {
    return makeScale9(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    return makeScale9(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}
Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return makeScale9(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    Scale9Sprite* made = makeScale9(new (std::nothrow) Scale9Sprite(),
                                    [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (!made) log("Could not allocate Scale9Sprite()");
    return made;
}

bool Scale9Sprite::init() { return init(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    if (file.empty()) return false;
    // A file that cannot be loaded leaves an empty node, logged under this class (or the widget that asked).
    LoadReport report("Scale9Sprite");
    return init(Sprite::create(file), rect, capInsets);
}
bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}
bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame || !spriteFrame->getTexture()) return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    if (!sprite) return false;
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    if (!cache) return false;
    if (SpriteFrame* frame = cache->getSpriteFrameByName(spriteFrameName)) return initWithSpriteFrame(frame, capInsets);
    log("Scale9Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
    return initWithFile("_nopic_.png", Rect::ZERO, Rect::ZERO);
}
bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return init(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
    if (!sprite) return true;
    Rect insets = capInsets;
    Texture2D* texture = sprite->getTexture();
    if (texture && texture->isContain9PatchInfo()) {
        const Rect recorded = texture->getSpriteFrameCapInset(sprite->getSpriteFrame());
        if (!recorded.equals(Rect::ZERO)) {
            _hasNinePatchBorder = true;
            if (insets.equals(Rect::ZERO)) insets = recorded;
        }
    }
    return updateWithSprite(sprite, rect, rotated, offset, originalSize, insets);
}

bool Scale9Sprite::initFromBatch(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets) {
    if (!batchNode) return false;
    return init(Sprite::createWithTexture(batchNode->getTexture()), rect, rotated, capInsets);
}
bool Scale9Sprite::initFromBatch(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initFromBatch(batchNode, rect, false, capInsets);
}

void Scale9Sprite::pickBlendFunc(Sprite* sprite) {
    Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    _blendFunc = texture && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                             : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    freeGrid();
    if (sprite) {
        pickBlendFunc(sprite);
        SpriteFrame* frame = sprite->getSpriteFrame();
        if (!frame) return false;
        if (_sprite) {
            _sprite->setSpriteFrame(frame);
        } else if (!holdNode(this, _sprite, sprite, "Scale9Sprite::updateWithSprite")) {
            return false; // drawn inside this node, a sprite it lies under would recurse without end
        }
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        holdNode<Sprite>(this, _sprite, nullptr, "Scale9Sprite::updateWithSprite");
    }
    if (!_sprite) return false;

    Rect rect = textureRect;
    if (rect.equals(Rect::ZERO)) {
        Texture2D* texture = _sprite->getTexture();
        const Size textureSize = texture ? texture->getContentSize() : Size();
        rect = Rect(0, 0, textureSize.width, textureSize.height);
    }
    Size size = originalSize;
    if (size.equals(Size::ZERO)) size = rect.size;

    _frameRect = rect;
    _frameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    _frameOffset = offset;
    _capInsets = capInsets;
    if (_scale9Enabled) {
        _sprite->setAnchorPoint(Vec2());
        _sprite->setPosition(Vec2());
        _gridDirty = true;
    }
    _sprite->setBlendFunc(_blendFunc);
    if (GLProgramState* own = getGLProgramState())
        _sprite->setGLProgramState(own);
    else
        setState(_state);
    if (_hasNinePatchBorder) size = Size(size.width - 2, size.height - 2);
    setContentSize(size);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) return;
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
    Sprite* sprite = _sprite;
    const Rect rect = _frameRect;
    const bool rotated = _frameRotated;
    const Size size = _originalSize;
    return makeScale9(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->init(sprite, rect, rotated, Vec2(), size, capInsets); });
}

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    if (_sprite) _sprite->setBlendFunc(blendFunc);
}

// ---- insets ----

void Scale9Sprite::setCapInsets(const Rect& insets) {
    const Size contentSize = _contentSize;
    updateWithSprite(_sprite, _frameRect, _frameRotated, _frameOffset, _originalSize, insets);
    _insetLeft = insets.origin.x;
    _insetTop = insets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - insets.size.width;
    _insetBottom = _originalSize.height - _insetTop - insets.size.height;
    setContentSize(contentSize);
}

void Scale9Sprite::applyInsets() {
    setCapInsets(Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom));
}

void Scale9Sprite::setInsetLeft(float leftInset) {
    _insetLeft = leftInset;
    applyInsets();
}
void Scale9Sprite::setInsetTop(float topInset) {
    _insetTop = topInset;
    applyInsets();
}
void Scale9Sprite::setInsetRight(float rightInset) {
    _insetRight = rightInset;
    applyInsets();
}
void Scale9Sprite::setInsetBottom(float bottomInset) {
    _insetBottom = bottomInset;
    applyInsets();
}

void Scale9Sprite::zeroInsets() {
    setInsetTop(0);
    setInsetBottom(0);
    setInsetLeft(0);
    setInsetRight(0);
}

// ---- size, anchor, modes ----

void Scale9Sprite::setContentSize(const Size& size) {
    if (size.equals(_contentSize)) return;
    Node::setContentSize(size);
    _preferredSize = size;
    _gridDirty = true;
    placePlainSprite();
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    if (!_scale9Enabled && _sprite) {
        _plainSpriteAnchor = anchorPoint;
        _sprite->setAnchorPoint(anchorPoint);
        placePlainSprite();
    }
}

void Scale9Sprite::placePlainSprite() {
    if (!_sprite || _scale9Enabled) return;
    _sprite->setAnchorPoint(_plainSpriteAnchor);
    const Vec2& anchor = _sprite->getAnchorPoint();
    _sprite->setPosition(Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y));
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    freeGrid();
    _transformUpdated = _transformDirty = _inverseDirty = true;
    if (_sprite) {
        if (enabled) {
            updateWithSprite(_sprite, _frameRect, _frameRotated, Vec2(), _originalSize, _capInsets);
        } else {
            VertexQuad quad = _sprite->getQuad();
            PolygonInfo polygon;
            polygon.setQuad(&quad);
            _sprite->setPolygonInfo(polygon); // a deep, owning copy
        }
    }
    placePlainSprite();
}

void Scale9Sprite::setRenderingType(RenderingType type) {
    if (_renderingType == type) return;
    _renderingType = type;
    _gridDirty = true;
}

void Scale9Sprite::setState(State state) {
    GLProgramState* programState = nullptr;
    switch (state) {
    case State::NORMAL:
        programState =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        break;
    case State::GRAY:
        programState = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
        break;
    }
    setGLProgramState(programState);
    _state = state;
}

void Scale9Sprite::resetRender() {
    freeGrid();
    holdNode<Sprite>(this, _sprite, nullptr, "Scale9Sprite::resetRender");
}

// ---- flips ----

void Scale9Sprite::setScaleX(float scaleX) { Node::setScaleX(_flippedX ? -scaleX : scaleX); }
float Scale9Sprite::getScaleX() const { return _flippedX ? -Node::getScaleX() : Node::getScaleX(); }
void Scale9Sprite::setScaleY(float scaleY) { Node::setScaleY(_flippedY ? -scaleY : scaleY); }
float Scale9Sprite::getScaleY() const { return _flippedY ? -Node::getScaleY() : Node::getScaleY(); }
void Scale9Sprite::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}
void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}
void Scale9Sprite::setFlippedX(bool flippedX) {
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}
void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// ---- passed on to the sprite ----

void Scale9Sprite::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (_sprite) _sprite->setGlobalZOrder(globalZOrder);
}
void Scale9Sprite::setGLProgram(GLProgram* program) {
    Node::setGLProgram(program);
    if (_sprite) _sprite->setGLProgram(program);
}
void Scale9Sprite::setGLProgramState(GLProgramState* glProgramState) {
    Node::setGLProgramState(glProgramState);
    if (_sprite) _sprite->setGLProgramState(glProgramState);
}
void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_sprite) _sprite->setCameraMask(mask, applyChildren);
}
void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_sprite) _sprite->updateDisplayedOpacity(_displayedOpacity);
}
void Scale9Sprite::updateDisplayedColor(const Rgb8Color& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_sprite) _sprite->updateDisplayedColor(_displayedColor);
}
void Scale9Sprite::disableCascadeOpacity() { Node::disableCascadeOpacity(); }
void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
    if (_sprite) _sprite->updateDisplayedColor(Rgb8Color::WHITE);
}

// ---- grid ----

void Scale9Sprite::freeGrid() {
    delete[] _gridTriangles.verts;
    delete[] _gridTriangles.indices;
    _gridTriangles = TrianglesCommand::Triangles();
}

void Scale9Sprite::rebuildGrid() {
    if (!_scale9Enabled || !_sprite) return;
    Texture2D* texture = _sprite->getTexture();
    if (!texture) return;
    const bool sliced = _renderingType == RenderingType::SLICED;
    if (!sliced) zeroInsets();

    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    auto px = [scale](const Rect& r) {
        return Rect(r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale);
    };
    Rect c = px(_capInsets);
    const Rect rect = px(_frameRect);
    Size o(_originalSize.width * scale, _originalSize.height * scale);
    const Vec2 offset(_frameOffset.x * scale, _frameOffset.y * scale);

    // The trimmed image's margins inside the untrimmed one.
    const float mLeft = offset.x + (o.width - rect.size.width) / 2;
    const float mBottom = offset.y + (o.height - rect.size.height) / 2;
    const float mRight = o.width - rect.size.width - mLeft;
    const float mTop = o.height - rect.size.height - mBottom;

    if (_hasNinePatchBorder) o = Size(o.width - 2, o.height - 2);
    if (c.equals(Rect::ZERO)) c = Rect(o.width / 3, o.height / 3, o.width / 3, o.height / 3);

    // Texture coordinates.
    const float W = static_cast<float>(texture->getPixelsWide());
    const float H = static_cast<float>(texture->getPixelsHigh());
    float leftW, centerW, rightW, topH, centerH, bottomH;
    if (!_frameRotated) {
        leftW = c.origin.x - mLeft;
        centerW = c.size.width;
        rightW = o.width - (c.origin.x + c.size.width) - mRight;
        topH = c.origin.y - mTop;
        centerH = c.size.height;
        bottomH = o.height - (c.origin.y + c.size.height) - mBottom;
    } else {
        rightW = c.origin.y - mTop;
        centerW = c.size.height;
        leftW = o.height - c.size.height - c.origin.y - mBottom;
        topH = c.origin.x - mLeft;
        centerH = c.size.width;
        bottomH = o.width - (c.origin.x + c.size.width) - mRight;
    }
    auto foldNegative = [](float& side, float& centre) {
        if (side < 0) {
            centre += side;
            side = 0;
        }
    };
    foldNegative(leftW, centerW);
    foldNegative(rightW, centerW);
    foldNegative(topH, centerH);
    foldNegative(bottomH, centerH);
    Rect r = rect;
    if (_hasNinePatchBorder) r = Rect(r.origin.x + 1.3f, r.origin.y + 1.3f, r.size.width - 2, r.size.height - 2);
    const float s0 = safeDivide(r.origin.x, W);
    const float s1 = safeDivide(leftW + r.origin.x, W);
    const float s2 = safeDivide(leftW + centerW + r.origin.x, W);
    const float s3 = safeDivide(r.origin.x + (_frameRotated ? r.size.height : r.size.width), W);
    float t0, t1, t2, t3;
    if (!_frameRotated) {
        t0 = safeDivide(r.origin.y, H);
        t1 = safeDivide(topH + r.origin.y, H);
        t2 = safeDivide(topH + centerH + r.origin.y, H);
        t3 = safeDivide(r.origin.y + r.size.height, H);
    } else {
        t3 = safeDivide(r.origin.y, H);
        t2 = safeDivide(topH + r.origin.y, H);
        t1 = safeDivide(topH + centerH + r.origin.y, H);
        t0 = safeDivide(r.origin.y + r.size.width, H);
    }
    Pair uv[4];
    Pair xy[4];
    int n;
    if (sliced) {
        n = 4;
        uv[0] = {s0, t3};
        uv[1] = {s1, t2};
        uv[2] = {s2, t1};
        uv[3] = {s3, t0};
    } else {
        n = 2;
        uv[0] = {s0, t3};
        uv[1] = {s3, t0};
    }

    // Positions, in points.
    const float ml = mLeft / scale, mt = mTop / scale, mr = mRight / scale, mb = mBottom / scale;
    const Size P = _preferredSize;
    const Size op(o.width / scale, o.height / scale);
    if (!sliced) {
        const float sx = safeDivide(P.width, op.width), sy = safeDivide(P.height, op.height);
        xy[0] = {ml * sx, mb * sy};
        xy[1] = {P.width - mr * sx, P.height - mt * sy};
    } else {
        const Rect cp(c.origin.x / scale, c.origin.y / scale, c.size.width / scale, c.size.height / scale);
        float pLeft = cp.origin.x, pRight = op.width - cp.origin.x - cp.size.width, pCenterW = cp.size.width;
        float pTop = cp.origin.y, pBottom = op.height - cp.origin.y - cp.size.height, pCenterH = cp.size.height;
        float sizableW = P.width - pLeft - pRight;
        float sizableH = P.height - pTop - pBottom;
        const float hScale = safeDivide(sizableW, pCenterW);
        const float vScale = safeDivide(sizableH, pCenterH);
        pLeft -= ml;
        pRight -= mr;
        pTop -= mt;
        pBottom -= mb;
        float x0 = ml, y0 = mb;
        if (pLeft < 0) {
            x0 = ml - pLeft * (hScale - 1);
            sizableW += pLeft * hScale;
            pLeft = 0;
        }
        if (pRight < 0) {
            sizableW += pRight * hScale;
            pRight = 0;
        }
        if (pTop < 0) {
            sizableH += pTop * vScale;
            pTop = 0;
        }
        if (pBottom < 0) {
            y0 = mb - pBottom * (vScale - 1);
            sizableH += pBottom * vScale;
            pBottom = 0;
        }
        float x1, x2, x3, y1, y2, y3;
        if (sizableW >= 0) {
            x1 = x0 + pLeft;
            x2 = x1 + sizableW;
            x3 = x2 + pRight;
        } else {
            const float k = safeDivide(P.width, pLeft + pRight);
            x1 = x0 + pLeft * k;
            x2 = x1;
            x3 = x1 + pRight * k;
        }
        if (sizableH >= 0) {
            y1 = y0 + pBottom;
            y2 = y1 + sizableH;
            y3 = y2 + pTop;
        } else {
            const float k = safeDivide(P.height, pTop + pBottom);
            y1 = y0 + pBottom * k;
            y2 = y1;
            y3 = y1 + pTop * k;
        }
        xy[0] = {x0, y0};
        xy[1] = {x1, y1};
        xy[2] = {x2, y2};
        xy[3] = {x3, y3};
    }

    // Vertex and index arrays.
    const int vertCount = n * n;
    const int indexCount = (n - 1) * (n - 1) * 6;
    auto* verts = new (std::nothrow) TexturedVertex[vertCount];
    auto* indices = new (std::nothrow) unsigned short[indexCount];
    if (!verts || !indices) {
        delete[] verts;
        delete[] indices;
        return;
    }
    Rgba8Color color(_sprite->getDisplayedColor().r, _sprite->getDisplayedColor().g, _sprite->getDisplayedColor().b,
                     _sprite->getDisplayedOpacity());
    if (_sprite->isOpacityModifyRGB()) {
        const float k = color.a / 255.0f;
        color.r = saturatedByte(color.r * k);
        color.g = saturatedByte(color.g * k);
        color.b = saturatedByte(color.b * k);
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            TexturedVertex& v = verts[j * n + i];
            v.vertices = Vec3(xy[i].a, xy[j].b, 0);
            v.colors = color;
            if (!_frameRotated)
                v.texCoords = {uv[i].a, uv[j].b};
            else
                v.texCoords = {uv[j].a, uv[i].b};
        }
    }
    if (sliced) {
        static const unsigned short pattern[6] = {4, 0, 5, 1, 5, 0};
        int k = 0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                for (unsigned short p : pattern) indices[k++] = static_cast<unsigned short>(p + j * 4 + i);
    } else {
        static const unsigned short plain[6] = {0, 1, 2, 3, 2, 1};
        for (int k = 0; k < 6; ++k) indices[k] = plain[k];
    }
    freeGrid();
    _gridTriangles.verts = verts;
    _gridTriangles.indices = indices;
    _gridTriangles.vertCount = vertCount;
    _gridTriangles.indexCount = indexCount;
    PolygonInfo polygon;
    polygon.setTriangles(_gridTriangles);
    _sprite->setPolygonInfo(polygon); // a copy of its own
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (_scale9Enabled && _gridDirty) {
        rebuildGrid();
        _gridDirty = false;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    sortAllChildren();
    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (!_scale9Enabled && _sprite && _sprite->getLocalZOrder() < 0)
        _sprite->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    if (!_scale9Enabled && _sprite && _sprite->getLocalZOrder() >= 0)
        _sprite->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_sprite || !_scale9Enabled || !renderer || !_gridTriangles.verts) return;
    Texture2D* texture = _sprite->getTexture();
    if (!texture) return;
    Camera* visiting = Camera::getVisitingCamera();
    const bool reuse = visiting && visiting == Camera::getDefaultCamera() && (flags & FLAGS_TRANSFORM_DIRTY) == 0 &&
                       !visiting->isViewProjectionUpdated();
    if (!reuse) _lastCullResult = renderer->checkVisibility(transform, _contentSize);
    if (!_lastCullResult) return;
    _drawCommand.init(_sprite->getGlobalZOrder(), texture->getName(), _sprite->getGLProgramState(),
                      _sprite->getBlendFunc(), _gridTriangles, transform, flags);
    renderer->addCommand(&_drawCommand);
}

} // namespace ui
} // namespace talvik2d
