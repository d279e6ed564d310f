#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/GLPathScope.h"
#include "kit/ImageCompare.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/TexturedVertex.h"

namespace talvik2d {
class GLProgram;
class Renderer;
class Texture2D;
} // namespace talvik2d

namespace rendertest {

using testkit::GLPathScope;

// A fresh director whose renderer has its GL buffers, a 2D projection over the surface (one unit per
// pixel, origin at the bottom left), and the GL path chosen by the test parameter (true: with vertex
// array objects). The director is purged afterwards.
class RendererDrawTest : public RendererGLTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The parameter, or true for tests that are not parameterised.
    bool useVAO() const;

    talvik2d::Renderer* renderer = nullptr;
    std::unique_ptr<FakeDirector> fakeDirector;
    std::unique_ptr<GLPathScope> path;

    // The built-in program of batched 2D drawing (world-space vertices, projection only) and one of colour only.
    talvik2d::GLProgram* texturedProgram();
    talvik2d::GLProgram* colourProgram();

    testkit::RgbaImage frame() const;
};

// A quad over the pixel rectangle (bottom-left origin), one colour, the whole texture.
talvik2d::VertexQuad quadAt(float x, float y, float w, float h, talvik2d::Rgba8Color colour = {255, 255, 255, 255},
                            float z = 0.0f);

// An image of one colour with rows top first.
testkit::RgbaImage solidImage(int width, int height, std::array<uint8_t, 4> rgba);

// The colour at (x, y) of a read-back frame, bottom-left origin.
std::array<uint8_t, 4> pixelOf(const testkit::RgbaImage& frame, int x, int y);

// A texture made the engine's way from a PNG written to the test output folder: the file is read through
// FileUtils, decoded by Image and uploaded by Texture2D in RGBA8888, with nearest filtering. Retained by
// the caller (release it).
talvik2d::Texture2D* textureFromPng(const std::string& name, const testkit::RgbaImage& image);

} // namespace rendertest
