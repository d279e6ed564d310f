#include "renderer/TextureFrameBuffer.h"

#include "renderer/GLDispatch.h"
#include "runtime/Log.h"
#include "runtime/RgbaFloatColor.h"

namespace talvik2d {

namespace {
constexpr unsigned int kTextureFrameBufferDepth24Stencil8 = 0x88F0;
}

TextureFrameBuffer::~TextureFrameBuffer() { release(); }

void TextureFrameBuffer::release() {
    GLDispatch& gl = glDispatch();
    if (_fbo) gl.DeleteFramebuffers(1, &_fbo);
    if (_depthRenderBuffer) gl.DeleteRenderbuffers(1, &_depthRenderBuffer);
    _fbo = 0;
    _depthRenderBuffer = 0;
}

bool TextureFrameBuffer::create(unsigned int texture, int width, int height, unsigned int depthStencilFormat) {
    release();
    GLDispatch& gl = glDispatch();
    GLint previousFBO = 0, previousRenderBuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFBO);
    gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);
    gl.GenFramebuffers(1, &_fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (depthStencilFormat != 0) {
        gl.GenRenderbuffers(1, &_depthRenderBuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, width, height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        if (depthStencilFormat == kTextureFrameBufferDepth24Stencil8)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
    }
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("TextureFrameBuffer: the frame buffer is incomplete (0x%x)", status);
        release();
        return false;
    }
    return true;
}

void TextureFrameBuffer::bind() {
    GLDispatch& gl = glDispatch();
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFBO);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
}

void TextureFrameBuffer::restore() { glDispatch().BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFBO)); }

bool TextureFrameBuffer::readPixels(int width, int height, unsigned char* out) {
    if (!_fbo || !out || width <= 0 || height <= 0) return false;
    GLDispatch& gl = glDispatch();
    GLint previous = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

void TextureFrameBuffer::clear(unsigned int flags, const RgbaFloatColor& color, float depth, int stencil) {
    if (flags == 0) return;
    GLDispatch& gl = glDispatch();
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        gl.GetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        gl.ClearColor(color.r, color.g, color.b, color.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        gl.GetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        gl.ClearDepthf(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        gl.GetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        gl.ClearStencil(stencil);
    }
    gl.Clear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) gl.ClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT) gl.ClearDepthf(oldDepth);
    if (flags & GL_STENCIL_BUFFER_BIT) gl.ClearStencil(oldStencil);
}

void TextureFrameBuffer::setViewport(int x, int y, int width, int height) {
    glDispatch().Viewport(x, y, width, height);
}

} // namespace talvik2d
