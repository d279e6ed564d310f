// Frames overlap the driver's drawing of the frame before with the next frame's update and visit, but never
// bin a frame while the one before is still drawn: llvmpipe would keep a second set of bins for good.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own count: its allocator keeps the C library's statistics empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "ViewTestSupport.h"
#include "XvfbServer.h"
#include "device/linux/EGLOffscreenContext.h"
#include "device/linux/GLFWWindow.h"
#include "device/linux/ZQES2Renderer.h"
#include "renderer/GLDispatch.h"
#include "renderer/Texture2D.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

using namespace talvik2d;

namespace {

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

constexpr int kSprites = 10000;

// A white texture of side x side pixels (the caller holds it).
Texture2D* whiteTexture(int side) {
    const std::vector<uint8_t> white(static_cast<size_t>(side * side * 4), 255);
    Texture2D* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                      Texture2D::PixelFormat::RGBA8888, side, side, Size(side, side)));
    return texture;
}

// Every frame makes a new label in its update, so its texture is uploaded in the visit, before the frame's first
// drawing. The label is the same each frame (the frames all look alike).
class LabelEveryFrame : public Node {
public:
    static LabelEveryFrame* create() {
        auto* node = new LabelEveryFrame();
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float) override {
        if (label) label->removeFromParent();
        label = Label::createWithSystemFont("Paced 0123", "Arial", 48);
        label->setTextColor(Rgba8Color(255, 0, 0, 255));
        label->setPosition(480, 320);
        addChild(label);
        ++made;
    }
    Label* label = nullptr;
    int made = 0;
};

class FramePacingTest : public testkit::PlatformTest {
protected:
    struct Run {
        size_t finishedHeap = 0;
        size_t pacedHeap = 0;
        std::vector<uint8_t> finishedFrame;
        std::vector<uint8_t> pacedFrame;
    };

    // 10,000 rotated sprites (and what `extra` adds to the scene) run first with every frame finished before the
    // next (the driver's memory for one frame, the renderer's buffers made), then as the player runs them, each
    // handed over while the next one is made: the heap and the last frame's pixels after each.
    Run runFinishedThenPaced(GLViewImpl* view, Node* extra = nullptr) {
        Run run;
        Texture2D* texture = whiteTexture(8);
        Scene* scene = Scene::create();
        uint32_t seed = 12345;
        const auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>((seed >> 8) % static_cast<uint32_t>(range));
        };
        for (int i = 0; i < kSprites; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(next(960), next(640));
            sprite->setRotation(next(360));
            scene->addChild(sprite);
        }
        texture->release();
        if (extra) scene->addChild(extra);
        director->runWithScene(scene);
        ZQDirectorCaller* caller = ZQDirectorCaller::sharedDirectorCaller();

        for (int i = 0; i < 8; ++i) {
            caller->stepFrame(1.0f / 60);
            EXPECT_TRUE(view->getZQEAGLView()->makeContextCurrent());
            glFinish();
        }
        // Both heaps with the first frame's pixels held, neither with the second's.
        run.finishedFrame = view->getZQEAGLView()->readPixels();
        run.finishedHeap = heapInUse();
        // Handed over, whatever this machine's cores would have the view do.
        EGLOffscreenContext* frames = view->getZQEAGLView()->context()->frames();
        EXPECT_NE(frames, nullptr);
        if (frames) frames->setWaitsAtOnce(false);
        for (int i = 0; i < 16; ++i) caller->stepFrame(1.0f / 60);
        run.pacedHeap = heapInUse();
        run.pacedFrame = view->getZQEAGLView()->readPixels();
        return run;
    }

    // A second set of the driver's bins is about half a kilobyte a sprite.
    static void expectPacedFramesHoldNoMore(const Run& run) {
        EXPECT_LT(static_cast<double>(run.pacedHeap) - static_cast<double>(run.finishedHeap), 0.1 * 1024 * kSprites)
            << "finished frames held " << run.finishedHeap / 1024 << " KB, paced ones " << run.pacedHeap / 1024
            << " KB";
    }

    void expectPacedFramesHoldNoMore(GLViewImpl* view) { expectPacedFramesHoldNoMore(runFinishedThenPaced(view)); }
};

