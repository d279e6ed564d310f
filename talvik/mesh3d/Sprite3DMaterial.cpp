#include "mesh3d/Sprite3DMaterial.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"

namespace talvik2d {

namespace {

enum Slot {
    SKIN_UNLIT,
    SKIN_DIFFUSE,
    DIFFUSE,
    UNLIT,
    UNLIT_NO_TEXTURE,
    DIFFUSE_NO_TEXTURE,
    BUMPED_DIFFUSE,
    SKIN_BUMPED_DIFFUSE,
    SLOT_COUNT
};

struct Prototype {
    const char* programKey;
    int kind;
};

// In the order they are built.
const Prototype kPrototypes[SLOT_COUNT] = {
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, Sprite3DMaterial::Unlit},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, Sprite3DMaterial::Diffuse},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, Sprite3DMaterial::Diffuse},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, Sprite3DMaterial::Unlit},
    {GLProgram::SHADER_3D_POSITION, Sprite3DMaterial::UnlitNoTexture},
    {GLProgram::SHADER_3D_POSITION_NORMAL, Sprite3DMaterial::DiffuseNoTexture},
    {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, Sprite3DMaterial::BumpedDiffuse},
    {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, Sprite3DMaterial::BumpedDiffuse},
};

Sprite3DMaterial* g_prototypes[SLOT_COUNT] = {};

} // namespace

void Sprite3DMaterial::makeBuiltInSet() {
    releaseBuiltInSet();
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        GLProgram* program = cache ? cache->getGLProgram(kPrototypes[slot].programKey) : nullptr;
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        if (!state) continue;
        auto* material = new (std::nothrow) Sprite3DMaterial();
        if (!material) continue;
        if (!material->initWithGLProgramState(state)) {
            material->release();
            continue;
        }
        material->_materialType = kPrototypes[slot].kind;
        g_prototypes[slot] = material;
    }
}

void Sprite3DMaterial::releaseBuiltInSet() {
    for (Sprite3DMaterial*& prototype : g_prototypes) safeRelease(prototype);
}

namespace {

// The set was made from another program cache (the director was purged and the cache made anew).
bool builtInSetIsStale() {
    Sprite3DMaterial* probe = g_prototypes[DIFFUSE];
    if (!probe || !probe->getTechnique() || probe->getTechnique()->getPassCount() == 0) return true;
    GLProgramState* state = probe->getTechnique()->getPassByIndex(0)->getGLProgramState();
    GLProgramCache* cache = GLProgramCache::getInstance();
    return !state || !cache || state->getGLProgram() != cache->getGLProgram(kPrototypes[DIFFUSE].programKey);
}

} // namespace

Sprite3DMaterial* Sprite3DMaterial::cloneBuiltIn(int kind, bool skinned) {
    if (builtInSetIsStale()) makeBuiltInSet();
    Sprite3DMaterial* prototype = nullptr;
    switch (kind) {
    case Unlit:
        prototype = g_prototypes[skinned ? SKIN_UNLIT : UNLIT];
        break;
    case UnlitNoTexture:
        prototype = g_prototypes[UNLIT_NO_TEXTURE];
        break;
    case Diffuse:
        prototype = g_prototypes[skinned ? SKIN_DIFFUSE : DIFFUSE];
        break;
    case DiffuseNoTexture:
        prototype = g_prototypes[DIFFUSE_NO_TEXTURE];
        break;
    case BumpedDiffuse:
        prototype = g_prototypes[skinned ? SKIN_BUMPED_DIFFUSE : BUMPED_DIFFUSE];
        break;
    default:
        return nullptr;
    }
    return prototype ? prototype->clone() : nullptr;
}

Sprite3DMaterial* Sprite3DMaterial::clone() const {
    auto* material = new (std::nothrow) Sprite3DMaterial();
    if (!material) return nullptr;
    copyInto(material);
    material->_materialType = _materialType;
    material->autorelease();
    return material;
}

} // namespace talvik2d
