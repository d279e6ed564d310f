#include "scene/graph/SpriteBatchNode.h"

#include "device/LoadReport.h"

#include <algorithm>
#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Director.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

namespace {

SpriteBatchNode* batchFinish(SpriteBatchNode* node, bool ok) {
    if (!node) return nullptr;
    if (!ok) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// The sprite and every sprite below it.
ssize_t batchSubtreeQuads(Sprite* sprite) {
    ssize_t count = 1;
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) count += batchSubtreeQuads(childSprite);
    return count;
}

} // namespace

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    auto* node = new (std::nothrow) SpriteBatchNode();
    return batchFinish(node, node && node->initWithFile(fileImage, capacity));
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    auto* node = new (std::nothrow) SpriteBatchNode();
    return batchFinish(node, node && node->initWithTexture(texture, capacity));
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites held elsewhere outlive the batch: they must not keep pointing at it or its atlas.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    safeRelease(_textureAtlas);
}

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    LoadReport report("SpriteBatchNode");
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    if (!texture) report.cannotLoad(fileImage);
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) return false;
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    safeRelease(_textureAtlas);
    _textureAtlas = new (std::nothrow) TextureAtlas();
    if (!_textureAtlas) return false;
    if (capacity < 1) capacity = DEFAULT_CAPACITY;
    if (!_textureAtlas->initWithTexture(texture, capacity)) {
        log("SpriteBatchNode: cannot make an atlas of %zd quads", capacity);
        return false;
    }
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    updateBlendForTexture(this, texture && texture->hasPremultipliedAlpha(), _blendFunc);
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == _textureAtlas) return;
    safeRetain(textureAtlas);
    safeRelease(_textureAtlas);
    _textureAtlas = textureAtlas;
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

// ---- children ----

Sprite* SpriteBatchNode::acceptableChild(Node* child, const char* caller) {
    if (!child) return nullptr;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode::%s: only sprites can be batched; %s ignored", caller, child->getDescription().c_str());
        return nullptr;
    }
    Texture2D* own = getTexture();
    Texture2D* theirs = sprite->getTexture();
    if (!own || !theirs || own->getName() != theirs->getName()) {
        log("SpriteBatchNode::%s: %s uses another texture than the batch node; ignored", caller,
            sprite->getDescription().c_str());
        return nullptr;
    }
    return reserveQuadsFor(sprite) ? sprite : nullptr;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    Sprite* sprite = acceptableChild(child, "addChild");
    if (!sprite) return;
    Node::addChild(sprite, localZOrder, tag);
    if (sprite->getParent() == this) appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    Sprite* sprite = acceptableChild(child, "addChild");
    if (!sprite) return;
    Node::addChild(sprite, localZOrder, name);
    if (sprite->getParent() == this) appendChild(sprite);
}

bool SpriteBatchNode::reserveQuadsFor(Sprite* sprite) {
    if (!_textureAtlas) return false;
    const ssize_t needed = _textureAtlas->getTotalQuads() + batchSubtreeQuads(sprite);
    while (_textureAtlas->getCapacity() < needed) {
        if (!increaseAtlasCapacity()) {
            log("SpriteBatchNode: the atlas cannot grow to %zd quads; %s not added", needed,
                sprite->getDescription().c_str());
            return false;
        }
    }
    return true;
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite || !reserveQuadsFor(sprite)) return false;
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    _descendants.push_back(sprite);
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendChild(childSprite);
    return true;
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    // Never initialised: no atlas to grow.
    if (!_textureAtlas) return false;
    const ssize_t oldCapacity = _textureAtlas->getCapacity();
    const ssize_t quads = _textureAtlas->getTotalQuads();
    ssize_t grown = (oldCapacity + 1) * 4 / 3;
    // The last growth takes the room left below the limit; past it the atlas refuses.
    if (oldCapacity < limits::ATLAS_QUADS) grown = std::min<ssize_t>(grown, limits::ATLAS_QUADS);
    if (_textureAtlas->resizeCapacity(grown)) return true;
    // A refused size leaves the atlas as it was. A failed allocation leaves it without arrays: take the
    // old room back and have every sprite write its quad again at the next draw.
    if (_textureAtlas->getCapacity() != oldCapacity && _textureAtlas->resizeCapacity(oldCapacity)) {
        _textureAtlas->increaseTotalQuadsWith(quads);
        for (Sprite* sprite : _descendants) sprite->setDirty(true);
    }
    return false;
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite) return;
    const ssize_t index = sprite->getAtlasIndex();
    if (_textureAtlas && index >= 0 && index < _textureAtlas->getTotalQuads()) _textureAtlas->removeQuadAtIndex(index);
    sprite->setBatchNode(nullptr);
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto later = it + 1; later != _descendants.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    if (!child || localZOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool cleanup) {
    if (index < 0 || index >= _children.size()) {
        log("SpriteBatchNode::removeChildAtIndex: no child at %zd", index);
        return;
    }
    removeChild(_children.at(index), cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas) _textureAtlas->removeAllQuads();
}

