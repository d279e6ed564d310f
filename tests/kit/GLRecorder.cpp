#include "kit/GLRecorder.h"

#include <type_traits>
#include <utility>

namespace testkit {

namespace {
GLRecorder* s_current = nullptr;
talvik2d::GLDispatch s_forward; // the entries the wrappers forward to

template <typename T> double asNumber(T value) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        return static_cast<double>(value);
    } else {
        return 0.0;
    }
}

template <auto Member> struct Wrapper;

template <typename R, typename... A, R (*talvik2d::GLDispatch::*Member)(A...)> struct Wrapper<Member> {
    static inline const char* name = nullptr;
    static R call(A... args) {
        GLRecorder::record(name, {asNumber(args)...});
        auto forward = s_forward.*Member;
        if constexpr (std::is_void_v<R>) {
            if (forward) forward(args...);
        } else {
            return forward ? forward(args...) : R{};
        }
    }
    static void install(const char* glName) {
        name = glName;
        talvik2d::glDispatch().*Member = &call;
    }
};
} // namespace

GLRecorder::GLRecorder() : _saved(talvik2d::glDispatch()) {
    s_forward = _saved;
    s_current = this;
#define TESTKIT_WRAP_CORE(name) Wrapper<&talvik2d::GLDispatch::name>::install("gl" #name);
#define TESTKIT_WRAP_EXTENSION(name, type) Wrapper<&talvik2d::GLDispatch::name>::install("gl" #name);
    TALVIK_GL_CORE_ENTRIES(TESTKIT_WRAP_CORE)
    TALVIK_GL_EXTENSION_ENTRIES(TESTKIT_WRAP_EXTENSION)
#undef TESTKIT_WRAP_CORE
#undef TESTKIT_WRAP_EXTENSION
}

GLRecorder::~GLRecorder() {
    talvik2d::glDispatch() = _saved;
    if (s_current == this) s_current = nullptr;
}

void GLRecorder::record(const char* name, std::vector<double> args) {
    if (s_current) s_current->_calls.push_back(GLCall{name, std::move(args)});
}

std::vector<GLCall> GLRecorder::callsTo(const std::string& name) const {
    std::vector<GLCall> out;
    for (const GLCall& c : _calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

int GLRecorder::count(const std::string& name) const {
    int n = 0;
    for (const GLCall& c : _calls) n += c.name == name ? 1 : 0;
    return n;
}

std::vector<std::string> GLRecorder::names() const {
    std::vector<std::string> out;
    for (const GLCall& c : _calls) out.push_back(c.name);
    return out;
}

} // namespace testkit
