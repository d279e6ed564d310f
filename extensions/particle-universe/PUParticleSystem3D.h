#pragma once

#include <array>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "PUParticle3D.h"
#include "PURecordBudget.h"
#include "ParticleSystem3D.h"

namespace talvik2d {

// A new component handed out the way create() functions do: autoreleased, null when memory ran out.
template <class T> T* puCreateAutoreleased() {
    auto* made = new (std::nothrow) T();
    if (made) made->autorelease();
    return made;
}

class PUAffector;
class PUBehaviour;
class PUColourRamp;
class PUEmitter;
class PUObserver;
class PURender;

using PUParticlePool = RecyclePool<Particle3D>;

// A particle-universe system: the top-level node a particle script describes, or one of its techniques.
class PUParticleSystem3D : public ParticleSystem3D {
public:
    static PUParticleSystem3D* create();
    static PUParticleSystem3D* create(const std::string& filePath);
    static PUParticleSystem3D* create(const std::string& filePath, const std::string& materialPath);

    PUParticleSystem3D();
    ~PUParticleSystem3D() override;

    bool initWithFilePath(const std::string& filePath);
    bool initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath);
    bool initSystem(const std::string& filePath);

    virtual PUParticleSystem3D* clone();
    virtual void copyAttributesTo(PUParticleSystem3D* target);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;
    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    int getAliveParticleCount() const override;

    void forceUpdate(float delta);
    void calulateRotationOffset();
    void rotationOffset(Vec3& position) const;
    Vec3 getDerivedPosition();
    Quaternion getDerivedOrientation();
    Vec3 getDerivedScale();

    float getParticleSystemScaleVelocity() const { return _particleSystemScaleVelocity; }
    void setParticleSystemScaleVelocity(float v) { _particleSystemScaleVelocity = v; }
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }
    float getDefaultWidth() const { return _defaultWidth; }
    void setDefaultWidth(float v) { _defaultWidth = v; }
    float getDefaultHeight() const { return _defaultHeight; }
    void setDefaultHeight(float v) { _defaultHeight = v; }
    float getDefaultDepth() const { return _defaultDepth; }
    void setDefaultDepth(float v) { _defaultDepth = v; }
    float getMaxVelocity() const { return _maxVelocity; }
    void setMaxVelocity(float v);
    bool isMaxVelocitySet() const { return _maxVelocitySet; }
    unsigned int getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedEmitterQuota(unsigned int quota) { _emittedEmitterQuota = quota; }
    unsigned int getEmittedSystemQuota() const { return _emittedSystemQuota; }
    void setEmittedSystemQuota(unsigned int quota) { _emittedSystemQuota = quota; }
    bool isMarkedForEmission() const { return _markedForEmission; }
    void setMarkedForEmission(bool marked) { _markedForEmission = marked; }
    const std::string& getMaterialName() const { return _materialName; }
    void setMaterialName(const std::string& name) { _materialName = name; }
    PUParticleSystem3D* getParentParticleSystem() const { return _parentParticleSystem; }
    const Vec3& getLatestPositionDiff() const { return _latestPositionDiff; }
    bool isPrepared() const { return _prepared; }
    bool arePoolsPrepared() const { return _poolsPrepared; }

    void clearAllParticles();
    void removeAllEmitter();
    void removeAllListener() { _listeners.clear(); }
    void removeAllObserver();
    void removeAllBehaviourTemplate();
    void addEmitter(PUEmitter* emitter);
    void addObserver(PUObserver* observer);
    void addBehaviourTemplate(PUBehaviour* behaviour);
    void addListener(PUListener* listener);
    void removeListener(PUListener* listener);
    size_t getListenerCount() const { return _listeners.size(); }
    PUEmitter* getEmitter(const std::string& name) const;
    PUAffector* getAffector(const std::string& name) const;
    PUObserver* getObserver(const std::string& name) const;
    void emitNow(PUEmitter* emitter, unsigned int count);

    const std::vector<PUEmitter*>& getEmitters() const { return _emitters; }
    const std::vector<PUObserver*>& getObservers() const { return _observers; }
    const std::vector<PUBehaviour*>& getBehaviourTemplates() const { return _behaviourTemplates; }
    const std::map<std::string, PUParticlePool>& getEmittedEmitterPools() const { return _emittedEmitterPools; }
    const std::map<std::string, PUParticlePool>& getEmittedSystemPools() const { return _emittedSystemPools; }
    PURender* getPURender() const;

    void ensurePrepared();
    void releasePrepared();
    // The child systems as they are now, held: starting or halting one adds or removes the nodes a ribbon
    // trail follows in this system's child list.
    Vector<PUParticleSystem3D*> childSystems() const;
    void haltParticleSystem();

