#pragma once

#include <functional>

#include "renderer/GLProgram.h"

namespace talvik2d {

// How one vertex attribute of a program is fed: a pointer description (the data stays owned by the
// caller) or a callback. Disabled until given one of them. Keeps its own copy of the program's
// attribute record.
class VertexAttributeSetting {
public:
    using Callback = std::function<void(GLProgram::VertexAttrib*)>;

    struct Pointer {
        int size = 0;
        unsigned int type = 0;
        bool normalized = false;
        int stride = 0;
        const void* pointer = nullptr;
    };

    VertexAttributeSetting();
    explicit VertexAttributeSetting(const GLProgram::VertexAttrib& attrib);

    // Switches callback mode off (dropping the callback) and enables the setting.
    void setPointer(int size, unsigned int type, bool normalized, int stride, const void* pointer);
    // Switches callback mode on and enables the setting.
    void setCallback(const Callback& callback);

    // Nothing while disabled; else the callback or glVertexAttribPointer.
    void apply();

    bool isEnabled() const { return _enabled; }
    bool isCallback() const { return _useCallback; }
    const Pointer& getPointer() const { return _pointer; }
    const GLProgram::VertexAttrib* getVertexAttrib() const { return &_attrib; }

private:
    GLProgram::VertexAttrib _attrib;
    bool _enabled = false;
    bool _useCallback = false;
    Pointer _pointer;
    Callback _callback;
};

// The name some callers know it by.
using VertexAttribValue = VertexAttributeSetting;

} // namespace talvik2d
