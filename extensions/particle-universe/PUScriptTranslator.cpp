#include "PUScriptTranslator.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include "PUAffector.h"
#include "PUBehaviour.h"
#include "PUDynamicAttribute.h"
#include "PUMaterial.h"
#include "PUEventHandler.h"
#include "PUObserver.h"
#include "PUParticleSystem3D.h"
#include "PUScriptKeywords.h"
#include "PUSettings.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
// Scans one value of the atom's text with the format in the "C" locale.
template <class T> bool scanAtom(const PUAbstractNode* node, const char* format, T* out) {
    if (!node || node->kind != AN_ATOM) return false;
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    const int n = std::sscanf(static_cast<const PUAtomAbstractNode*>(node)->value.c_str(), format, out);
    if (cLocale) uselocale(previous);
    return n != 0 && n != EOF;
}

// Reads up to count numbers into components; true when count were read or the type's are all there.
bool readFloats(PUNodeIter first, PUNodeIter end, float* components, int componentCount, int count) {
    int read = 0;
    for (PUNodeIter it = first; it != end && read < count; ++it) {
        float value = 0.0f;
        if (!PUScriptTranslator::readFloat(*it, &value)) return false;
        if (read < componentCount) components[read] = value;
        ++read;
    }
    return read == count || read >= componentCount;
}

const PUObjectAbstractNode* parentObject(const PUAbstractNode* node) {
    return node->parent && node->parent->kind == AN_OBJECT ? static_cast<const PUObjectAbstractNode*>(node->parent)
                                                           : nullptr;
}

bool parentIs(const PUAbstractNode* node, int a, int b) {
    const PUObjectAbstractNode* parent = parentObject(node);
    return parent && (puIs(parent->className, a) || puIs(parent->className, b));
}
} // namespace

void PUScriptTranslator::translateNode(PUScriptCompiler*, PUAbstractNode*) {}
bool PUScriptTranslator::handleChildProperty(PUScriptCompiler*, PUAbstractNode*) { return false; }
bool PUScriptTranslator::handleChildObject(PUScriptCompiler*, PUAbstractNode*) { return false; }

bool PUScriptTranslator::readFloat(const PUAbstractNode* node, float* out) { return scanAtom(node, "%f", out); }
bool PUScriptTranslator::readInt(const PUAbstractNode* node, int* out) { return scanAtom(node, "%d", out); }
bool PUScriptTranslator::readUInt(const PUAbstractNode* node, unsigned int* out) { return scanAtom(node, "%u", out); }

bool PUScriptTranslator::readBool(const PUAbstractNode* node, bool* out) {
    if (!node || node->kind != AN_ATOM) return false;
    *out = static_cast<const PUAtomAbstractNode*>(node)->value == "true";
    return true;
}

bool PUScriptTranslator::readString(const PUAbstractNode* node, std::string* out) {
    if (!node || node->kind != AN_ATOM) return false;
    *out = static_cast<const PUAtomAbstractNode*>(node)->value;
    return true;
}

bool PUScriptTranslator::readVector2(PUNodeIter first, PUNodeIter end, Vec2* out, int count) {
    float c[2] = {out->x, out->y};
    const bool ok = readFloats(first, end, c, 2, count);
    out->x = c[0];
    out->y = c[1];
    return ok;
}

bool PUScriptTranslator::readVector3(PUNodeIter first, PUNodeIter end, Vec3* out, int count) {
    float c[3] = {out->x, out->y, out->z};
    const bool ok = readFloats(first, end, c, 3, count);
    out->set(c[0], c[1], c[2]);
    return ok;
}

bool PUScriptTranslator::readVector4(PUNodeIter first, PUNodeIter end, Vec4* out, int count) {
    float c[4] = {out->x, out->y, out->z, out->w};
    const bool ok = readFloats(first, end, c, 4, count);
    *out = Vec4(c[0], c[1], c[2], c[3]);
    return ok;
}

bool PUScriptTranslator::readQuaternion(PUNodeIter first, PUNodeIter end, Quaternion* out, int count) {
    float c[4] = {out->w, out->x, out->y, out->z};
    const bool ok = readFloats(first, end, c, 4, count);
    out->set(c[1], c[2], c[3], c[0]);
    return ok;
}

