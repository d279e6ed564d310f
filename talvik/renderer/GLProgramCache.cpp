#include "renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "renderer/BuiltinShaders.h"
#include "renderer/DirectorLink.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
GLProgramCache* s_instance = nullptr;

enum class Lights { None, Lit, LitNormalMapped };

struct Builtin {
    const char* key;
    const char* (*vertex)();
    const char* (*fragment)();
    Lights lights;
};

using namespace BuiltinShaders;

// In kind order.
const Builtin kBuiltins[GLProgramCache::kShaderType_MAX] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, positionTextureColorVert, positionTextureColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, positionTextureColorNoMVPVert, positionTextureColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, positionTextureColorVert, positionTextureColorAlphaTestFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, positionTextureColorNoMVPVert,
     positionTextureColorAlphaTestFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR, positionColorVert, positionColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, positionColorTexAsPointsizeVert, positionColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, positionColorNoMVPVert, positionColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, positionTextureVert, positionTextureFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, positionTextureVert, positionTextureUColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, positionTextureColorVert, positionTextureA8ColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, positionUColorVert, positionColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, positionLengthTextureColorVert,
     positionLengthTextureColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, positionTextureColorVert, labelDistanceFieldNormalFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, positionTextureColorVert, labelDistanceFieldGlowFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, positionTextureColorNoMVPVert, grayScaleFrag, Lights::None},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, positionTextureColorVert, labelNormalFrag, Lights::None},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, positionTextureColorVert, labelOutlineFrag, Lights::None},
    {GLProgram::SHADER_3D_POSITION, position3DVert, color3DFrag, Lights::None},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, position3DVert, colorTexture3DFrag, Lights::None},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, skinPosition3DVert, colorTexture3DFrag, Lights::None},
    {GLProgram::SHADER_3D_POSITION_NORMAL, positionNormalTexture3DVert, colorNormal3DFrag, Lights::Lit},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, positionNormalTexture3DVert, colorNormalTexture3DFrag, Lights::Lit},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, skinPositionNormalTexture3DVert, colorNormalTexture3DFrag,
     Lights::Lit},
    {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, positionNormalTexture3DVert, colorNormalTexture3DFrag,
     Lights::LitNormalMapped},
    {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, skinPositionNormalTexture3DVert, colorNormalTexture3DFrag,
     Lights::LitNormalMapped},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, particle3DVert, particleTexture3DFrag, Lights::None},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, particle3DVert, particleColor3DFrag, Lights::None},
    {GLProgram::SHADER_3D_SKYBOX, skyboxVert, skyboxFrag, Lights::None},
    {GLProgram::SHADER_3D_TERRAIN, terrainVert, terrainFrag, Lights::None},
    {GLProgram::SHADER_CAMERA_CLEAR, cameraClearVert, cameraClearFrag, Lights::None},
};

bool isLit(int kind) {
    return kind >= GLProgramCache::kShaderType_3DPositionNormal &&
           kind <= GLProgramCache::kShaderType_3DSkinPositionBumpedNormalTex;
}
} // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) GLProgramCache();
        if (s_instance && !s_instance->init()) {
            safeRelease(s_instance);
        }
    }
    return s_instance;
}

void GLProgramCache::destroyInstance() { safeRelease(s_instance); }

const char* GLProgramCache::getBuiltinKey(int kind) {
    return kind >= 0 && kind < kShaderType_MAX ? kBuiltins[kind].key : nullptr;
}

GLProgramCache::GLProgramCache() { _programs.max_load_factor(1.0f); }

GLProgramCache::~GLProgramCache() {
    DirectorLink::removeListener(_lightsListener);
    _lightsListener = nullptr;
    for (auto& entry : _programs) entry.second->release();
    _programs.clear();
}

bool GLProgramCache::init() {
    loadDefaultGLPrograms();
    _lightsListener = DirectorLink::addCustomListener("config_file_loaded", -1,
                                                      [this] { reloadDefaultGLProgramsRelativeToLights(); });
    return true;
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (int kind = 0; kind < kShaderType_MAX; ++kind) {
        GLProgram* program = new (std::nothrow) GLProgram();
        if (!program) continue;
        loadDefaultGLProgram(program, kind);
        // The cache takes the creation reference; an existing entry stays.
        if (!_programs.emplace(kBuiltins[kind].key, program).second) program->release();
    }
}

std::string GLProgramCache::getShaderMacrosForLight() const {
    const GLCapabilities& caps = glCapabilities();
    char text[256];
    std::snprintf(text, sizeof text,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  static_cast<int>(caps.maxDirLightInShader), static_cast<int>(caps.maxPointLightInShader),
                  static_cast<int>(caps.maxSpotLightInShader));
    return text;
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int kind) {
    if (!program || kind < 0 || kind >= kShaderType_MAX) return;
    const Builtin& builtin = kBuiltins[kind];
    bool compiled = true;
    if (builtin.lights == Lights::None) {
        compiled = program->initWithByteArrays(builtin.vertex(), builtin.fragment());
    } else {
        std::string prefix = getShaderMacrosForLight();
        if (builtin.lights == Lights::LitNormalMapped) prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
        const std::string vertex = prefix + builtin.vertex();
        const std::string fragment = prefix + builtin.fragment();
        compiled = program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    }
    if (kind == kShaderType_Position_uColor) program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    if (!compiled) log("GLProgramCache: the built-in program \"%s\" does not compile", builtin.key);
    // Linked and updated even after a compile failure: a failed link leaves it unusable, not missing.
    if (!program->link()) log("GLProgramCache: the built-in program \"%s\" does not link", builtin.key);
    program->updateUniforms();
}

void GLProgramCache::reloadKind(int kind, bool deleteOld) {
    GLProgram* program = getGLProgram(kBuiltins[kind].key);
    if (!program) return;
    // With a live context the old GL program would otherwise be left behind.
    if (deleteOld && program->getProgram()) GL::deleteProgram(program->getProgram());
    program->reset();
    loadDefaultGLProgram(program, kind);
}

void GLProgramCache::reloadDefaultGLPrograms() {
    for (int kind = 0; kind < kShaderType_MAX; ++kind) reloadKind(kind, false);
}

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights() {
    for (int kind = 0; kind < kShaderType_MAX; ++kind) {
        if (isLit(kind)) reloadKind(kind, true);
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        if (it->second == program) return;
        GLProgram* old = it->second;
        _programs.erase(it);
        old->release();
    }
    if (!program) return;
    program->retain();
    _programs.emplace(key, program);
}

} // namespace talvik2d