TEST_F(FramePacingTest, PacedFramesHoldNoMoreOfTheHeapThanFinishedOnes) {
    GLViewImpl* view = installView(Rect(0, 0, 960, 640));
    ASSERT_NE(view, nullptr);
    expectPacedFramesHoldNoMore(view);
}

// The label's texture goes to the driver in the visit, before the wait for the frame before: the frame still
// looks as a finished one does, and the driver still keeps one set of bins.
TEST_F(FramePacingTest, AFrameWhoseVisitUploadsALabelDrawsAsAFinishedOneAndHoldsNoMore) {
    GLViewImpl* view = installView(Rect(0, 0, 960, 640));
    ASSERT_NE(view, nullptr);
    LabelEveryFrame* labels = LabelEveryFrame::create();
    const Run run = runFinishedThenPaced(view, labels);
    ASSERT_EQ(labels->made, 23); // a label every frame but the first (the scene enters after its update)
    expectPacedFramesHoldNoMore(run);

    ASSERT_EQ(run.pacedFrame.size(), 960u * 640 * 4);
    ASSERT_EQ(run.finishedFrame.size(), run.pacedFrame.size());
    size_t differing = 0, red = 0;
    for (size_t i = 0; i < run.pacedFrame.size(); i += 4) {
        differing += !std::equal(&run.pacedFrame[i], &run.pacedFrame[i] + 4, &run.finishedFrame[i]);
        red += run.pacedFrame[i] > 200 && run.pacedFrame[i + 1] < 60 && run.pacedFrame[i + 2] < 60;
    }
    EXPECT_EQ(differing, 0u) << "pixels of the paced frame unlike the finished one";
    EXPECT_GT(red, 500u) << "the label's text is not in the frame";
}

// The record of one frame: the update, the visit, the view's wait for the frame before and the GL commands that
// start the driver's drawing of a frame.
std::vector<std::string>* s_events = nullptr;
GLDispatch s_realGL;

class RecordingView : public GLViewImpl {
public:
    static RecordingView* create(const Rect& rect) {
        auto* view = new RecordingView();
        if (!view->initWithRect(rect)) {
            view->release();
            return nullptr;
        }
        view->autorelease();
        return view;
    }
    void beginFrame() override {
        if (s_events) s_events->push_back("wait");
        GLViewImpl::beginFrame();
    }
};

class RecordingNode : public Node {
public:
    static RecordingNode* create() {
        auto* node = new RecordingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float) override {
        if (s_events) s_events->push_back("update");
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        if (s_events) s_events->push_back("visit");
        Node::visit(renderer, transform, flags);
    }
};

