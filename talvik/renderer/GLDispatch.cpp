#include "renderer/GLDispatch.h"

#include <malloc.h>

#include <algorithm>

#include "device/linux/GLProcAddress.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own count: its allocator keeps the C library's statistics empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

namespace {

GLDispatch s_unprobed;
bool s_probing = false;
long long s_held = 0;
long long s_mostHeld = 0;

long long heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

template <typename Entry> struct Probed;
template <typename R, typename... A> struct Probed<R (*)(A...)> {
    template <R (*GLDispatch::*entry)(A...)> static R call(A... args) {
        // Counted when the call returns, whatever it returns.
        struct Count {
            long long before = heapInUse();
            ~Count() {
                s_held += heapInUse() - before;
                s_mostHeld = std::max(s_mostHeld, s_held);
            }
        } count;
        return (s_unprobed.*entry)(args...);
    }
};

} // namespace

void GLHeapProbe::start() {
    if (s_probing) return;
    s_probing = true;
    GLDispatch& table = glDispatch();
    s_unprobed = table;
#define TALVIK_GL_PROBE_CORE(name) table.name = &Probed<decltype(table.name)>::call<&GLDispatch::name>;
#define TALVIK_GL_PROBE_EXTENSION(name, type) \
    if (table.name) table.name = &Probed<type>::call<&GLDispatch::name>;
    TALVIK_GL_CORE_ENTRIES(TALVIK_GL_PROBE_CORE)
    TALVIK_GL_EXTENSION_ENTRIES(TALVIK_GL_PROBE_EXTENSION)
#undef TALVIK_GL_PROBE_CORE
#undef TALVIK_GL_PROBE_EXTENSION
}

void GLHeapProbe::stop() {
    if (!s_probing) return;
    glDispatch() = s_unprobed;
    s_probing = false;
}

bool GLHeapProbe::isRunning() { return s_probing; }
long long GLHeapProbe::heldBytes() { return s_held; }
long long GLHeapProbe::mostHeldBytes() { return s_mostHeld; }

} // namespace talvik2d
