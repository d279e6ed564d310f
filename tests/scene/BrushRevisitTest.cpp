// A node visited more than once before the frame is drawn (a brush painting into a render texture) draws each
// visit as it stood then: the same pixels as one node a visit, each visited once.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "device/Image.h"
#include "kit/GLPathScope.h"
#include "kit/GLRecorder.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "runtime/MatrixKernels.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/MotionStreak.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/extras/RenderTexture.h"
#include "scene/graph/Camera.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/Label.h"
#include "scene/text/LabelAtlas.h"

using namespace talvik2d;

namespace {

// How the brush draws: through the renderer's runs of quads (a plain sprite on its own, or plain sprites
// under a parent, taken by the siblings' walk), through a triangles command of its own (a program state with a
// uniform value of its own, a second camera's mask, a subclass), through a custom command (a colour layer), or
// as one of the other nodes that queue a command of their own.
enum class Brush {
    plainSprite,
    plainChildren,
    uniformState,
    cameraMask,
    subclass,
    colourLayer,
    particles,
    atlasLabel,
    charMapLabel,
    drawNode,
    progressTimer,
    streak,
    spriteBatch,
};

struct BrushCase {
    const char* label;
    Brush brush;
};

const BrushCase kBrushes[] = {
    {"a plain sprite", Brush::plainSprite},
    {"plain sprites under a parent", Brush::plainChildren},
    {"a program state with a uniform of its own", Brush::uniformState},
    {"a second camera's mask", Brush::cameraMask},
    {"a subclass", Brush::subclass},
    {"a colour layer", Brush::colourLayer},
    {"a particle system", Brush::particles},
    {"an atlas label", Brush::atlasLabel},
    {"a char-map label", Brush::charMapLabel},
    {"a draw node", Brush::drawNode},
    {"a progress timer", Brush::progressTimer},
    {"a motion streak under a parent", Brush::streak},
    {"a sprite batch", Brush::spriteBatch},
};

// Where and as the brush stands for one visit; apart, so no two visits overlap.
struct Pose {
    Vec2 at;
    float rotation;
    float scale;
    Rgb8Color colour;
    Rect rect;
};

const Pose kPoses[] = {
    {Vec2(22, 30), 0, 1.0f, Rgb8Color(255, 255, 255), Rect(0, 0, 16, 16)},
    {Vec2(60, 34), 30, 1.25f, Rgb8Color(255, 60, 60), Rect(16, 0, 16, 16)},
    {Vec2(100, 28), 75, 0.75f, Rgb8Color(60, 255, 90), Rect(0, 16, 16, 16)},
    {Vec2(138, 32), 200, 1.0f, Rgb8Color(80, 120, 255), Rect(6, 8, 20, 12)},
};

class BrushRevisitTest : public spritetest::SpriteRenderTest,
                          public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        const bool vao = std::get<0>(GetParam());
        if (vao && !testkit::GLPathScope::vaoAvailable()) GTEST_SKIP() << "no vertex array objects on this GL";
        hardware = MatrixKernels::usesHardwareFma();
        const bool fma = std::get<1>(GetParam());
        if (MatrixKernels::setHardwareFmaAllowed(fma) != fma) GTEST_SKIP() << "no hardware multiply-adds";
        path = std::make_unique<testkit::GLPathScope>(vao);
        // The renderer's buffers again, for the path chosen.
        director->getRenderer()->initGLView();
        texturePath = spritetest::writeImage("revisit-32.png", spritetest::gradientImage(32));
        texture = cache()->addImage(texturePath);
        ASSERT_NE(texture, nullptr);
        canvas = RenderTexture::create(160, 64);
        ASSERT_NE(canvas, nullptr);
        canvas->retain();
    }
    void TearDown() override {
        for (Node* node : kept) node->release();
        kept.clear();
        if (canvas) canvas->release();
        MatrixKernels::setHardwareFmaAllowed(hardware);
        // Each test's director is its own: the next one sets its buffers up for the path then in effect.
        path.reset();
        spritetest::SpriteRenderTest::TearDown();
    }

    Sprite* sprite(Brush brush) {
        Sprite* made = brush == Brush::subclass ? spritetest::SubclassedSprite::create(texture)
                                                : Sprite::createWithTexture(texture);
        if (brush == Brush::cameraMask)
            made->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                                static_cast<unsigned short>(CameraFlag::USER1));
        if (brush == Brush::uniformState) {
            GLProgramState* state = GLProgramState::create(
                GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
            state->setUniformVec4("u_color", Vec4(0.9f, 0.6f, 0.3f, 1.0f));
            made->setGLProgramState(state);
        }
        return made;
    }
    // Three particles of the texture, still, each its own size and colour.
    ParticleSystemQuad* particles() {
        ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(3);
        ps->setTexture(texture);
        ps->setPositionType(ParticleSystem::PositionType::GROUPED);
        ps->setEmissionRate(0.0f);
        ps->setLife(5.0f);
        ps->addParticles(3);
        ParticleData& d = const_cast<ParticleData&>(ps->getParticleData());
        for (int i = 0; i < 3; ++i) {
            d.x[i] = -6.0f + 6.0f * i;
            d.y[i] = 4.0f * (i % 2);
            d.size[i] = 6.0f + 2.0f * i;
            d.spin[i] = 20.0f * i;
            d.red[i] = 1.0f;
            d.green[i] = 0.3f * i;
            d.blue[i] = 1.0f - 0.4f * i;
            d.alpha[i] = 0.8f;
            d.deltaSpin[i] = d.deltaSize[i] = 0.0f;
            d.deltaRed[i] = d.deltaGreen[i] = d.deltaBlue[i] = d.deltaAlpha[i] = 0.0f;
        }
        ps->update(0.0f);
        return ps;
    }
    // Kept past the frames' autorelease pools until the test ends.
    Node* brush(Brush kind) {
        Node* made = nullptr;
        if (kind == Brush::particles) {
            made = particles();
        } else if (kind == Brush::atlasLabel) {
            made = LabelAtlas::create("0125", texturePath, 8, 8, '0');
        } else if (kind == Brush::charMapLabel) {
            Label* label = Label::createWithCharMap(texture, 8, 8, '0');
            label->setString("3107");
            made = label;
        } else if (kind == Brush::drawNode) {
            made = DrawNode::create(); // its shapes are drawn by place()
        } else if (kind == Brush::progressTimer) {
            ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture));
            timer->setType(ProgressTimer::Type::BAR);
            timer->setMidpoint(Vec2(0, 0));
            timer->setBarChangeRate(Vec2(1, 0));
            timer->setPercentage(70.0f);
            made = timer;
        } else if (kind == Brush::streak) {
            // The streak stays at its parent's origin and keeps its points; the parent is what is posed.
            MotionStreak* streak = MotionStreak::create(5.0f, 1, 6, Rgb8Color(255, 230, 120), texture);
            for (const Vec2& at : {Vec2(-9, -3), Vec2(0, 3), Vec2(9, -2)}) {
                streak->setPosition(at);
                streak->update(0.0f);
            }
            made = Node::create();
            made->addChild(streak);
        } else if (kind == Brush::colourLayer) {
            made = LayerColor::create(Rgba8Color(255, 255, 255, 200), 14, 10);
        } else if (kind == Brush::plainChildren || kind == Brush::spriteBatch) {
            made = kind == Brush::spriteBatch ? static_cast<Node*>(SpriteBatchNode::createWithTexture(texture))
                                              : Node::create();
            made->setCascadeColorEnabled(true);
            Sprite* right = sprite(Brush::plainSprite);
            right->setPosition(7, 3);
            made->addChild(sprite(Brush::plainSprite));
            made->addChild(right);
        } else {
            made = sprite(kind);
        }
        made->retain();
        kept.push_back(made);
        return made;
    }
    static void place(Node* node, const Pose& pose) {
        node->setPosition(pose.at);
        node->setRotation(pose.rotation);
        node->setScale(pose.scale);
        node->setColor(pose.colour);
        // The frame shown: the sprite itself, or each child.
        if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setTextureRect(pose.rect);
        for (Node* child : node->getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setTextureRect(pose.rect);
            // The ribbon's colours written again.
            if (auto* streak = dynamic_cast<MotionStreak*>(child)) streak->tintWithColor(pose.colour);
        }
        // The particles tinted and the system stepped: its update writes the quads again.
        if (auto* system = dynamic_cast<ParticleSystemQuad*>(node)) {
            ParticleData& d = const_cast<ParticleData&>(system->getParticleData());
            for (int i = 0; i < system->getParticleCount(); ++i) {
                d.red[i] = pose.colour.r / 255.0f;
                d.green[i] = pose.colour.g / 255.0f;
                d.blue[i] = pose.colour.b / 255.0f;
            }
            system->update(0.0f);
        }
        // Shapes drawn again in the pose's colour, into each of the three buffers: triangles, lines and points.
        if (auto* shapes = dynamic_cast<DrawNode*>(node)) {
            const RgbaFloatColor colour(pose.colour.r / 255.0f, pose.colour.g / 255.0f, pose.colour.b / 255.0f, 0.9f);
            shapes->clear();
            shapes->drawSolidRect(Vec2(-6, -4), Vec2(6, 4), colour);
            shapes->drawLine(Vec2(-9, -7), Vec2(9, 7), RgbaFloatColor(0.2f, 0.9f, 0.4f, 1.0f));
            shapes->drawPoint(Vec2(0, 8), 3.0f, colour);
        }
    }

    // The canvas cleared, the visits queued into it, one frame drawn, and the canvas read back.
    testkit::RgbaImage paint(const std::function<void()>& visits) {
        canvas->beginWithClear(0, 0, 0, 0);
        visits();
        canvas->end();
        director->mainLoop(1.0f / 60);
        return readCanvas();
    }
    testkit::RgbaImage readCanvas() { return read(canvas); }
    testkit::RgbaImage read(RenderTexture* from) {
        Image* image = from->newImage();
        testkit::RgbaImage out;
        if (!image) {
            ADD_FAILURE() << "the canvas was not read back";
            return out;
        }
        out.width = image->getWidth();
        out.height = image->getHeight();
        out.pixels.assign(image->getData(), image->getData() + image->getDataLen());
        image->release();
        return out;
    }

    static size_t paintedPixels(const testkit::RgbaImage& image) {
        size_t painted = 0;
        for (size_t p = 3; p < image.pixels.size(); p += 4) painted += image.pixels[p] != 0;
        return painted;
    }

    bool hardware = true;
    std::unique_ptr<testkit::GLPathScope> path;
    std::string texturePath;
    Texture2D* texture = nullptr;
    RenderTexture* canvas = nullptr;
    std::vector<Node*> kept;
};

