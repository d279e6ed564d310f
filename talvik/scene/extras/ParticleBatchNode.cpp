#include "scene/extras/ParticleBatchNode.h"

#include "device/LoadReport.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/extras/ParticleSystem.h"

namespace talvik2d {

ParticleBatchNode* ParticleBatchNode::create(const std::string& imageFile, int capacity) {
    auto* node = new ParticleBatchNode();
    node->initWithFile(imageFile, capacity);
    return static_cast<ParticleBatchNode*>(node->autorelease());
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* node = new ParticleBatchNode();
    node->initWithTexture(texture, capacity);
    return static_cast<ParticleBatchNode*>(node->autorelease());
}

ParticleBatchNode::~ParticleBatchNode() {
    if (_textureAtlas) _textureAtlas->release();
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    auto* atlas = new TextureAtlas();
    const bool made = atlas->initWithTexture(texture, capacity < 0 ? 0 : capacity);
    setTextureAtlas(atlas);
    atlas->release();
    // The children get the room the atlas took: a capacity it refused (past its bound) reserves nothing here.
    _children.reserve(static_cast<size_t>(atlas->getCapacity()));
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    return made;
}

bool ParticleBatchNode::initWithFile(const std::string& imageFile, int capacity) {
    LoadReport report("ParticleBatchNode");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return initWithTexture(cache ? cache->addImage(imageFile) : nullptr, capacity);
}

ParticleSystem* ParticleBatchNode::acceptParticleChild(Node* child) {
    if (!child) return nullptr;
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system)
        log("ParticleBatchNode: only particle systems can be added as children");
    else if (system->getParent()) {
        log("ParticleBatchNode: the particle system already has a parent");
        return nullptr;
    }
    return system;
}

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (ParticleSystem* system = acceptParticleChild(child)) addChildHelper(system, zOrder, tag, "", true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (ParticleSystem* system = acceptParticleChild(child)) addChildHelper(system, zOrder, 0, name, false);
}

int ParticleBatchNode::addChildHelper(ParticleSystem* child, int z, int tag, const std::string& name, bool setTag) {
    if (_children.empty()) setBlendFunc(child->getBlendFunc());
    _children.reserve(4);
    ssize_t pos = 0;
    while (pos < _children.size() && _children.at(pos)->getLocalZOrder() <= z) ++pos;
    _children.insert(pos, child);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setLocalZOrder(z);
    child->setParent(this);
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    int slot = 0;
    if (pos > 0) {
        auto* prev = static_cast<ParticleSystem*>(_children.at(pos - 1));
        slot = prev->getAtlasIndex() + prev->getTotalParticles();
    }
    insertChild(child, slot);
    child->setBatchNode(this);
    return static_cast<int>(pos);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    if (!system || !_textureAtlas) return;
    // Slots are contiguous: a system goes in at an existing slot or at the end.
    if (index < 0 || index > _textureAtlas->getTotalQuads()) index = static_cast<int>(_textureAtlas->getTotalQuads());
    system->setAtlasIndex(index);
    const ssize_t count = system->getTotalParticles();
    const ssize_t needed = _textureAtlas->getTotalQuads() + count;
    if (needed > _textureAtlas->getCapacity()) {
        _textureAtlas->resizeCapacity(needed);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getCapacity() - count, count);
    }
    if (index + count != _textureAtlas->getTotalQuads()) _textureAtlas->moveQuadsFromIndex(index, index + count);
    _textureAtlas->increaseTotalQuadsWith(count);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::updateAllAtlasIndexes() {
    int sum = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* system = static_cast<ParticleSystem*>(_children.at(i));
        system->setAtlasIndex(sum);
        sum += system->getTotalParticles();
    }
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || _children.getIndex(child) < 0) return;
    auto* system = static_cast<ParticleSystem*>(child);
    if (_textureAtlas) _textureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), system->getTotalParticles());
    if (_textureAtlas)
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), system->getTotalParticles());
    system->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool cleanup) {
    if (index < 0 || index >= _children.size()) return;
    removeChild(_children.at(index), cleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (ssize_t i = 0; i < _children.size(); ++i) static_cast<ParticleSystem*>(_children.at(i))->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    if (_textureAtlas) _textureAtlas->removeAllQuads();
}

void ParticleBatchNode::reorderChild(Node* child, int zOrder) {
    if (!child || zOrder == child->getLocalZOrder()) return;
    const ssize_t oldIndex = _children.getIndex(child);
    if (oldIndex < 0) return;
    auto* system = static_cast<ParticleSystem*>(child);
    ssize_t newIndex = -1;
    ssize_t correction = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (newIndex < 0 && _children.at(i)->getLocalZOrder() > zOrder) newIndex = i;
        if (_children.at(i) == child && newIndex < 0) correction = -1;
        if (newIndex >= 0 && i >= oldIndex) break;
    }
    if (newIndex < 0) newIndex = _children.size();
    newIndex += correction;
    if (oldIndex != newIndex) {
        child->retain();
        _children.erase(oldIndex);
        _children.insert(newIndex, child);
        child->release();
        const int oldAtlasIndex = system->getAtlasIndex();
        updateAllAtlasIndexes();
        const int newAtlasIndex = system->getAtlasIndex();
        if (_textureAtlas) _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), newAtlasIndex);
        system->updateWithNoTime();
    }
    child->Node::setLocalZOrder(zOrder);
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) return;
    VertexQuad& q = _textureAtlas->getQuads()[particleIndex];
    q.tl.vertices.x = q.tl.vertices.y = 0.0f;
    q.bl.vertices.x = q.bl.vertices.y = 0.0f;
    q.tr.vertices.x = q.tr.vertices.y = 0.0f;
    q.br.vertices.x = q.br.vertices.y = 0.0f;
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0) return;
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) return;
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

Texture2D* ParticleBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void ParticleBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == _textureAtlas) return;
    if (atlas) atlas->retain();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;
}

} // namespace talvik2d
