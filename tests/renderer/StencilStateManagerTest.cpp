// Stencil clipping on the offscreen surface's 8-bit stencil: nested levels, inverted levels, the GL
// state put back after a level, and levels beyond the stencil's bits.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/SolidQuad.h"
#include "renderer/StencilStateManager.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"

namespace {

using namespace talvik2d;

using Pixel = std::vector<uint8_t>;
using Rect4 = std::array<float, 4>; // clip coordinates x0, y0, x1, y1

const Pixel kBlack{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};
const Pixel kWhite{255, 255, 255, 255};
const std::array<float, 4> kRedColor{1, 0, 0, 1};
const std::array<float, 4> kWhiteColor{1, 1, 1, 1};
const std::array<float, 4> kStencilColor{0, 1, 0, 1}; // never seen: stencil shapes draw no colour
const std::array<float, 4> kBlueColor{0, 0, 1, 1};
const Rect4 kFullScreen{-1, -1, 1, 1};

class StencilStateManagerTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        fakeDirector = std::make_unique<rendertest::FakeDirector>();
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override {
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
        // The clearing quads push matrices on (and count draws in) the director: purge it, so the next
        // test starts with a fresh one.
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        GLProgramCache::destroyInstance();
        fakeDirector.reset();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        rendertest::RendererGLTest::TearDown();
    }

    // The pixel under a point in clip coordinates.
    Pixel at(float x, float y) {
        const int px = static_cast<int>((x + 1) / 2 * width());
        const int py = static_cast<int>((1 - y) / 2 * height());
        return pixelAt(px, py);
    }

    static void drawStencilShape(const Rect4& rect) { rendertest::drawSolidQuad(rect, 0, kStencilColor); }

    std::unique_ptr<rendertest::FakeDirector> fakeDirector;
};

TEST_F(StencilStateManagerTest, NestedLevelShowsTheIntersectionOfBothStencils) {
    StencilStateManager outer;
    StencilStateManager inner;

    outer.onBeforeVisit();
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 0);
    drawStencilShape({-0.8f, -0.8f, 0.4f, 0.4f});
    outer.onAfterDrawStencil();
    rendertest::drawSolidQuad(kFullScreen, 0, kRedColor);

    inner.onBeforeVisit();
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 1);
    drawStencilShape({-0.4f, -0.4f, 0.8f, 0.8f});
    inner.onAfterDrawStencil();
    rendertest::drawSolidQuad(kFullScreen, 0, kWhiteColor);
    inner.onAfterVisit();
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 0);

    outer.onAfterVisit();
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);

    EXPECT_EQ(at(0, 0), kWhite) << "inside both stencils";
    EXPECT_EQ(at(-0.2f, 0.2f), kWhite);
    EXPECT_EQ(at(-0.6f, -0.6f), kRed) << "inside the outer stencil only";
    EXPECT_EQ(at(0.2f, -0.6f), kRed);
    EXPECT_EQ(at(0.6f, 0.6f), kBlack) << "inside the inner stencil only";
    EXPECT_EQ(at(-0.9f, 0.9f), kBlack) << "outside both";
    EXPECT_EQ(at(0.9f, -0.9f), kBlack);
}

TEST_F(StencilStateManagerTest, InvertedLevelShowsEverywhereButItsStencil) {
    StencilStateManager clip;
    clip.setInverted(true);
    EXPECT_TRUE(clip.isInverted());
    clip.onBeforeVisit();
    drawStencilShape({-0.5f, -0.5f, 0.5f, 0.5f});
    clip.onAfterDrawStencil();
    rendertest::drawSolidQuad(kFullScreen, 0, kRedColor);
    clip.onAfterVisit();

    EXPECT_EQ(at(0, 0), kBlack);
    EXPECT_EQ(at(0.4f, -0.4f), kBlack);
    EXPECT_EQ(at(0.7f, 0), kRed);
    EXPECT_EQ(at(-0.9f, 0.9f), kRed);
}

