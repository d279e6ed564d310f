#pragma once

// GLSL ES 1.00 sources of the built-in programs. Each is compiled behind the program header, which
// sets the precision and declares the ZQ_ built-in uniforms.
namespace talvik2d {
namespace BuiltinShaders {

// 2D
const char* positionTextureColorVert();
const char* positionTextureColorNoMVPVert();
const char* positionTextureColorFrag();
const char* positionTextureColorAlphaTestFrag();
const char* positionColorVert();
const char* positionColorTexAsPointsizeVert();
const char* positionColorNoMVPVert();
const char* positionColorFrag();
const char* positionTextureVert();
const char* positionTextureFrag();
const char* positionTextureUColorFrag();
const char* positionTextureA8ColorFrag();
const char* positionUColorVert();
const char* positionLengthTextureColorVert();
const char* positionLengthTextureColorFrag();
const char* labelDistanceFieldNormalFrag();
const char* labelDistanceFieldGlowFrag();
const char* grayScaleFrag();
const char* labelNormalFrag();
const char* labelOutlineFrag();
const char* cameraClearVert();
const char* cameraClearFrag();

// 3D
const char* position3DVert();
const char* skinPosition3DVert();
const char* color3DFrag();
const char* colorTexture3DFrag();
const char* positionNormalTexture3DVert();
const char* skinPositionNormalTexture3DVert();
const char* colorNormal3DFrag();
const char* colorNormalTexture3DFrag();
const char* particle3DVert();
const char* particleTexture3DFrag();
const char* particleColor3DFrag();
const char* skyboxVert();
const char* skyboxFrag();
const char* terrainVert();
const char* terrainFrag();

} // namespace BuiltinShaders
} // namespace talvik2d
