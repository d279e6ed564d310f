#include <gtest/gtest.h>

#include <vector>

#include "kit/RecordingRenderer.h"
#include "kit/SceneRenderKit.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "runtime/Mat4.h"
#include "scene/extras/ClippingNode.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;

namespace {

DrawNode* clippingRectStencil(float x, float y, float w, float h) {
    DrawNode* stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(x, y), Vec2(x + w, y + h), RgbaFloatColor(1, 1, 1, 1));
    return stencil;
}

ClippingNode* clippingOver(Node* stencil, const Rgba8Color& color, bool inverted) {
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setInverted(inverted);
    clip->addChild(LayerColor::create(color, 480, 320));
    return clip;
}

TEST(ClippingNodeTest, WithoutChildrenNothingIsQueuedAndTheStencilIsHeldOnce) {
    DrawNode* stencil = clippingRectStencil(0, 0, 10, 10);
    ClippingNode* clip = ClippingNode::create(stencil);
    const int held = stencil->getReferenceCount();
    clip->setStencil(stencil);
    EXPECT_EQ(stencil->getReferenceCount(), held);
    EXPECT_EQ(stencil->getParent(), nullptr);
    EXPECT_TRUE(clip->getChildren().empty());
    testkit::RecordingRenderer renderer;
    clip->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_TRUE(renderer.queuedKinds().empty());
    clip->addChild(Node::create());
    clip->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FALSE(renderer.queuedKinds().empty());
    renderer.forget();
}

class ClippingNodeRenderTest : public testkit::SceneRenderTest {
protected:
    testkit::RgbaImage render(Node* content) {
        Scene* scene = Scene::create();
        if (content) scene->addChild(content);
        drawFrame(scene);
        return readFrame();
    }
};

TEST_F(ClippingNodeRenderTest, ANullStencilIsEmptyInvertedShowsEverything) {
    const Rgba8Color red(255, 0, 0, 255);
    const testkit::RgbaImage plain = render(LayerColor::create(red, 480, 320));
    const testkit::RgbaImage empty = render(nullptr);
    EXPECT_TRUE(testkit::imagesMatch(plain, render(clippingOver(nullptr, red, true)), 0, "clip_null_inverted"));
    EXPECT_TRUE(testkit::imagesMatch(empty, render(clippingOver(nullptr, red, false)), 0, "clip_null"));
}

TEST_F(ClippingNodeRenderTest, NestedInvertedAndAlphaThresholdClipsMatchTheGolden) {
    Node* root = Node::create();
    // Nested: the inner green shows only where both rectangles are.
    ClippingNode* outer = clippingOver(clippingRectStencil(20, 20, 200, 120), Rgba8Color(0, 0, 160, 255), false);
    outer->addChild(clippingOver(clippingRectStencil(120, 80, 200, 200), Rgba8Color(0, 200, 0, 255), false));
    root->addChild(outer);

    // Inverted: yellow everywhere in the top right band except a disc.
    DrawNode* disc = DrawNode::create();
    disc->drawSolidCircle(Vec2(380, 240), 40, 0, 32, RgbaFloatColor(1, 1, 1, 1));
    ClippingNode* inverted = clippingOver(disc, Rgba8Color(220, 220, 0, 255), true);
    ClippingNode* band = clippingOver(clippingRectStencil(300, 180, 160, 120), Rgba8Color(0, 0, 0, 0), false);
    band->removeAllChildren();
    band->addChild(inverted);
    root->addChild(band);

    // Alpha threshold: a 4 x 4 checker texture whose clear cells do not mark the stencil.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) pixels[i * 4 + 3] = ((i % 4 + i / 4) % 2) ? 255 : 0;
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
    texture->setAliasTexParameters();
    Sprite* checker = Sprite::createWithTexture(texture);
    texture->release();
    checker->setScale(20.0f);
    checker->setPosition(Vec2(120, 240));
    ClippingNode* alpha = clippingOver(checker, Rgba8Color(255, 120, 0, 255), false);
    alpha->setAlphaThreshold(0.05f);
    root->addChild(alpha);

    const testkit::RgbaImage frame = render(root);
    EXPECT_EQ(checker->getGLProgram()->getProgram(),
              GLProgramCache::getInstance()
                  ->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV)
                  ->getProgram());
    EXPECT_TRUE(testkit::matchesGoldenImage("clipping_nested_inverted_alpha_480x320", frame, 2, 0.002));
}

} // namespace
