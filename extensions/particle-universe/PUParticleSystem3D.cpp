#include "PUParticleSystem3D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "PUAffector.h"
#include "PUBehaviour.h"
#include "PUColourRamp.h"
#include "PUEmitter.h"
#include "PUMaterial.h"
#include "PUObserver.h"
#include "PURender.h"
#include "PUScriptCompiler.h"
#include "PUScriptTranslator.h"
#include "PUSettings.h"
#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
// How deep emitted techniques are being cloned and prepared right now: a technique that emits itself
// would otherwise clone without end.
int s_emittedNesting = 0;

PUParticle3D* asPU(Particle3D* particle) { return static_cast<PUParticle3D*>(particle); }

template <class T> void releaseAll(std::vector<T*>& list) {
    std::vector<T*> items;
    items.swap(list);
    for (T* item : items) item->release();
}

// The system's parts may outlive it (held elsewhere): they must not reach it once it is gone (a slave emitter
// told of its master's end asked its own system, half destroyed, for its records).
template <class T> void releaseAllDetached(std::vector<T*>& list) {
    for (T* item : list) item->particleSystem = nullptr;
    releaseAll(list);
}

// Particles gathered before the affectors take them: about as many as the first-level cache holds.
constexpr size_t kRunLength = 128;

template <class T> T* findByName(const std::vector<T*>& list, const std::string& name) {
    for (T* item : list)
        if (item->name == name) return item;
    return nullptr;
}

Vec3 scaled(const Vec3& v, const Vec3& s, float f) { return Vec3(v.x * s.x * f, v.y * s.y * f, v.z * s.z * f); }
void addTo(Vec3& a, const Vec3& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

// A visual particle that neither expires this frame nor has behaviours may go through a run.
bool joinsRun(const PUParticle3D* particle, float delta) {
    return !(particle->timeToLive < delta) && !particle->hasBehaviours;
}

#ifdef __SSE2__
// The record keeps the time to live right after the direction, and the colour after the position: a run
// then reads each as four lanes, and moves direction and life in one add.
// The frozen mark follows the event flags: one load and test find a particle that stays where it is.
bool recordLanesFit(const PUParticle3D& p) {
    return &p.timeToLive == &p.direction.z + 1 && &p.position.z + 1 == &p.colour.x &&
           reinterpret_cast<const char*>(&p.frozen) == reinterpret_cast<const char*>(&p.eventFlags) + 4 &&
           sizeof(p.frozen) == 1 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}
constexpr uint64_t kStaysPut = PUParticle3D::EVENT_EMITTED | uint64_t{0xff} << 32; // newly emitted, or frozen

// The first three lanes into `to`; the field after it is not written.
__attribute__((always_inline)) inline void storeVec3(Vec3& to, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&to.x), v);
    _mm_store_ss(&to.z, _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), 2))); // v stays whole
}
#endif
} // namespace

