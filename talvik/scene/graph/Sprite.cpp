#include "scene/graph/Sprite.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unordered_set>

#include "device/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "device/LoadReport.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Animation.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Camera.h"
#include "scene/graph/NodeVisitSteps.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

float spriteScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

TextureCache* spriteTextureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

// Allocates, runs the initialiser, and autoreleases; deletes and gives null when the initialiser fails.
template <class Init> Sprite* spriteMake(Sprite* sprite, Init init) {
    if (!sprite) return nullptr;
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

} // namespace

// The factories reach the protected constructor through this subclass-free helper.
#define TALVIK_SPRITE_MAKE(expr) spriteMake(new (std::nothrow) Sprite(), [&](Sprite* s) { return expr; })

Sprite* Sprite::create() { return TALVIK_SPRITE_MAKE(s->init()); }

Sprite* Sprite::create(const std::string& filename) { return TALVIK_SPRITE_MAKE(s->initWithFile(filename)); }

Sprite* Sprite::create(const PolygonInfo& info) { return TALVIK_SPRITE_MAKE(s->initWithPolygon(info)); }

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return TALVIK_SPRITE_MAKE(s->initWithFile(filename, rect));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) { return TALVIK_SPRITE_MAKE(s->initWithTexture(texture)); }

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return TALVIK_SPRITE_MAKE(s->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return nullptr;
    return TALVIK_SPRITE_MAKE(s->initWithSpriteFrame(spriteFrame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
    return createWithSpriteFrame(frame);
}

#undef TALVIK_SPRITE_MAKE

Sprite::Sprite() {
    // From the line the draw inputs start on (the node's last), through the quad.
    const char* self = reinterpret_cast<const char*>(static_cast<Node*>(this));
    const uintptr_t first = reinterpret_cast<uintptr_t>(&_insideBounds) & ~uintptr_t{63};
    _visitTailOffset = static_cast<uint32_t>(reinterpret_cast<const char*>(first) - self);
}

Sprite::~Sprite() {
    if (_spriteExtras) {
        safeRelease(_spriteExtras->atlas);
        safeRelease(_spriteExtras->frame);
    }
    safeRelease(_texture);
}

// ---- initialisers ----

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        if (_spriteExtras) _spriteExtras->batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        setOffsetPosition(Vec2());
        _quad = VertexQuad{};
        const Rgba8Color white(255, 255, 255, 255);
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = white;
        // Named once: built from the literal, the name took a heap block for every sprite made.
        static const std::string kProgram = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kProgram));
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

namespace {

// A scene makes many sprites from few files: each name is kept once, for the process's life.
const std::string* sharedResourceName(const std::string& name) {
    static std::mutex lock;
    static std::unordered_set<std::string> names;
    std::lock_guard<std::mutex> hold(lock);
    return &*names.insert(name).first;
}

} // namespace

const std::string& Sprite::getResourceName() const {
    static const std::string none;
    return _fileName ? *_fileName : none;
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) return false;
    _fileName = sharedResourceName(filename);
    _fileType = 0;
    LoadReport report("Sprite");
    TextureCache* cache = spriteTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        report.cannotLoad(filename);
        return false;
    }
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty()) return false;
    _fileName = sharedResourceName(filename);
    _fileType = 0;
    LoadReport report("Sprite");
    TextureCache* cache = spriteTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        report.cannotLoad(filename);
        return false;
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) return false;
    _fileName = sharedResourceName(spriteFrameName);
    _fileType = 1;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return false;
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    TextureCache* cache = spriteTextureCache();
    Texture2D* texture = cache ? cache->addImage(info.filename) : nullptr;
    if (!texture || !initWithTexture(texture)) {
        log("Sprite: cannot load %s for a polygon", info.filename.c_str());
        return false;
    }
    polygonRecord() = info;
    refreshPlainSprite();
    const float f = spriteScaleFactor();
    setContentSize(Size(info.rect.size.width / f, info.rect.size.height / f));
    return true;
}

// ---- texture and rectangle ----

