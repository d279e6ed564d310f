#pragma once

namespace talvik2d {

class GLProgram;
class Mat4;
class Vec3;
struct BlendFunc;
struct RgbaFloatColor;

// The GL side of flat-coloured shapes drawn by nodes from custom commands (layers).
class ColorStripPainter {
public:
    // Draws a triangle strip of positions (3 floats) and colours (4 floats), tightly packed, with the
    // program and its built-in uniforms from the transform; counts one draw call.
    static void drawStrip(GLProgram* program, const Mat4& transform, const BlendFunc& blend, const Vec3* positions,
                          const RgbaFloatColor* colors, int count);
    // The same for count vertices cut into shapes of `each` vertices drawn with the GL mode one after
    // another (fans, strips); one draw call is counted for all of them.
    static void drawShapes(GLProgram* program, const Mat4& transform, const BlendFunc& blend, const Vec3* positions,
                           const RgbaFloatColor* colors, unsigned int mode, int count, int each);
};

} // namespace talvik2d
