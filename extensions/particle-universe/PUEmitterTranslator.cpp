#include "PUDynamicAttribute.h"
#include "PUEmitter.h"
#include "PUMeshSurfaceEmitter.h"
#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "PUScriptKeywords.h"
#include "PUScriptTranslator.h"
#include "PUShapeEmitters.h"
#include "PUSlaveEmitter.h"

namespace talvik2d {

namespace {
struct EmitterType {
    const char* name;
    PUEmitter* (*create)();
    PUScriptTranslator* translator;
};

template <class T> PUEmitter* makeEmitter() { return T::create(); }

const std::vector<EmitterType>& emitterTypes() {
    static ZQPUBoxEmitterTranslator box;
    static PUCircleEmitterTranslator circle;
    static PULineEmitterTranslator line;
    static PUPointEmitterTranslator point;
    static PUPositionEmitterTranslator position;
    static PUSphereSurfaceEmitterTranslator sphere;
    static PUMeshSurfaceEmitterTranslator meshSurface;
    static PUSlaveEmitterTranslator slave;
    static const std::vector<EmitterType> types = {
        {"Box", makeEmitter<ZQPUBoxEmitter>, &box},
        {"Circle", makeEmitter<PUCircleEmitter>, &circle},
        {"Line", makeEmitter<PULineEmitter>, &line},
        {"MeshSurface", makeEmitter<PUMeshSurfaceEmitter>, &meshSurface},
        {"Point", makeEmitter<PUPointEmitter>, &point},
        {"Position", makeEmitter<PUPositionEmitter>, &position},
        {"Slave", makeEmitter<PUSlaveEmitter>, &slave},
        {"SphereSurface", makeEmitter<PUSphereSurfaceEmitter>, &sphere},
    };
    return types;
}

const EmitterType* typeNamed(const std::string& name) {
    for (const EmitterType& type : emitterTypes())
        if (name == type.name) return &type;
    return nullptr;
}

using Setter = void (PUEmitter::*)(PUDynamicAttribute*);

// The attributes that take a dynamic value, in object form or as a property with one real.
Setter dynamicSetter(const std::string& word) {
    static const std::pair<int, Setter> table[] = {
        {KW_EMISSION_RATE, &PUEmitter::setEmissionRate},
        {KW_TIME_TO_LIVE, &PUEmitter::setParticleTimeToLive},
        {KW_MASS, &PUEmitter::setParticleMass},
        {KW_VELOCITY, &PUEmitter::setParticleVelocity},
        {KW_DURATION, &PUEmitter::setDuration},
        {KW_REPEAT_DELAY, &PUEmitter::setRepeatDelay},
        {KW_ANGLE, &PUEmitter::setParticleAngle},
        {KW_ALL_PARTICLE_DIMENSIONS, &PUEmitter::setParticleAllDimensions},
        {KW_PARTICLE_WIDTH, &PUEmitter::setParticleWidth},
        {KW_PARTICLE_HEIGHT, &PUEmitter::setParticleHeight},
        {KW_PARTICLE_DEPTH, &PUEmitter::setParticleDepth},
    };
    for (const auto& entry : table)
        if (puIs(word, entry.first)) return entry.second;
    return nullptr;
}

// Applies a common emitter property; false when the name is not a common keyword.
bool commonProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, PUEmitter* emitter) {
    using T = PUScriptTranslator;
    const std::string& name = property->name;
    const auto& values = property->values;
    const PUAbstractNode* first = values.empty() ? nullptr : values.front();
    auto check = [&](PUValueKind kind) { return T::checkPropertyValues(compiler, property, 0, kind); };
    bool b;
    float f;
    unsigned int u;
    Vec3 v;
    Quaternion q;
    Vec4 c;
    if (puIs(name, KW_ENABLED)) {
        if (check(VK_BOOL) && T::readBool(first, &b)) emitter->setEnabled(b);
    } else if (puIs(name, KW_POSITION)) {
        if (check(VK_VECTOR3) && T::readVector3(values.begin(), values.end(), &v, 3)) emitter->position = v;
    } else if (puIs(name, KW_DIRECTION)) {
        if (check(VK_VECTOR3) && T::readVector3(values.begin(), values.end(), &v, 3)) emitter->setParticleDirection(v);
    } else if (puIs(name, KW_ORIENTATION)) {
        if (check(VK_QUATERNION) && T::readQuaternion(values.begin(), values.end(), &q, 4))
            emitter->setParticleOrientation(q);
    } else if (puIs(name, KW_START_ORIENTATION_RANGE) || puIs(name, KW_RANGE_START_ORIENTATION)) {
        if (check(VK_QUATERNION) && T::readQuaternion(values.begin(), values.end(), &q, 4))
            emitter->setParticleOrientationRangeStart(q);
    } else if (puIs(name, KW_END_ORIENTATION_RANGE) || puIs(name, KW_RANGE_END_ORIENTATION)) {
        if (check(VK_QUATERNION) && T::readQuaternion(values.begin(), values.end(), &q, 4))
            emitter->setParticleOrientationRangeEnd(q);
    } else if (puIs(name, KW_START_TEXTURE_COORDS_RANGE) || puIs(name, KW_START_TEXTURE_COORDS)) {
        if (check(VK_UINT) && T::readUInt(first, &u))
            emitter->setParticleTextureCoordsRangeStart(static_cast<uint16_t>(u));
    } else if (puIs(name, KW_END_TEXTURE_COORDS_RANGE) || puIs(name, KW_END_TEXTURE_COORDS)) {
        if (check(VK_UINT) && T::readUInt(first, &u))
            emitter->setParticleTextureCoordsRangeEnd(static_cast<uint16_t>(u));
    } else if (puIs(name, KW_TEXTURE_COORDS)) {
        if (check(VK_UINT) && T::readUInt(first, &u)) emitter->setParticleTextureCoords(static_cast<uint16_t>(u));
    } else if (puIs(name, KW_START_COLOUR_RANGE)) {
        if (check(VK_COLOUR) && T::readVector4(values.begin(), values.end(), &c, 4))
            emitter->setParticleColourRangeStart(c);
    } else if (puIs(name, KW_END_COLOUR_RANGE)) {
        if (check(VK_COLOUR) && T::readVector4(values.begin(), values.end(), &c, 4))
            emitter->setParticleColourRangeEnd(c);
    } else if (puIs(name, KW_COLOUR)) {
        if (check(VK_COLOUR) && T::readVector4(values.begin(), values.end(), &c, 4)) emitter->setParticleColour(c);
    } else if (Setter setter = dynamicSetter(name)) {
        if (check(VK_REAL) && T::readFloat(first, &f)) (emitter->*setter)(new PUDynamicAttributeFixed(f));
    } else if (puIs(name, KW_EMITS)) {
        if (!T::checkMaxValueCount(compiler, property, KW_EMITS, 2) || values.empty()) return true;
        std::string kind;
        if (T::readString(first, &kind)) {
            if (puIs(kind, KW_VISUAL_PARTICLE))
                emitter->emitsType = PUParticle3D::VISUAL;
            else if (puIs(kind, KW_TECHNIQUE_PARTICLE))
                emitter->emitsType = PUParticle3D::TECHNIQUE;
            else if (puIs(kind, KW_EMITTER_PARTICLE))
                emitter->emitsType = PUParticle3D::EMITTER;
            else if (puIs(kind, KW_AFFECTOR_PARTICLE))
                emitter->emitsType = PUParticle3D::AFFECTOR;
            else if (puIs(kind, KW_SYSTEM_PARTICLE))
                emitter->emitsType = PUParticle3D::SYSTEM;
        }
        std::string emitted;
        if (values.size() == 2 && T::readString(values.back(), &emitted)) emitter->setEmitsName(emitted);
    } else if (puIs(name, KW_AUTO_DIRECTION)) {
        if (check(VK_BOOL) && T::readBool(first, &b)) emitter->setAutoDirection(b);
    } else if (puIs(name, KW_KEEP_LOCAL)) {
        if (check(VK_BOOL) && T::readBool(first, &b)) emitter->setKeepLocal(b);
    } else if (puIs(name, KW_FORCE_EMISSION)) {
        if (check(VK_BOOL) && T::readBool(first, &b)) emitter->setForceEmission(b);
    } else {
        return false;
    }
    return true;
}
} // namespace