Texture2D* Sprite::whiteTexture() {
    TextureCache* cache = spriteTextureCache();
    if (!cache) return nullptr;
    // The key made once: every sprite made without a texture asks for this one.
    static const std::string kKey = WHITE_TEXTURE_KEY;
    if (Texture2D* texture = cache->getTextureForKey(kKey)) return texture;
    unsigned char pixels[16];
    for (unsigned char& p : pixels) p = 0xFF;
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8)) texture = cache->addImage(image, kKey);
    image->release();
    return texture;
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) texture = whiteTexture();
    if (batchNode()) return;
    if (texture == _texture) return;
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;
    refreshPlainSprite();
    updateBlendFunc();
}

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = spriteTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    setUnflippedOffset(Vec2());
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);
    updateOffsetPosition();
    if (batchNode())
        setDirty(true);
    else
        setQuadPositionsFromRect();
    // A polygon's record keeps its rectangle and file name.
    if (PolygonInfo* record = polygon()) record->setQuad(&_quad);
    refreshPlainSprite();
}

void Sprite::updateOffsetPosition() {
    Vec2 relative = unflippedOffset();
    if (_flippedX) relative.x = -relative.x;
    if (_flippedY) relative.y = -relative.y;
    setOffsetPosition(Vec2(relative.x + (_contentSize.width - _rect.size.width) / 2,
                           relative.y + (_contentSize.height - _rect.size.height) / 2));
}

namespace {
// Bit for bit zero: a negative zero is kept, so that it reads back as given.
bool isPlainZero(const Vec2& v) { return v.x == 0 && v.y == 0 && !std::signbit(v.x) && !std::signbit(v.y); }
} // namespace

void Sprite::setOffsetPosition(const Vec2& offset) {
    if (_spriteExtras || !isPlainZero(offset)) spriteExtras().offsetPosition = offset;
}

void Sprite::setUnflippedOffset(const Vec2& offset) {
    if (_spriteExtras || !isPlainZero(offset)) spriteExtras().unflippedOffsetPositionFromCenter = offset;
}

void Sprite::setQuadPositionsFromRect() {
    const Vec2& offset = getOffsetPosition();
    const float x1 = offset.x, y1 = offset.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(const Rect& rectInPoints) {
    Texture2D* texture = batchNode() && getTextureAtlas() ? getTextureAtlas()->getTexture() : _texture;
    if (!texture) return;
    const float f = spriteScaleFactor();
    const float x = rectInPoints.origin.x * f, y = rectInPoints.origin.y * f;
    const float w = rectInPoints.size.width * f, h = rectInPoints.size.height * f;
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    if (_rectRotated) {
        float left = x / atlasWidth, right = (x + h) / atlasWidth;
        float top = y / atlasHeight, bottom = (y + w) / atlasHeight;
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = {left, top};
        _quad.br.texCoords = {left, bottom};
        _quad.tl.texCoords = {right, top};
        _quad.tr.texCoords = {right, bottom};
    } else {
        float left = x / atlasWidth, right = (x + w) / atlasWidth;
        float top = y / atlasHeight, bottom = (y + h) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        _quad.bl.texCoords = {left, bottom};
        _quad.br.texCoords = {right, bottom};
        _quad.tl.texCoords = {left, top};
        _quad.tr.texCoords = {right, top};
    }
}

void Sprite::setPolygonInfo(const PolygonInfo& info) {
    polygonRecord() = info;
    refreshPlainSprite();
}

PolygonInfo& Sprite::polygonRecord() {
    std::unique_ptr<PolygonInfo>& record = spriteExtras().polygon;
    if (!record) {
        record.reset(new PolygonInfo);
        record->setQuad(&_quad);
    }
    return *record;
}

// Made on the first read, the record points at the quad the sprite draws already: nothing drawn changes.
const PolygonInfo& Sprite::getPolygonInfo() const { return const_cast<Sprite*>(this)->polygonRecord(); }

void Sprite::updateBlendFunc() {
    updateBlendForTexture(this, _texture && _texture->hasPremultipliedAlpha(), _blendFunc);
}

// ---- frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) return;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\", the frame is kept", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (!newFrame) {
        log("Sprite: a null sprite frame is ignored");
        return;
    }
    if (newFrame != ownFrame()) {
        SpriteExtras& x = spriteExtras();
        newFrame->retain();
        safeRelease(x.frame);
        x.frame = newFrame;
    }
    setUnflippedOffset(newFrame->getOffset());
    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture) setTexture(texture);
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
    if (newFrame->hasPolygonInfo()) {
        polygonRecord() = newFrame->getPolygonInfo();
        refreshPlainSprite();
    }
    if (newFrame->hasAnchorPoint()) setAnchorPoint(newFrame->getAnchorPoint());
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (SpriteFrame* frame = ownFrame()) return frame;
    const float f = spriteScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, Rect(_rect.origin.x * f, _rect.origin.y * f, _rect.size.width * f, _rect.size.height * f),
        _rectRotated, Vec2(unflippedOffset().x * f, unflippedOffset().y * f),
        Size(_contentSize.width * f, _contentSize.height * f));
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    Texture2D* texture = frame->getTexture();
    return frame->getRect().equals(_rect) && texture && _texture && texture->getName() == _texture->getName() &&
           frame->getOffset() == unflippedOffset();
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    if (animationName.empty()) return;
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite: no animation named \"%s\"", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: animation \"%s\" has no frame %zd", animationName.c_str(), frameIndex);
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---- flips and colour ----

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    mirrorVertices(&Vec3::x, _contentSize.width);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    mirrorVertices(&Vec3::y, _contentSize.height);
}

