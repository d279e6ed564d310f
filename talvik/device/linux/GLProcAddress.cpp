#include "device/linux/GLProcAddress.h"

#include <EGL/egl.h>

namespace talvik2d {

void* getGLProcAddress(const char* name) {
    if (!name) return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace talvik2d
