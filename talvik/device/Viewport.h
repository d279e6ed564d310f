#pragma once

namespace talvik2d {
namespace experimental {

// A view port rectangle: left, bottom, width, height.
struct Viewport {
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height) {}

    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 1.0f;
    float _height = 1.0f;
};

// The view port of a camera without one of its own (a frame buffer's): the GL view sets it from its design
// resolution, cameras read it. Engine thread only.
const Viewport& getDefaultViewport();
void setDefaultViewport(const Viewport& viewport);

} // namespace experimental
} // namespace talvik2d