void Sprite::mirrorVertices(float Vec3::*axis, float extent) {
    const TriangleList triangles = drawnTriangles();
    for (int i = 0; i < triangles.vertCount; ++i) {
        float& v = triangles.verts[i].vertices.*axis;
        v = extent - v;
    }
    // Keeps a trimmed frame's offset mirrored too, so a batch rebuild lands where self render draws.
    updateOffsetPosition();
    if (getTextureAtlas()) setDirty(true);
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateColor() {
    uint32_t word;
    // Fully opaque, each channel times 1 is itself.
    if (_opacityModifyRGB && _displayedOpacity != 255) {
        const float alpha = _displayedOpacity / 255.0f;
        word = saturatedByte(_displayedColor.r * alpha) | saturatedByte(_displayedColor.g * alpha) << 8 |
               saturatedByte(_displayedColor.b * alpha) << 16;
    } else {
        // Red and green as one load, as the colour's copy stored them (a wider load would wait for the stores).
        uint16_t redGreen;
        std::memcpy(&redGreen, &_displayedColor.r, sizeof(redGreen));
        word = redGreen | static_cast<uint32_t>(_displayedColor.b) << 16;
    }
    // The bytes r g b a as one word: the quad's four colours are four stores of it.
    word |= static_cast<uint32_t>(_displayedOpacity) << 24;
    Rgba8Color colour;
    std::memcpy(static_cast<void*>(&colour), &word, sizeof(colour));
    _quad.tl.colors = colour;
    _quad.bl.colors = colour;
    _quad.tr.colors = colour;
    _quad.br.colors = colour;
    // A plain sprite's triangles are the quad, outside batch mode.
    if (_plainSprite) return;
    // A polygon frame owns its vertices; the batch quad still takes the colour. A rectangle's triangles are
    // the quad itself, coloured by the stores above.
    if (const PolygonInfo* record = polygon()) {
        const TriangleList& triangles = record->triangles;
        if (triangles.verts != &_quad.tl || triangles.vertCount > 4)
            for (int i = 0; i < triangles.vertCount; ++i) triangles.verts[i].colors = colour;
    }
    if (batchNode()) {
        if (getAtlasIndex() != -1)
            writeQuadToAtlas();
        else
            setDirty(true);
    }
}

void Sprite::setColor(const Rgb8Color& color) {
    // Node's steps with this class's hooks called directly, where they are known to be these: not in a
    // subclass (which may override any of them), and with no children for the colour to cascade to (as a plain
    // sprite is known to be).
    if (!_plainSprite && (typeid(*this) != typeid(Sprite) || (_cascadeColorEnabled && !_children.empty()))) {
        Node::setColor(color);
        return;
    }
    _displayedColor = _realColor = color;
    if (_parent && _parent->isCascadeColorEnabled()) setDisplayedColorUnder(_parent->getDisplayedColor());
    Sprite::updateColor();
}

void Sprite::writeQuadToAtlas() {
    TextureAtlas* atlas = getTextureAtlas();
    const ssize_t index = getAtlasIndex();
    if (!atlas || index < 0 || index >= atlas->getCapacity()) return;
    atlas->updateQuad(&_quad, index);
}

std::string Sprite::getDescription() const {
    Texture2D* texture = batchNode() && getTextureAtlas() ? getTextureAtlas()->getTexture() : _texture;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag,
                               texture ? static_cast<int>(texture->getName()) : 0);
}

// ---- drawing ----

inline bool Sprite::takeInsideBounds(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Camera* visiting = Camera::getVisitingCamera();
    // The cheap tests first: a moved sprite never needs the default camera looked up.
    const bool reuse = visiting && !(flags & FLAGS_TRANSFORM_DIRTY) && !visiting->isViewProjectionUpdated() &&
                       visiting == Camera::getDefaultCamera();
    if (!reuse) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    return _insideBounds;
}