PUParticleSystem3D* PUParticleSystem3D::create() {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (system) system->autorelease();
    return system;
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (!system) return nullptr;
    if (!system->initWithFilePath(filePath)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath) {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (!system) return nullptr;
    if (!system->initWithFilePathAndMaterialPath(filePath, materialPath)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

namespace {
thread_local std::shared_ptr<PURecordBudget>* t_scopeBudget = nullptr;

std::shared_ptr<PURecordBudget> freshRecordBudget() {
    const PUSettings& settings = PUSettings::get();
    auto budget = std::make_shared<PURecordBudget>();
    budget->records = settings.maxSystemRecords;
    budget->techniqueCopies = settings.maxSystemEmittedTechniques;
    return budget;
}
} // namespace

PURecordBudgetScope::PURecordBudgetScope() {
    if (t_scopeBudget) return;
    _outermost = true;
    t_scopeBudget = new std::shared_ptr<PURecordBudget>();
}

PURecordBudgetScope::~PURecordBudgetScope() {
    if (!_outermost) return;
    delete t_scopeBudget;
    t_scopeBudget = nullptr;
}

PUParticleSystem3D::PUParticleSystem3D() {
    _particleQuota = 500;
    if (t_scopeBudget) {
        if (!*t_scopeBudget) *t_scopeBudget = freshRecordBudget();
        _recordBudget = *t_scopeBudget;
    }
}

PUParticleSystem3D::~PUParticleSystem3D() {
    const std::vector<PUListener*> listeners = _listeners;
    _listeners.clear();
    for (PUListener* listener : listeners) listener->onListenedSystemDestroyed(this);
    stopParticleSystem();
    releasePrepared();
    deleteAllRecords();
    releaseAllDetached(_emitters);
    releaseAllDetached(_observers);
    releaseAllDetached(_behaviourTemplates);
}

const std::shared_ptr<PURecordBudget>& PUParticleSystem3D::recordBudget() {
    if (!_recordBudget) {
        PUParticleSystem3D* top = this;
        while (top->_parentParticleSystem && top->_parentParticleSystem != this) top = top->_parentParticleSystem;
        if (!top->_recordBudget) top->_recordBudget = freshRecordBudget();
        _recordBudget = top->_recordBudget;
    }
    return _recordBudget;
}

unsigned int PUParticleSystem3D::chargeRecords(unsigned int asked, bool techniqueCopies, const char* what) {
    PURecordBudget& budget = *recordBudget();
    unsigned long long& left = techniqueCopies ? budget.techniqueCopies : budget.records;
    const auto granted = static_cast<unsigned int>(std::min<unsigned long long>(asked, left));
    left -= granted;
    (techniqueCopies ? _chargedCopies : _chargedRecords) += granted;
    if (granted < asked && !budget.cutLogged) {
        budget.cutLogged = true;
        log("PUParticleSystem3D: \"%s\" asks for %u %s past what its system may hold (%u records, %u technique "
            "copies); it gets %u, and later pools what is left",
            getName().c_str(), asked, what, PUSettings::get().maxSystemRecords,
            PUSettings::get().maxSystemEmittedTechniques, granted);
    }
    return granted;
}

void PUParticleSystem3D::deleteAllRecords() {
    if (_recordBudget) {
        _recordBudget->records += _chargedRecords;
        _recordBudget->techniqueCopies += _chargedCopies;
    }
    _chargedRecords = _chargedCopies = 0;
    _poolsPrepared = false;
    _particlePool.deleteAll();
    for (auto* pools : {&_emittedEmitterPools, &_emittedSystemPools}) {
        for (auto& entry : *pools) {
            entry.second.recycleAll();
            for (Particle3D* record : entry.second.freeList()) {
                auto* carried = static_cast<Ref*>(nullptr);
                PUParticle3D* particle = asPU(record);
                if (particle->kind == PUParticle3D::TECHNIQUE)
                    carried = static_cast<PUParticleSystem3D*>(particle->cold().emittedObject);
                else if (particle->kind == PUParticle3D::EMITTER)
                    carried = static_cast<PUEmitter*>(particle->cold().emittedObject);
                if (carried) carried->release();
                particle->cold().emittedObject = nullptr;
            }
            entry.second.deleteAll();
        }
        pools->clear();
    }
}

namespace {
// A script that does not read whole is named with where it stopped; what came before it was loaded.
void reportScriptFault(LoadReport& report, const std::string& name, const std::string& fullPath) {
    if (const std::string* fault = PUScriptCompiler::getInstance()->faultOf(fullPath)) report.cannotLoad(name, *fault);
}
} // namespace

bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) {
    LoadReport report("PUParticleSystem3D"); // the script, or a texture or model it names
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty()) {
        report.cannotLoad(filePath);
        return false;
    }
    std::string materialFolder = "materials";
    const size_t slash = fullPath.rfind('/');
    if (slash != std::string::npos) {
        const std::string directory = fullPath.substr(0, slash);
        const size_t parentSlash = directory.rfind('/');
        if (parentSlash != std::string::npos) materialFolder = directory.substr(0, parentSlash + 1) + "materials";
    }
    PUMaterialLibrary::getInstance()->loadMaterialFolderOnce(materialFolder);
    const bool made = initSystem(fullPath);
    reportScriptFault(report, filePath, fullPath);
    return made;
}

bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath) {
    LoadReport report("PUParticleSystem3D");
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    const std::string materialFullPath = FileUtils::getInstance()->fullPathForFilename(materialPath);
    if (fullPath.empty() || materialFullPath.empty()) {
        report.cannotLoad(fullPath.empty() ? filePath : materialPath);
        if (fullPath.empty()) return false;
    }
    PUMaterialLibrary::getInstance()->loadMaterialFile(materialFullPath);
    const bool made = initSystem(fullPath);
    reportScriptFault(report, filePath, fullPath);
    return made;
}

bool PUParticleSystem3D::initSystem(const std::string& filePath) {
    bool isFirstCompile = true;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(filePath, isFirstCompile);
    if (!nodes || nodes->empty()) return false;
    PUTranslateManager::getInstance()->translateSystemNodes(this, *nodes);
    return true;
}

PURender* PUParticleSystem3D::getPURender() const { return static_cast<PURender*>(_render); }

void PUParticleSystem3D::setMaxVelocity(float v) {
    _maxVelocity = v;
    _maxVelocitySet = true;
}

void PUParticleSystem3D::startParticleSystem() {
    stopParticleSystem();
    if (_state != State::RUNNING) {
        haltParticleSystem();
        if (_render) _render->onSystemStart();
        for (PUObserver* observer : _observers) observer->onSystemStart();
        for (PUEmitter* emitter : _emitters) emitter->onSystemStart();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemStart();
        scheduleOwnUpdate();
        _state = State::RUNNING;
    }
    for (PUParticleSystem3D* system : childSystems()) {
        system->_parentParticleSystem = this;
        system->startParticleSystem();
    }
}

Vector<PUParticleSystem3D*> PUParticleSystem3D::childSystems() const {
    Vector<PUParticleSystem3D*> systems;
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) systems.pushBack(system);
    }
    return systems;
}

void PUParticleSystem3D::stopParticleSystem() {
    _state = State::STOPPED;
    for (PUParticleSystem3D* system : childSystems()) system->stopParticleSystem();
}

void PUParticleSystem3D::haltParticleSystem() {
    if (_render) _render->onSystemStop();
    for (PUObserver* observer : _observers) observer->onSystemStop();
    for (PUEmitter* emitter : _emitters) emitter->onSystemStop();
    for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemStop();
    unscheduleOwnUpdate();
    releasePrepared();
}