// An inverted level inside a plain one: the children show in the outer shape minus the inner one.
TEST_F(StencilStateManagerTest, InvertedInsidePlainSubtractsTheInnerShape) {
    StencilStateManager outer;
    StencilStateManager inner;
    inner.setInverted(true);
    outer.onBeforeVisit();
    drawStencilShape({-0.8f, -0.8f, 0.8f, 0.8f});
    outer.onAfterDrawStencil();
    inner.onBeforeVisit();
    drawStencilShape({-0.3f, -0.3f, 0.3f, 0.3f});
    inner.onAfterDrawStencil();
    rendertest::drawSolidQuad(kFullScreen, 0, kWhiteColor);
    inner.onAfterVisit();
    outer.onAfterVisit();

    EXPECT_EQ(at(0.5f, 0.5f), kWhite);
    EXPECT_EQ(at(0, 0), kBlack);
    EXPECT_EQ(at(0.9f, 0.9f), kBlack);
}

// The way clipping nodes use the manager: custom commands around their drawing, queued in the
// director's renderer and drawn by it. Each level's clearing quad counts as one draw of four vertices.
TEST_F(StencilStateManagerTest, CustomCommandsInTheRendererClipNestedContent) {
    Director* director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    Renderer* renderer = director->getRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->initGLView();

    StencilStateManager outer;
    StencilStateManager inner;
    std::vector<std::function<void()>> steps = {
        [&] { outer.onBeforeVisit(); },      [] { drawStencilShape({-0.8f, -0.8f, 0.4f, 0.4f}); },
        [&] { outer.onAfterDrawStencil(); }, [] { rendertest::drawSolidQuad(kFullScreen, 0, kRedColor); },
        [&] { inner.onBeforeVisit(); },      [] { drawStencilShape({-0.4f, -0.4f, 0.8f, 0.8f}); },
        [&] { inner.onAfterDrawStencil(); }, [] { rendertest::drawSolidQuad(kFullScreen, 0, kWhiteColor); },
        [&] { inner.onAfterVisit(); },       [&] { outer.onAfterVisit(); },
    };
    std::vector<CustomCommand> commands(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        commands[i].init(0.0f);
        commands[i].func = steps[i];
        renderer->addCommand(&commands[i]);
    }
    renderer->clearDrawStats();
    renderer->render();
    gl().Disable(GL_DEPTH_TEST);
    GL::blendFunc(GL_ONE, GL_ZERO);

    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(-0.6f, -0.6f), kRed);
    EXPECT_EQ(at(0.6f, 0.6f), kBlack);
    EXPECT_EQ(at(-0.9f, 0.9f), kBlack);
}

struct SavedStateCase {
    const char* name;
    bool stencilTest;
    bool depthWrite;
    GLenum func;
    GLint ref;
    GLuint valueMask;
    GLenum fail, depthFail, depthPass;
    GLuint writeMask;
};

class StencilStateRestoreTest : public StencilStateManagerTest, public ::testing::WithParamInterface<SavedStateCase> {};

