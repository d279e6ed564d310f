#include "PUBeamRender.h"

#include <cstdlib>
#include <new>

#include "PUDynamicAttribute.h"
#include "PUEmitter.h"
#include "PUParticleSystem3D.h"
#include "PURibbonTrailRender.h"

namespace talvik2d {

void PUParticle3DBeamVisualData::setVisible(bool visible, float width) {
    if (!chain) return;
    for (size_t k = 0; k < chain->getMaxChainElements(); ++k) {
        PUBillboardChain::Element e = chain->getChainElement(chainIndex, k);
        e.width = visible ? width : 0.0f;
        chain->updateChainElement(chainIndex, k, e);
    }
}

PUBeamRender* PUBeamRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUBeamRender(textureFile);
    if (render) render->autorelease();
    return render;
}

PUBeamRender::~PUBeamRender() {
    releaseResources();
    if (_listenedTo) _listenedTo->removeListener(this);
}

void PUBeamRender::onListenedSystemDestroyed(PUParticleSystem3D* system) {
    if (system == _listenedTo) _listenedTo = nullptr;
}

void PUBeamRender::setUseVertexColours(bool use) {
    _useVertexColours = use;
    if (!_chain) return;
    _chain->setUseVertexColours(use);
    _chain->setUseTextureCoords(!use);
}

void PUBeamRender::prepareResources() {
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem);
    if (!system || _chain) return;
    system->addListener(this);
    _listenedTo = system;
    _quota = PUBillboardChain::drawableChainCount(system->getParticleQuota(), _maxChainElements);
    _chain = new PUBillboardChain("", _textureFile, 20, 1, true, true, true);
    _chain->setDynamic(true);
    _chain->setNumberOfChains(_quota);
    _chain->setMaxChainElements(_maxChainElements);
    _chain->setTextureCoordDirection(_texCoordDirection);
    setUseVertexColours(_useVertexColours);
    _chain->setCrossTextureCoordRange(0.0f, 1.0f);
    _chain->setDepthTest(_depthTest);
    _chain->setDepthWrite(_depthWrite);
    PUBillboardChain::Element element;
    element.width = _rendererScale.x * system->getDefaultWidth();
    for (size_t i = 0; i < _quota; ++i) {
        for (size_t k = 0; k < _maxChainElements; ++k) _chain->addChainElement(i, element);
        auto* data = new PUParticle3DBeamVisualData(i, _chain);
        _allVisualData.push_back(data);
        _freeVisualData.push_back(data);
    }
}

void PUBeamRender::releaseResources() {
    if (_listenedTo) {
        _listenedTo->removeListener(this);
        // The records' render data points into what is deleted here: a second start must not find it.
        puClearRenderData(_listenedTo);
        _listenedTo = nullptr;
    }
    delete _chain;
    _chain = nullptr;
    for (PUParticle3DBeamVisualData* data : _allVisualData) delete data;
    _allVisualData.clear();
    _freeVisualData.clear();
}

void PUBeamRender::onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) {
    if (particle->cold().renderData || _freeVisualData.empty() || particle->kind != PUParticle3D::VISUAL) return;
    PUParticle3DBeamVisualData* data = _freeVisualData.back();
    _freeVisualData.pop_back();
    particle->cold().renderData = data;
    data->setVisible(true, _rendererScale.x * system->getDefaultWidth());
}

void PUBeamRender::onParticleExpired(PUParticleSystem3D*, PUParticle3D* particle) {
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->cold().renderData);
    if (!data) return;
    data->setVisible(false, 0.0f);
    _freeVisualData.push_back(data);
    particle->cold().renderData = nullptr;
}

void PUBeamRender::trackParticle(PUParticle3D* particle, float deltaTime, bool) {
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->cold().renderData);
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem);
    if (!data || !system) return;
    data->timeSinceLastUpdate -= deltaTime;
    if (data->timeSinceLastUpdate < 0.0f) {
        const Vec3 end = particle->position - system->getDerivedPosition();
        for (size_t j = 0; j < _numberOfSegments; ++j) {
            Vec3 r;
            r.x = puRandomFraction() * 2.0f - 1.0f;
            r.y = puRandomFraction() * 2.0f - 1.0f;
            r.z = puRandomFraction() * 2.0f - 1.0f;
            Vec3 perp;
            Vec3::cross(end, r, &perp);
            perp.normalize();
            const float along = static_cast<float>(j + 1) / static_cast<float>(_numberOfSegments + 1);
            data->destinationHalf[j] =
                end * along + Vec3(_rendererScale.x * _deviation * perp.x, _rendererScale.y * _deviation * perp.y,
                                   _rendererScale.z * _deviation * perp.z);
        }
        data->timeSinceLastUpdate += _updateInterval;
    }
    for (size_t j = 0; j < _numberOfSegments; ++j) {
        if (_jump)
            data->half[j] = data->destinationHalf[j];
        else
            data->half[j] += (data->destinationHalf[j] - data->half[j]) * deltaTime;
    }
}

void PUBeamRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (!_isVisible || system->getParticlePool().activeCount() == 0 || !_chain) return;
    const Vec3 origin = static_cast<PUParticleSystem3D*>(particleSystem)->getDerivedPosition();
    for (Particle3D* record : system->getParticlePool().active()) {
        auto* particle = static_cast<PUParticle3D*>(record);
        auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->cold().renderData);
        if (!data) continue;
        const Vec3 end = particle->position - origin;
        PUHermiteSpline spline;
        spline.addPoint(Vec3());
        for (size_t j = 0; j < _numberOfSegments; ++j) spline.addPoint(data->half[j]);
        spline.addPoint(end);
        for (size_t k = 0; k < _maxChainElements; ++k) {
            PUBillboardChain::Element e = _chain->getChainElement(data->chainIndex, k);
            if (particle->ownSize) e.width = _rendererScale.x * particle->width;
            // The particle program draws world positions as they are (no model matrix): put the beam back
            // at the system's position.
            e.position = origin + spline.interpolate(static_cast<float>(k) / static_cast<float>(_maxChainElements));
            e.colour = particle->colour;
            _chain->updateChainElement(data->chainIndex, k, e);
        }
    }
    _chain->render(renderer, transform, system);
}

PURender* PUBeamRender::clone() {
    PUBeamRender* copy = create(_textureFile);
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    copy->setUseVertexColours(_useVertexColours);
    copy->_maxChainElements = _maxChainElements;
    copy->_updateInterval = _updateInterval;
    copy->_deviation = _deviation;
    copy->_numberOfSegments = _numberOfSegments;
    copy->_jump = _jump;
    copy->_texCoordDirection = _texCoordDirection;
    return copy;
}

} // namespace talvik2d