TEST_P(BrushRevisitTest, EachVisitBeforeTheFrameIsDrawnPaintsAsTheBrushStoodThen) {
    for (const BrushCase& c : kBrushes) {
        SCOPED_TRACE(c.label);
        // One brush a pose, each visited once.
        std::vector<Node*> brushes;
        for (const Pose& pose : kPoses) {
            brushes.push_back(brush(c.brush));
            place(brushes.back(), pose);
        }
        const testkit::RgbaImage expected = paint([&] {
            for (Node* each : brushes) each->visit();
        });
        // One brush moved, turned, scaled, tinted and given another frame before each visit.
        Node* moving = brush(c.brush);
        const testkit::RgbaImage painted = paint([&] {
            for (const Pose& pose : kPoses) {
                place(moving, pose);
                moving->visit();
            }
        });
        EXPECT_TRUE(testkit::imagesMatch(expected, painted, 0, "brush-revisit"));
        // The poses do not overlap: each visit adds pixels of its own to what the last pose alone paints.
        const testkit::RgbaImage last = paint([&] { brushes.back()->visit(); });
        EXPECT_GT(paintedPixels(expected), paintedPixels(last) * 3);
    }
}

// A sprite batch or a draw node painted into the canvas once a frame and left as it was draws from its buffers as
// they stand: the copy its visit takes sends nothing up again after the first frame.
TEST_P(BrushRevisitTest, ABrushPaintedOnceAFrameAndLeftAsItWasUploadsNothingAgain) {
    for (const Brush kind : {Brush::spriteBatch, Brush::drawNode}) {
        SCOPED_TRACE(kind == Brush::spriteBatch ? "a sprite batch" : "a draw node");
        Node* node = brush(kind);
        place(node, kPoses[1]);
        paint([&] { node->visit(); });
        testkit::GLRecorder calls;
        const testkit::RgbaImage again = paint([&] { node->visit(); });
        EXPECT_EQ(calls.count("glBufferData") + calls.count("glBufferSubData") + calls.count("glMapBufferOES"), 0);
        EXPECT_GT(paintedPixels(again), 0u);
    }
}

