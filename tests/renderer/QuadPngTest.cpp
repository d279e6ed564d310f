// A PNG read through the file utilities, decoded, uploaded as a texture and drawn as one quad command:
// straight through the renderer and through the director's main loop over the offscreen surface, on
// both GL paths. Opaque pixels come back exactly, translucent ones premultiplied within 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/GLRecorder.h"
#include "kit/ImageCompare.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderQueueTestSupport.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kSide = 8;

// kSide x kSide pixels, every one different; alpha 255, or a ramp from 0 to 255 when translucent.
testkit::RgbaImage pattern(bool translucent) {
    testkit::RgbaImage image;
    image.width = image.height = kSide;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int i = y * kSide + x;
            const uint8_t alpha = translucent ? static_cast<uint8_t>(i * 255 / (kSide * kSide - 1)) : 255;
            image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(x * 32 + 7), static_cast<uint8_t>(y * 32 + 3),
                                                     static_cast<uint8_t>(255 - i * 3), alpha});
        }
    }
    return image;
}

// What premultiplied blending (ONE, ONE_MINUS_SRC_ALPHA) of the image leaves over a background colour.
testkit::RgbaImage expectedOver(const testkit::RgbaImage& image, std::array<uint8_t, 4> background) {
    testkit::RgbaImage out = image;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        const float a = image.pixels[i + 3] / 255.0f;
        for (int c = 0; c < 4; ++c) {
            const float src = c == 3 ? a : image.pixels[i + c] / 255.0f * a;
            const float value = src + background[c] / 255.0f * (1.0f - a);
            out.pixels[i + c] = static_cast<uint8_t>(std::lround(value * 255.0f));
        }
    }
    return out;
}

// The kSide x kSide square of the frame whose bottom-left pixel is (x, y), rows top first.
testkit::RgbaImage region(const testkit::RgbaImage& frame, int x, int y) {
    testkit::RgbaImage out;
    out.width = out.height = kSide;
    for (int row = kSide - 1; row >= 0; --row) {
        for (int col = 0; col < kSide; ++col) {
            const auto p = rendertest::pixelOf(frame, x + col, y + row);
            out.pixels.insert(out.pixels.end(), p.begin(), p.end());
        }
    }
    return out;
}

std::string quadPathName(bool vao) { return vao ? "vao" : "novao"; }

class QuadPngTest : public rendertest::RendererDrawTest {};

TEST_P(QuadPngTest, OneQuadOfAPngReadsBackInOneDrawCall) {
    for (bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        const testkit::RgbaImage image = pattern(translucent);
        Texture2D* texture =
            rendertest::textureFromPng(translucent ? "quad-translucent.png" : "quad-opaque.png", image);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->hasPremultipliedAlpha(), true);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(texturedProgram());
        ASSERT_NE(state, nullptr);

        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        VertexQuad quad = rendertest::quadAt(16, 24, kSide, kSide);
        QuadCommand command;
        command.init(0.0f, texture->getName(), state, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&command);
        testkit::GLRecorder rec;
        renderer->render();
        EXPECT_EQ(rec.count("glDrawElements"), 1);
        EXPECT_EQ(rec.count("glBindVertexArrayOES") > 0, useVAO());

        const std::string name =
            std::string("quad-") + (translucent ? "translucent-" : "opaque-") + quadPathName(useVAO());
        EXPECT_TRUE(testkit::imagesMatch(expectedOver(image, {0, 0, 0, 0}), region(frame(), 16, 24),
                                         translucent ? 1 : 0, name));
        texture->release();
    }
}