inline bool Sprite::hasPlainQuadShape() const {
    // With no record, the triangles are the quad.
    const PolygonInfo* record = polygon();
    const TriangleList* triangles = record ? &record->triangles : nullptr;
    return (!triangles || (triangles->verts == &_quad.tl && triangles->vertCount == 4 && triangles->indexCount == 6)) &&
           !batchNode() && _globalZOrder == 0.0f && _cameraMask == static_cast<unsigned short>(CameraFlag::DEFAULT);
}

void Sprite::refreshPlainSprite() {
    _plainSprite = typeid(*this) == typeid(Sprite) && _children.empty() && !_usingNormalizedPosition && _texture &&
                   hasPlainQuadShape();
}

inline bool Sprite::isPlainQuad(uint32_t flags) const {
    return hasPlainQuadShape() && !(flags & RenderCommand::FLAGS_RENDER_AS_3D);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_texture || !renderer) return;
    if (!takeInsideBounds(renderer, transform, flags)) return;
    queueOwnCommand(renderer, transform, flags);
}

void Sprite::queueOwnCommand(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The transform and the triangles are copied, and a command already queued is not queued again: a sprite
    // visited more than once before the frame is drawn (a brush painting into a render texture) draws each
    // visit as it stood.
    TrianglesCommand* command = renderer->commandFor(&ownCommand());
    command->init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc,
                  renderer->keepTriangles(drawnTriangles()), transform, flags);
    renderer->addCommand(command);
}

// A sprite of this class with no children takes one step: no child list, and its draw reads no matrix stack.
// A plain quad then goes into the renderer's run of quads, no command of its own; drawn the same.
void Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_children.empty() || typeid(*this) != typeid(Sprite)) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (!_visible) return;
    const uint32_t flags = processParentFlagsOwnTransform(parentTransform, parentFlags);
    // isVisitableByVisitingCamera, inline.
    const Camera* camera = Camera::getVisitingCamera();
    if (camera && !(camera->getCameraFlag() & _cameraMask)) return;
    if (!isPlainQuad(flags) || !_texture || !renderer) {
        Sprite::draw(renderer, _modelViewTransform, flags);
        return;
    }
    if (!takeInsideBounds(renderer, _modelViewTransform, flags)) return;
    if (renderer->addQuad(&_quad.tl, _modelViewTransform, _texture->getName(), getGLProgramState(), _blendFunc)) return;
    queueOwnCommand(renderer, _modelViewTransform, flags);
}

namespace {

// Both factors in one compare.
uint64_t blendWord(const BlendFunc& blend) {
    static_assert(sizeof(BlendFunc) == sizeof(uint64_t), "two 32-bit factors");
    uint64_t word;
    std::memcpy(&word, &blend, sizeof(word));
    return word;
}

} // namespace