void PUParticleSystem3D::pauseParticleSystem() {
    if (_state == State::RUNNING) {
        for (PUEmitter* emitter : _emitters) emitter->onSystemPause();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemPause();
        _state = State::PAUSED;
    }
    for (PUParticleSystem3D* system : childSystems()) system->pauseParticleSystem();
}

void PUParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSED) {
        for (PUEmitter* emitter : _emitters) emitter->onSystemResume();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemResume();
        _state = State::RUNNING;
    }
    for (PUParticleSystem3D* system : childSystems()) system->resumeParticleSystem();
}

void PUParticleSystem3D::update(float delta) {
    if (!_isEnabled || _markedForEmission || _state == State::PAUSED) return;
    if (_state == State::STOPPED && getAliveParticleCount() <= 0) {
        haltParticleSystem();
        return;
    }
    forceUpdate(delta);
}

void PUParticleSystem3D::forceUpdate(float delta) {
    // A step that is no finite time (from a script) would leave every particle's time and place undefined.
    if (!std::isfinite(delta)) return;
    if (!_emitters.empty()) calulateRotationOffset();
    ensurePrepared();
    const Vec3 derived = getDerivedPosition();
    _latestPositionDiff =
        Vec3(derived.x - _latestPosition.x, derived.y - _latestPosition.y, derived.z - _latestPosition.z);
    _latestPosition = derived;
    _latestOrientation = getDerivedOrientation();
    if (!_emitters.empty()) {
        runEmitters(delta);
        beginFrameComponents(delta);
        updateParticles(delta);
        endFrameComponents(delta);
    }
    _timeElapsedSinceStart += delta;
}

void PUParticleSystem3D::prepareRecord(PUParticle3D* record) { record->copyBehaviours(_behaviourTemplates); }

void PUParticleSystem3D::ensurePrepared() {
    if (!_prepared) {
        if (_render) getPURender()->prepareResources();
        for (PUBehaviour* behaviour : _behaviourTemplates) behaviour->prepareResources();
        for (PUEmitter* emitter : _emitters) emitter->prepareResources();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->prepareResources();
        if (!_poolsPrepared) {
            const PUSettings& settings = PUSettings::get();
            for (PUEmitter* emitter : _emitters) {
                if (emitter->emitsType == PUParticle3D::TECHNIQUE && emitter->emitsEntity &&
                    s_emittedNesting < static_cast<int>(settings.maxEmittedNesting)) {
                    ++s_emittedNesting;
                    auto* technique = static_cast<PUParticleSystem3D*>(emitter->emitsEntity);
                    PUParticlePool& pool = _emittedSystemPools[technique->getName()];
                    const unsigned int quota =
                        chargeRecords(chargeRecords(std::min(_emittedSystemQuota, settings.maxEmittedQuota), true,
                                                    "technique copies"),
                                      false, "emitted technique records");
                    pool.makeRecords<PUParticle3D>(quota, [&](PUParticle3D* record) {
                        PUParticleSystem3D* copy = technique->clone();
                        copy->retain();
                        record->kind = PUParticle3D::TECHNIQUE;
                        record->cold().emittedObject = copy;
                        prepareRecord(record);
                        copy->ensurePrepared();
                    });
                    --s_emittedNesting;
                } else if (emitter->emitsType == PUParticle3D::EMITTER && emitter->emitsEntity) {
                    auto* emitted = static_cast<PUEmitter*>(emitter->emitsEntity);
                    PUParticlePool& pool = _emittedEmitterPools[emitted->name];
                    const unsigned int quota = chargeRecords(std::min(_emittedEmitterQuota, settings.maxEmittedQuota),
                                                             false, "emitted emitter records");
                    pool.makeRecords<PUParticle3D>(quota, [&](PUParticle3D* record) {
                        PUEmitter* copy = emitted->clone();
                        copy->retain();
                        record->kind = PUParticle3D::EMITTER;
                        record->cold().emittedObject = copy;
                        prepareRecord(record);
                    });
                }
            }
            const unsigned int quota =
                chargeRecords(std::min(_particleQuota, settings.maxParticleQuota), false, "particle records");
            _particlePool.makeRecords<PUParticle3D>(quota, [&](PUParticle3D* record) { prepareRecord(record); });
            _poolsPrepared = true;
        }
        _prepared = true;
        _timeElapsedSinceStart = 0.0f;
        _latestPosition = getDerivedPosition();
        if (_parentParticleSystem) _particleSystemScaleVelocity = _parentParticleSystem->_particleSystemScaleVelocity;
    }
    if (!_emitters.empty()) propagateScale(getDerivedScale());
}

void PUParticleSystem3D::releasePrepared() {
    if (!_prepared) return;
    if (_render) getPURender()->releaseResources();
    for (PUBehaviour* behaviour : _behaviourTemplates) behaviour->releaseResources();
    for (PUEmitter* emitter : _emitters)
        if (emitter->isEnabled()) emitter->releaseResources();
    for (Particle3DAffector* affector : _affectors)
        if (affector->isEnabled()) static_cast<PUAffector*>(affector)->releaseResources();
    _particlePool.recycleAll();
    for (auto& entry : _emittedEmitterPools) {
        for (Particle3D* record : entry.second.active())
            static_cast<PUEmitter*>(asPU(record)->cold().emittedObject)->releaseResources();
        entry.second.recycleAll();
    }
    for (auto& entry : _emittedSystemPools) {
        for (Particle3D* record : entry.second.active())
            static_cast<PUParticleSystem3D*>(asPU(record)->cold().emittedObject)->releasePrepared();
        entry.second.recycleAll();
    }
    _prepared = false;
}

