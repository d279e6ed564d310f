#include "PUSlaveEmitter.h"

#include <functional>
#include <unordered_set>

#include "PUBehaviour.h"
#include "PUParticleSystem3D.h"
#include "PUScriptKeywords.h"

namespace talvik2d {

PUSlaveEmitter* PUSlaveEmitter::create() { return puCreateAutoreleased<PUSlaveEmitter>(); }

// A disabled slave never hears its release, and a clone may go before its master: either way the
// master must not keep calling a listener that no longer exists.
PUSlaveEmitter::~PUSlaveEmitter() { stopListening(); }

void PUSlaveEmitter::stopListening() {
    if (_listenedTo) _listenedTo->removeListener(this);
    _listenedTo = nullptr;
}

namespace {
// Every record of a technique, active and free, in each of its pools.
void forEachRecord(PUParticleSystem3D* technique, const std::function<void(PUParticle3D*)>& visit) {
    auto walk = [&](const PUParticlePool& pool) {
        for (Particle3D* record : pool.active()) visit(static_cast<PUParticle3D*>(record));
        for (Particle3D* record : pool.freeList()) visit(static_cast<PUParticle3D*>(record));
    };
    walk(technique->getParticlePool());
    for (const auto& entry : technique->getEmittedEmitterPools()) walk(entry.second);
    for (const auto& entry : technique->getEmittedSystemPools()) walk(entry.second);
}
} // namespace

void PUSlaveEmitter::onListenedSystemDestroyed(PUParticleSystem3D* system) {
    if (system != _listenedTo) return;
    _listenedTo = nullptr;
    masterParticle = nullptr;
    // The master's records go with it: slave particles that follow one of them stay where they are.
    PUParticleSystem3D* own = getSystem();
    if (!own || own == system) return;
    std::unordered_set<const PUParticle3D*> dying;
    forEachRecord(system, [&](PUParticle3D* record) { dying.insert(record); });
    forEachRecord(own, [&](PUParticle3D* record) {
        for (PUBehaviour* behaviour : record->behaviours()) {
            if (behaviour->behaviourType != "Slave") continue;
            auto* slave = static_cast<PUSlaveBehaviour*>(behaviour);
            if (dying.count(slave->masterParticle)) slave->masterParticle = nullptr;
        }
    });
}

PUParticleSystem3D* PUSlaveEmitter::findMasterTechnique() const {
    PUParticleSystem3D* technique = getSystem();
    PUParticleSystem3D* parent = technique ? technique->getParentParticleSystem() : nullptr;
    if (!parent) return nullptr;
    for (Node* child : parent->getChildren()) {
        auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
        if (sibling && sibling->getName() == masterTechniqueName) return sibling;
    }
    return nullptr;
}

void PUSlaveEmitter::listenToMaster() {
    PUParticleSystem3D* master = findMasterTechnique();
    if (master == _listenedTo) return;
    stopListening();
    if (master) master->addListener(this);
    _listenedTo = master;
}

// Listening from the start: a master stepped before this technique's first frame (an earlier sibling)
// would otherwise emit its first particles unheard.
void PUSlaveEmitter::onSystemStart() {
    PUEmitter::onSystemStart();
    setEnabled(false);
    listenToMaster();
}

void PUSlaveEmitter::prepareResources() {
    PUEmitter::prepareResources();
    listenToMaster();
    _isEnabled = false;
}

void PUSlaveEmitter::releaseResources() {
    PUEmitter::releaseResources();
    stopListening();
}

PUEmitter* PUSlaveEmitter::clone() {
    PUEmitter* copy = create();
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PUSlaveEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    auto* slave = static_cast<PUSlaveEmitter*>(target);
    slave->masterTechniqueName = masterTechniqueName;
    slave->masterEmitterName = masterEmitterName;
    slave->masterEmitterNameSet = masterEmitterNameSet;
}

void PUSlaveEmitter::setMasterEmitterName(const std::string& name) {
    masterEmitterName = name;
    masterEmitterNameSet = true;
}

void PUSlaveEmitter::onParticleEmitted(PUParticleSystem3D*, PUParticle3D* particle) {
    // A slave of its own technique (or of a technique that follows it back) would trigger itself
    // without end: a particle emitted from inside a trigger triggers nothing.
    if (_emitting) return;
    if (masterEmitterNameSet && (!particle->sourceEmitter || particle->sourceEmitter->name != masterEmitterName))
        return;
    masterPosition = particle->position;
    masterDirection = particle->direction;
    masterParticle = particle;
    PUParticleSystem3D* technique = getSystem();
    if (!technique) return;
    // Heard before this technique's first frame: its pools are filled now.
    if (!technique->isPrepared()) technique->ensurePrepared();
    _emitting = true;
    _isEnabled = true;
    technique->emitNow(this, 1);
    _isEnabled = false;
    _emitting = false;
}

void PUSlaveEmitter::initParticlePosition(PUParticle3D* particle) {
    particle->position = masterPosition;
    particle->cold().initialPosition = masterPosition;
}

void PUSlaveEmitter::initParticleDirection(PUParticle3D* particle) {
    particle->direction = masterDirection;
    particle->cold().initialDirection = masterDirection;
    particle->cold().initialDirectionLength = masterDirection.length();
    for (PUBehaviour* behaviour : particle->behaviours())
        if (behaviour->behaviourType == "Slave")
            static_cast<PUSlaveBehaviour*>(behaviour)->masterParticle = masterParticle;
}

bool PUSlaveEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* slave = puParentContextAs<PUSlaveEmitter>(node);
    if (!slave) return false;
    const bool technique = puIs(property->name, KW_MASTER_TECHNIQUE_NAME);
    if (!technique && !puIs(property->name, KW_MASTER_EMITTER_NAME)) return false;
    std::string value;
    if (!checkPropertyValues(compiler, property, 0, VK_STRING) || !readString(property->values.front(), &value))
        return false;
    if (technique)
        slave->setMasterTechniqueName(value);
    else
        slave->setMasterEmitterName(value);
    return true;
}

} // namespace talvik2d
