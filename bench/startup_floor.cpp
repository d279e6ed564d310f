// The floor of a start-up: only what every run pays outside the engine, an offscreen GL context (with one
// cleared and shown frame) and the JavaScript runtime with a global. bench/run times it against the
// player starting an empty game; the difference is the engine's own share.
#include <cstdio>

#include <GLES2/gl2.h>
#include <jsapi.h>

#include "device/linux/EGLOffscreenContext.h"
#include "scripting/js-bindings/manual/JSEngineSetup.h"

int main() {
    using namespace talvik2d;
    auto context = EGLOffscreenContext::create(640, 960);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "startup_floor: no GL context\n");
        return 1;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    context->swapBuffers();
    if (!JSEngineSetup::initProcess()) return 1;
    JSContext* cx = JSEngineSetup::createContext();
    if (!cx) return 1;
    {
        JS::RootedObject global(cx, JSEngineSetup::newGlobalObject(cx, false));
        if (!global) return 1;
    }
    JS_DestroyContext(cx);
    JSEngineSetup::shutDownProcess();
    return 0;
}
