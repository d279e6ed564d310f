#pragma once

#include <string>
#include <vector>

#include "renderer/GLDispatch.h"

namespace testkit {

// One GL call made through the engine's dispatch table: the entry's GL name and its number arguments
// (integers, enums and floats; pointer arguments read as 0).
struct GLCall {
    std::string name;
    std::vector<double> args;
};

// Wraps every entry of the engine's GL table so calls are recorded, then forwarded to the entry that
// was there before. One recorder at a time; the destructor puts the table back.
class GLRecorder {
public:
    GLRecorder();
    ~GLRecorder();
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    const std::vector<GLCall>& calls() const { return _calls; }
    std::vector<GLCall> callsTo(const std::string& name) const;
    int count(const std::string& name) const;
    // The names of the calls in order, for readable failure messages.
    std::vector<std::string> names() const;
    void clear() { _calls.clear(); }

    // Used by the wrappers.
    static void record(const char* name, std::vector<double> args);

private:
    talvik2d::GLDispatch _saved;
    std::vector<GLCall> _calls;
};

} // namespace testkit
