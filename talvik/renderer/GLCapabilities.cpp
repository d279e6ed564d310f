#include "renderer/GLCapabilities.h"

#include <cstring>

#include "renderer/GLDispatch.h"

namespace talvik2d {

void GLCapabilities::gather() {
    GLDispatch& gl = glDispatch();
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    if (!version) return; // no current context yet
    gathered = true;
    GLint units = 0;
    gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    maxTextureUnits = units;
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    supportsShareableVAO = extensions && std::strstr(extensions, "vertex_array_object") && gl.GenVertexArraysOES &&
                           gl.BindVertexArrayOES && gl.DeleteVertexArraysOES;
}

GLCapabilities& glCapabilities() {
    static GLCapabilities caps;
    if (!caps.gathered) caps.gather();
    return caps;
}

} // namespace talvik2d
