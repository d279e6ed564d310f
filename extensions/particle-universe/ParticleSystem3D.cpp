#include "ParticleSystem3D.h"

#include <algorithm>

#include "PURender.h"

namespace talvik2d {

void Particle3DEmitter::updateParticle(Particle3D*, float) {}
void Particle3DEmitter::emit(int) {}
void Particle3DAffector::updateParticle(Particle3D*, float) {}

ParticleSystem3D::ParticleSystem3D() = default;

ParticleSystem3D::~ParticleSystem3D() {
    removeAllAffector();
    safeRelease(_emitter);
    safeRelease(_render);
    // The records belong to whoever filled the pool.
}

void ParticleSystem3D::scheduleOwnUpdate() {
    scheduleUpdate();
    _updateScheduled = true;
}

void ParticleSystem3D::unscheduleOwnUpdate() {
    unscheduleUpdate();
    _updateScheduled = false;
}

void ParticleSystem3D::startParticleSystem() {
    if (_state == State::RUNNING) return;
    if (_render) _render->onSystemStart();
    scheduleOwnUpdate();
    _state = State::RUNNING;
}

void ParticleSystem3D::stopParticleSystem() {
    if (_state == State::STOPPED) return;
    if (_render) _render->onSystemStop();
    unscheduleOwnUpdate();
    _state = State::STOPPED;
}

void ParticleSystem3D::pauseParticleSystem() {
    if (_state == State::RUNNING) _state = State::PAUSED;
}

void ParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSED) _state = State::RUNNING;
}

void ParticleSystem3D::update(float delta) {
    if (_state != State::RUNNING) return;
    for (Particle3D* particle = _particlePool.first(); particle; particle = _particlePool.next()) {
        if (_emitter) _emitter->updateParticle(particle, delta);
        for (Particle3DAffector* affector : _affectors) affector->updateParticle(particle, delta);
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (getAliveParticleCount() != 0 && _render) _render->drawParticles(renderer, transform, this);
}

void ParticleSystem3D::setRender(Particle3DRender* render) {
    if (render == _render) return;
    safeRelease(_render);
    _render = render;
    if (_render) {
        _render->particleSystem = this;
        _render->retain();
    }
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) {
    if (emitter == _emitter) return;
    safeRelease(_emitter);
    _emitter = emitter;
    if (_emitter) {
        _emitter->particleSystem = this;
        _emitter->retain();
    }
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    if (!affector || std::find(_affectors.begin(), _affectors.end(), affector) != _affectors.end()) return;
    affector->particleSystem = this;
    affector->retain();
    _affectors.push_back(affector);
}

void ParticleSystem3D::removeAllAffector() {
    std::vector<Particle3DAffector*> affectors;
    affectors.swap(_affectors);
    for (Particle3DAffector* affector : affectors) affector->release();
}

} // namespace talvik2d
