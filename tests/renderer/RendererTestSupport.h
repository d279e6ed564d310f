#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/GLTestContext.h"
#include "renderer/DirectorLink.h"
#include "renderer/GLDispatch.h"
#include "runtime/Mat4.h"

namespace talvik2d {
class Director;
}

namespace rendertest {

// Stands in for the director behind DirectorLink while installed.
class FakeDirector {
public:
    FakeDirector();
    ~FakeDirector();

    talvik2d::Mat4 projection;
    talvik2d::Mat4 modelView;
    unsigned int totalFrames = 0;
    float animationInterval = 1.0f / 60.0f;
    int matrixStackResets = 0;

    struct Listener {
        std::string eventName;
        int priority = 0;
        std::function<void()> callback;
        bool removed = false;
    };
    std::vector<Listener> listeners;
    // Calls every live listener of the event; the number called.
    int dispatch(const std::string& eventName);
};

// GL test whose context is brought to a known state first: no program, no textures on units 0 to 15,
// no attribute arrays, vertex array object 0, viewport over the whole surface, and an empty GL state
// cache. The default render state block is made fresh and GL put in the state it mirrors.
class RendererGLTest : public testkit::GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts GL in the default block's state (blending on with ONE/ZERO, depth test on, no depth writes,
    // LESS, no culling, back faces, counter-clockwise).
    static void matchGLToDefaultBlock();

    // Asks GL directly.
    static bool isEnabled(unsigned int cap);
    static int getInteger(unsigned int name);
    // The 2D texture bound on the unit; the active unit stays as the GL state cache believes it is.
    static unsigned int textureBoundOn(unsigned int unit);

    talvik2d::GLDispatch& gl() { return talvik2d::glDispatch(); }
};

// A renderer test with the director singleton, purged the engine's own way afterwards.
class DirectorGLTest : public RendererGLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    talvik2d::Director* director = nullptr;
};

// Captures the concatenated source GL receives for each shader while alive.
class ShaderSourceCapture {
public:
    ShaderSourceCapture();
    ~ShaderSourceCapture();
    const std::vector<std::string>& sources() const;
    // The sources that contain the text.
    std::vector<std::string> containing(const std::string& text) const;

private:
    decltype(talvik2d::GLDispatch::ShaderSource) _saved;
};

} // namespace rendertest
