#pragma once

#include <cstdint>

namespace talvik2d {

// The engine's cache of the most frequently changed GL state: the program in use, the texture bound
// to each of the first 16 units, the blend factors, the enabled vertex attribute arrays, the bound
// vertex array object, depth test, depth writes and face culling. A request for the value already set makes no GL call.
// Code that changes these states with GL directly calls GL::invalidateStateCache afterwards. Main thread only.
namespace GL {

// Texture units the cache tracks; higher units are refused.
constexpr unsigned int MAX_CACHED_TEXTURE_UNITS = 16;

// Forgets every cached value (the active texture unit stays) and resets the director's matrix stacks.
void invalidateStateCache();
// Code that switches GL_BLEND itself calls this: blendFunc decides blending from the cached pair, so the
// next pair must reach GL again.
void invalidateBlendFunc();

void useProgram(unsigned int program);
void deleteProgram(unsigned int program);

// Cached pair; ONE with ZERO turns blending off.
void blendFunc(unsigned int sfactor, unsigned int dfactor);
// Applies the pair without looking at the cache, and mirrors it into the default render state block.
void setBlending(unsigned int sfactor, unsigned int dfactor);

void bindTexture2D(unsigned int textureId);
void bindTexture2DN(unsigned int textureUnit, unsigned int textureId);
// Any target (cube maps); shares the unit's cache entry with 2D bindings.
void bindTextureN(unsigned int textureUnit, unsigned int textureId, unsigned int textureType);
void deleteTexture(unsigned int textureId);
// Makes the unit active (cached).
void activeTexture(unsigned int textureUnit);

// Depth test (GL_DEPTH_TEST), face culling (GL_CULL_FACE) and depth writes as GL has them: the cached
// value, asked of GL only while the cache has none (at first, after invalidateStateCache or
// forgetDepthAndCullState). Other capabilities are always asked of GL.
bool isEnabled(unsigned int capability);
bool isDepthWriteEnabled();
// Always passed to GL, and remembered.
void setEnabled(unsigned int capability, bool enabled);
void setDepthWrite(bool enabled);
// For code that changed those three with GL directly (or may have: custom drawing).
void forgetDepthAndCullState();

// Only where shareable vertex array objects are supported.
void bindVAO(unsigned int vaoId);
// Bit i enables vertex attribute array i (0 to 15); binds vertex array object 0 first.
void enableVertexAttribs(uint32_t flags);

// Kept for the director and grid code; does nothing.
void setProjectionMatrixDirty();

} // namespace GL
} // namespace talvik2d