// A canvas begun and ended twice before the frame is drawn draws both spans, each once: the same pixels as one
// span with both visits. The brushes are translucent, so a span drawn twice shows.
TEST_P(BrushRevisitTest, ACanvasBegunTwiceInAFrameDrawsBothSpansOnce) {
    Node* first = brush(Brush::colourLayer);
    place(first, kPoses[0]);
    Node* second = brush(Brush::colourLayer);
    place(second, kPoses[1]);
    const testkit::RgbaImage expected = paint([&] {
        first->visit();
        second->visit();
    });
    ASSERT_GT(paintedPixels(expected), 0u);
    canvas->clear(0, 0, 0, 0);
    director->mainLoop(1.0f / 60);
    for (Node* each : {first, second}) {
        canvas->begin();
        each->visit();
        canvas->end();
    }
    director->mainLoop(1.0f / 60);
    EXPECT_TRUE(testkit::imagesMatch(expected, readCanvas(), 0, "canvas-spans"));
}

// A canvas that draws its children itself, visited twice before the frame is drawn: each span clears as the canvas
// stood at its visit, so a first span that clears and a second that does not leave the first's clear under both
// spans' children, as one span with both children does.
TEST_P(BrushRevisitTest, AnAutoDrawnCanvasVisitedTwiceClearsEachSpanAsItStood) {
    RenderTexture* painter = RenderTexture::create(160, 64);
    ASSERT_NE(painter, nullptr);
    painter->retain();
    kept.push_back(painter);
    painter->setAutoDraw(true);
    painter->setClearColor(RgbaFloatColor(1, 0, 0, 1));
    Node* first = brush(Brush::colourLayer);
    place(first, kPoses[0]);
    Node* second = brush(Brush::colourLayer);
    place(second, kPoses[1]);
    painter->addChild(first);
    painter->addChild(second);
    painter->setClearFlags(GL_COLOR_BUFFER_BIT);
    static_cast<Node*>(painter)->visit();
    director->mainLoop(1.0f / 60);
    const testkit::RgbaImage expected = read(painter);

    painter->removeChild(second);
    // What a clear would replace.
    painter->setAutoDraw(false);
    painter->clear(0, 0, 1, 1);
    director->mainLoop(1.0f / 60);
    painter->setAutoDraw(true);
    painter->setClearColor(RgbaFloatColor(1, 0, 0, 1));
    painter->setClearFlags(GL_COLOR_BUFFER_BIT);
    place(first, kPoses[0]);
    static_cast<Node*>(painter)->visit();
    painter->setClearFlags(0);
    place(first, kPoses[1]);
    static_cast<Node*>(painter)->visit();
    director->mainLoop(1.0f / 60);
    EXPECT_TRUE(testkit::imagesMatch(expected, read(painter), 0, "auto-drawn-spans"));
}

std::string pathName(const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
    return std::string(std::get<0>(info.param) ? "VertexArrays" : "NoVertexArrays") +
           (std::get<1>(info.param) ? "HardwareKernels" : "PortableKernels");
}

INSTANTIATE_TEST_SUITE_P(GLPaths, BrushRevisitTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         pathName);

} // namespace