bool PUScriptTranslator::checkPropertyValues(PUScriptCompiler*, const PUPropertyAbstractNode* property, int,
                                             PUValueKind kind) {
    const auto& values = property->values;
    if (values.empty()) return false;
    const size_t n = values.size();
    switch (kind) {
    case VK_REAL: {
        float f;
        return n == 1 && readFloat(values.front(), &f);
    }
    case VK_BOOL: {
        bool b;
        return n == 1 && readBool(values.front(), &b);
    }
    case VK_UINT: {
        unsigned int u;
        return n == 1 && readUInt(values.front(), &u);
    }
    case VK_INT: {
        int i;
        return n == 1 && readInt(values.front(), &i);
    }
    case VK_STRING:
        return n == 1;
    case VK_VECTOR2: {
        Vec2 v;
        return n <= 2 && readVector2(values.begin(), values.end(), &v, 2);
    }
    case VK_VECTOR3: {
        Vec3 v;
        return n <= 3 && readVector3(values.begin(), values.end(), &v, 3);
    }
    case VK_VECTOR4: {
        Vec4 v;
        return n <= 4 && readVector4(values.begin(), values.end(), &v, 4);
    }
    case VK_QUATERNION: {
        Quaternion q;
        return n <= 4 && readQuaternion(values.begin(), values.end(), &q, 4);
    }
    case VK_COLOUR:
        return n == 3 || n == 4;
    }
    return true;
}

bool PUScriptTranslator::hasValues(PUScriptCompiler*, const PUPropertyAbstractNode* property) {
    return !property->values.empty();
}

bool PUScriptTranslator::checkMaxValueCount(PUScriptCompiler*, const PUPropertyAbstractNode* property, int,
                                            size_t maximum) {
    return property->values.size() <= maximum;
}

bool PUScriptTranslator::checkValueCountRange(PUScriptCompiler*, const PUPropertyAbstractNode* property, int,
                                              size_t minimum, size_t maximum) {
    const size_t n = property->values.size();
    return minimum <= n && n <= maximum;
}

void PUScriptTranslator::dispatchObjectNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->kind != AN_OBJECT) return;
    PUScriptTranslator* translator = PUTranslateManager::getInstance()->findTranslator(node);
    if (translator) translator->translateNode(compiler, node);
}

PUTranslateManager* PUTranslateManager::getInstance() {
    static PUTranslateManager manager;
    return &manager;
}

PUScriptTranslator* PUTranslateManager::findTranslator(PUAbstractNode* node) {
    if (!node || node->kind != AN_OBJECT) return nullptr;
    const std::string& word = static_cast<PUObjectAbstractNode*>(node)->className;
    if (puIs(word, KW_SYSTEM)) return &_system;
    if (word == "material") return &_material;
    if (puIs(word, KW_TECHNIQUE) && parentIs(node, KW_SYSTEM, KW_ALIAS)) return &_technique;
    if (puIs(word, KW_RENDERER) && parentIs(node, KW_TECHNIQUE, KW_ALIAS)) return &_renderer;
    if (puIs(word, KW_EMITTER) && parentIs(node, KW_TECHNIQUE, KW_ALIAS)) return &_emitter;
    if (puIs(word, KW_AFFECTOR) && parentIs(node, KW_TECHNIQUE, KW_ALIAS)) return &_affector;
    if (puIs(word, KW_BEHAVIOUR) && parentIs(node, KW_TECHNIQUE, KW_ALIAS)) return &_behaviour;
    if (puIs(word, KW_OBSERVER) && parentIs(node, KW_TECHNIQUE, KW_ALIAS)) return &_observer;
    if (puIs(word, KW_HANDLER) && parentIs(node, KW_OBSERVER, KW_ALIAS)) return &_handler;
    return nullptr;
}

void PUTranslateManager::translateSystemNodes(PUParticleSystem3D* system, const PUAbstractNodeList& nodes) {
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    for (PUAbstractNode* node : nodes) {
        _system.target = system;
        _system.translateNode(compiler, node);
    }
}

void PUTranslateManager::translateMaterialNodes(PUMaterialLibrary* library, const PUAbstractNodeList& nodes) {
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    for (PUAbstractNode* node : nodes) {
        _material.library = library;
        _material.translateNode(compiler, node);
    }
}