private:
    void propagateScale(const Vec3& scale);
    void runEmitters(float delta);
    void emitFromEmitter(PUEmitter* emitter, unsigned int count, float delta);
    void emitIntoPool(PUParticlePool& pool, PUEmitter* emitter, unsigned int count, float delta);
    void beginFrameComponents(float delta);
    void endFrameComponents(float delta);
    void updateParticles(float delta);
    // What the motion step of every particle of one pool and frame reads from the systems.
    struct MotionFrame {
        Vec3 scale;
        float factor = 0.0f; // scale velocity x delta time
        const Vec3* keepLocalDiff = nullptr;
        const PUParticleSystem3D* rotatingParent = nullptr;
        bool capVelocity = false;
        // No keep-local shift, no rotation with the parent, no speed cap.
        bool plain() const { return !keepLocalDiff && !rotatingParent && !capVelocity; }
    };
    MotionFrame motionFrame(float delta);
    void processPool(PUParticlePool& pool, bool& firstActive, bool& firstParticle, float delta);
    void processRecord(PUParticlePool& pool, PUParticle3D* particle, bool& firstActive, bool& firstParticle,
                       bool emittersUpdate, PURender* render, const MotionFrame& motion, float delta);
    // Whether the particles of the own pool may go through the affectors a run at a time this frame.
    bool canProcessInRuns(bool emittersUpdate, const PURender* render) const;
    // Takes the run of particles that join it among the `ahead` from the first, which does, through the
    // affectors and the motion step; how many there were.
    size_t processRun(Particle3D* const* run, size_t ahead, bool& firstActive, bool& firstParticle,
                      const MotionFrame& motion, float delta);
    void expireRecord(PUParticle3D* particle, float delta);
    // unitScale: the derived scale is (1, 1, 1).
    template <bool plain, bool unitScale = false> void moveParticle(PUParticle3D* particle, const MotionFrame& motion);
    // The motion step and the end of the frame for a run that has been through the affectors, with `push`
    // added to every direction first when `pushed`, every particle grown by `growth` first when `grown` and
    // given the colour of `ramp` at its life fraction when `coloured`. With `starts`, the run is the first
    // `count` particles that join it, each given its life fraction first. How many it took.
    template <bool starts, bool plain, bool pushed, bool grown, bool coloured, bool unitScale>
    size_t finishRun(Particle3D* const* run, size_t count, const MotionFrame& motion, const Vec3& push,
                     const Vec3& growth, const PUColourRamp* ramp, float delta);
    using Finish = size_t (PUParticleSystem3D::*)(Particle3D* const*, size_t, const MotionFrame&, const Vec3&,
                                                  const Vec3&, const PUColourRamp*, float);
    // finishRun by the bits of `which`: starts, plain, pushed, grown, coloured and unit scale, in that order.
    template <size_t... which>
    static constexpr std::array<Finish, sizeof...(which)> finishTable(std::index_sequence<which...>);
    void prepareRecord(PUParticle3D* record);
    void deleteAllRecords();
    void decomposeWorld(Vec3* scale, Quaternion* rotation, Vec3* translation);

    std::vector<PUEmitter*> _emitters;
    std::vector<PUObserver*> _observers;
    std::map<std::string, PUParticlePool> _emittedEmitterPools;
    std::map<std::string, PUParticlePool> _emittedSystemPools;
    unsigned int _emittedEmitterQuota = 50;
    unsigned int _emittedSystemQuota = 10;
    std::vector<PUBehaviour*> _behaviourTemplates;
    std::vector<PUListener*> _listeners;
    bool _prepared = false;
    bool _poolsPrepared = false;
    float _particleSystemScaleVelocity = 1.0f;
    float _timeElapsedSinceStart = 0.0f;
    Quaternion _rotationOffset;
    Vec3 _rotationCentre;
    float _defaultWidth = 50.0f;
    float _defaultHeight = 50.0f;
    float _defaultDepth = 50.0f;
    float _maxVelocity = 9999.0f;
    bool _maxVelocitySet = false;
    std::string _materialName;
    bool _markedForEmission = false;
    Vec3 _latestPositionDiff;
    Vec3 _latestPosition;
    Quaternion _latestOrientation;
    PUParticleSystem3D* _parentParticleSystem = nullptr; // not counted

private:
    // The budget of the topmost system above this one (made there on first use).
    const std::shared_ptr<PURecordBudget>& recordBudget();
    // Takes up to asked from the budget (records, or technique copies) and answers what was granted.
    unsigned int chargeRecords(unsigned int asked, bool techniqueCopies, const char* what);

    std::shared_ptr<PURecordBudget> _recordBudget;
    unsigned long long _chargedRecords = 0;
    unsigned long long _chargedCopies = 0;
};

} // namespace talvik2d
