#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/linux/GLViewImpl.h"

namespace talvik2d {

// A view without a window: the platform view on an offscreen GLES2 surface, for headless runs of a game. It
// is the platform view a window falls back to, so it hosts the text input as a window's does: edit boxes and
// text fields take the keyboard, and what is typed into the platform view reaches them.
class OffscreenGLView : public GLViewImpl {
public:
    // width x height pixels at a scale of 1, whatever the main screen's scale. Autoreleased; null (logged)
    // when no offscreen context can be made.
    static OffscreenGLView* create(const std::string& name, int width, int height);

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
};

} // namespace talvik2d