// The wait comes after the whole visit (the update and the visit overlap the driver's drawing of the frame
// before) and before any command that draws into a frame buffer (the driver would start this frame beside that
// one).
TEST_F(FramePacingTest, TheFrameBeforeIsWaitedForAfterTheVisitAndBeforeTheFrameDraws) {
    RecordingView* view = RecordingView::create(Rect(0, 0, 320, 240));
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    Scene* scene = Scene::create();
    Texture2D* texture = whiteTexture(4);
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    sprite->setPosition(160, 120);
    scene->addChild(sprite);
    scene->addChild(RecordingNode::create()); // visited after the sprite: the end of the visit
    director->runWithScene(scene);
    ZQDirectorCaller* caller = ZQDirectorCaller::sharedDirectorCaller();
    caller->stepFrame(1.0f / 60);

    std::vector<std::string> events;
    s_events = &events;
    GLDispatch& gl = glDispatch();
    s_realGL = gl;
    gl.Clear = [](GLbitfield mask) {
        s_events->push_back("clear");
        s_realGL.Clear(mask);
    };
    gl.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        s_events->push_back("draw");
        s_realGL.DrawElements(mode, count, type, indices);
    };
    gl.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        s_events->push_back("draw");
        s_realGL.DrawArrays(mode, first, count);
    };
    caller->stepFrame(1.0f / 60);
    gl = s_realGL;
    s_events = nullptr;

    const auto at = [&events](const char* what) { return std::find(events.begin(), events.end(), what) - events.begin(); };
    const auto firstDrawing = std::min(at("clear"), at("draw"));
    ASSERT_LT(at("wait"), static_cast<long>(events.size())) << "no wait for the frame before";
    ASSERT_LT(firstDrawing, static_cast<long>(events.size())) << "the frame drew nothing";
    EXPECT_LT(at("update"), at("visit"));
    EXPECT_LT(at("visit"), at("wait")) << "the visit did not overlap the frame before";
    EXPECT_LT(at("wait"), firstDrawing) << "the frame began to draw before the frame before was done";
    EXPECT_EQ(std::count(events.begin(), events.end(), "wait"), 1);
}

// The probe behind the driver's share of the benchmark's memory: it counts what GL calls take from the heap and
// give back, and not what is taken between them.
TEST_F(FramePacingTest, TheHeapProbeCountsWhatGLCallsTakeAndGiveBack) {
    ASSERT_NE(installView(Rect(0, 0, 64, 64)), nullptr);
    GLHeapProbe::start();
    GLDispatch& gl = glDispatch();
    constexpr long long kBytes = 8 << 20;
    const long long before = GLHeapProbe::heldBytes();
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, kBytes, nullptr, GL_STATIC_DRAW);
    const long long withBuffer = GLHeapProbe::heldBytes();
    std::vector<char> engines(kBytes, 1); // the engine's, between GL calls
    const long long withEngines = GLHeapProbe::heldBytes();
    gl.DeleteBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    const long long after = GLHeapProbe::heldBytes();
    const long long most = GLHeapProbe::mostHeldBytes();
    GLHeapProbe::stop();
    EXPECT_EQ(gl.BufferData, GLDispatch::real().BufferData) << "stop() left the table wrapped";

    EXPECT_GE(withBuffer - before, kBytes);
    EXPECT_LT(withBuffer - before, kBytes + (1 << 20));
    EXPECT_EQ(withEngines, withBuffer);
    EXPECT_LT(after - before, 1 << 20) << "the buffer's storage given back is not counted off";
    EXPECT_GE(most - before, kBytes);
    EXPECT_GT(engines[kBytes - 1], 0);
}

// Through shared memory, on a server of the suite's own (the windows go before it).
class FramePacingWindowTest : public FramePacingTest {
public:
    static void SetUpTestSuite() {
        server = testkit::XvfbServer::startForSuite(skipReason);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

protected:
    void SetUp() override {
        if (!server) GTEST_SKIP() << skipReason;
        FramePacingTest::SetUp();
        ZQEAGLView::setPreferredSurface(ZQEAGLView::Surface::WINDOW);
        GLFWWindow::setFirstPresentation(GLFWWindow::Presentation::SHARED_MEMORY);
    }
    static testkit::XvfbServer* server;
    static std::string skipReason;
};
testkit::XvfbServer* FramePacingWindowTest::server = nullptr;
std::string FramePacingWindowTest::skipReason;

TEST_F(FramePacingWindowTest, PacedFramesHoldNoMoreOfTheHeapThanFinishedOnes) {
    GLViewImpl* view = installView(Rect(0, 0, 960, 640));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->getZQEAGLView()->isWindow());
    if (view->getZQEAGLView()->context()->getWindow()->presentation() != GLFWWindow::Presentation::SHARED_MEMORY)
        GTEST_SKIP() << "no shared memory with this display";
    expectPacedFramesHoldNoMore(view);
}

} // namespace
