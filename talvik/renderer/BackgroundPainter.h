#pragma once

#include <cstdint>

namespace talvik2d {

class GLProgramState;
struct TexturedVertex;

// The GL side of camera backgrounds and viewports, so the scene graph never calls GL itself.
class BackgroundPainter {
public:
    // The GL names of a sky box's cube geometry; zero when not made.
    struct SkyboxGeometry {
        unsigned int vao = 0;
        unsigned int vertexBuffer = 0;
        unsigned int indexBuffer = 0;
    };

    static void setViewport(int x, int y, int width, int height);
    // Whether a GL context is current (headless runs drive scenes without one).
    static bool hasCurrentContext();

    // Draws the full-screen quad (four vertices: top left, bottom left, top right, bottom right) with the
    // program state, which writes the depth everywhere, and the colour too when writeColor. The depth test,
    // function and write mask are restored afterwards; stencil writes are off while it draws.
    static void drawDepthQuad(const TexturedVertex* quad, bool writeColor, GLProgramState* state);

    // The eight corners of a cube and its 36 byte indices (with a vertex array object when shareable
    // ones are supported); earlier buffers of the geometry are deleted first.
    static void buildSkybox(SkyboxGeometry* geometry, GLProgramState* state);
    static void deleteSkybox(SkyboxGeometry* geometry);
    // Draws the cube with the depth test on (always passing), depth writes on, back faces culled and
    // blending off, recorded in the default render-state block too.
    static void drawSkybox(const SkyboxGeometry& geometry);
};

} // namespace talvik2d