// A node that draws one quad of its texture, the size of the texture, at its position.
class QuadNode : public Node {
public:
    QuadNode(Texture2D* texture, GLProgramState* state) : _texture(texture), _state(state) {
        _texture->retain();
        _state->retain();
        _quad = rendertest::quadAt(0, 0, kSide, kSide);
    }
    ~QuadNode() override {
        _texture->release();
        _state->release();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(getGlobalZOrder(), _texture->getName(), _state, BlendFunc::ALPHA_PREMULTIPLIED, &_quad, 1,
                      transform, flags);
        renderer->addCommand(&_command);
    }

private:
    Texture2D* _texture;
    GLProgramState* _state;
    VertexQuad _quad;
    QuadCommand _command;
};

// The engine's own frame: a director with a view over the GL surface, a 2D projection and a scene.
class QuadThroughDirectorTest : public rendertest::RendererGLTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        if (GetParam() && !rendertest::GLPathScope::vaoAvailable()) GTEST_SKIP() << "no vertex array objects";
        Configuration::getInstance()->gatherGPUInfo();
        path = std::make_unique<rendertest::GLPathScope>(GetParam());
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->setProjection(Director::Projection::_2D); // takes effect with the view
        auto* view = new testkit::HeadlessView(static_cast<float>(width()), static_cast<float>(height()));
        director->setOpenGLView(view);
        view->release();
        ASSERT_TRUE(director->getRenderer()->isGLViewAssigned());
    }
    void TearDown() override {
        if (director) {
            Director* current = Director::getInstance();
            current->end();
            current->mainLoop();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        path.reset();
        rendertest::RendererGLTest::TearDown();
    }

    testkit::RgbaImage frame() const {
        testkit::RgbaImage image;
        image.width = width();
        image.height = height();
        image.pixels = readPixels();
        return image;
    }

    Director* director = nullptr;
    std::unique_ptr<rendertest::GLPathScope> path;
};

TEST_P(QuadThroughDirectorTest, TheMainLoopClearsAndDrawsTheScene) {
    for (bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        const testkit::RgbaImage image = pattern(translucent);
        Texture2D* texture = rendertest::textureFromPng("director-quad.png", image);
        ASSERT_NE(texture, nullptr);
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        auto* node = new QuadNode(texture, GLProgramState::getOrCreateWithGLProgram(program));
        texture->release();
        node->setPosition(40, 32);
        Scene* scene = Scene::create();
        scene->addChild(node);
        node->release();
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);

        // Whatever was on the surface goes: the renderer clears every frame to opaque black.
        gl().ClearColor(1, 1, 1, 1);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        testkit::GLRecorder rec;
        director->mainLoop();
        // The quad only: the default camera's depth brush resets the depth with a clear.
        EXPECT_EQ(rec.count("glDrawElements"), 1);
        // The renderer's clear, the default frame buffer's, then the depth brush's.
        EXPECT_EQ(rec.count("glClear"), 3);
        EXPECT_EQ(rec.count("glBindVertexArrayOES") > 0, GetParam());
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
        const std::string name =
            std::string("director-quad-") + (translucent ? "translucent-" : "opaque-") + quadPathName(GetParam());
        testkit::RgbaImage f = frame();
        EXPECT_TRUE(
            testkit::imagesMatch(expectedOver(image, {0, 0, 0, 255}), region(f, 40, 32), translucent ? 1 : 0, name));
        EXPECT_EQ(rendertest::pixelOf(f, 5, 5), (std::array<uint8_t, 4>{0, 0, 0, 255}));

        // Moved: the next frame has it at the new place only.
        node->setPosition(100, 90);
        director->mainLoop();
        f = frame();
        EXPECT_TRUE(testkit::imagesMatch(expectedOver(image, {0, 0, 0, 255}), region(f, 100, 90), translucent ? 1 : 0,
                                         name + "-moved"));
        EXPECT_EQ(rendertest::pixelOf(f, 44, 36), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    }
}

