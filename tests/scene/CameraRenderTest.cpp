#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <GLES2/gl2.h>

#include "kit/SceneRenderKit.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "scene/graph/Camera.h"
#include "scene/graph/CameraBackgroundColorBrush.h"
#include "scene/graph/CameraBackgroundDepthBrush.h"
#include "scene/graph/CameraBackgroundSkyBoxBrush.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class CameraRenderTest : public testkit::SceneRenderTest {};

// The colour of a pixel given in design points from the bottom left, at the frame's scale.
Rgba8Color pixelAtPoint(const testkit::RgbaImage& image, const testkit::DesignSize& design, float x, float y) {
    const int px = static_cast<int>(x * design.scale);
    const int py = image.height - 1 - static_cast<int>(y * design.scale);
    const uint8_t* p = &image.pixels[(static_cast<size_t>(py) * image.width + px) * 4];
    return Rgba8Color(p[0], p[1], p[2], p[3]);
}

LayerColor* rectangle(const Rgba8Color& color, float x, float y, float w, float h, unsigned short mask) {
    LayerColor* layer = LayerColor::create(color, w, h);
    layer->setPosition(x, y);
    layer->setCameraMask(mask);
    return layer;
}

// The default camera paints a blue background and draws mask-1 nodes; a second orthographic camera
// (flag USER1, depth 1, so after the default one) only resets depth, looks from 40 points further left
// (its drawing moves right) and draws mask-2 nodes. The yellow square has both bits and appears twice.
TEST_F(CameraRenderTest, TwoCamerasWithTheirOwnMasksAndBrushesMatchTheGolden) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setBackgroundBrush(
        CameraBackgroundBrush::createColorBrush(RgbaFloatColor(0.0f, 0.0f, 0.5f, 1.0f), 1.0f));
    Camera* second = Camera::createOrthographic(480.0f, 320.0f, -1024.0f, 1024.0f);
    second->setCameraFlag(CameraFlag::USER1);
    second->setDepth(1);
    second->setPosition3D(Vec3(-40.0f, 0.0f, 0.0f));
    ASSERT_EQ(second->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    scene->addChild(second);
    scene->addChild(rectangle(Rgba8Color(255, 0, 0, 255), 40, 40, 160, 120, 1));
    scene->addChild(rectangle(Rgba8Color(0, 255, 0, 255), 200, 120, 160, 120, 2));
    scene->addChild(rectangle(Rgba8Color(255, 255, 0, 255), 20, 240, 30, 40, 3));
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();

    // The two cameras in the order they ran: a few samples first, then the whole picture.
    EXPECT_EQ(pixelAtPoint(frame, design, 100, 100), Rgba8Color(255, 0, 0, 255)); // default only
    EXPECT_EQ(pixelAtPoint(frame, design, 220, 180), Rgba8Color(0, 0, 127, 255)); // green moved right
    EXPECT_EQ(pixelAtPoint(frame, design, 300, 180), Rgba8Color(0, 255, 0, 255));
    EXPECT_EQ(pixelAtPoint(frame, design, 30, 260), Rgba8Color(255, 255, 0, 255)); // yellow, first camera
    EXPECT_EQ(pixelAtPoint(frame, design, 55, 260), Rgba8Color(0, 0, 127, 255));
    EXPECT_EQ(pixelAtPoint(frame, design, 75, 260), Rgba8Color(255, 255, 0, 255)); // and shifted, second
    EXPECT_EQ(pixelAtPoint(frame, design, 470, 10), Rgba8Color(0, 0, 127, 255));
    EXPECT_TRUE(testkit::matchesGoldenImage("two_cameras_480x320", frame, 2, 0.002));
}

TEST_F(CameraRenderTest, AColourBrushPaintsWhatAClearOfThatColourWould) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setBackgroundBrush(
        CameraBackgroundBrush::createColorBrush(RgbaFloatColor(0.2f, 0.6f, 0.4f, 1.0f), 1.0f));
    drawFrame(scene);
    const testkit::RgbaImage brushed = readFrame();

    target->bind();
    glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(testkit::imagesMatch(readFrame(), brushed, 1, "colour_brush_vs_clear"));
}