void PUParticleSystem3DTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->kind != AN_OBJECT) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    PUParticleSystem3D* system = target;
    if (object->name.empty() || !system) return;
    object->context = system;
    system->setName(object->name);
    for (PUAbstractNode* child : object->children) {
        if (child->kind == AN_OBJECT) {
            dispatchObjectNode(compiler, child);
        } else if (child->kind == AN_PROPERTY) {
            auto* property = static_cast<PUPropertyAbstractNode*>(child);
            if (puIs(property->name, KW_SCALE)) {
                Vec3 v;
                if (checkPropertyValues(compiler, property, KW_SCALE, VK_VECTOR3) &&
                    readVector3(property->values.begin(), property->values.end(), &v, 3)) {
                    system->setScaleX(v.x);
                    system->setScaleY(v.y);
                    system->setScaleZ(v.z);
                }
            } else if (puIs(property->name, KW_SCALE_VELOCITY)) {
                float f;
                if (checkPropertyValues(compiler, property, KW_SCALE_VELOCITY, VK_REAL) &&
                    readFloat(property->values.front(), &f))
                    system->setParticleSystemScaleVelocity(f);
            } else if (puIs(property->name, KW_KEEP_LOCAL)) {
                bool b;
                if (checkPropertyValues(compiler, property, KW_KEEP_LOCAL, VK_BOOL) &&
                    readBool(property->values.front(), &b))
                    system->setKeepLocal(b);
            }
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

void PUTechniqueTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    auto* parent = puParentContextAs<PUParticleSystem3D>(object);
    const unsigned int cap = PUSettings::get().maxTechniques;
    if (parent && parent->childSystems().size() >= cap) {
        log("PUScriptTranslator: technique \"%s\" is past the %u techniques a system may hold; left out",
            object->name.c_str(), cap);
        technique = nullptr;
        return;
    }
    PUParticleSystem3D* built = PUParticleSystem3D::create();
    technique = built;
    if (parent) parent->addChild(built);
    built->setName(object->name);
    object->context = built;
    for (PUAbstractNode* child : object->children) {
        if (child->kind == AN_OBJECT) {
            dispatchObjectNode(compiler, child);
            continue;
        }
        if (child->kind != AN_PROPERTY) {
            reportUnexpectedNode(compiler, child);
            continue;
        }
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
        auto check = [&](int keyword, PUValueKind kind) {
            return checkPropertyValues(compiler, property, keyword, kind);
        };
        bool b;
        float f;
        unsigned int u;
        std::string s;
        Vec3 v;
        if (puIs(name, KW_ENABLED)) {
            if (check(KW_ENABLED, VK_BOOL) && readBool(first, &b)) built->setEnabled(b);
        } else if (puIs(name, KW_POSITION)) {
            if (check(KW_POSITION, VK_VECTOR3) && readVector3(property->values.begin(), property->values.end(), &v, 3))
                built->setPosition3D(v);
        } else if (puIs(name, KW_KEEP_LOCAL)) {
            if (check(KW_KEEP_LOCAL, VK_BOOL) && readBool(first, &b)) built->setKeepLocal(b);
        } else if (puIs(name, KW_VISUAL_PARTICLE_QUOTA)) {
            if (check(KW_VISUAL_PARTICLE_QUOTA, VK_UINT) && readUInt(first, &u)) built->setParticleQuota(u);
        } else if (puIs(name, KW_EMITTED_EMITTER_QUOTA)) {
            if (check(KW_EMITTED_EMITTER_QUOTA, VK_UINT) && readUInt(first, &u)) built->setEmittedEmitterQuota(u);
        } else if (puIs(name, KW_EMITTED_AFFECTOR_QUOTA)) {
        } else if (puIs(name, KW_EMITTED_TECHNIQUE_QUOTA)) {
            if (check(KW_EMITTED_TECHNIQUE_QUOTA, VK_UINT) && readUInt(first, &u)) built->setEmittedSystemQuota(u);
        } else if (puIs(name, KW_EMITTED_SYSTEM_QUOTA)) {
        } else if (puIs(name, KW_MATERIAL)) {
            if (check(KW_MATERIAL, VK_STRING) && readString(first, &s)) {
                built->setMaterialName(s);
                PUMaterial* material = PUMaterialLibrary::getInstance()->findMaterial(s);
                if (material) built->setBlendFunc(material->blendFunc);
            }
        } else if (puIs(name, KW_LOD_INDEX)) {
        } else if (puIs(name, KW_DEFAULT_PARTICLE_WIDTH)) {
            if (check(KW_DEFAULT_PARTICLE_WIDTH, VK_REAL) && readFloat(first, &f)) built->setDefaultWidth(f);
        } else if (puIs(name, KW_DEFAULT_PARTICLE_HEIGHT)) {
            if (check(KW_DEFAULT_PARTICLE_HEIGHT, VK_REAL) && readFloat(first, &f)) built->setDefaultHeight(f);
        } else if (puIs(name, KW_DEFAULT_PARTICLE_DEPTH)) {
            if (check(KW_DEFAULT_PARTICLE_DEPTH, VK_REAL) && readFloat(first, &f)) built->setDefaultDepth(f);
        } else if (puIs(name, KW_SPATIAL_HASHING_CELL_DIMENSION) || puIs(name, KW_SPATIAL_HASHING_CELL_OVERLAP) ||
                   puIs(name, KW_SPATIAL_HASHTABLE_SIZE) || puIs(name, KW_SPATIAL_HASHING_UPDATE_INTERVAL)) {
        } else if (puIs(name, KW_MAX_VELOCITY)) {
            if (check(KW_MAX_VELOCITY, VK_REAL) && readFloat(first, &f)) built->setMaxVelocity(f);
        } else if (puIs(name, KW_USE_ALIAS)) {
        } else {
            reportUnexpectedProperty(compiler, child);
        }
    }
}

void PUBehaviourTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->name.empty()) return;
    const std::string& type = object->name;
    PUBehaviourRegistry* registry = PUBehaviourRegistry::getInstance();
    PUScriptTranslator* typeTranslator = registry->getTranslator(type);
    if (!typeTranslator) return;
    PUBehaviour* built = registry->createBehaviour(type);
    behaviour = built;
    if (!built) return;
    built->behaviourType = type;
    if (auto* parent = puParentContextAs<PUParticleSystem3D>(object)) parent->addBehaviourTemplate(built);
    object->context = built;
    for (PUAbstractNode* child : object->children) {
        if (child->kind == AN_OBJECT) {
            if (!typeTranslator->handleChildObject(compiler, child)) dispatchObjectNode(compiler, child);
        } else if (child->kind == AN_PROPERTY) {
            if (!typeTranslator->handleChildProperty(compiler, child)) reportUnexpectedProperty(compiler, child);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

void PUDynamicAttributeTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    PUDynamicAttribute* attribute = nullptr;
    if (puIs(object->name, KW_DYN_RANDOM))
        attribute = new PUDynamicAttributeRandom();
    else if (puIs(object->name, KW_DYN_CURVED_LINEAR) || puIs(object->name, KW_DYN_CURVED_SPLINE))
        attribute = new PUDynamicAttributeCurved();
    else if (puIs(object->name, KW_DYN_OSCILLATE))
        attribute = new PUDynamicAttributeOscillate();
    else
        attribute = new PUDynamicAttributeFixed();
    const PUDynamicAttribute::Type type = attribute->attributeType();
    for (PUAbstractNode* child : object->children) {
        if (child->kind == AN_OBJECT) {
            dispatchObjectNode(compiler, child);
            continue;
        }
        if (child->kind != AN_PROPERTY) {
            reportUnexpectedNode(compiler, child);
            continue;
        }
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
        float f;
        if (puIs(name, KW_MIN)) {
            if (type == PUDynamicAttribute::RANDOM && checkPropertyValues(compiler, property, KW_MIN, VK_REAL) &&
                readFloat(first, &f))
                static_cast<PUDynamicAttributeRandom*>(attribute)->setMinimum(f);
        } else if (puIs(name, KW_MAX)) {
            if (type == PUDynamicAttribute::RANDOM && checkPropertyValues(compiler, property, KW_MAX, VK_REAL) &&
                readFloat(first, &f))
                static_cast<PUDynamicAttributeRandom*>(attribute)->setMaximum(f);
        } else if (puIs(name, KW_CONTROL_POINT)) {
            Vec2 point;
            if (type == PUDynamicAttribute::CURVED &&
                checkPropertyValues(compiler, property, KW_CONTROL_POINT, VK_VECTOR2) &&
                readVector2(property->values.begin(), property->values.end(), &point, 2))
                static_cast<PUDynamicAttributeCurved*>(attribute)->addCurvePoint(point.x, point.y);
        } else if (puIs(name, KW_OSCILLATE_FREQUENCY) || puIs(name, KW_OSCILLATE_PHASE) ||
                   puIs(name, KW_OSCILLATE_BASE) || puIs(name, KW_OSCILLATE_AMPLITUDE)) {
            if (type != PUDynamicAttribute::OSCILLATE || !checkPropertyValues(compiler, property, 0, VK_REAL) ||
                !readFloat(first, &f))
                continue;
            auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(attribute);
            if (puIs(name, KW_OSCILLATE_FREQUENCY))
                oscillate->setFrequency(f);
            else if (puIs(name, KW_OSCILLATE_PHASE))
                oscillate->setPhase(f);
            else if (puIs(name, KW_OSCILLATE_BASE))
                oscillate->setBase(f);
            else
                oscillate->setAmplitude(f);
        } else if (puIs(name, KW_OSCILLATE_TYPE)) {
            std::string s;
            if (type == PUDynamicAttribute::OSCILLATE &&
                checkPropertyValues(compiler, property, KW_OSCILLATE_TYPE, VK_STRING) && readString(first, &s)) {
                auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(attribute);
                if (puIs(s, KW_SINE))
                    oscillate->setWaveform(PUDynamicAttributeOscillate::SINE);
                else if (puIs(s, KW_SQUARE))
                    oscillate->setWaveform(PUDynamicAttributeOscillate::SQUARE);
            }
        } else {
            reportUnexpectedProperty(compiler, child);
        }
    }
    object->context = attribute;
}

PUDynamicAttribute* PUDynamicAttributeTranslator::translateAndTake(PUScriptCompiler* compiler, PUAbstractNode* node) {
    PUDynamicAttributeTranslator().translateNode(compiler, node);
    auto* attribute = puContextAs<PUDynamicAttribute>(node);
    node->context = nullptr;
    return attribute;
}

void PUScriptTranslator::translateComponentChildren(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                                    PUScriptTranslator* typeTranslator,
                                                    const std::function<bool(PUPropertyAbstractNode*)>& common) {
    for (PUAbstractNode* child : object->children) {
        if (child->kind == AN_OBJECT) {
            if (!typeTranslator->handleChildObject(compiler, child)) dispatchObjectNode(compiler, child);
        } else if (child->kind == AN_PROPERTY) {
            auto* property = static_cast<PUPropertyAbstractNode*>(child);
            if (!(common && common(property)) && !typeTranslator->handleChildProperty(compiler, child))
                reportUnexpectedProperty(compiler, child);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

namespace {
// The keywords every affector shares; true when the property is one of them, whether or not its value was usable.
bool commonAffectorProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, PUAffector* affector) {
    using T = PUScriptTranslator;
    const std::string& name = property->name;
    const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
    bool b;
    float f;
    Vec3 v;
    std::string word;
    if (puIs(name, KW_ENABLED)) {
        if (T::checkPropertyValues(compiler, property, KW_ENABLED, VK_BOOL) && T::readBool(first, &b))
            affector->setEnabled(b);
    } else if (puIs(name, KW_POSITION)) {
        if (T::checkPropertyValues(compiler, property, KW_POSITION, VK_VECTOR3) &&
            T::readVector3(property->values.begin(), property->values.end(), &v, 3))
            affector->position = v;
    } else if (puIs(name, KW_MASS_AFFECTOR)) {
        if (T::checkPropertyValues(compiler, property, KW_MASS_AFFECTOR, VK_REAL) && T::readFloat(first, &f))
            affector->setMass(f);
    } else if (puIs(name, KW_AFFECT_SPECIALISATION)) {
        if (T::checkPropertyValues(compiler, property, KW_AFFECT_SPECIALISATION, VK_STRING) &&
            T::readString(first, &word)) {
            if (puIs(word, KW_SPECIAL_DEFAULT))
                affector->affectSpecialisation = SPECIAL_DEFAULT;
            else if (puIs(word, KW_SPECIAL_TTL_INCREASE))
                affector->affectSpecialisation = SPECIAL_TTL_INCREASE;
            else if (puIs(word, KW_SPECIAL_TTL_DECREASE))
                affector->affectSpecialisation = SPECIAL_TTL_DECREASE;
        }
    } else if (puIs(name, KW_EXCLUDE_EMITTER)) {
        if (T::hasValues(compiler, property))
            for (PUAbstractNode* value : property->values)
                if (T::readString(value, &word)) affector->excludeEmitter(word);
    } else {
        return false;
    }
    return true;
}
} // namespace

void PUAffectorTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    PUAffectorRegistry* registry = PUAffectorRegistry::getInstance();
    PUScriptTranslator* typeTranslator = registry->translatorFor(object->name);
    if (!typeTranslator) return;
    PUAffector* made = registry->makeAffector(object->name);
    affector = made;
    if (!made) return;
    made->affectorType = object->name;
    if (auto* parent = puParentContextAs<PUParticleSystem3D>(object)) parent->addAffector(made);
    if (!object->values.empty()) readString(object->values.front(), &made->name);
    object->context = made;
    translateComponentChildren(compiler, object, typeTranslator, [&](PUPropertyAbstractNode* property) {
        return commonAffectorProperty(compiler, property, made);
    });
}

namespace {
bool commonObserverProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, PUObserver* observer) {
    using T = PUScriptTranslator;
    const std::string& name = property->name;
    const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
    bool b;
    float f;
    std::string word;
    if (puIs(name, KW_ENABLED)) {
        if (T::checkPropertyValues(compiler, property, KW_ENABLED, VK_BOOL) && T::readBool(first, &b))
            observer->setEnabled(b);
    } else if (puIs(name, KW_OBSERVE_PARTICLE_TYPE)) {
        if (T::checkPropertyValues(compiler, property, KW_OBSERVE_PARTICLE_TYPE, VK_STRING) &&
            T::readString(first, &word)) {
            const std::pair<int, PUParticle3D::Kind> kinds[] = {{KW_VISUAL_PARTICLE, PUParticle3D::VISUAL},
                                                                {KW_TECHNIQUE_PARTICLE, PUParticle3D::TECHNIQUE},
                                                                {KW_EMITTER_PARTICLE, PUParticle3D::EMITTER},
                                                                {KW_AFFECTOR_PARTICLE, PUParticle3D::AFFECTOR},
                                                                {KW_SYSTEM_PARTICLE, PUParticle3D::SYSTEM}};
            for (const auto& kind : kinds)
                if (puIs(word, kind.first)) observer->setObserveParticleType(kind.second);
        }
    } else if (puIs(name, KW_OBSERVE_INTERVAL)) {
        if (T::checkPropertyValues(compiler, property, KW_OBSERVE_INTERVAL, VK_REAL) && T::readFloat(first, &f))
            observer->setObserveInterval(f);
    } else if (puIs(name, KW_OBSERVE_UNTIL_EVENT)) {
        if (T::checkPropertyValues(compiler, property, KW_OBSERVE_UNTIL_EVENT, VK_BOOL) && T::readBool(first, &b))
            observer->setObserveUntilEvent(b);
    } else {
        return false;
    }
    return true;
}
} // namespace

void PUObserverTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->name.empty()) return;
    PUObserverRegistry* registry = PUObserverRegistry::getInstance();
    PUScriptTranslator* typeTranslator = registry->getTranslator(object->name);
    if (!typeTranslator) return;
    PUObserver* made = registry->createObserver(object->name);
    observer = made;
    if (!made) return;
    made->observerType = object->name;
    if (auto* parent = puParentContextAs<PUParticleSystem3D>(object)) parent->addObserver(made);
    if (!object->values.empty()) readString(object->values.front(), &made->name);
    object->context = made;
    translateComponentChildren(compiler, object, typeTranslator, [&](PUPropertyAbstractNode* property) {
        return commonObserverProperty(compiler, property, made);
    });
}

void PUEventHandlerTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->name.empty()) return;
    PUEventHandlerRegistry* registry = PUEventHandlerRegistry::getInstance();
    PUScriptTranslator* typeTranslator = registry->getTranslator(object->name);
    if (!typeTranslator) return;
    PUEventHandler* made = registry->createEventHandler(object->name);
    handler = made;
    if (!made) return;
    made->handlerType = object->name;
    if (auto* parent = puParentContextAs<PUObserver>(object)) parent->addEventHandler(made);
    if (!object->values.empty()) readString(object->values.front(), &made->name);
    object->context = made;
    translateComponentChildren(compiler, object, typeTranslator, nullptr);
}

} // namespace talvik2d