TEST_P(QuadThroughDirectorTest, OnlyTheDefaultCameraCullsNodesOffTheSurface) {
    Renderer* renderer = director->getRenderer();
    auto at = [](float x, float y) {
        Mat4 m;
        Mat4::createTranslation(x, y, 0, &m);
        return m;
    };
    const Size size(20, 20);
    EXPECT_TRUE(renderer->checkVisibility(at(5000, 5000), size)) << "no running scene";

    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    ASSERT_EQ(director->getRunningScene(), scene);
    Camera::setVisitingCamera(scene->getDefaultCamera());
    EXPECT_TRUE(renderer->checkVisibility(at(100, 100), size));
    EXPECT_TRUE(renderer->checkVisibility(at(-15, 100), size)) << "overlapping the left edge";
    EXPECT_FALSE(renderer->checkVisibility(at(-60, 100), size));
    EXPECT_FALSE(renderer->checkVisibility(at(100, 5000), size));

    // And the camera: moved a surface width to the right, it sees nothing where it saw the node.
    Camera* camera = scene->getDefaultCamera();
    const Vec3 eye = camera->getPosition3D();
    camera->setPosition3D(eye + Vec3(static_cast<float>(width()), 0, 0));
    EXPECT_FALSE(renderer->checkVisibility(at(100, 100), size)) << "the camera moved away";
    camera->setPosition3D(eye);
    EXPECT_TRUE(renderer->checkVisibility(at(100, 100), size));

    // The visible rectangle follows the view between checks: a frame twice as wide under a border-less policy
    // shows the middle half of the design height only.
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    GLView* view = director->getOpenGLView();
    EXPECT_TRUE(renderer->checkVisibility(at(100, 5), size));
    view->setFrameSize(w * 2, h);
    view->setDesignResolutionSize(w, h, ResolutionPolicy::NO_BORDER);
    ASSERT_EQ(director->getVisibleOrigin(), Vec2(0, h / 4));
    EXPECT_FALSE(renderer->checkVisibility(at(100, 5), size)) << "below the visible band";
    EXPECT_TRUE(renderer->checkVisibility(at(100, h / 4), size));
    view->setFrameSize(w, h);
    view->setDesignResolutionSize(w, h, ResolutionPolicy::EXACT_FIT);
    EXPECT_TRUE(renderer->checkVisibility(at(100, 5), size)) << "the whole design size again";

    Camera* other = Camera::createOrthographic(256, 256, -1024, 1024);
    ASSERT_NE(other, nullptr);
    Camera::setVisitingCamera(other);
    EXPECT_TRUE(renderer->checkVisibility(at(5000, 5000), size)) << "another camera never culls";
    Camera::setVisitingCamera(nullptr);
}