// The visit above for each sprite in turn that is known to take its quad step: a plain sprite (a quad of this
// class with no children and a texture, which its setters keep in one bit) shown by the visiting camera. What that step reads from outside the sprite (the
// camera, the cull's inputs, the run its quad joins) is the same from one such sibling to the next: none of
// them runs a script or changes a view, a camera or a transform but its own model-view. A sprite with a
// normalized position is left to its own visit, which may move it (and so step the scene's epoch).
ssize_t Sprite::visitPlainSiblings(Renderer* renderer, const Vector<Node*>& children, ssize_t i,
                                   const Mat4& parentTransform, uint32_t parentFlags) {
    constexpr auto kPlainMask = static_cast<unsigned short>(CameraFlag::DEFAULT);
    const Camera* camera = Camera::getVisitingCamera();
    if (!renderer || (parentFlags & RenderCommand::FLAGS_RENDER_AS_3D) ||
        (camera && !(camera->getCameraFlag() & kPlainMask)))
        return i;
    // takeInsideBounds's reuse of the last answer, looked up when an unmoved sprite first asks.
    enum class Reuse : uint8_t { unknown, no, yes } reuse = Reuse::unknown;
    bool cullHeld = renderer->cullInputsHeld();
    // The material of the quad added last while the run it went into is still the queue's last command (no
    // texture otherwise: every sprite of the walk has one), and where that run's next quad goes.
    Renderer::RunTail tail;
    const Texture2D* runTexture = nullptr;
    GLProgramState* runState = nullptr;
    uint64_t runBlend = 0;
    const ssize_t size = children.size();
    // A direct vertex buffer mapped for the walk's first quads gets storage for them, not for all it may hold.
    if (i < size) renderer->expectQuads(static_cast<size_t>(size - i));
    for (; i < size; ++i) {
        Node* node = children.at(i);
        if (!isPlainSprite(node)) break;
        auto* sprite = static_cast<Sprite*>(node);
        if (!sprite->_visible) continue;
        // A sprite of this walk leaves its own transform alone (the planar one goes straight into the model-view),
        // and its draw inputs are its last three lines: the node's last and the quad's two.
        static_assert(sizeof(Sprite) <= 7 * 64, "the walk asks for three lines from the draw inputs' line");
        prefetchSiblingsAhead<false, 3>(children, size, i);
        const uint32_t flags = sprite->processParentFlagsOwnTransform<false>(parentTransform, parentFlags);
        const Mat4& modelView = sprite->_modelViewTransform;
        if (!(flags & FLAGS_TRANSFORM_DIRTY) && reuse == Reuse::unknown)
            reuse = camera && !camera->isViewProjectionUpdated() && camera == Camera::getDefaultCamera() ? Reuse::yes
                                                                                                         : Reuse::no;
        if ((flags & FLAGS_TRANSFORM_DIRTY) || reuse == Reuse::no) {
            sprite->_insideBounds = cullHeld ? renderer->checkVisibilityHeld(modelView, sprite->_contentSize)
                                             : renderer->checkVisibility(modelView, sprite->_contentSize);
            if (!cullHeld) cullHeld = renderer->cullInputsHeld();
        }
        if (!sprite->_insideBounds) continue;
        // Nothing in the walk gives a texture another name.
        const Texture2D* texture = sprite->_texture;
        GLProgramState* state = sprite->getGLProgramState();
        const uint64_t blend = blendWord(sprite->_blendFunc);
        if (texture == runTexture && state == runState && blend == runBlend) {
            renderer->joinRunTail(tail, &sprite->_quad.tl, modelView);
            continue;
        }
        if (runTexture) renderer->closeRunTail(tail);
        runTexture = nullptr;
        if (renderer->addQuad(&sprite->_quad.tl, modelView, texture->getName(), state, sprite->_blendFunc)) {
            runTexture = texture;
            runState = state;
            runBlend = blend;
            tail = renderer->openRunTail();
        } else {
            sprite->queueOwnCommand(renderer, modelView, flags);
        }
    }
    if (runTexture) renderer->closeRunTail(tail);
    return i;
}

// ---- batch mode ----

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    if (batchNode || _spriteExtras) spriteExtras().batchNode = batchNode;
    refreshPlainSprite();
    if (!batchNode) {
        setAtlasIndex(-1);
        setTextureAtlas(nullptr);
        _recursiveDirty = false;
        setDirty(false);
        setQuadPositionsFromRect();
    } else {
        transformToBatch() = Mat4::IDENTITY;
        setTextureAtlas(batchNode->getTextureAtlas());
    }
}

void Sprite::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == getTextureAtlas()) return;
    SpriteExtras& slot = spriteExtras();
    if (textureAtlas) textureAtlas->retain();
    safeRelease(slot.atlas);
    slot.atlas = textureAtlas;
}

