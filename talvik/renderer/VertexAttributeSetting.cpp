#include "renderer/VertexAttributeSetting.h"

#include "renderer/GLDispatch.h"

namespace talvik2d {

VertexAttributeSetting::VertexAttributeSetting() = default;

VertexAttributeSetting::VertexAttributeSetting(const GLProgram::VertexAttrib& attrib) : _attrib(attrib) {}

void VertexAttributeSetting::setPointer(int size, unsigned int type, bool normalized, int stride, const void* pointer) {
    _callback = nullptr;
    _useCallback = false;
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttributeSetting::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

void VertexAttributeSetting::apply() {
    if (!_enabled) return;
    if (_useCallback) {
        if (_callback) _callback(&_attrib);
        return;
    }
    glDispatch().VertexAttribPointer(_attrib.index, _pointer.size, _pointer.type,
                                     _pointer.normalized ? GL_TRUE : GL_FALSE, _pointer.stride, _pointer.pointer);
}

} // namespace talvik2d
