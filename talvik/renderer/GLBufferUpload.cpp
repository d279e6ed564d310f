#include "renderer/GLBufferUpload.h"

#include "renderer/GLDispatch.h"
#include "runtime/Configuration.h"

namespace talvik2d {
namespace GLBufferUpload {

unsigned int allocate(unsigned int target, long long size, unsigned int usage) {
    GLDispatch& gl = glDispatch();
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(target, buffer);
    gl.BufferData(target, static_cast<GLsizeiptr>(size), nullptr, usage);
    gl.BindBuffer(target, 0);
    return buffer;
}

bool update(unsigned int target, unsigned int buffer, int elementSize, int elementNumber, const void* data, int count,
            int begin) {
    if (!data || count <= 0) return false;
    if (begin < 0) begin = 0;
    if (begin + static_cast<long long>(count) > elementNumber) count = elementNumber - begin;
    // A begin at or past the end leaves nothing to write; GL would refuse the negative size.
    if (count <= 0) return false;
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(target, buffer);
    gl.BufferSubData(target, static_cast<GLintptr>(begin) * elementSize, static_cast<GLsizeiptr>(count) * elementSize,
                     data);
    gl.BindBuffer(target, 0);
    return true;
}

bool canMap() {
    const GLDispatch& gl = glDispatch();
    return gl.MapBufferOES && gl.UnmapBufferOES &&
           Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer");
}

void* map(unsigned int target, unsigned int buffer) {
    GLDispatch& gl = glDispatch();
    if (!buffer || !gl.MapBufferOES) return nullptr;
    gl.BindBuffer(target, buffer);
    void* mapped = gl.MapBufferOES(target, GL_WRITE_ONLY_OES);
    gl.BindBuffer(target, 0);
    return mapped;
}

bool unmap(unsigned int target, unsigned int buffer) {
    GLDispatch& gl = glDispatch();
    if (!gl.UnmapBufferOES) return false;
    gl.BindBuffer(target, buffer);
    const bool kept = gl.UnmapBufferOES(target) == GL_TRUE;
    gl.BindBuffer(target, 0);
    return kept;
}

void release(unsigned int* buffer) {
    GLDispatch& gl = glDispatch();
    if (*buffer && gl.IsBuffer(*buffer)) {
        gl.DeleteBuffers(1, buffer);
        *buffer = 0;
    }
}

} // namespace GLBufferUpload
} // namespace talvik2d
