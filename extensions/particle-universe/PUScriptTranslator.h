#pragma once

#include <functional>
#include <string>

#include "PUScriptCompiler.h"
#include "runtime/Ref.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

// What the node was translated into, when that is a T: a script can place a block, or a property, where an
// object of another kind is, so a context is never cast unchecked.
template <class T> T* puContextAs(const PUAbstractNode* node) {
    return node ? dynamic_cast<T*>(node->context) : nullptr;
}

// The same for the node's parent object, the one a property or a nested block applies to.
template <class T> T* puParentContextAs(const PUAbstractNode* node) {
    return node ? puContextAs<T>(node->parent) : nullptr;
}

class PUParticleSystem3D;
class PUMaterialLibrary;
class PUDynamicAttribute;
class PUEmitter;
class PURender;
class PUBehaviour;
class PUAffector;
class PUObserver;
class PUEventHandler;

enum PUValueKind : int {
    VK_REAL = 0,
    VK_BOOL = 1,
    VK_UINT = 2,
    VK_INT = 3,
    VK_STRING = 4,
    VK_VECTOR2 = 5,
    VK_VECTOR3 = 6,
    VK_VECTOR4 = 7,
    VK_COLOUR = 8,
    VK_QUATERNION = 9,
};

using PUNodeIter = PUAbstractNodeList::const_iterator;

// Base of every script translator: the dispatch hooks and the value readers they share.
class PUScriptTranslator {
public:
    virtual ~PUScriptTranslator() = default;
    virtual void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool isSystemTranslator() const { return false; }

    // Numbers are read in the "C" locale whatever the process's locale is.
    static bool readFloat(const PUAbstractNode* node, float* out);
    static bool readInt(const PUAbstractNode* node, int* out);
    static bool readUInt(const PUAbstractNode* node, unsigned int* out);
    static bool readBool(const PUAbstractNode* node, bool* out);
    static bool readString(const PUAbstractNode* node, std::string* out);
    static bool readVector2(PUNodeIter first, PUNodeIter end, Vec2* out, int count);
    static bool readVector3(PUNodeIter first, PUNodeIter end, Vec3* out, int count);
    static bool readVector4(PUNodeIter first, PUNodeIter end, Vec4* out, int count);
    static bool readQuaternion(PUNodeIter first, PUNodeIter end, Quaternion* out, int count);
    static bool checkPropertyValues(PUScriptCompiler* compiler, const PUPropertyAbstractNode* property, int keyword,
                                    PUValueKind kind);
    static bool hasValues(PUScriptCompiler* compiler, const PUPropertyAbstractNode* property);
    static bool checkMaxValueCount(PUScriptCompiler* compiler, const PUPropertyAbstractNode* property, int keyword,
                                   size_t maximum);
    static bool checkValueCountRange(PUScriptCompiler* compiler, const PUPropertyAbstractNode* property, int keyword,
                                     size_t minimum, size_t maximum);
    static void dispatchObjectNode(PUScriptCompiler* compiler, PUAbstractNode* node);
    // A component block's children: objects to the type's translator (else dispatched), properties to the
    // common keywords first (when given) and then to the type's translator.
    static void translateComponentChildren(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                           PUScriptTranslator* typeTranslator,
                                           const std::function<bool(PUPropertyAbstractNode*)>& common);
    static void reportUnexpectedNode(PUScriptCompiler*, PUAbstractNode*) {}
    static void reportUnexpectedProperty(PUScriptCompiler*, PUAbstractNode*) {}
};

class PUParticleSystem3DTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool isSystemTranslator() const override { return true; }
    PUParticleSystem3D* target = nullptr;
};

class PUTechniqueTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUParticleSystem3D* technique = nullptr;
};

class PUBehaviourTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUBehaviour* behaviour = nullptr;
};

class PUSlaveBehaviourTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler*, PUAbstractNode*) override { return false; }
    bool handleChildObject(PUScriptCompiler*, PUAbstractNode*) override { return false; }
};

class PUDynamicAttributeTranslator : public PUScriptTranslator {
public:
    // Leaves the new attribute (reference count 1) in the node's context for the caller to take.
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    // Translates the object node and takes the attribute out of its context: the caller owns it.
    static PUDynamicAttribute* translateAndTake(PUScriptCompiler* compiler, PUAbstractNode* node);
};

class PURendererTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PURender* renderer = nullptr;
};

class PUEmitterTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUEmitter* emitter = nullptr;
};

// Affectors, observers and event handlers by type name through their registries; their own
// attributes belong to the type translators.
class PUAffectorTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUAffector* affector = nullptr; // the last one translated; not counted
};

class PUObserverTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUObserver* observer = nullptr; // the last one translated; not counted
};

class PUEventHandlerTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUEventHandler* handler = nullptr; // the last one translated; not counted
};

class ZQPUMaterialTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUMaterialLibrary* library = nullptr;
};

class PUTranslateManager {
public:
    static PUTranslateManager* getInstance();
    virtual PUScriptTranslator* findTranslator(PUAbstractNode* node);
    virtual ~PUTranslateManager() = default;
    void translateSystemNodes(PUParticleSystem3D* system, const PUAbstractNodeList& nodes);
    void translateMaterialNodes(PUMaterialLibrary* library, const PUAbstractNodeList& nodes);

private:
    PUParticleSystem3DTranslator _system;
    PUTechniqueTranslator _technique;
    PURendererTranslator _renderer;
    PUEmitterTranslator _emitter;
    PUAffectorTranslator _affector;
    ZQPUMaterialTranslator _material;
    PUEventHandlerTranslator _handler;
    PUObserverTranslator _observer;
    PUBehaviourTranslator _behaviour;
};

} // namespace talvik2d
