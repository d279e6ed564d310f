#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/GLView.h"

namespace talvik2d {

class EGLOffscreenContext;

// A view without a window: draws into an offscreen GLES2 surface, for headless runs of a game.
class OffscreenGLView : public GLView {
public:
    // Null (logged) when no offscreen context can be made.
    static OffscreenGLView* create(const std::string& name, int width, int height);
    ~OffscreenGLView() override;

    void end() override;
    bool isOpenGLReady() override { return _context != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool) override {}

    bool makeCurrent();
    // Clears colour, depth and stencil of the whole surface.
    void clear(float r, float g, float b, float a);
    // The RGBA8 rows of the last drawn frame, top row first.
    std::vector<uint8_t> readPixels() const;
    // Writes the last drawn frame as a PNG; false when it cannot.
    bool saveFrame(const std::string& path) const;
    // Writes RGBA8 rows, top row first, as a PNG; false when they are not width x height or cannot be written.
    static bool savePixels(const std::vector<uint8_t>& pixels, int width, int height, const std::string& path);

private:
    OffscreenGLView() = default;

    std::unique_ptr<EGLOffscreenContext> _context;
};

} // namespace talvik2d