// The cull test's own projection must give the bits of the camera's: stepped across each edge of the window in
// 1/64 point steps, turned, scaled and deep in z, a node is kept exactly when the camera's projection of its
// centre lies in the visible rectangle grown by its half extents (a node of no size by the rectangle itself, where
// the test's early answer for a centre well inside must end exactly at the edges). Under both projections' default
// cameras (an orthographic view, and a perspective one looking straight down z, where depth moves w), and with each
// camera tilted about x, whose view mixes z into y and takes the general steps.
TEST_P(QuadThroughDirectorTest, CullingAgreesWithTheCamerasProjectionAtTheEdges) {
    Renderer* renderer = director->getRenderer();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    struct View {
        const char* label;
        Director::Projection projection;
        float tilt;
    } views[] = {{"orthographic", Director::Projection::_2D, 0},
                 {"perspective", Director::Projection::_3D, 0},
                 {"orthographic, tilted", Director::Projection::_2D, 25},
                 {"perspective, tilted", Director::Projection::_3D, 8}};
    struct Pose {
        float angle, scale, z;
    } poses[] = {{0, 1, 0}, {33.3f, 0.1f, 0}, {-71.5f, 2.5f, -40.0f}, {180, 1.7f, 12.5f}, {90, -1.3f, 3.0f}};
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    // A node's size, and none: without extents the centre alone decides, right at the visible rectangle's edges.
    for (const Size size : {Size(26, 37), Size(0, 0)}) {
        for (const View& view : views) {
            SCOPED_TRACE(std::string(view.label) + (size.width == 0 ? ", no size" : ""));
            director->setProjection(view.projection); // the running scene's default camera follows
            Camera* camera = scene->getDefaultCamera();
            ASSERT_NE(camera, nullptr);
            if (view.tilt != 0) camera->setRotation3D(Vec3(view.tilt, 0, 0));
            Camera::setVisitingCamera(camera);
            const Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
            auto expected = [&](const Mat4& m) {
                const float hx = size.width / 2, hy = size.height / 2;
                Vec3 centre(hx, hy, 0);
                m.transformPoint(&centre);
                const Vec2 p = camera->projectGL(centre);
                const float ex = std::max(std::fabs(hx * m.m[0] - hy * m.m[4]), std::fabs(hx * m.m[0] + hy * m.m[4]));
                const float ey = std::max(std::fabs(hx * m.m[1] - hy * m.m[5]), std::fabs(hx * m.m[1] + hy * m.m[5]));
                const Rect grown(visible.origin.x - ex, visible.origin.y - ey, visible.size.width + ex * 2,
                                 visible.size.height + ey * 2);
                return grown.containsPoint(p);
            };
            for (const Pose& pose : poses) {
                int kept = 0, culled = 0;
                for (int step = -64 * 40; step <= 64 * 10; ++step) {
                    const float edge = static_cast<float>(step) / 64.0f;
                    // From outside to inside across the left, right, bottom and top edges.
                    for (const Vec2 at :
                         {Vec2(edge, h / 2), Vec2(w - edge, h / 3), Vec2(w / 3, edge), Vec2(w / 2, h - edge)}) {
                        Mat4 m;
                        Mat4::createTranslation(at.x, at.y, pose.z, &m);
                        m.rotate(Vec3(0, 0, 1), pose.angle * MATH_DEGREES_TO_RADIANS);
                        m.scale(pose.scale, pose.scale, pose.scale);
                        const bool want = expected(m);
                        (want ? kept : culled) += 1;
                        ASSERT_EQ(renderer->checkVisibility(m, size), want)
                            << "at " << at.x << ", " << at.y << ", angle " << pose.angle << ", scale " << pose.scale;
                    }
                }
                // Both outcomes were met on the walks.
                EXPECT_GT(kept, 100) << "angle " << pose.angle;
                EXPECT_GT(culled, 100) << "angle " << pose.angle;
                // And where the answer turns, one representable position at a time: a rounding of its own would
                // show there. The turn is found by halving between a culled and a kept position on each edge.
                const Vec2 outward[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                const Vec2 along[] = {{0, h / 2}, {0, h / 3}, {w / 3, 0}, {w / 2, 0}};
                for (int e = 0; e < 4; ++e) {
                    auto pose3 = [&](float t) {
                        const float edgeX = outward[e].x < 0 ? 0.0f : w, edgeY = outward[e].y < 0 ? 0.0f : h;
                        const Vec2 at = outward[e].x != 0 ? Vec2(edgeX + outward[e].x * t, along[e].y)
                                                          : Vec2(along[e].x, edgeY + outward[e].y * t);
                        Mat4 m;
                        Mat4::createTranslation(at.x, at.y, pose.z, &m);
                        m.rotate(Vec3(0, 0, 1), pose.angle * MATH_DEGREES_TO_RADIANS);
                        m.scale(pose.scale, pose.scale, pose.scale);
                        return m;
                    };
                    float in = -10, out = 40; // distances outside the edge
                    if (!expected(pose3(in)) || expected(pose3(out))) continue;
                    for (int i = 0; i < 60; ++i) {
                        const float mid = (in + out) / 2;
                        (expected(pose3(mid)) ? in : out) = mid;
                    }
                    float t = in;
                    for (int i = 0; i < 24; ++i) t = std::nextafter(t, -1e9f);
                    for (int i = 0; i < 48; ++i, t = std::nextafter(t, 1e9f)) {
                        const Mat4 m = pose3(t);
                        ASSERT_EQ(renderer->checkVisibility(m, size), expected(m))
                            << "edge " << e << ", " << t << " outside, angle " << pose.angle << ", scale "
                            << pose.scale;
                    }
                }
            }
            camera->setRotation3D(Vec3(0, 0, 0));
        }
    }
    Camera::setVisitingCamera(nullptr);
}

// The renderer keeps what the cull reads (the camera's matrix, the visible area, the window) from node to node:
// every change of those between two checks must reach the next check. Each row changes one thing after the
// renderer has culled with the old inputs; its answers over a grid of positions must then be those of a renderer
// that never culled before, and the change must have turned some of them.
TEST_P(QuadThroughDirectorTest, TheCullFollowsEachChangeOfItsInputsBetweenTwoChecks) {
    Renderer* renderer = director->getRenderer();
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const Size size(20, 20);
    struct Row {
        const char* label;
        std::function<void(Scene*, Camera*)> change;
    } rows[] = {
        {"the camera moved", [&](Scene*, Camera* c) { c->setPosition3D(c->getPosition3D() + Vec3(w / 2, 0, 0)); }},
        {"the camera's parent moved", [&](Scene* s, Camera*) { s->setPosition(0, h / 2); }},
        {"the camera's projection made again, narrower",
         [&](Scene*, Camera* c) { c->initOrthographic(w / 3, h / 3, -1024, 1024); }},
        {"an additional projection",
         [&](Scene*, Camera* c) {
             Mat4 half;
             Mat4::createScale(0.5f, 0.5f, 1.0f, &half);
             c->setAdditionalProjection(half);
         }},
        {"the director's projection", [&](Scene*, Camera*) { director->setProjection(Director::Projection::_3D); }},
        {"another scene runs",
         [&](Scene*, Camera* c) {
             director->replaceScene(Scene::create());
             director->mainLoop();
             Camera::setVisitingCamera(c);
         }},
        {"the design size", [&](Scene*, Camera*) {
             director->getOpenGLView()->setDesignResolutionSize(w / 2, h / 2, ResolutionPolicy::EXACT_FIT);
         }}};
    auto answers = [&](Renderer* r) {
        std::vector<bool> all;
        for (float x = -w; x <= 2 * w; x += w / 16)
            for (float y = -h; y <= 2 * h; y += h / 16) {
                Mat4 m;
                Mat4::createTranslation(x, y, 0, &m);
                all.push_back(r->checkVisibility(m, size));
            }
        return all;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        director->setProjection(Director::Projection::_2D);
        director->getOpenGLView()->setDesignResolutionSize(w, h, ResolutionPolicy::EXACT_FIT);
        Scene* scene = Scene::create();
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        director->mainLoop();
        ASSERT_EQ(director->getRunningScene(), scene);
        Camera* camera = scene->getDefaultCamera();
        scene->retain();
        Camera::setVisitingCamera(camera);
        const std::vector<bool> before = answers(renderer);
        row.change(scene, camera);
        const std::vector<bool> after = answers(renderer);
        auto fresh = std::make_unique<Renderer>();
        EXPECT_EQ(after, answers(fresh.get()));
        EXPECT_NE(after, before) << "the change turns no answer";
        Camera::setVisitingCamera(nullptr);
        scene->release();
    }
    director->setProjection(Director::Projection::_2D);
    director->getOpenGLView()->setDesignResolutionSize(w, h, ResolutionPolicy::EXACT_FIT);
}

auto glPathName = [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithVAO" : "WithoutVAO"; };
INSTANTIATE_TEST_SUITE_P(GLPaths, QuadPngTest, ::testing::Values(true, false), glPathName);
INSTANTIATE_TEST_SUITE_P(GLPaths, QuadThroughDirectorTest, ::testing::Values(true, false), glPathName);

} // namespace
