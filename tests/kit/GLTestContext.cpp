#include "kit/GLTestContext.h"

#include <GLES2/gl2.h>

#include <memory>

#include "device/linux/EGLOffscreenContext.h"

namespace testkit {

talvik2d::EGLOffscreenContext* sharedGLContext(int width, int height) {
    static std::unique_ptr<talvik2d::EGLOffscreenContext> ctx;
    static bool tried = false;
    if (!tried) {
        tried = true;
        ctx = talvik2d::EGLOffscreenContext::create(width, height);
    }
    if (ctx) ctx->makeCurrent();
    return ctx.get();
}

void GLTest::SetUp() {
    context = sharedGLContext();
    ASSERT_NE(context, nullptr) << "offscreen GL context: " << talvik2d::EGLOffscreenContext::lastError();
    glViewport(0, 0, context->width(), context->height());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::vector<uint8_t> GLTest::readPixels() const { return context->readPixels(); }

std::vector<uint8_t> GLTest::pixelAt(int x, int y) const {
    return context->readPixels(x, context->height() - 1 - y, 1, 1);
}

int GLTest::width() const { return context->width(); }
int GLTest::height() const { return context->height(); }

} // namespace testkit
