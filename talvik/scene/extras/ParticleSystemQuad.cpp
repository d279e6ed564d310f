#include "scene/extras/ParticleSystemQuad.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/extras/ParticleBatchNode.h"
#include "scene/graph/SpriteFrame.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

template <class T, class Init> T* createParticleQuad(Init init) {
    auto* ps = new T();
    if (init(ps)) return static_cast<T*>(ps->autorelease());
    delete ps;
    return nullptr;
}

} // namespace

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createParticleQuad<ParticleSystemQuad>([](ParticleSystemQuad* p) { return p->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    return createParticleQuad<ParticleSystemQuad>([&](ParticleSystemQuad* p) { return p->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::create(ValueMap& dictionary) {
    return createParticleQuad<ParticleSystemQuad>(
        [&](ParticleSystemQuad* p) { return p->initWithDictionary(dictionary, ""); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return createParticleQuad<ParticleSystemQuad>(
        [&](ParticleSystemQuad* p) { return p->initWithTotalParticles(numberOfParticles); });
}

ParticleSystemQuad::~ParticleSystemQuad() {
    if (!_batchNode) std::free(_quads);
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    if (!allocateQuads()) {
        log("ParticleSystemQuad: not enough memory for %d quads", numberOfParticles);
        return false;
    }
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP"));
    return true;
}

bool ParticleSystemQuad::allocateQuads() {
    std::free(_quads);
    _quads = nullptr;
    if (_totalParticles <= 0) return true;
    _quads = static_cast<VertexQuad*>(std::calloc(static_cast<size_t>(_totalParticles), sizeof(VertexQuad)));
    return _quads != nullptr;
}

VertexQuad* ParticleSystemQuad::targetQuads() const {
    if (!_batchNode) return _quads;
    // The batch's slots of this system, only while they lie inside the batch's atlas.
    TextureAtlas* atlas = _batchNode->getTextureAtlas();
    if (!atlas || !atlas->getQuads() || _atlasIndex < 0 ||
        static_cast<int64_t>(_atlasIndex) + _totalParticles > static_cast<int64_t>(atlas->getCapacity()))
        return nullptr;
    return atlas->getQuads() + _atlasIndex;
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    const Size s = texture ? texture->getContentSize() : Size(0, 0);
    setTextureWithRect(texture, Rect(0, 0, s.width, s.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (!_texture || !texture || texture->getName() != _texture->getName()) ParticleSystem::setTexture(texture);
    setTexCoordsForRect(rect);
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return;
    Texture2D* tex = spriteFrame->getTexture();
    if (!_texture || (tex && tex->getName() != _texture->getName())) setTexture(tex);
}

void ParticleSystemQuad::setTexCoordsForRect(const Rect& pointRect) {
    const float s = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * s, pointRect.origin.y * s, pointRect.size.width * s,
                    pointRect.size.height * s);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;
    VertexQuad* quads = targetQuads();
    if (!quads) return;
    for (int i = 0; i < _totalParticles; ++i) {
        VertexQuad& q = quads[i];
        q.tl.texCoords = {left, top};
        q.bl.texCoords = {left, bottom};
        q.tr.texCoords = {right, top};
        q.br.texCoords = {right, bottom};
    }
}

void ParticleSystemQuad::refreshTexCoords() {
    if (!_texture) return;
    const Size s = _texture->getContentSize();
    setTexCoordsForRect(Rect(0, 0, s.width, s.height));
}

void ParticleSystemQuad::updateParticleQuads() {
    if (_particleCount < 1) return;
    Vec2 current;
    if (_positionType == PositionType::FREE)
        current = convertToWorldSpace(Vec2(0.0f, 0.0f));
    else if (_positionType == PositionType::RELATIVE)
        current = _position;

    VertexQuad* quads = targetQuads();
    if (!quads) return;
    const Vec2 offset = _batchNode ? _position : Vec2(0.0f, 0.0f);
    const ParticleData& d = _particleData;

    Mat4 worldToNode;
    Vec3 p1;
    if (_positionType == PositionType::FREE) {
        worldToNode = getWorldToNodeTransform();
        worldToNode.transformPoint(Vec3(current.x, current.y, 0.0f), &p1);
    }
    for (int i = 0; i < _particleCount; ++i) {
        float cx, cy;
        if (_positionType == PositionType::FREE) {
            Vec3 p2;
            worldToNode.transformPoint(Vec3(d.birthX[i], d.birthY[i], 0.0f), &p2);
            cx = d.x[i] - ((p1.x - p2.x) - offset.x);
            cy = d.y[i] - ((p1.y - p2.y) - offset.y);
        } else if (_positionType == PositionType::RELATIVE) {
            cx = d.x[i] - (current.x - d.birthX[i]) + offset.x;
            cy = d.y[i] - (current.y - d.birthY[i]) + offset.y;
        } else {
            cx = d.x[i] + offset.x;
            cy = d.y[i] + offset.y;
        }
        const float h = d.size[i] / 2.0f;
        const float a = -d.spin[i] * 0.017453292f;
        const float c = std::cos(a), s = std::sin(a);
        auto corner = [&](Vec3& v, float dx, float dy) {
            v.x = dx * c - dy * s + cx;
            v.y = dx * s + dy * c + cy;
        };
        VertexQuad& q = quads[i];
        corner(q.bl.vertices, -h, -h);
        corner(q.br.vertices, h, -h);
        corner(q.tr.vertices, h, h);
        corner(q.tl.vertices, -h, h);
    }
    for (int i = 0; i < _particleCount; ++i) {
        const float alpha = d.alpha[i];
        const float k = _opacityModifyRGB ? alpha : 1.0f;
        // Colours drift without bounds; values no integer holds write 0.
        auto byte = [](float v) {
            return v > -2147483648.0f && v < 2147483648.0f ? static_cast<uint8_t>(saturatedInt(v) & 0xFF) : 0;
        };
        const Rgba8Color col(byte(d.red[i] * k * 255.0f), byte(d.green[i] * k * 255.0f), byte(d.blue[i] * k * 255.0f),
                             byte(alpha * 255.0f));
        VertexQuad& q = quads[i];
        q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = col;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A system without texture draws nothing.
    if (_particleCount <= 0 || !_texture || !_quads) return;
    _quadCommand.queue(renderer, _globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads,
                       _particleCount, transform, flags);
}

void ParticleSystemQuad::setTotalParticles(int count) {
    if (count < 0) count = 0;
    if (count > _allocatedCount) {
        if (!withinLimit("ParticleSystemQuad", "particles", count, limits::PARTICLES)) return;
        if (_batchNode) {
            log("ParticleSystemQuad: cannot grow to %d particles inside a batch node", count);
            return;
        }
        // New storage first: a failure keeps the old particles and quads.
        auto* quads = static_cast<VertexQuad*>(std::calloc(static_cast<size_t>(count), sizeof(VertexQuad)));
        if (!quads) return;
        if (!_particleData.init(count)) {
            std::free(quads);
            return;
        }
        std::free(_quads);
        _quads = quads;
        _allocatedCount = count;
        _totalParticles = count;
        refreshTexCoords();
    } else {
        _totalParticles = count;
    }
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    ParticleBatchNode* old = _batchNode;
    ParticleSystem::setBatchNode(batchNode);
    if (!batchNode) {
        if (!allocateQuads()) log("ParticleSystemQuad: not enough memory for %d quads", _totalParticles);
        if (old) setTexture(old->getTexture());
    } else if (!old) {
        VertexQuad* dst = targetQuads();
        if (dst && _quads && _totalParticles > 0)
            std::memcpy(dst, _quads, static_cast<size_t>(_totalParticles) * sizeof(VertexQuad));
        std::free(_quads);
        _quads = nullptr;
    }
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

} // namespace talvik2d
