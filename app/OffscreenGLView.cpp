#include "app/OffscreenGLView.h"

#include <GLES2/gl2.h>

#include <new>

#include "device/Image.h"
#include "device/linux/EGLOffscreenContext.h"
#include "runtime/Log.h"

namespace talvik2d {

OffscreenGLView* OffscreenGLView::create(const std::string& name, int width, int height) {
    auto context = EGLOffscreenContext::create(width, height);
    if (!context) {
        log("OffscreenGLView: no offscreen GL context: %s", EGLOffscreenContext::lastError().c_str());
        return nullptr;
    }
    auto* view = new (std::nothrow) OffscreenGLView();
    if (!view) return nullptr;
    view->_context = std::move(context);
    view->_context->makeCurrent();
    view->setViewName(name);
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->autorelease();
    return view;
}

OffscreenGLView::~OffscreenGLView() = default;

void OffscreenGLView::end() {
    _context.reset();
    release();
}

void OffscreenGLView::swapBuffers() {
    if (_context) _context->swapBuffers();
}

bool OffscreenGLView::makeCurrent() { return _context && _context->makeCurrent(); }

void OffscreenGLView::clear(float r, float g, float b, float a) {
    if (!makeCurrent()) return;
    glViewport(0, 0, _context->width(), _context->height());
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::vector<uint8_t> OffscreenGLView::readPixels() const {
    if (!_context) return {};
    return _context->readPixels();
}

bool OffscreenGLView::saveFrame(const std::string& path) const {
    return _context && savePixels(readPixels(), _context->width(), _context->height(), path);
}

bool OffscreenGLView::savePixels(const std::vector<uint8_t>& pixels, int width, int height, const std::string& path) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    Image* image = new (std::nothrow) Image();
    if (!image) return false;
    bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) &&
              image->saveToFile(path, false);
    image->release();
    return ok;
}

} // namespace talvik2d
