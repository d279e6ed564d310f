#pragma once

#include <string>
#include <unordered_map>

#include "runtime/Ref.h"

namespace talvik2d {

class GLProgram;

// The process-wide table of shader programs by name. Compiles the engine's 30 built-in programs when
// it is created; games add their own under their own names. Main thread only.
class GLProgramCache : public Ref {
public:
    // Kinds of the built-in programs.
    enum {
        kShaderType_PositionTextureColor,
        kShaderType_PositionTextureColor_noMVP,
        kShaderType_PositionTextureColorAlphaTest,
        kShaderType_PositionTextureColorAlphaTestNoMV,
        kShaderType_PositionColor,
        kShaderType_PositionColorTextureAsPointsize,
        kShaderType_PositionColor_noMVP,
        kShaderType_PositionTexture,
        kShaderType_PositionTexture_uColor,
        kShaderType_PositionTextureA8Color,
        kShaderType_Position_uColor,
        kShaderType_PositionLengthTexureColor,
        kShaderType_LabelDistanceFieldNormal,
        kShaderType_LabelDistanceFieldGlow,
        kShaderType_UIGrayScale,
        kShaderType_LabelNormal,
        kShaderType_LabelOutline,
        kShaderType_3DPosition,
        kShaderType_3DPositionTex,
        kShaderType_3DSkinPositionTex,
        kShaderType_3DPositionNormal,
        kShaderType_3DPositionNormalTex,
        kShaderType_3DSkinPositionNormalTex,
        kShaderType_3DPositionBumpedNormalTex,
        kShaderType_3DSkinPositionBumpedNormalTex,
        kShaderType_3DParticleTex,
        kShaderType_3DParticleColor,
        kShaderType_3DSkyBox,
        kShaderType_3DTerrain,
        kShaderType_CameraClear,
        kShaderType_MAX,
    };

    static GLProgramCache* getInstance();
    static void destroyInstance();

    // The key a built-in kind is stored under; null outside 0 to 29.
    static const char* getBuiltinKey(int kind);

    bool init();
    void loadDefaultGLPrograms();
    // Builds the given program as the built-in of that kind; other kinds do nothing.
    void loadDefaultGLProgram(GLProgram* program, int kind);
    // The light-count defines the lit programs are compiled with.
    std::string getShaderMacrosForLight() const;
    // After the GL context lost its objects: the same program objects get new GL programs.
    void reloadDefaultGLPrograms();
    // After the light counts changed: rebuilds the five lit programs.
    void reloadDefaultGLProgramsRelativeToLights();

    GLProgram* getGLProgram(const std::string& key) const;
    void addGLProgram(GLProgram* program, const std::string& key);

    size_t getProgramCount() const { return _programs.size(); }

    ~GLProgramCache() override;

protected:
    // Scripts may make separate, empty caches (the engine only reads the shared one).
    GLProgramCache();

private:
    void reloadKind(int kind, bool deleteOld);

    std::unordered_map<std::string, GLProgram*> _programs;
    void* _lightsListener = nullptr;
};

} // namespace talvik2d
