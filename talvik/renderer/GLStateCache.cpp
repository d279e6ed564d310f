#include "renderer/GLStateCache.h"

#include "renderer/DirectorLink.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/RenderState.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace GL {

namespace {
constexpr GLuint kNone = 0xFFFFFFFFu;
constexpr unsigned int kCachedAttribs = 16;

struct Cache {
    GLuint program = kNone;
    // One name per unit and target: a unit holds a 2D texture and a cube map at once, and a name freed
    // as one target can come back as the other.
    GLuint boundTextures[2][MAX_CACHED_TEXTURE_UNITS];
    GLenum activeTexture = kNone;
    GLenum blendSrc = kNone;
    GLenum blendDst = kNone;
    uint32_t attributeFlags = 0;
    GLuint vao = 0;
    // -1 unknown, else 0 or 1.
    signed char depthTest = -1;
    signed char cullFace = -1;
    signed char depthWrite = -1;

    Cache() { forgetTextures(); }
    void forgetTextures() {
        for (auto& target : boundTextures)
            for (GLuint& t : target) t = kNone;
    }
};

Cache& cache() {
    static Cache value;
    return value;
}

// Units past the cache's table, or past what the GL offers, would index out of range or raise a GL error.
bool unitAccepted(unsigned int unit) {
    if (unit >= MAX_CACHED_TEXTURE_UNITS) {
        log("GL: texture unit %u refused: the state cache tracks units 0 to %u", unit, MAX_CACHED_TEXTURE_UNITS - 1);
        return false;
    }
    const GLCapabilities& caps = glCapabilities();
    const int units = caps.maxTextureUnits;
    if (caps.gathered && units > 0 && unit >= static_cast<unsigned int>(units)) {
        log("GL: texture unit %u refused: the GL has %d units", unit, units);
        return false;
    }
    return true;
}
} // namespace

void invalidateStateCache() {
    DirectorLink::resetMatrixStack();
    Cache& c = cache();
    c.attributeFlags = 0;
    c.program = kNone;
    c.forgetTextures();
    c.blendSrc = kNone;
    c.blendDst = kNone;
    c.vao = 0;
    forgetDepthAndCullState();
}

namespace {
signed char* cachedCapability(unsigned int capability) {
    Cache& c = cache();
    if (capability == GL_DEPTH_TEST) return &c.depthTest;
    if (capability == GL_CULL_FACE) return &c.cullFace;
    return nullptr;
}
} // namespace

bool isEnabled(unsigned int capability) {
    signed char* cached = cachedCapability(capability);
    if (cached && *cached >= 0) return *cached == 1;
    const bool enabled = glDispatch().IsEnabled(capability) == GL_TRUE;
    if (cached) *cached = enabled ? 1 : 0;
    return enabled;
}

bool isDepthWriteEnabled() {
    Cache& c = cache();
    if (c.depthWrite < 0) {
        GLboolean mask = GL_FALSE;
        glDispatch().GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        c.depthWrite = mask == GL_TRUE ? 1 : 0;
    }
    return c.depthWrite == 1;
}

void setEnabled(unsigned int capability, bool enabled) {
    if (enabled)
        glDispatch().Enable(capability);
    else
        glDispatch().Disable(capability);
    if (signed char* cached = cachedCapability(capability)) *cached = enabled ? 1 : 0;
}

void setDepthWrite(bool enabled) {
    glDispatch().DepthMask(enabled ? GL_TRUE : GL_FALSE);
    cache().depthWrite = enabled ? 1 : 0;
}

void forgetDepthAndCullState() {
    Cache& c = cache();
    c.depthTest = c.cullFace = c.depthWrite = -1;
}

void useProgram(unsigned int program) {
    Cache& c = cache();
    if (program == c.program) return;
    c.program = program;
    glDispatch().UseProgram(program);
}

void deleteProgram(unsigned int program) {
    Cache& c = cache();
    if (program == c.program) c.program = kNone;
    glDispatch().DeleteProgram(program);
}

void invalidateBlendFunc() {
    Cache& c = cache();
    c.blendSrc = kNone;
    c.blendDst = kNone;
}

void blendFunc(unsigned int sfactor, unsigned int dfactor) {
    Cache& c = cache();
    if (sfactor == c.blendSrc && dfactor == c.blendDst) return;
    c.blendSrc = sfactor;
    c.blendDst = dfactor;
    setBlending(sfactor, dfactor);
}

void setBlending(unsigned int sfactor, unsigned int dfactor) {
    GLDispatch& gl = glDispatch();
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        gl.Disable(GL_BLEND);
        if (mirror) mirror->setBlend(false);
    } else {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(sfactor, dfactor);
        if (mirror) {
            mirror->setBlend(true);
            mirror->setBlendSrc(sfactor);
            mirror->setBlendDst(dfactor);
        }
    }
}

void bindTexture2D(unsigned int textureId) { bindTexture2DN(0, textureId); }

void bindTexture2DN(unsigned int textureUnit, unsigned int textureId) {
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(unsigned int textureUnit, unsigned int textureId, unsigned int textureType) {
    if (!unitAccepted(textureUnit)) return;
    Cache& c = cache();
    // Targets other than these two are not tracked: always bound.
    GLuint* cached = textureType == GL_TEXTURE_2D         ? &c.boundTextures[0][textureUnit]
                     : textureType == GL_TEXTURE_CUBE_MAP ? &c.boundTextures[1][textureUnit]
                                                          : nullptr;
    if (cached && *cached == textureId) return;
    if (cached) *cached = textureId;
    GLDispatch& gl = glDispatch();
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (c.activeTexture != unit) {
        c.activeTexture = unit;
        gl.ActiveTexture(unit);
    }
    gl.BindTexture(textureType, textureId);
}

void activeTexture(unsigned int textureUnit) {
    if (!unitAccepted(textureUnit)) return;
    Cache& c = cache();
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (c.activeTexture == unit) return;
    c.activeTexture = unit;
    glDispatch().ActiveTexture(unit);
}

void deleteTexture(unsigned int textureId) {
    Cache& c = cache();
    for (auto& target : c.boundTextures)
        for (GLuint& bound : target)
            if (bound == textureId) bound = kNone;
    glDispatch().DeleteTextures(1, &textureId);
}

void bindVAO(unsigned int vaoId) {
    if (!glCapabilities().supportsShareableVAO) return;
    Cache& c = cache();
    if (c.vao == vaoId) return;
    c.vao = vaoId;
    glDispatch().BindVertexArrayOES(vaoId);
}

void enableVertexAttribs(uint32_t flags) {
    bindVAO(0);
    Cache& c = cache();
    GLDispatch& gl = glDispatch();
    for (unsigned int i = 0; i < kCachedAttribs; ++i) {
        const uint32_t bit = 1u << i;
        if ((flags & bit) == (c.attributeFlags & bit)) continue;
        if (flags & bit) {
            gl.EnableVertexAttribArray(i);
        } else {
            gl.DisableVertexAttribArray(i);
        }
    }
    c.attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

} // namespace GL
} // namespace talvik2d