TEST_F(CameraRenderTest, DepthAndNoneBrushesLeaveTheColoursAlone) {
    Scene* scene = Scene::create();
    drawFrame(scene); // clears the autorelease pool: the brushes are made after it
    struct Case {
        const char* label;
        CameraBackgroundBrush* brush;
    } cases[] = {
        {"depth", CameraBackgroundBrush::createDepthBrush(1.0f)},
        {"none", CameraBackgroundBrush::createNoneBrush()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene->getDefaultCamera()->setBackgroundBrush(c.brush);
        target->bind();
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->getDefaultCamera()->apply();
        scene->getDefaultCamera()->clearBackground();
        Camera::setVisitingCamera(nullptr);
        EXPECT_EQ(pixelAtPoint(readFrame(), design, 240, 160), Rgba8Color(255, 0, 255, 255));
    }
}

TEST_F(CameraRenderTest, BrushesRestoreTheDepthStateTheyFound) {
    Scene* scene = Scene::create();
    drawFrame(scene);
    struct State {
        GLboolean test;
        GLint func;
        GLboolean mask;
    } states[] = {{GL_FALSE, GL_LESS, GL_FALSE}, {GL_TRUE, GL_LEQUAL, GL_TRUE}};
    for (const State& before : states) {
        for (CameraBackgroundBrush* brush :
             {static_cast<CameraBackgroundBrush*>(CameraBackgroundBrush::createDepthBrush(1)),
              static_cast<CameraBackgroundBrush*>(
                  CameraBackgroundBrush::createColorBrush(RgbaFloatColor(1, 0, 0, 1), 1))}) {
            target->bind();
            before.test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glDepthFunc(static_cast<GLenum>(before.func));
            glDepthMask(before.mask);
            brush->drawBackground(scene->getDefaultCamera());
            GLint func = 0;
            GLboolean mask = GL_FALSE, colourMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
            glGetIntegerv(GL_DEPTH_FUNC, &func);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), before.test);
            EXPECT_EQ(func, before.func);
            EXPECT_EQ(mask, before.mask);
            EXPECT_TRUE(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3]);
        }
    }
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
}

int g_drawCalls = 0;
decltype(GLDispatch::DrawElements) g_realDrawElements = nullptr;
void countedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++g_drawCalls;
    g_realDrawElements(mode, count, type, indices);
}

// Counts the draw calls made through the engine's GL table while alive.
struct DrawCallCount {
    DrawCallCount() {
        g_drawCalls = 0;
        g_realDrawElements = glDispatch().DrawElements;
        glDispatch().DrawElements = &countedDrawElements;
    }
    ~DrawCallCount() { glDispatch().DrawElements = g_realDrawElements; }
};

