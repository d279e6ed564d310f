// Labels on screen: goldens with pinned fonts for each effect, and letters that rewrite only their own quad.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/linux/SystemFontLocator.h"
#include "kit/SceneRenderKit.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/FontFNT.h"
#include "scene/text/Label.h"
#include "scene/text/TextTestSupport.h"

using namespace talvik2d;
using namespace texttest;

namespace {

class LabelRenderTest : public spritetest::SpriteRenderTest {
protected:
    void purgeCaches() override {
        spritetest::SpriteRenderTest::purgeCaches();
        FontFNT::purgeCachedData();
    }

    // The label drawn alone at the bottom-left corner; the 128 x 40 pixels around it.
    testkit::RgbaImage renderAlone(Label* label) {
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(Vec2(8, 8));
        scene->addChild(label);
        testkit::RgbaImage frame = renderFrame();
        // Kept until the next frame's pool, so the test can still look at it.
        label->retain();
        label->autorelease();
        scene->removeChild(label);
        return crop(frame, 0, frame.height - 40, 128, 40);
    }
    static testkit::RgbaImage crop(const testkit::RgbaImage& image, int x0, int y0, int w, int h) {
        testkit::RgbaImage out;
        out.width = w;
        out.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &image.pixels[((y0 + y) * image.width + x0 + x) * 4];
                out.pixels.insert(out.pixels.end(), p, p + 4);
            }
        return out;
    }
    Label* ttf(const std::string& text, float size = 20) {
        Label* label = Label::createWithTTF(text, kDejaVuSans, size);
        EXPECT_NE(label, nullptr);
        return label;
    }
};

TEST_F(LabelRenderTest, TrueTypeEffectsMatchTheirGoldens) {
    struct Case {
        const char* golden;
        std::function<void(Label*)> effect;
    };
    const std::vector<Case> cases = {
        {"label_ttf_normal", [](Label*) {}},
        {"label_ttf_outline", [](Label* l) { l->enableOutline(Rgba8Color(255, 0, 0, 255), 2); }},
        {"label_ttf_shadow", [](Label* l) { l->enableShadow(Rgba8Color(0, 0, 255, 255), Size(3, -3)); }},
        {"label_ttf_glow", [](Label* l) { l->enableGlow(Rgba8Color(0, 255, 0, 255)); }},
        {"label_ttf_bold", [](Label* l) { l->enableBold(); }},
        {"label_ttf_underline", [](Label* l) { l->enableUnderline(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Label* label = ttf("Talvik Ag");
        ASSERT_NE(label, nullptr);
        c.effect(label);
        EXPECT_TRUE(testkit::matchesGoldenImage(c.golden, renderAlone(label), 8, 0.01));
    }
}

TEST_F(LabelRenderTest, BitmapFontShadowRecoloursItsQuadsForTheShadowPass) {
    const std::string fnt = writeBlockFont("render.fnt", blockFont(), false);
    Label* label = Label::createWithBMFont(fnt, "AV ab");
    ASSERT_NE(label, nullptr);
    label->setTextColor(Rgba8Color(255, 255, 255, 255));
    label->enableShadow(Rgba8Color(255, 0, 0, 255), Size(2, -2));
    EXPECT_TRUE(testkit::matchesGoldenImage("label_bmfont_shadow", renderAlone(label), 2, 0.002));
    // After the shadow pass the quads carry the label's own colour again.
    const VertexQuad& quad = label->getPageBatches()[0]->getTextureAtlas()->getQuads()[0];
    EXPECT_EQ(quad.tl.colors.g, 255);
}

TEST_F(LabelRenderTest, SystemFontLabelStrokesAndShadows) {
    EXPECT_NE(SystemFontLocator::tablePath("Courier-Bold").find("LiberationMono-Bold"), std::string::npos);
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    label->setString("Talvik");
    EXPECT_EQ(label->getSystemFontName(), "Courier-Bold");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12);
    FontDefinition definition;
    definition.fontName = "Arial"; // the definition's name is not used
    definition.fontSize = 18;
    definition.fillColor = Rgb8Color(255, 255, 0);
    definition.strokeEnabled = true;
    definition.strokeStyle = Rgb8Color(255, 0, 0);
    definition.lineWidth = 2.7f;
    definition.shadowEnabled = true;
    definition.shadowOffset = Size(3, -3);
    definition.shadowOpacity = 0.5f;
    label->setFontDefinition(definition);
    EXPECT_EQ(label->getSystemFontName(), "Courier-Bold");
    EXPECT_EQ(label->getOutlineSize(), 2);
    EXPECT_FLOAT_EQ(label->getShadowColor().a, 127 / 255.0f);
    label->requestSystemFontRefresh();
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_NE(label->getSystemShadowSprite(), nullptr);
    EXPECT_EQ(label->getLetter(0), nullptr);
    // On light grey, so the half-transparent black shadow shows.
    LayerColor* background = LayerColor::create(Rgba8Color(200, 200, 200, 255), 128, 40);
    scene->addChild(background, -1);
    EXPECT_TRUE(testkit::matchesGoldenImage("label_system_stroke_shadow", renderAlone(label), 8, 0.01));
    scene->removeChild(background);
}

TEST_F(LabelRenderTest, EditingOneLetterRewritesOnlyItsQuad) {
    const std::string fnt = writeBlockFont("letters.fnt", blockFont(), false);
    Label* label = Label::createWithBMFont(fnt, "abc");
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    renderFrame();
    TextureAtlas* atlas = label->getPageBatches()[0]->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 3);
    const std::vector<VertexQuad> before(atlas->getQuads(), atlas->getQuads() + 3);

    Sprite* letter = label->getLetter(1);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(label->getLetter(1), letter);
    letter->setPosition(letter->getPosition() + Vec2(0, 5));
    renderFrame();
    const VertexQuad* after = atlas->getQuads();
    EXPECT_EQ(std::memcmp(&before[0], &after[0], sizeof(VertexQuad)), 0);
    EXPECT_EQ(std::memcmp(&before[2], &after[2], sizeof(VertexQuad)), 0);
    EXPECT_FLOAT_EQ(after[1].tl.vertices.y, before[1].tl.vertices.y + 5);
    EXPECT_FLOAT_EQ(after[1].tl.vertices.x, before[1].tl.vertices.x);

    letter->setVisible(false);
    EXPECT_EQ(atlas->getQuads()[1].tl.colors.a, 0);
    EXPECT_EQ(atlas->getQuads()[0].tl.colors.a, 255);

    letter->retain();
    label->setString("a");
    label->getContentSize();
    EXPECT_EQ(letter->getParent(), nullptr); // beyond the new text
    letter->release();
    EXPECT_EQ(label->getLetter(5), nullptr);
    scene->removeChild(label);
}

} // namespace
