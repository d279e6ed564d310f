// The floor of a start-up: only what every run pays outside the engine, an offscreen GL context (with one
// cleared and shown frame) and the JavaScript runtime with a global. bench/run times it against the
// player starting an empty game, both up to the mark each prints (the floor once its global is made, the player
// once its first frame ended) and each as a whole run, its exit included; the difference is the engine's share.
#include <chrono>
#include <cstdio>

#include <GLES2/gl2.h>
#include <jsapi.h>

#include "device/linux/EGLOffscreenContext.h"
#include "scripting/js-bindings/manual/host/JSEngineSetup.h"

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
    // Where a game would draw its first frame: bench/run times both up to their marks, on the monotonic clock.
    std::printf("startup_floor: ready at %.3f ms of the steady clock\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
    JS_DestroyContext(cx);
    JSEngineSetup::shutDownProcess();
    return 0;
}
