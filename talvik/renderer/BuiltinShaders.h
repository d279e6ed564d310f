#pragma once

// GLSL ES 1.00 sources of the built-in programs' stages, composed from the parts the 2D and 3D stages share
// (BuiltinShaders.cpp). Each is compiled behind the program header, which sets the precision and declares
// the ZQ_ built-in uniforms.
namespace talvik2d {
namespace BuiltinShaders {

enum class Stage {
    // 2D
    PositionTextureColorVert,
    PositionTextureColorNoMVPVert,
    PositionTextureColorFrag,
    PositionTextureColorAlphaTestFrag,
    PositionColorVert,
    PositionColorTexAsPointsizeVert,
    PositionColorNoMVPVert,
    PositionColorFrag,
    PositionTextureVert,
    PositionTextureFrag,
    PositionTextureUColorFrag,
    PositionTextureA8ColorFrag,
    PositionUColorVert,
    PositionLengthTextureColorVert,
    PositionLengthTextureColorFrag,
    LabelDistanceFieldNormalFrag,
    LabelDistanceFieldGlowFrag,
    GrayScaleFrag,
    LabelNormalFrag,
    LabelOutlineFrag,
    CameraClearVert,
    CameraClearFrag,
    // 3D
    Position3DVert,
    SkinPosition3DVert,
    Color3DFrag,
    PositionNormalTexture3DVert,
    SkinPositionNormalTexture3DVert,
    ColorNormal3DFrag,
    ColorNormalTexture3DFrag,
    Particle3DVert,
    ParticleTexture3DFrag,
    ParticleColor3DFrag,
    SkyboxVert,
    SkyboxFrag,
    TerrainVert,
    TerrainFrag,
    Count
};

// The stage's text, composed on first use and kept for the process.
const char* text(Stage stage);

} // namespace BuiltinShaders
} // namespace talvik2d
