#include "renderer/GLBufferUpload.h"

#include "renderer/GLDispatch.h"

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

void release(unsigned int* buffer) {
    GLDispatch& gl = glDispatch();
    if (*buffer && gl.IsBuffer(*buffer)) {
        gl.DeleteBuffers(1, buffer);
        *buffer = 0;
    }
}

} // namespace GLBufferUpload
} // namespace talvik2d
