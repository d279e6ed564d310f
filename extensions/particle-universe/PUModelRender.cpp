#include "PUModelRender.h"

#include <new>

#include "PUParticle3D.h"
#include "ParticleSystem3D.h"
#include "mesh3d/Sprite3D.h"
#include "runtime/Rgb8Color.h"
#include "runtime/RgbaFloatColor.h"

namespace talvik2d {

std::string puModelFileOf(const std::string& meshName) {
    const size_t dot = meshName.rfind('.');
    return (dot == std::string::npos ? std::string() : meshName.substr(0, dot + 1)) + "z3b";
}

PUParticle3DModelRender* PUParticle3DModelRender::create(const std::string& modelFile, const std::string& textureFile) {
    auto* render = new (std::nothrow) PUParticle3DModelRender();
    if (!render) return nullptr;
    render->_modelFile = modelFile;
    render->_textureFile = textureFile;
    render->autorelease();
    return render;
}

PUParticle3DModelRender::~PUParticle3DModelRender() { releaseSprites(); }

void PUParticle3DModelRender::releaseSprites() {
    for (Sprite3D* sprite : _sprites) sprite->release();
    _sprites.clear();
}

PURender* PUParticle3DModelRender::clone() {
    PUParticle3DModelRender* copy = create(_modelFile, _textureFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PUParticle3DModelRender::rebuildResources() { releaseSprites(); }

void PUParticle3DModelRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    _drawn = 0;
    // Nothing to draw yet (the pool may not be made): the models wait, so that an empty pool hides nothing.
    if (!_isVisible || system->getParticlePool().activeCount() == 0) return;
    if (_sprites.empty()) {
        for (unsigned int i = 0; i < system->getDrawnQuota(); ++i) {
            Sprite3D* sprite = Sprite3D::create(_modelFile);
            if (!sprite) continue;
            if (!_textureFile.empty()) sprite->setTexture(_textureFile);
            sprite->setBlendFunc(system->getBlendFunc());
            sprite->setCullFaceEnabled(false);
            sprite->retain();
            _sprites.push_back(sprite);
        }
        if (_sprites.empty()) {
            _isVisible = false;
            return;
        }
        const AABB& box = _sprites.front()->getAABB();
        _spriteSize = box._max - box._min;
    }
    // A flat model (zero extent on an axis) is scaled by the particle's size itself there, not by infinity.
    auto perUnit = [](float extent) { return extent > 0.0f ? 1.0f / extent : 1.0f; };
    const Vec3 unit(perUnit(_spriteSize.x), perUnit(_spriteSize.y), perUnit(_spriteSize.z));
    Quaternion q0;
    transform.decompose(nullptr, &q0, nullptr);
    for (Particle3D* record : system->getParticlePool().active()) {
        // A particle beyond the models made has none to be drawn with.
        if (_drawn >= _sprites.size()) break;
        auto* particle = static_cast<PUParticle3D*>(record);
        Mat4 rotation, scale;
        Mat4::createRotation(q0 * particle->cold().orientation, &rotation);
        Mat4::createScale(particle->width * unit.x, particle->height * unit.y, particle->depth * unit.z, &scale);
        Mat4 m = rotation * scale;
        m.m[12] = particle->position.x;
        m.m[13] = particle->position.y;
        m.m[14] = particle->position.z;
        Sprite3D* sprite = _sprites[_drawn++];
        if (sprite->getCameraMask() != system->getCameraMask()) sprite->setCameraMask(system->getCameraMask(), true);
        const Vec4& c = particle->colour;
        sprite->setColor(Rgb8Color(colorFloatToByte(c.x), colorFloatToByte(c.y), colorFloatToByte(c.z)));
        sprite->setOpacity(colorFloatToByte(c.w));
        sprite->visit(renderer, m, 3);
    }
}

} // namespace talvik2d
