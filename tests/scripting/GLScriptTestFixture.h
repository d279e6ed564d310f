#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptTestFixture.h"

namespace talvik2d {
class EGLOffscreenContext;
}

namespace scripttest {

// A started script host with the "gl" object, drawing into the shared offscreen GL context. The script
// global GL holds the enumerants the tests use, errorOf(f) gives "ok" or the message f throws,
// buildProgram(vertex, fragment) links a program (attribute 0 bound to "a_pos"), and compactGC() runs a
// compacting collection from script code.
class GLScriptTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The message that the call (script text) throws, or "ok".
    std::string errorOf(const std::string& call);
    // One RGBA pixel of the current framebuffer in top-left-origin coordinates.
    std::vector<uint8_t> pixelAt(int x, int y) const;
    // Drains and returns the first pending GL error.
    static unsigned takeGLError();

    talvik2d::EGLOffscreenContext* context = nullptr;
};

} // namespace scripttest