void Sprite::updateTransform() {
    if (isDirty()) {
        auto* parentSprite = dynamic_cast<Sprite*>(_parent);
        const bool underBatch = !_parent || _parent == batchNode();
        if (!_visible || (!underBatch && parentSprite && parentSprite->_shouldBeHidden)) {
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            Mat4& toBatch = transformToBatch();
            if (underBatch || !parentSprite)
                toBatch = getNodeToParentTransform();
            else
                toBatch = static_cast<const Sprite*>(parentSprite)->transformToBatch() * getNodeToParentTransform();

            const float* m = toBatch.m;
            const Vec2& offset = getOffsetPosition();
            const float x1 = offset.x, y1 = offset.y;
            const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
            const float cr = m[0], sr = m[1], cr2 = m[5], sr2 = -m[4], tx = m[12], ty = m[13];
            auto corner = [&](float x, float y) {
                return Vec3(x * cr - y * sr2 + tx, x * sr + y * cr2 + ty, _positionZ);
            };
            _quad.bl.vertices = corner(x1, y1);
            _quad.br.vertices = corner(x2, y1);
            _quad.tl.vertices = corner(x1, y2);
            _quad.tr.vertices = corner(x2, y2);
            setTextureCoords(_rect);
        }
        writeQuadToAtlas();
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    SpriteBatchNode* batch = batchNode();
    for (Node* node = _parent; node && node != batch; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::markDirtyAfterGeometryChange() {
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

// Once marked, a sprite outside batch mode stays marked: the test saves the call.
#define TALVIK_SPRITE_DIRTY_SETTER(call)                                                                               \
    do {                                                                                                               \
        call;                                                                                                          \
        if (!_recursiveDirty) markDirtyAfterGeometryChange();                                                          \
    } while (0)

void Sprite::setScaleX(float scaleX) { TALVIK_SPRITE_DIRTY_SETTER(Node::setScaleX(scaleX)); }
void Sprite::setScaleY(float scaleY) { TALVIK_SPRITE_DIRTY_SETTER(Node::setScaleY(scaleY)); }
void Sprite::setScale(float scale) { TALVIK_SPRITE_DIRTY_SETTER(Node::setScale(scale)); }
void Sprite::setScale(float scaleX, float scaleY) { TALVIK_SPRITE_DIRTY_SETTER(Node::setScale(scaleX, scaleY)); }
void Sprite::setPosition(const Vec2& position) { TALVIK_SPRITE_DIRTY_SETTER(Node::setPosition(position)); }
// The two setters a moving sprite calls every frame take Node's steps in place.
void Sprite::setPosition(float x, float y) {
    if (_position.x != x || _position.y != y) {
        const bool wasNormalized = _usingNormalizedPosition;
        _position.set(x, y);
        markTransformChanged();
        _usingNormalizedPosition = false;
        if (wasNormalized) refreshPlainSprite();
    }
    if (!_recursiveDirty) markDirtyAfterGeometryChange();
}
void Sprite::setPositionZ(float positionZ) { TALVIK_SPRITE_DIRTY_SETTER(Node::setPositionZ(positionZ)); }
void Sprite::setSkewX(float skewX) { TALVIK_SPRITE_DIRTY_SETTER(Node::setSkewX(skewX)); }
void Sprite::setSkewY(float skewY) { TALVIK_SPRITE_DIRTY_SETTER(Node::setSkewY(skewY)); }
void Sprite::setAnchorPoint(const Vec2& anchorPoint) { TALVIK_SPRITE_DIRTY_SETTER(Node::setAnchorPoint(anchorPoint)); }
void Sprite::setVisible(bool visible) { TALVIK_SPRITE_DIRTY_SETTER(Node::setVisible(visible)); }
void Sprite::setRotation(float rotation) {
    if (_rotationZ_X != rotation) {
        _rotationZ_X = _rotationZ_Y = rotation;
        markTransformChanged();
        markRotationQuatDirty();
    }
    if (!_recursiveDirty) markDirtyAfterGeometryChange();
}
void Sprite::setRotationSkewX(float rotationX) { TALVIK_SPRITE_DIRTY_SETTER(Node::setRotationSkewX(rotationX)); }
void Sprite::setRotationSkewY(float rotationY) { TALVIK_SPRITE_DIRTY_SETTER(Node::setRotationSkewY(rotationY)); }

#undef TALVIK_SPRITE_DIRTY_SETTER

// ---- children ----

bool Sprite::admitChild(Node* child) {
    if (!child) return false;
    SpriteBatchNode* batch = batchNode();
    if (!batch) return true;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite: a sprite in a batch node takes only sprites as children; %s ignored",
            child->getDescription().c_str());
        return false;
    }
    return batch->reserveQuadsFor(sprite);
}

void Sprite::batchAdoptedChild(Node* child) {
    SpriteBatchNode* batch = batchNode();
    if (!batch || child->getParent() != this) return;
    batch->appendChild(static_cast<Sprite*>(child)); // admitChild let only sprites through
    if (!_reorderChildDirty) setReorderChildDirtyRecursively();
}

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    if (!admitChild(child)) return;
    Node::addChild(child, localZOrder, tag);
    batchAdoptedChild(child);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!admitChild(child)) return;
    Node::addChild(child, localZOrder, name);
    batchAdoptedChild(child);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    SpriteBatchNode* batch = batchNode();
    if (batch && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        batch->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    SpriteBatchNode* batch = batchNode();
    if (batch && child && child->getParent() == this)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) batch->removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (SpriteBatchNode* batch = batchNode())
        for (Node* child : _children)
            if (auto* sprite = dynamic_cast<Sprite*>(child)) batch->removeSpriteFromAtlas(sprite);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortNodes(_children);
    if (batchNode())
        for (Node* child : _children) child->sortAllChildren();
    _reorderChildDirty = false;
}

} // namespace talvik2d
