#include "renderer/RenderTargetRenderBuffer.h"

#include <new>

#include "renderer/GLDispatch.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace experimental {

namespace {
// A new GL render buffer with storage of the format and size; 0 (and nothing left behind) when GL
// gives it no storage. The render-buffer binding is 0 afterwards.
GLuint createRenderBuffer(unsigned int format, unsigned int width, unsigned int height) {
    GLDispatch& gl = glDispatch();
    GLuint buffer = 0;
    gl.GenRenderbuffers(1, &buffer);
    if (!buffer) return 0;
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // The storage's own size tells whether GL took it, without draining errors that belong to others.
    GLint storedWidth = 0;
    GLint storedHeight = 0;
    gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &storedWidth);
    gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &storedHeight);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    if (storedWidth != static_cast<GLint>(width) || storedHeight != static_cast<GLint>(height)) {
        log("RenderTarget: GL gave no %u x %u storage of format 0x%04X", width, height, format);
        gl.DeleteRenderbuffers(1, &buffer);
        return 0;
    }
    return buffer;
}
} // namespace

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height,
                                                           unsigned int format) {
    auto* target = new (std::nothrow) RenderTargetRenderBuffer();
    if (target && target->init(width, height, format)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

RenderTargetRenderBuffer::RenderTargetRenderBuffer() : RenderTargetBase(Type::RenderBuffer) {}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer() {
    if (_colorBuffer) glDispatch().DeleteRenderbuffers(1, &_colorBuffer);
}

bool RenderTargetRenderBuffer::init(unsigned int width, unsigned int height, unsigned int format) {
    if (width == 0 || height == 0) return false;
    const unsigned int buffer = createRenderBuffer(format, width, height);
    if (!buffer) return false;
    if (_colorBuffer) glDispatch().DeleteRenderbuffers(1, &_colorBuffer);
    _colorBuffer = buffer;
    _format = format;
    _width = width;
    _height = height;
    return true;
}

} // namespace experimental
} // namespace talvik2d
