#include "app/OffscreenGLView.h"

#include <GLES2/gl2.h>

#include <new>

#include "device/Image.h"
#include "device/linux/ZQEAGLView.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

OffscreenGLView* OffscreenGLView::create(const std::string& name, int width, int height) {
    // The platform view's class-wide settings would otherwise open a window or scale the pixels.
    const ZQEAGLView::Surface surface = ZQEAGLView::getPreferredSurface();
    const float scale = ZQEAGLView::getMainScreenScale();
    ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::OFFSCREEN);
    ZQEAGLView::setMainScreenScale(1.0f);
    // No depth format: the surface has its own depth and stencil, and nothing discards them.
    ZQEAGLView* platform = ZQEAGLView::viewWithFrame(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                                                     kEAGLColorFormatRGBA8, 0, false, nullptr, false, 0);
    ZQEAGLView::setPreferredSurface(surface);
    ZQEAGLView::setMainScreenScale(scale);
    if (!platform) {
        log("OffscreenGLView: no offscreen GL context");
        return nullptr;
    }
    auto* view = new (std::nothrow) OffscreenGLView();
    if (!view) return nullptr;
    if (!view->initWithEAGLView(platform)) {
        view->release();
        return nullptr;
    }
    platform->makeContextCurrent();
    view->setViewName(name);
    view->autorelease();
    return view;
}

bool OffscreenGLView::makeCurrent() { return _eaglView && _eaglView->makeContextCurrent(); }

void OffscreenGLView::clear(float r, float g, float b, float a) {
    if (!makeCurrent()) return;
    glViewport(0, 0, _eaglView->getWidth(), _eaglView->getHeight());
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::vector<uint8_t> OffscreenGLView::readPixels() const {
    return _eaglView ? _eaglView->readPixels() : std::vector<uint8_t>();
}

bool OffscreenGLView::saveFrame(const std::string& path) const {
    if (!_eaglView) return false;
    const Size& size = _eaglView->surfaceSize();
    return savePixels(readPixels(), saturatedInt(size.width), saturatedInt(size.height), path);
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