PUEmitterRegistry* PUEmitterRegistry::getInstance() {
    static PUEmitterRegistry registry;
    return &registry;
}

PUScriptTranslator* PUEmitterRegistry::getTranslator(const std::string& type) const {
    const EmitterType* found = typeNamed(type);
    return found ? found->translator : nullptr;
}

PUEmitter* PUEmitterRegistry::createEmitter(const std::string& type) const {
    const EmitterType* found = typeNamed(type);
    return found ? found->create() : nullptr;
}

void PUEmitterTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    PUEmitterRegistry* registry = PUEmitterRegistry::getInstance();
    PUScriptTranslator* typeTranslator = registry->getTranslator(type);
    if (!typeTranslator) return;
    PUEmitter* built = registry->createEmitter(type);
    emitter = built;
    if (!built) return;
    built->emitterType = type;
    if (auto* parent = puParentContextAs<PUParticleSystem3D>(object)) parent->addEmitter(built);
    if (!object->values.empty()) {
        std::string name;
        readString(object->values.front(), &name);
        built->name = name;
    }
    object->context = built;
    for (PUAbstractNode* child : object->children) {
        if (child->kind == AN_OBJECT) {
            auto* childObject = static_cast<PUObjectAbstractNode*>(child);
            if (Setter setter = dynamicSetter(childObject->className)) {
                (built->*setter)(PUDynamicAttributeTranslator::translateAndTake(compiler, child));
            } else if (puIs(childObject->className, KW_CAMERA_DEPENDENCY)) {
            } else if (!typeTranslator->handleChildObject(compiler, child)) {
                dispatchObjectNode(compiler, child);
            }
        } else if (child->kind == AN_PROPERTY) {
            auto* property = static_cast<PUPropertyAbstractNode*>(child);
            if (!commonProperty(compiler, property, built) && !typeTranslator->handleChildProperty(compiler, child))
                reportUnexpectedProperty(compiler, child);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

} // namespace talvik2d
