#pragma once
// Shared by the fuzz targets whose loads draw or make textures: one offscreen context for the process, current
// when it could be had.
#include "device/linux/EGLOffscreenContext.h"

namespace fuzzgl {

inline bool makeContextCurrent() {
    static talvik2d::EGLOffscreenContext* context = talvik2d::EGLOffscreenContext::create(16, 16).release();
    return context && context->makeCurrent();
}

} // namespace fuzzgl
