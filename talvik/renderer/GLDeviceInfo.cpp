#include "renderer/GLDeviceInfo.h"

#include "renderer/GLDispatch.h"

namespace talvik2d {

namespace {
std::string glText(GLDispatch& gl, GLenum name, bool* present = nullptr) {
    const char* text = reinterpret_cast<const char*>(gl.GetString(name));
    if (present) *present = text != nullptr;
    return text ? std::string(text) : std::string();
}
} // namespace

GLDeviceInfo GLDeviceInfo::query() {
    GLDispatch& gl = glDispatch();
    GLDeviceInfo info;
    info.vendor = glText(gl, GL_VENDOR);
    info.renderer = glText(gl, GL_RENDERER);
    info.version = glText(gl, GL_VERSION);
    info.extensions = glText(gl, GL_EXTENSIONS, &info.hasExtensions);

    GLint value = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    info.maxTextureSize = value;
    value = 0;
    gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    info.maxTextureUnits = value;
    // A GLES2 context without a multisample extension refuses this enum and leaves the value alone; the
    // error it raises is taken so the renderer's own checks do not find it.
    value = -1;
    gl.GetIntegerv(GL_MAX_SAMPLES_EXT, &value);
    if (value == -1) {
        gl.GetError();
    } else {
        info.maxSamples = value;
    }
    return info;
}

} // namespace talvik2d
