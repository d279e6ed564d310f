#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Particle3D.h"
#include "renderer/BlendFunc.h"
#include "runtime/Mat4.h"
#include "runtime/Ref.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class ParticleSystem3D;
class Renderer;

class Particle3DEmitter : public Ref {
public:
    virtual void updateParticle(Particle3D* particle, float deltaTime);
    virtual void emit(int count);
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    ParticleSystem3D* particleSystem = nullptr; // not counted

protected:
    bool _isEnabled = true;
};

class Particle3DAffector : public Ref {
public:
    virtual void updateParticle(Particle3D* particle, float deltaTime);
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    ParticleSystem3D* particleSystem = nullptr; // not counted

protected:
    bool _isEnabled = true;
};

class Particle3DRender;

// The node every 3D particle system is built on: a pool, an optional emitter, affectors and a render.
class ParticleSystem3D : public Node, public BlendProtocol {
public:
    enum class State : int32_t { STOPPED = 0, RUNNING = 1, PAUSED = 2 };

    ParticleSystem3D();
    ~ParticleSystem3D() override;

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blend = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blend; }
    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    virtual int getAliveParticleCount() const { return 0; }

    void setParticleQuota(unsigned int quota) { _particleQuota = quota; }
    unsigned int getParticleQuota() const { return _particleQuota; }
    // The particles a render makes room for: the quota, but never more than the pool holds (the quota is the
    // file's number; the pool was made at most as large as the caps allow).
    unsigned int getDrawnQuota() const {
        return static_cast<unsigned int>(std::min<size_t>(_particleQuota, _particlePool.recordCount()));
    }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    int getState() const { return static_cast<int>(_state); }
    Particle3DRender* getRender() const { return _render; }
    void setRender(Particle3DRender* render);
    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return _emitter; }
    void addAffector(Particle3DAffector* affector);
    void removeAllAffector();
    const std::vector<Particle3DAffector*>& getAffectors() const { return _affectors; }
    RecyclePool<Particle3D>& getParticlePool() { return _particlePool; }

    // Whether this system's per-frame update is in the scheduler (set by start/stop).
    bool isUpdateScheduled() const { return _updateScheduled; }

protected:
    void scheduleOwnUpdate();
    void unscheduleOwnUpdate();

    State _state = State::STOPPED;
    Particle3DEmitter* _emitter = nullptr;
    std::vector<Particle3DAffector*> _affectors;
    Particle3DRender* _render = nullptr;
    RecyclePool<Particle3D> _particlePool;
    unsigned int _particleQuota = 0;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _keepLocal = false;
    bool _isEnabled = true;
    bool _updateScheduled = false;
};

} // namespace talvik2d
