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
    BuiltinShaders::Stage vertex;
    BuiltinShaders::Stage fragment;
    Lights lights;
};

using S = BuiltinShaders::Stage;

// In kind order.
const Builtin kBuiltins[GLProgramCache::kShaderType_MAX] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, S::PositionTextureColorVert, S::PositionTextureColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, S::PositionTextureColorNoMVPVert,
     S::PositionTextureColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, S::PositionTextureColorVert,
     S::PositionTextureColorAlphaTestFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, S::PositionTextureColorNoMVPVert,
     S::PositionTextureColorAlphaTestFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR, S::PositionColorVert, S::PositionColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, S::PositionColorTexAsPointsizeVert, S::PositionColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, S::PositionColorNoMVPVert, S::PositionColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, S::PositionTextureVert, S::PositionTextureFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, S::PositionTextureVert, S::PositionTextureUColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, S::PositionTextureColorVert, S::PositionTextureA8ColorFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, S::PositionUColorVert, S::PositionColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, S::PositionLengthTextureColorVert,
     S::PositionLengthTextureColorFrag, Lights::None},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, S::PositionTextureColorVert, S::LabelDistanceFieldNormalFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, S::PositionTextureColorVert, S::LabelDistanceFieldGlowFrag,
     Lights::None},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, S::PositionTextureColorNoMVPVert, S::GrayScaleFrag, Lights::None},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, S::PositionTextureColorVert, S::LabelNormalFrag, Lights::None},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, S::PositionTextureColorVert, S::LabelOutlineFrag, Lights::None},
    {GLProgram::SHADER_3D_POSITION, S::Position3DVert, S::Color3DFrag, Lights::None},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, S::Position3DVert, S::PositionTextureUColorFrag, Lights::None},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, S::SkinPosition3DVert, S::PositionTextureUColorFrag, Lights::None},
    {GLProgram::SHADER_3D_POSITION_NORMAL, S::PositionNormalTexture3DVert, S::ColorNormal3DFrag, Lights::Lit},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, S::PositionNormalTexture3DVert, S::ColorNormalTexture3DFrag,
     Lights::Lit},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, S::SkinPositionNormalTexture3DVert, S::ColorNormalTexture3DFrag,
     Lights::Lit},
    {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, S::PositionNormalTexture3DVert, S::ColorNormalTexture3DFrag,
     Lights::LitNormalMapped},
    {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, S::SkinPositionNormalTexture3DVert,
     S::ColorNormalTexture3DFrag, Lights::LitNormalMapped},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, S::Particle3DVert, S::ParticleTexture3DFrag, Lights::None},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, S::Particle3DVert, S::ParticleColor3DFrag, Lights::None},
    {GLProgram::SHADER_3D_SKYBOX, S::SkyboxVert, S::SkyboxFrag, Lights::None},
    {GLProgram::SHADER_3D_TERRAIN, S::TerrainVert, S::TerrainFrag, Lights::None},
    {GLProgram::SHADER_CAMERA_CLEAR, S::CameraClearVert, S::CameraClearFrag, Lights::None},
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
        compiled =
            program->initWithByteArrays(BuiltinShaders::text(builtin.vertex), BuiltinShaders::text(builtin.fragment));
    } else {
        std::string prefix = getShaderMacrosForLight();
        if (builtin.lights == Lights::LitNormalMapped) prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
        const std::string vertex = prefix + BuiltinShaders::text(builtin.vertex);
        const std::string fragment = prefix + BuiltinShaders::text(builtin.fragment);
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