// ---- order ----

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortNodes(_children);
    if (!_children.empty()) {
        for (Node* child : _children) child->sortAllChildren();
        ssize_t index = 0;
        for (Node* child : _children)
            if (auto* sprite = dynamic_cast<Sprite*>(child)) assignAtlasIndex(sprite, index);
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::assignAtlasIndex(Sprite* sprite, ssize_t& index) {
    auto take = [this, &index](Sprite* s) {
        const ssize_t old = s->getAtlasIndex();
        s->setAtlasIndex(index);
        if (old != index) swapAtlasEntries(old, index);
        ++index;
    };
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        take(sprite);
        return;
    }
    bool needNew = true;
    if (children.at(0)->getLocalZOrder() >= 0) {
        take(sprite);
        needNew = false;
    }
    for (Node* child : children) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite) continue;
        if (needNew && childSprite->getLocalZOrder() >= 0) {
            take(sprite);
            needNew = false;
        }
        assignAtlasIndex(childSprite, index);
    }
    if (needNew) take(sprite);
}

void SpriteBatchNode::swapAtlasEntries(ssize_t oldIndex, ssize_t newIndex) {
    const ssize_t count = static_cast<ssize_t>(_descendants.size());
    if (!_textureAtlas || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        std::max(oldIndex, newIndex) >= _textureAtlas->getCapacity())
        return;
    VertexQuad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// ---- drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) return;
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    draw(renderer, _modelViewTransform, flags);
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !renderer) return;
    for (Node* child : _children) child->updateTransform();
    if (renderer->visitsMayChange()) {
        // The game may change the sprites before the frame is drawn, or visit the batch again: a copy of the
        // quads as they stand, drawn as the batch command draws.
        CustomCommand* command = renderer->commandFor(&_keptCommand);
        command->init(_globalZOrder, transform, flags);
        TextureAtlas* atlas = _textureAtlas;
        GLProgram* program = getGLProgram();
        const BlendFunc blend = _blendFunc;
        const unsigned int textureID = atlas->getTexture() ? atlas->getTexture()->getName() : 0;
        const ssize_t count = atlas->getTotalQuads();
        const VertexQuad* kept = renderer->keepCopy(atlas->readQuads(), static_cast<size_t>(count));
        command->func = [atlas, program, blend, textureID, transform, kept, count] {
            BatchCommand::draw(program, transform, textureID, blend, atlas, kept, count);
        };
        renderer->addCommand(command);
        return;
    }
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

// ---- quads without the tree ----

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite || index < 0 || !_textureAtlas) return;
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) {
            log("SpriteBatchNode: the atlas cannot grow; quad %zd not inserted", index);
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    // Past the quads in use an insert would leave a gap of stale quads; the atlas only shifts within them.
    _textureAtlas->insertQuad(&sprite->getQuad(), std::min(index, _textureAtlas->getTotalQuads()));
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int localZOrder, int tag) {
    if (!sprite) return this;
    sprite->setAtlasIndex(localZOrder);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [localZOrder](Sprite* s) { return s->getAtlasIndex() >= localZOrder; });
    _descendants.insert(it, sprite);
    Node::addChild(sprite, localZOrder, tag);
    reorderBatch(false);
    return this;
}

ssize_t SpriteBatchNode::rebuildIndexInOrder(Node* parent, ssize_t index) {
    const Vector<Node*>& children = parent->getChildren();
    for (Node* child : children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() < 0) index = rebuildIndexInOrder(sprite, index);
    }
    if (parent != this) {
        if (auto* sprite = dynamic_cast<Sprite*>(parent)) sprite->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() >= 0) index = rebuildIndexInOrder(sprite, index);
    }
    return index;
}

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    for (;;) {
        const Vector<Node*>& children = sprite->getChildren();
        auto* last = children.empty() ? nullptr : dynamic_cast<Sprite*>(children.back());
        if (!last) return sprite->getAtlasIndex();
        sprite = last;
    }
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    for (;;) {
        const Vector<Node*>& children = sprite->getChildren();
        auto* first = children.empty() ? nullptr : dynamic_cast<Sprite*>(children.at(0));
        if (!first) return sprite->getAtlasIndex();
        sprite = first;
    }
}

ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int localZOrder) {
    Node* parent = sprite->getParent();
    if (!parent) return 0;
    const Vector<Node*>& siblings = parent->getChildren();
    const ssize_t p = siblings.getIndex(sprite);
    auto* prev = p >= 1 ? dynamic_cast<Sprite*>(siblings.at(p - 1)) : nullptr;
    if (parent == this) return p <= 0 || !prev ? 0 : highestAtlasIndexInChild(prev) + 1;
    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite) return 0;
    if (p <= 0 || !prev) return parentSprite->getAtlasIndex() + (localZOrder >= 0 ? 1 : 0);
    if ((prev->getLocalZOrder() < 0) != (localZOrder < 0)) return parentSprite->getAtlasIndex() + 1;
    return highestAtlasIndexInChild(prev) + 1;
}

} // namespace talvik2d