void PUParticleSystem3D::propagateScale(const Vec3& scale) {
    if (_render) _render->onSystemRescaled(scale);
    for (PUEmitter* emitter : _emitters) emitter->onSystemRescaled(scale);
    for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemRescaled(scale);
    for (PUObserver* observer : _observers) observer->onSystemRescaled(scale);
    for (auto& entry : _emittedEmitterPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUEmitter*>(asPU(record)->cold().emittedObject)->onSystemRescaled(scale);
    for (auto& entry : _emittedSystemPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUParticleSystem3D*>(asPU(record)->cold().emittedObject)->propagateScale(scale);
}

void PUParticleSystem3D::runEmitters(float delta) {
    for (PUEmitter* emitter : _emitters) {
        if (!emitter->markedForEmission) emitFromEmitter(emitter, emitter->requestedParticleCount(delta), delta);
    }
}

void PUParticleSystem3D::emitFromEmitter(PUEmitter* emitter, unsigned int count, float delta) {
    if (_state == State::STOPPED) return;
    switch (emitter->emitsType) {
    case PUParticle3D::VISUAL:
        emitIntoPool(_particlePool, emitter, count, delta);
        break;
    case PUParticle3D::TECHNIQUE:
        emitIntoPool(_emittedSystemPools[emitter->emitsName], emitter, count, delta);
        break;
    case PUParticle3D::EMITTER:
        emitIntoPool(_emittedEmitterPools[emitter->emitsName], emitter, count, delta);
        break;
    default:
        break;
    }
}

void PUParticleSystem3D::emitIntoPool(PUParticlePool& pool, PUEmitter* emitter, unsigned int count, float delta) {
    if (count == 0) return;
    const Vec3 scale = getDerivedScale();
    Mat4 rotation;
    Mat4::createRotation(getDerivedOrientation(), &rotation);
    const float step = delta / static_cast<float>(count);
    float t = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        PUParticle3D* particle = asPU(pool.takeFree());
        if (!particle) break;
        particle->initForEmission();
        emitter->initEmittedParticle(particle);
        rotation.transformVector(&particle->direction);
        rotation.transformVector(&particle->cold().initialDirection);
        for (Particle3DAffector* affector : _affectors)
            if (affector->isEnabled()) static_cast<PUAffector*>(affector)->initEmittedParticle(particle);
        for (PUListener* listener : _listeners) listener->onParticleEmitted(this, particle);
        addTo(particle->position, scaled(particle->direction, scale, _particleSystemScaleVelocity * t));
        t += step;
    }
}

void PUParticleSystem3D::beginFrameComponents(float delta) {
    for (PUEmitter* emitter : _emitters)
        if (!emitter->isDone()) emitter->beginFrame(delta);
    for (Particle3DAffector* affector : _affectors)
        if (affector->isEnabled()) static_cast<PUAffector*>(affector)->beginFrame(delta);
    for (PUObserver* observer : _observers)
        if (observer->isEnabled()) observer->beginFrame(delta);
    for (auto& entry : _emittedEmitterPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUEmitter*>(asPU(record)->cold().emittedObject)->beginFrame(delta);
    for (auto& entry : _emittedSystemPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUParticleSystem3D*>(asPU(record)->cold().emittedObject)->beginFrameComponents(delta);
}

void PUParticleSystem3D::endFrameComponents(float delta) {
    for (PUEmitter* emitter : _emitters)
        if (emitter->isEnabled()) emitter->endFrame(delta);
    for (Particle3DAffector* affector : _affectors)
        if (affector->isEnabled()) static_cast<PUAffector*>(affector)->endFrame(delta);
    for (PUObserver* observer : _observers)
        if (observer->isEnabled()) observer->endFrame(delta);
    for (auto& entry : _emittedEmitterPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUEmitter*>(asPU(record)->cold().emittedObject)->endFrame(delta);
    for (auto& entry : _emittedSystemPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUParticleSystem3D*>(asPU(record)->cold().emittedObject)->endFrameComponents(delta);
}

void PUParticleSystem3D::updateParticles(float delta) {
    bool firstActive = true;
    bool firstParticle = true;
    // Held for the pass: what a particle's events do may hand the system another render.
    PURender* render = getPURender();
    if (render) {
        render->retain();
        render->beginTracking();
    }
    processPool(_particlePool, firstActive, firstParticle, delta);
    for (auto& entry : _emittedEmitterPools) processPool(entry.second, firstActive, firstParticle, delta);
    for (auto& entry : _emittedSystemPools) processPool(entry.second, firstActive, firstParticle, delta);
    if (render) {
        render->endTracking();
        render->release();
    }
}

template <bool plain, bool unitScale>
__attribute__((always_inline)) inline void PUParticleSystem3D::moveParticle(PUParticle3D* particle,
                                                                            const MotionFrame& motion) {
    if (particle->frozen) return;
    const bool emittedNow = particle->hasEventFlags(PUParticle3D::EVENT_EMITTED);
    // The carrying emitter moves its particle itself, so it is asked even when nothing keeps local.
    if (!emittedNow && !(particle->sourceEmitter && particle->sourceEmitter->carryParticle(particle)) && !plain &&
        motion.keepLocalDiff)
        addTo(particle->position, *motion.keepLocalDiff);
    if (!plain && motion.rotatingParent) motion.rotatingParent->rotationOffset(particle->position);
    if (emittedNow) return;
    if (!plain && motion.capVelocity && particle->calculateVelocity() > _maxVelocity) {
        const float length = particle->direction.length();
        if (length > 0.0f) {
            const float f = _maxVelocity / length;
            particle->direction = Vec3(particle->direction.x * f, particle->direction.y * f, particle->direction.z * f);
        }
    }
    // A direction times a scale of 1 is the direction.
    const Vec3& d = particle->direction;
    addTo(particle->position, unitScale ? Vec3(d.x * motion.factor, d.y * motion.factor, d.z * motion.factor)
                                        : scaled(d, motion.scale, motion.factor));
}

template <bool starts, bool plain, bool pushed, bool grown, bool coloured, bool unitScale>
size_t PUParticleSystem3D::finishRun(Particle3D* const* run, size_t count, const MotionFrame& motion, const Vec3& push,
                                     const Vec3& growth, const PUColourRamp* ramp, float delta) {
    const MotionFrame frame = motion; // copies the particles' stores cannot reach stay in registers
    const Vec3 step = push;
    const PUSizeGrowth grow(growth);
#ifdef __SSE2__
    // t - delta is t + -delta bit for bit: forceUpdate takes only finite steps.
    if (plain && count > 0 && recordLanesFit(*asPU(run[0]))) {
        const __m128 stepAndLife = _mm_setr_ps(step.x, step.y, step.z, -delta);
        const __m128 scale = _mm_setr_ps(frame.scale.x, frame.scale.y, frame.scale.z, 0.0f);
        const __m128 factor = _mm_set1_ps(frame.factor);
        // The last emitter seen not to carry its particles: most runs come from one or two emitters.
        const PUEmitter* notCarrying = nullptr;
#pragma GCC unroll 2
        for (size_t i = 0; i < count; ++i) {
            PUParticle3D* particle = asPU(run[i]);
            if (starts) {
                if (!joinsRun(particle, delta)) return i;
                particle->timeFraction = particle->lifeFraction();
            }
            // Read before the growth's byte store to ownSize, which a wider load just after could not take
            // from the store queue.
            uint64_t flagsAndFrozen;
            std::memcpy(&flagsAndFrozen, &particle->eventFlags, sizeof flagsAndFrozen);
            if (grown) grow.apply(particle);
            float* directionAndLife = &particle->direction.x;
            __m128 d = _mm_loadu_ps(directionAndLife);
            if (pushed) {
                d = _mm_add_ps(d, stepAndLife);
                _mm_storeu_ps(directionAndLife, d);
            } else {
                particle->timeToLive -= delta;
            }
            // Loaded before the colour after it is stored: the load takes colour.x as well.
            __m128 position = _mm_loadu_ps(&particle->position.x);
            if (coloured) particle->colour = ramp->colourAt<false>(particle->timeFraction);
            storeVec3(particle->latestPosition, position);
            if (!(flagsAndFrozen & kStaysPut)) {
                PUEmitter* source = particle->sourceEmitter;
                if (source != notCarrying) {
                    if (source && source->carryParticle(particle))
                        position = _mm_loadu_ps(&particle->position.x);
                    else
                        notCarrying = source;
                }
                const __m128 move = unitScale ? _mm_mul_ps(d, factor) : _mm_mul_ps(_mm_mul_ps(d, scale), factor);
                storeVec3(particle->position, _mm_add_ps(position, move));
            }
            particle->eventFlags &= PUParticle3D::EVENT_EXPIRED;
        }
        return count;
    }
#endif
    for (size_t i = 0; i < count; ++i) {
        PUParticle3D* particle = asPU(run[i]);
        if (starts) {
            if (!joinsRun(particle, delta)) return i;
            particle->timeFraction = particle->lifeFraction();
        }
        if (grown) grow.apply(particle);
        if (coloured) particle->colour = ramp->colourAt<false>(particle->timeFraction);
        if (pushed) particle->direction += step;
        particle->latestPosition = particle->position;
        moveParticle<plain, unitScale>(particle, frame);
        particle->eventFlags &= PUParticle3D::EVENT_EXPIRED;
        particle->timeToLive -= delta;
    }
    return count;
}

PUParticleSystem3D::MotionFrame PUParticleSystem3D::motionFrame(float delta) {
    MotionFrame motion;
    motion.scale = getDerivedScale();
    motion.factor = _particleSystemScaleVelocity * delta;
    PUParticleSystem3D* parent = _parentParticleSystem;
    if (_keepLocal)
        motion.keepLocalDiff = &_latestPositionDiff;
    else if (parent && parent->_keepLocal)
        motion.keepLocalDiff = &parent->_latestPositionDiff;
    if (parent && parent->_keepLocal && !_keepLocal && _render && !getPURender()->rotatesWithNode())
        motion.rotatingParent = parent;
    motion.capVelocity = _maxVelocitySet;
    return motion;
}

bool PUParticleSystem3D::canProcessInRuns(bool emittersUpdate, const PURender* render) const {
    if (emittersUpdate || render) return false;
    for (const PUObserver* observer : _observers)
        if (observer->isEnabled()) return false;
    for (const Particle3DAffector* affector : _affectors)
        if (affector->isEnabled() && !static_cast<const PUAffector*>(affector)->affectsParticlesApart()) return false;
    return true;
}

namespace {
// How many of the `ahead` particles from the first on join its run, each given its life fraction as
// process() gives it without behaviours. A call of its own keeps delta and the particle in registers.
[[gnu::noinline]] size_t startRun(Particle3D* const* run, size_t ahead, float delta) {
    PUParticle3D* first = asPU(run[0]);
    first->timeFraction = first->lifeFraction();
    size_t count = 1;
#pragma GCC unroll 2
    for (; count < ahead; ++count) {
        PUParticle3D* particle = asPU(run[count]);
        if (!joinsRun(particle, delta)) break;
        particle->timeFraction = particle->lifeFraction();
    }
    return count;
}
} // namespace

void PUParticleSystem3D::processPool(PUParticlePool& pool, bool& firstActive, bool& firstParticle, float delta) {
    const MotionFrame motion = motionFrame(delta);
    // Components that do nothing per particle are not called per particle.
    PURender* render = getPURender();
    if (render && !render->tracksParticles()) render = nullptr;
    const bool emittersUpdate =
        std::any_of(_emitters.begin(), _emitters.end(), [](const PUEmitter* e) { return e->updatesParticles(); });
    if (&pool != &_particlePool || !canProcessInRuns(emittersUpdate, render)) {
        for (Particle3D* record = pool.first(); record; record = pool.next())
            processRecord(pool, asPU(record), firstActive, firstParticle, emittersUpdate, render, motion, delta);
        return;
    }
    // Visual particles whose every step touches only themselves: taken in runs, straight from the pool's
    // records ahead of the cursor, that each affector takes in one call. A particle that expires or has
    // behaviours goes the whole way on its own, after the run before it.
    bool inRuns = true;
    for (Particle3D* record = pool.first(); record;) {
        PUParticle3D* particle = asPU(record);
        if (!inRuns || !joinsRun(particle, delta)) {
            processRecord(pool, particle, firstActive, firstParticle, emittersUpdate, render, motion, delta);
            // An expiry's listeners may have switched on a component that needs the particle-by-particle order.
            inRuns = inRuns && canProcessInRuns(emittersUpdate, render);
            record = pool.next();
            continue;
        }
        // A short run is still in the cache when the next affector and the motion step come to it.
        Particle3D* const* run = pool.fromCursor();
        const size_t ahead = std::min(pool.countFromCursor(), kRunLength);
        const size_t count = processRun(run, ahead, firstActive, firstParticle, motion, delta);
        record = pool.skip(count);
    }
}

template <size_t... which>
constexpr std::array<PUParticleSystem3D::Finish, sizeof...(which)>
PUParticleSystem3D::finishTable(std::index_sequence<which...>) {
    return {{&PUParticleSystem3D::finishRun<(which & 32) != 0, (which & 16) != 0, (which & 8) != 0, (which & 4) != 0,
                                            (which & 2) != 0, (which & 1) != 0>...}};
}

size_t PUParticleSystem3D::processRun(Particle3D* const* run, size_t ahead, bool& firstActive, bool& firstParticle,
                                      const MotionFrame& motion, float delta) {
    firstParticle = false;
    // The last affector that only pushes every particle the same way, with none after it that reads or
    // writes direction, and the last that only grows every particle the same way, with none after it that
    // reads or writes sizes: their work is left to the motion step, which has the particle's lines at hand.
    const size_t none = _affectors.size();
    size_t folded = none;
    Vec3 push;
    for (size_t i = _affectors.size(); i-- > 0;) {
        const auto* affector = static_cast<const PUAffector*>(_affectors[i]);
        if (!affector->isEnabled()) continue;
        if (affector->pushesUniformly(&push)) folded = i;
        if (folded == i || affector->touchesDirection()) break;
    }
    size_t grower = none;
    Vec3 growth;
    for (size_t i = _affectors.size(); i-- > 0;) {
        const auto* affector = static_cast<const PUAffector*>(_affectors[i]);
        if (!affector->isEnabled()) continue;
        if (affector->growsUniformly(delta, &growth)) grower = i;
        if (grower == i || affector->touchesSize()) break;
    }
    size_t colourer = none;
    const std::vector<std::pair<float, Vec4>>* colours = nullptr;
    for (size_t i = _affectors.size(); i-- > 0;) {
        const auto* affector = static_cast<const PUAffector*>(_affectors[i]);
        if (!affector->isEnabled()) continue;
        if ((colours = affector->coloursByLife())) colourer = i;
        if (colourer == i || affector->touchesColour()) break;
    }
    // Made only for a run that takes it.
    alignas(PUColourRamp) unsigned char rampBytes[sizeof(PUColourRamp)];
    const PUColourRamp* ramp = colourer != none ? new (rampBytes) PUColourRamp(*colours) : nullptr;
    // With no affector left outside the motion step the run is found as it is finished, in one pass.
    const auto leftOutside = [&](size_t i) {
        return i != folded && i != grower && i != colourer && _affectors[i]->isEnabled();
    };
    bool outside = false;
    for (size_t i = 0; i < _affectors.size(); ++i) outside = outside || leftOutside(i);
    size_t count = ahead;
    if (outside) {
        count = startRun(run, ahead, delta);
        for (size_t i = 0; i < _affectors.size(); ++i)
            if (leftOutside(i))
                static_cast<PUAffector*>(_affectors[i])->processActiveRange(run, count, delta, firstActive);
    }
    firstActive = false;
    static constexpr auto finishes = finishTable(std::make_index_sequence<64>());
    const bool unitScale = motion.scale.x == 1.0f && motion.scale.y == 1.0f && motion.scale.z == 1.0f;
    // By starts, plain, pushed, grown, coloured and unit scale, in that order of bits.
    const size_t which = (outside ? 0 : 32) + (motion.plain() ? 16 : 0) + (folded != none ? 8 : 0) +
                         (grower != none ? 4 : 0) + (ramp ? 2 : 0) + (unitScale ? 1 : 0);
    return (this->*finishes[which])(run, count, motion, push, growth, ramp, delta);
}

void PUParticleSystem3D::processRecord(PUParticlePool& pool, PUParticle3D* particle, bool& firstActive,
                                       bool& firstParticle, bool emittersUpdate, PURender* render,
                                       const MotionFrame& motion, float delta) {
    if (particle->timeToLive < delta) {
        particle->addEventFlags(PUParticle3D::EVENT_EXPIRED);
        expireRecord(particle, delta);
        pool.recycleCurrent();
    } else {
        particle->process(delta);
        if (emittersUpdate)
            for (PUEmitter* emitter : _emitters)
                if (emitter->isEnabled() && !emitter->markedForEmission) emitter->updateParticle(particle, delta);
        for (Particle3DAffector* affector : _affectors)
            if (affector->isEnabled())
                static_cast<PUAffector*>(affector)->applyToParticle(particle, delta, firstActive);
        if (render) render->trackParticle(particle, delta, firstActive);
        if (_isEnabled) {
            if (particle->kind == PUParticle3D::TECHNIQUE) {
                auto* technique = static_cast<PUParticleSystem3D*>(particle->cold().emittedObject);
                technique->setPosition3D(particle->position);
                technique->setRotationQuat(particle->cold().orientation);
                technique->forceUpdate(delta);
            } else if (particle->kind == PUParticle3D::EMITTER) {
                auto* emitter = static_cast<PUEmitter*>(particle->cold().emittedObject);
                emitter->position = particle->position;
                emitFromEmitter(emitter, emitter->requestedParticleCount(delta), delta);
            }
        }
        firstActive = false;
        particle->latestPosition = particle->position;
        moveParticle<false>(particle, motion);
    }
    for (PUObserver* observer : _observers)
        if (observer->isEnabled()) observer->observeParticle(particle, delta, firstParticle);
    particle->eventFlags &= PUParticle3D::EVENT_EXPIRED;
    particle->timeToLive -= delta;
    firstParticle = false;
}

void PUParticleSystem3D::expireRecord(PUParticle3D* particle, float delta) {
    if (particle->kind == PUParticle3D::TECHNIQUE)
        static_cast<PUParticleSystem3D*>(particle->cold().emittedObject)->releasePrepared();
    else if (particle->kind == PUParticle3D::EMITTER)
        static_cast<PUEmitter*>(particle->cold().emittedObject)->releaseResources();
    particle->initForExpiration(delta);
    for (PUListener* listener : _listeners) listener->onParticleExpired(this, particle);
}

void PUParticleSystem3D::calulateRotationOffset() {
    if (_markedForEmission && _parentParticleSystem)
        _rotationCentre = _parentParticleSystem->getDerivedPosition();
    else
        _rotationCentre = getDerivedPosition();
    Quaternion inverse = _latestOrientation;
    inverse.inverse();
    _rotationOffset = getDerivedOrientation();
    _rotationOffset.multiply(inverse);
}

void PUParticleSystem3D::rotationOffset(Vec3& position) const {
    Mat4 rotation;
    Mat4::createRotation(_rotationOffset, &rotation);
    Vec3 local(position.x - _rotationCentre.x, position.y - _rotationCentre.y, position.z - _rotationCentre.z);
    rotation.transformVector(&local);
    position = Vec3(_rotationCentre.x + local.x, _rotationCentre.y + local.y, _rotationCentre.z + local.z);
}

void PUParticleSystem3D::decomposeWorld(Vec3* scale, Quaternion* rotation, Vec3* translation) {
    getNodeToWorldTransform().decompose(scale, rotation, translation);
}

Vec3 PUParticleSystem3D::getDerivedPosition() {
    if (_markedForEmission) return getPosition3D();
    const Mat4 world = getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

Quaternion PUParticleSystem3D::getDerivedOrientation() {
    if (_markedForEmission) return getRotationQuat();
    Quaternion q;
    decomposeWorld(nullptr, &q, nullptr);
    return q;
}

Vec3 PUParticleSystem3D::getDerivedScale() {
    if (_markedForEmission) return Vec3(getScaleX(), getScaleY(), getScaleZ());
    Vec3 s;
    decomposeWorld(&s, nullptr, nullptr);
    return s;
}

int PUParticleSystem3D::getAliveParticleCount() const {
    size_t count = _particlePool.activeCount();
    for (const auto& entry : _emittedEmitterPools) count += entry.second.activeCount();
    for (const auto& entry : _emittedSystemPools) {
        count += entry.second.activeCount();
        for (Particle3D* record : entry.second.active())
            count += static_cast<size_t>(
                static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(record)->cold().emittedObject)
                    ->getAliveParticleCount());
    }
    return static_cast<int>(count);
}

void PUParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_isEnabled || getAliveParticleCount() <= 0) return;
    if (_render) _render->drawParticles(renderer, transform, this);
    for (auto& entry : _emittedSystemPools)
        for (Particle3D* record : entry.second.active())
            static_cast<PUParticleSystem3D*>(asPU(record)->cold().emittedObject)->draw(renderer, transform, flags);
}

void PUParticleSystem3D::clearAllParticles() {
    _particlePool.recycleAll();
    for (auto& entry : _emittedEmitterPools) entry.second.recycleAll();
    for (auto& entry : _emittedSystemPools) entry.second.recycleAll();
}

void PUParticleSystem3D::removeAllEmitter() { releaseAllDetached(_emitters); }
void PUParticleSystem3D::removeAllObserver() { releaseAllDetached(_observers); }
void PUParticleSystem3D::removeAllBehaviourTemplate() { releaseAllDetached(_behaviourTemplates); }

void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    if (!emitter || std::find(_emitters.begin(), _emitters.end(), emitter) != _emitters.end()) return;
    emitter->particleSystem = this;
    emitter->retain();
    _emitters.push_back(emitter);
}

void PUParticleSystem3D::addObserver(PUObserver* observer) {
    if (!observer || std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) return;
    observer->retain();
    observer->particleSystem = this;
    _observers.push_back(observer);
}

void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {
    if (!behaviour ||
        std::find(_behaviourTemplates.begin(), _behaviourTemplates.end(), behaviour) != _behaviourTemplates.end())
        return;
    behaviour->retain();
    behaviour->particleSystem = this;
    _behaviourTemplates.push_back(behaviour);
}

void PUParticleSystem3D::addListener(PUListener* listener) {
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) _listeners.erase(found);
}

PUEmitter* PUParticleSystem3D::getEmitter(const std::string& name) const { return findByName(_emitters, name); }
PUObserver* PUParticleSystem3D::getObserver(const std::string& name) const { return findByName(_observers, name); }
PUAffector* PUParticleSystem3D::getAffector(const std::string& name) const {
    for (Particle3DAffector* affector : _affectors) {
        auto* pu = static_cast<PUAffector*>(affector);
        if (pu->name == name) return pu;
    }
    return nullptr;
}

void PUParticleSystem3D::emitNow(PUEmitter* emitter, unsigned int count) {
    if (_isEnabled) emitFromEmitter(emitter, count, 0.0f);
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* target) {
    if (!target) return;
    target->removeAllEmitter();
    target->removeAllAffector();
    target->removeAllObserver();
    target->removeAllBehaviourTemplate();
    target->removeAllListener();
    target->deleteAllRecords();
    target->setName(getName());
    target->_state = _state;
    target->_particleQuota = _particleQuota;
    target->_blend = _blend;
    target->_keepLocal = _keepLocal;
    target->_isEnabled = _isEnabled;
    if (_render) target->setRender(getPURender()->clone());
    for (Particle3DAffector* affector : _affectors) {
        auto* source = static_cast<PUAffector*>(affector);
        PUAffector* copy = PUAffectorRegistry::getInstance()->makeAffector(source->affectorType);
        if (!copy) continue;
        source->copyAttributesTo(copy);
        target->addAffector(copy);
    }
    for (PUEmitter* emitter : _emitters) {
        PUEmitter* copy = PUEmitterRegistry::getInstance()->createEmitter(emitter->emitterType);
        if (!copy) continue;
        emitter->copyAttributesTo(copy);
        target->addEmitter(copy);
    }
    for (PUObserver* observer : _observers) {
        PUObserver* copy = PUObserverRegistry::getInstance()->createObserver(observer->observerType);
        if (!copy) continue;
        observer->copyAttributesTo(copy);
        target->addObserver(copy);
    }
    for (PUBehaviour* behaviour : _behaviourTemplates) target->addBehaviourTemplate(behaviour->clone());
    target->_emittedEmitterQuota = _emittedEmitterQuota;
    target->_emittedSystemQuota = _emittedSystemQuota;
    target->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    target->_defaultWidth = _defaultWidth;
    target->_defaultHeight = _defaultHeight;
    target->_defaultDepth = _defaultDepth;
    target->_maxVelocity = _maxVelocity;
    target->_maxVelocitySet = _maxVelocitySet;
    target->_materialName = _materialName;
    target->_markedForEmission = _markedForEmission;
    target->_parentParticleSystem = _parentParticleSystem;
    target->_prepared = false;
}

PUParticleSystem3D* PUParticleSystem3D::clone() {
    PUParticleSystem3D* copy = create();
    copyAttributesTo(copy);
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<PUParticleSystem3D*>(child);
        if (system) copy->addChild(system->clone());
    }
    return copy;
}

} // namespace talvik2d
