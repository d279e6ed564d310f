#pragma once

#include <cstdint>

#include "renderer/TexturedVertex.h"

namespace talvik2d {

class GLProgramState;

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

    // The buffers a full-screen quad is drawn from, and the vertices they hold; zero when not made.
    struct QuadGeometry {
        unsigned int vertexBuffer = 0;
        unsigned int indexBuffer = 0;
        TexturedVertex uploaded[4];
    };

    // Draws the full-screen quad (four vertices: top left, bottom left, top right, bottom right) with the
    // program state, which writes the depth everywhere, and the colour too when writeColor. The depth test,
    // function and write mask are restored afterwards; stencil writes are off while it draws. The quad is
    // drawn from the geometry's buffers, made at the first draw and filled again only when it changes.
    static void drawDepthQuad(QuadGeometry* geometry, const TexturedVertex* quad, bool writeColor,
                              GLProgramState* state);
    // What drawDepthQuad does at the far depth without colour, done as a depth clear of the viewport; the
    // same state is left behind. False, with nothing done, where GL's state would make the quad's result
    // differ from a clear's (scissor or stencil test, polygon offset, sample coverage, a depth range not
    // ending at 1).
    static bool clearDepthToFar();
    static void deleteQuad(QuadGeometry* geometry);

    // The eight corners of a cube and its 36 byte indices (with a vertex array object when shareable
    // ones are supported); earlier buffers of the geometry are deleted first.
    static void buildSkybox(SkyboxGeometry* geometry, GLProgramState* state);
    static void deleteSkybox(SkyboxGeometry* geometry);
    // Where the cube is drawn: behind a camera's frame (the depth test always passes, depth writes on,
    // back faces culled) or as a scene node (less-or-equal depth, front faces culled, depth writes as
    // they are).
    enum class SkyboxPass { CameraBackground, SceneNode };
    // Draws the cube with blending off and the pass's depth and culling, recorded in the default
    // render-state block too.
    static void drawSkybox(const SkyboxGeometry& geometry, SkyboxPass pass = SkyboxPass::CameraBackground);
};

} // namespace talvik2d
