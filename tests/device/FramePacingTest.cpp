// Offscreen frames overlap the driver's drawing of the frame before with the next frame's update, but never
// bin a frame while the one before is still drawn: llvmpipe would keep a second set of bins for good.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <malloc.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own count: its allocator keeps the C library's statistics empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "ViewTestSupport.h"
#include "XvfbServer.h"
#include "device/linux/GLFWWindow.h"
#include "renderer/Texture2D.h"
#include "scene/graph/Sprite.h"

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

class FramePacingTest : public testkit::PlatformTest {
protected:
    // How much more of the heap 10,000 sprites hold after frames run as the player runs them, each handed
    // over while the next one is made, than after frames finished one by one.
    void expectPacedFramesHoldNoMore(GLViewImpl* view) {
        const std::vector<uint8_t> white(8 * 8 * 4, 255);
        Texture2D* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                          Texture2D::PixelFormat::RGBA8888, 8, 8, Size(8, 8)));
        Scene* scene = Scene::create();
        constexpr int kSprites = 10000;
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
        director->runWithScene(scene);
        ZQDirectorCaller* caller = ZQDirectorCaller::sharedDirectorCaller();

        // Every frame finished before the next: the driver's memory for one frame, the renderer's buffers made.
        for (int i = 0; i < 8; ++i) {
            caller->stepFrame(1.0f / 60);
            ASSERT_TRUE(view->getZQEAGLView()->makeContextCurrent());
            glFinish();
        }
        const size_t finished = heapInUse();
        for (int i = 0; i < 16; ++i) caller->stepFrame(1.0f / 60);
        const size_t paced = heapInUse();
        // A second set of the driver's bins is about half a kilobyte a sprite.
        EXPECT_LT(static_cast<double>(paced) - static_cast<double>(finished), 0.1 * 1024 * kSprites)
            << "finished frames held " << finished / 1024 << " KB, paced ones " << paced / 1024 << " KB";
    }
};

TEST_F(FramePacingTest, PacedFramesHoldNoMoreOfTheHeapThanFinishedOnes) {
    GLViewImpl* view = installView(Rect(0, 0, 960, 640));
    ASSERT_NE(view, nullptr);
    expectPacedFramesHoldNoMore(view);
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