TEST_P(StencilStateRestoreTest, StateAfterTheLevelIsTheStateBeforeIt) {
    const SavedStateCase& c = GetParam();
    GLDispatch& g = gl();
    if (c.stencilTest) {
        g.Enable(GL_STENCIL_TEST);
    } else {
        g.Disable(GL_STENCIL_TEST);
    }
    g.DepthMask(c.depthWrite ? GL_TRUE : GL_FALSE);
    RenderState::StateBlock::getDefault()->setDepthWrite(c.depthWrite);
    g.StencilFunc(c.func, c.ref, c.valueMask);
    g.StencilOp(c.fail, c.depthFail, c.depthPass);
    g.StencilMask(c.writeMask);

    StencilStateManager clip;
    clip.onBeforeVisit();
    GLboolean depthWrite = GL_TRUE;
    g.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE) << "the stencil shape writes no depth";
    EXPECT_FALSE(RenderState::StateBlock::getDefault()->isDepthWrite());
    drawStencilShape({-0.5f, -0.5f, 0.5f, 0.5f});
    clip.onAfterDrawStencil();
    g.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite == GL_TRUE, c.depthWrite) << "children write depth as before";
    EXPECT_EQ(RenderState::StateBlock::getDefault()->isDepthWrite(), c.depthWrite);
    clip.onAfterVisit();

    EXPECT_EQ(isEnabled(GL_STENCIL_TEST), c.stencilTest);
    g.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite == GL_TRUE, c.depthWrite);
    EXPECT_EQ(getInteger(GL_STENCIL_FUNC), static_cast<int>(c.func));
    EXPECT_EQ(getInteger(GL_STENCIL_REF), c.ref);
    // GL reports masks as signed integers, so only the stencil's own 8 bits are compared.
    EXPECT_EQ(static_cast<GLuint>(getInteger(GL_STENCIL_VALUE_MASK)) & 0xFFu, c.valueMask & 0xFFu);
    EXPECT_EQ(getInteger(GL_STENCIL_FAIL), static_cast<int>(c.fail));
    EXPECT_EQ(getInteger(GL_STENCIL_PASS_DEPTH_FAIL), static_cast<int>(c.depthFail));
    EXPECT_EQ(getInteger(GL_STENCIL_PASS_DEPTH_PASS), static_cast<int>(c.depthPass));
    EXPECT_EQ(static_cast<GLuint>(getInteger(GL_STENCIL_WRITEMASK)) & 0xFFu, c.writeMask & 0xFFu);
    g.Disable(GL_STENCIL_TEST);
    g.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    g.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    g.StencilMask(0xFFFFFFFFu);
    g.DepthMask(GL_FALSE);
}

INSTANTIATE_TEST_SUITE_P(States, StencilStateRestoreTest,
                         ::testing::Values(SavedStateCase{"Defaults", false, false, GL_ALWAYS, 0, 0xFFFFFFFFu, GL_KEEP,
                                                          GL_KEEP, GL_KEEP, 0xFFFFFFFFu},
                                           SavedStateCase{"Customised", true, true, GL_LEQUAL, 5, 0x0Fu, GL_INCR,
                                                          GL_DECR, GL_INVERT, 0xF0u}),
                         [](const ::testing::TestParamInfo<SavedStateCase>& info) { return info.param.name; });

// Eight levels fill the 8-bit stencil; a ninth is refused, draws nothing and leaves the eight intact.
TEST_F(StencilStateManagerTest, LevelBeyondTheStencilBitsIsRefusedAndHidden) {
    ASSERT_EQ(getInteger(GL_STENCIL_BITS), 8);
    std::vector<StencilStateManager> levels(9);
    for (int k = 0; k < 8; ++k) {
        levels[k].onBeforeVisit();
        ASSERT_EQ(StencilStateManager::getCurrentStencilLayer(), k);
        const float inset = 0.1f * k;
        drawStencilShape({-1 + inset, -1 + inset, 1 - inset, 1 - inset});
        levels[k].onAfterDrawStencil();
    }

    testing::internal::CaptureStdout();
    levels[8].onBeforeVisit();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("clipping level 8 refused"), std::string::npos) << logged;
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 7);
    drawStencilShape({-0.1f, -0.1f, 0.1f, 0.1f});
    levels[8].onAfterDrawStencil();
    rendertest::drawSolidQuad(kFullScreen, 0, kBlueColor);
    levels[8].onAfterVisit();
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 7);
    EXPECT_EQ(at(0, 0), kBlack) << "the refused level's children are hidden";
    EXPECT_EQ(at(0.25f, 0.25f), kBlack);

    // Back in the eighth level: its children still clip to all eight shapes.
    rendertest::drawSolidQuad(kFullScreen, 0, kWhiteColor);
    for (int k = 7; k >= 0; --k) levels[k].onAfterVisit();

    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(0.25f, -0.25f), kWhite);
    EXPECT_EQ(at(0.45f, 0), kBlack);
    EXPECT_EQ(at(-0.95f, 0.95f), kBlack);
}

} // namespace
