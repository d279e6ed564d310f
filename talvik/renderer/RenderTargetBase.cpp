#include "renderer/RenderTargetBase.h"

#include "renderer/GLDispatch.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace experimental {

unsigned int RenderTargetBase::createRenderBuffer(unsigned int format, unsigned int width, unsigned int height) {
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

} // namespace experimental
} // namespace talvik2d
