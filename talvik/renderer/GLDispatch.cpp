#include "renderer/GLDispatch.h"

#include "device/linux/GLProcAddress.h"

namespace talvik2d {

GLDispatch GLDispatch::real() {
    GLDispatch table;
#define TALVIK_GL_LOAD_EXTENSION(name, type) table.name = reinterpret_cast<type>(getGLProcAddress("gl" #name));
    TALVIK_GL_EXTENSION_ENTRIES(TALVIK_GL_LOAD_EXTENSION)
#undef TALVIK_GL_LOAD_EXTENSION
    return table;
}

GLDispatch& glDispatch() {
    static GLDispatch table = GLDispatch::real();
    return table;
}

} // namespace talvik2d