// One colour over a clip-space rectangle at a clip depth, drawn by GL directly with the depth test LESS.
class DepthProbe {
public:
    DepthProbe() {
        const char* vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }\n";
        const char* fragment = "precision mediump float; uniform vec4 u_colour;\n"
                               "void main() { gl_FragColor = u_colour; }\n";
        _program = glCreateProgram();
        for (auto [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
                                    std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(_program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(_program, 0, "a_position");
        glLinkProgram(_program);
        _colour = glGetUniformLocation(_program, "u_colour");
    }
    ~DepthProbe() { glDeleteProgram(_program); }

    void draw(float x0, float y0, float x1, float y1, float z, const Rgba8Color& c) const {
        const float corners[12] = {x0, y1, z, x0, y0, z, x1, y1, z, x1, y0, z};
        glUseProgram(_program);
        glUniform4f(_colour, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    GLuint _program = 0;
    GLint _colour = -1;
};

// A depth buffer at the near plane, a brush over all or part of the frame, then a red quad in front
// (clip depth -0.5) over the bottom half and a green one behind (0.5) over the top half, depth test LESS:
// each shows only where the brush reset the depth beyond it. A depth brush at the far depth over the
// colour-less viewport is a depth clear, without a draw call; a brush at any other depth, a colour brush and
// a brush under a scissor test still draw their quad. Either way the state GL had is left as it was.
TEST_F(CameraRenderTest, AFarDepthBrushResetsTheDepthOfItsViewportWithoutADrawCall) {
    Scene* scene = Scene::create();
    drawFrame(scene);
    const int w = target->width(), h = target->height();
    const Rgba8Color black(0, 0, 0, 255), red(255, 0, 0, 255), green(0, 255, 0, 255);
    struct Case {
        const char* name;
        CameraBackgroundBrush* brush;
        bool leftHalfViewport;
        bool scissor;
        int drawCalls;
        Rgba8Color leftFront, leftBack, rightFront, rightBack;
    } cases[] = {
        {"far", CameraBackgroundBrush::createDepthBrush(1.0f), false, false, 0, red, green, red, green},
        {"far, left half", CameraBackgroundBrush::createDepthBrush(1.0f), true, false, 0, red, green, black, black},
        {"far, scissored", CameraBackgroundBrush::createDepthBrush(1.0f), false, true, 1, red, green, red, green},
        {"middle", CameraBackgroundBrush::createDepthBrush(0.0f), false, false, 1, red, black, red, black},
        {"middle, left half", CameraBackgroundBrush::createDepthBrush(0.0f), true, false, 1, red, black, black, black},
        {"colour", CameraBackgroundBrush::createColorBrush(RgbaFloatColor(0, 0, 1, 1), 1.0f), false, false, 1, red,
         green, red, green},
    };
    DepthProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->bind();
        glViewport(0, 0, w, h);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepthf(0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, w, h);
        } else {
            glScissor(1, 2, 3, 4);
        }
        glViewport(0, 0, c.leftHalfViewport ? w / 2 : w, h);
        {
            DrawCallCount count;
            c.brush->drawBackground(scene->getDefaultCamera());
            EXPECT_EQ(g_drawCalls, c.drawCalls);
        }
        GLint scissorBox[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        GLfloat clearDepth = -1.0f;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.scissor ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(scissorBox[0], c.scissor ? 0 : 1);
        EXPECT_EQ(scissorBox[3], c.scissor ? h : 4);
        EXPECT_EQ(clearDepth, 0.0f);
        GLint stencilMask = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
        EXPECT_EQ(stencilMask & 0xFF, 0xFF);
        glDisable(GL_SCISSOR_TEST);

        glViewport(0, 0, w, h);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        probe.draw(-1, -1, 1, 0, -0.5f, red);
        probe.draw(-1, 0, 1, 1, 0.5f, green);
        const testkit::RgbaImage frame = readFrame();
        EXPECT_EQ(pixelAtPoint(frame, design, 100, 80), c.leftFront);
        EXPECT_EQ(pixelAtPoint(frame, design, 100, 240), c.leftBack);
        EXPECT_EQ(pixelAtPoint(frame, design, 380, 80), c.rightFront);
        EXPECT_EQ(pixelAtPoint(frame, design, 380, 240), c.rightBack);
        // The probe went round the engine's state cache.
        GL::invalidateStateCache();
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glClearDepthf(1.0f);
    glViewport(0, 0, w, h);
    GL::invalidateStateCache();
}

TEST_F(CameraRenderTest, AFrameBufferOrdersTheCameraByItsIdAndScalesItsViewport) {
    Scene* scene = Scene::create();
    Camera* offscreen = Camera::createOrthographic(480, 320, -1024, 1024);
    offscreen->setDepth(0);
    scene->addChild(offscreen);
    scene->onEnter();
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(3, 64, 32);
    ASSERT_NE(fbo, nullptr);
    offscreen->setFrameBufferObject(fbo);
    EXPECT_EQ(offscreen->getRenderOrder(), 3 << 8);
    EXPECT_EQ(scene->getCameras().front(), offscreen); // before the default camera (32512)

    Camera::Viewport quarter(0.5f, 0.5f, 0.5f, 0.5f);
    offscreen->setViewport(quarter);
    offscreen->apply();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 32);
    EXPECT_EQ(viewport[1], 16);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    // Without a frame buffer the default viewport (in pixels) applies.
    offscreen->setFrameBufferObject(nullptr);
    offscreen->apply();
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Camera::Viewport& window = Camera::getDefaultViewport();
    EXPECT_EQ(viewport[2], static_cast<GLint>(window._width));
    EXPECT_EQ(viewport[3], static_cast<GLint>(window._height));
    scene->onExit();
}

// A 4 x 4 face of one colour, written under the test output folder.
std::string solidFace(const std::string& name, const Rgba8Color& color) {
    testkit::RgbaImage face;
    face.width = face.height = 4;
    for (int i = 0; i < 16; ++i) face.pixels.insert(face.pixels.end(), {color.r, color.g, color.b, color.a});
    const std::string path = testkit::testOutputDir() + "/skybox-" + name + ".png";
    EXPECT_TRUE(testkit::writePng(path, face));
    return path;
}

TEST_F(CameraRenderTest, ASkyBoxShowsTheFaceTheCameraLooksAt) {
    const Rgba8Color colours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                   {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    const char* names[6] = {"px", "nx", "py", "ny", "pz", "nz"};
    std::string paths[6];
    for (int i = 0; i < 6; ++i) paths[i] = solidFace(names[i], colours[i]);
    Scene* scene = Scene::create();
    drawFrame(scene); // the pool is cleared here: the brush is made after it
    CameraBackgroundSkyBoxBrush* sky =
        CameraBackgroundBrush::createSkyboxBrush(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
    ASSERT_NE(sky, nullptr);
    Camera* camera = scene->getDefaultCamera();
    camera->setBackgroundBrush(sky);
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(pixelAtPoint(readFrame(), design, 240, 160), colours[5]); // looking down -Z
    camera->setRotation3D(Vec3(0, 180, 0));
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(pixelAtPoint(readFrame(), design, 240, 160), colours[4]);
    camera->setRotation3D(Vec3(90, 0, 0));
    director->mainLoop(1.0f / 60.0f);
    const Rgba8Color up = pixelAtPoint(readFrame(), design, 240, 160);
    EXPECT_TRUE(up == colours[2] || up == colours[3]) << int(up.r) << "," << int(up.g) << "," << int(up.b);

    // An inactive sky box draws nothing: the director's clear colour stays.
    sky->setActived(false);
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(pixelAtPoint(readFrame(), design, 240, 160), Rgba8Color(0, 0, 0, 255));
}

class DesignSizeRenderTest : public CameraRenderTest, public ::testing::WithParamInterface<testkit::DesignSize> {};

// The same picture in points at every design size and content scale: a layer over the left half.
TEST_P(DesignSizeRenderTest, ALayerCoversTheSameShareOfTheFrame) {
    useDesign(GetParam());
    const float w = static_cast<float>(design.width), h = static_cast<float>(design.height);
    Scene* scene = Scene::create();
    scene->addChild(rectangle(Rgba8Color(0, 128, 255, 255), 0, 0, w / 2, h, 1));
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    ASSERT_EQ(frame.width, design.frameWidth());
    EXPECT_EQ(pixelAtPoint(frame, design, w * 0.25f, h * 0.5f), Rgba8Color(0, 128, 255, 255));
    EXPECT_EQ(pixelAtPoint(frame, design, w * 0.5f - 1, h - 1), Rgba8Color(0, 128, 255, 255));
    EXPECT_EQ(pixelAtPoint(frame, design, w * 0.5f + 1, 1), Rgba8Color(0, 0, 0, 255));
    EXPECT_EQ(pixelAtPoint(frame, design, w * 0.75f, h * 0.5f), Rgba8Color(0, 0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DesignSizeRenderTest, ::testing::ValuesIn(testkit::kDesignSizes),
                         [](const ::testing::TestParamInfo<testkit::DesignSize>& info) { return info.param.label; });

} // namespace
