#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "renderer/TextureAtlas.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/BMFontConfiguration.h"
#include "scene/text/FontAtlasRegistry.h"
#include "scene/text/FontFNT.h"
#include "scene/text/Label.h"
#include "scene/text/LabelAtlas.h"
#include "scene/text/LabelBMFont.h"
#include "scene/text/LabelTTF.h"
#include "scene/text/TextTestSupport.h"

using namespace talvik2d;
using namespace texttest;

namespace {

std::string fuzzFixtureText(const std::string& name) {
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LabelModelTest : public spritetest::SpriteGLTest {
protected:
    void SetUp() override {
        spritetest::SpriteGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        fnt = writeBlockFont("model.fnt", blockFont(), false);
    }
    void purgeCaches() override { FontFNT::purgeCachedData(); }
    std::string fnt;
};

TEST_F(LabelModelTest, NewLabelsAreSystemFontLabelsInCourierBold) {
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    label->setString("hi");
    label->setTag(7);
    EXPECT_EQ(label->getLabelType(), LabelSource::SYSTEM_FONT);
    EXPECT_EQ(label->getSystemFontName(), "Courier-Bold");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 7, Label = >hi");
    EXPECT_GT(label->getContentSize().width, 0);

    // Invalid UTF-8 is stored but the previous text is laid out.
    Label* bm = Label::createWithBMFont(fnt, "ab");
    ASSERT_NE(bm, nullptr);
    bm->getContentSize();
    bm->setString("a\xff");
    EXPECT_EQ(bm->getString(), "a\xff");
    bm->getContentSize();
    EXPECT_EQ(bm->getPageBatches()[0]->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelModelTest, ADescriptionOfSizeZeroDrawsLettersUnscaled) {
    FntFixture f = blockFont();
    f.fontSize = 0;
    Label* label = Label::createWithBMFont(writeBlockFont("label-size0.fnt", f, false), "ab");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(spritetest::sameSize(Size(16, 16), label->getContentSize()));
    const VertexQuad& quad = label->getPageBatches()[0]->getTextureAtlas()->getQuads()[1];
    EXPECT_FLOAT_EQ(quad.tr.vertices.x - quad.tl.vertices.x, 8);
}

TEST_F(LabelModelTest, AnUnusableFontKeepsTheLabelAndSaysWhy) {
    const std::string junk = spritetest::writeText("label-junk.ttf", "not a font");
    Label* label = nullptr;
    const std::string log = spritetest::captureLog([&] { label = Label::createWithTTF("text", junk, 12); });
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), LabelSource::SYSTEM_FONT);
    EXPECT_EQ(label->getString(), "");
    EXPECT_NE(log.find("cannot be used"), std::string::npos) << log;
    EXPECT_EQ(Label::createWithTTF("text", "/no/such/font.ttf", 12), nullptr);
}

TEST_F(LabelModelTest, EffectsKeepKerningAndAtlasesConsistent) {
    Label* label = Label::createWithTTF("ab", kDejaVuSans, 16);
    ASSERT_NE(label, nullptr);
    label->disableEffect();
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 0);
    label->enableBold();
    label->enableBold();
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 1);
    EXPECT_TRUE(label->isShadowEnabled());
    const float boldWidth = label->getContentSize().width;
    label->disableEffect(LabelEffectType::BOLD);
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 0);
    EXPECT_FALSE(label->isShadowEnabled());
    // The letters move back together at once.
    EXPECT_FLOAT_EQ(label->getContentSize().width, boldWidth - 1);

    label->enableOutline(Rgba8Color(255, 0, 0, 255), 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectType::NORMAL);
    FontAtlas* plain = label->getFontAtlas();
    label->enableGlow(Rgba8Color(0, 255, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectType::GLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnable);
    EXPECT_NE(label->getFontAtlas(), plain);

    Label* bm = Label::createWithBMFont(fnt, "ab");
    ASSERT_NE(bm, nullptr);
    bm->enableGlow(Rgba8Color(0, 255, 0, 255));
    EXPECT_EQ(bm->getLabelEffectType(), LabelEffectType::NORMAL);

    // The same configuration twice hands back the same atlas without an extra reference.
    Label* again = Label::createWithTTF("x", kDejaVuSans, 16);
    ASSERT_NE(again, nullptr);
    const unsigned int references = again->getFontAtlas()->getReferenceCount();
    again->setTTFConfig(again->getTTFConfig());
    EXPECT_EQ(again->getFontAtlas()->getReferenceCount(), references);
}

TEST_F(LabelModelTest, TrueTypeLabelsMoveToAFreshAtlasWhenTheDirectorPurges) {
    Label* a = Label::createWithTTF("abc", kDejaVuSans, 18);
    Label* b = Label::createWithTTF("xyz", kDejaVuSans, 18);
    Label* bm = Label::createWithBMFont(fnt, "ab");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bm, nullptr);
    a->getContentSize();
    bm->getContentSize();
    Sprite* letter = a->getLetter(0);
    ASSERT_NE(letter, nullptr);
    FontAtlas* before = a->getFontAtlas();
    director->purgeCachedData();
    FontAtlas* after = a->getFontAtlas();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->isPurged());
    EXPECT_EQ(b->getFontAtlas(), after);
    EXPECT_EQ(after->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasRegistry::findCached(FontAtlasRegistry::keyForTTF(a->getTTFConfig())), after);
    EXPECT_NE(before, nullptr);
    EXPECT_EQ(a->getLetter(0), letter); // rebuilt on the fresh atlas
    EXPECT_GT(a->getContentSize().width, 0);
    // The bitmap-font label keeps its atlas and draws on.
    EXPECT_EQ(bm->getPageBatches().size(), 1u);
    EXPECT_NE(BMFontConfiguration::loadCached(fnt), nullptr);
}

TEST_F(LabelModelTest, UnderlineAndStrikethroughDrawOneLinePerTextLine) {
    Label* label = Label::createWithBMFont(fnt, "ab\ncd\nef");
    ASSERT_NE(label, nullptr);
    label->enableUnderline();
    label->getContentSize();
    ASSERT_NE(label->getUnderlineNode(), nullptr);
    EXPECT_EQ(label->getUnderlineNode()->getLineVertexCount(), 6);
    label->enableStrikethrough();
    label->setString("ab");
    label->getContentSize();
    EXPECT_EQ(label->getUnderlineNode()->getLineVertexCount(), 2);
    label->disableEffect(LabelEffectType::STRIKETHROUGH);
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
}

TEST_F(LabelModelTest, LabelAtlasTakesOneCellPerByte) {
    const std::string image = spritetest::writeImage("digits.png", spritetest::gradientImage(64));
    LabelAtlas* label = LabelAtlas::create("0123", image, 16, 16, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(spritetest::sameSize(Size(64, 16), label->getContentSize()));
    const VertexQuad* quads = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[3].tl.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(quads[3].bl.vertices.x, 48);
    label->setString("/\xc3\xa9"); // below the first char wraps; a two-byte character takes two cells
    EXPECT_EQ(label->getQuadsToDraw(), 3);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 48);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '/\xc3\xa9'>");

    // A property list whose image is missing gives a label that ignores its text.
    const std::string plist =
        spritetest::writeText("missing.plist", spritetest::plist::document(spritetest::plist::dict(
                                                   {{"textureFilename", spritetest::plist::str("nothing-here.png")},
                                                    {"itemWidth", spritetest::plist::integer(16)},
                                                    {"itemHeight", spritetest::plist::integer(16)},
                                                    {"firstChar", spritetest::plist::integer(48)}})));
    LabelAtlas* broken = LabelAtlas::create("12", plist);
    ASSERT_NE(broken, nullptr);
    broken->setString("345");
    EXPECT_EQ(broken->getString(), "345");
    EXPECT_EQ(LabelAtlas::create("1", image, 0, 16, '0'), nullptr);
}

TEST_F(LabelModelTest, ACharMapWithACellSizeOfZeroOrLessIsRefusedByBothPaths) {
    spritetest::writeImage("digits.png", spritetest::gradientImage(64));
    struct Case {
        const char* name;
        std::string text;
    };
    const auto cell = [](int width, int height) {
        return spritetest::plist::document(
            spritetest::plist::dict({{"textureFilename", spritetest::plist::str("digits.png")},
                                     {"itemWidth", spritetest::plist::integer(width)},
                                     {"itemHeight", spritetest::plist::integer(height)},
                                     {"firstChar", spritetest::plist::integer(48)}}));
    };
    const std::vector<Case> cases = {
        {"charmap-1.plist", fuzzFixtureText("charmap/charmap-1.bin")}, // itemWidth "-6" as a string
        {"charmap-2.plist", fuzzFixtureText("charmap/charmap-2.bin")}, // itemWidth -1
        {"charmap-h0.plist", cell(16, 0)},
        {"charmap-huge.plist", cell(-2147483647 - 1, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        const std::string plist = spritetest::writeText(c.name, c.text);
        LabelAtlas* label = LabelAtlas::create("0123", plist);
        ASSERT_NE(label, nullptr); // made, but empty
        EXPECT_EQ(label->getTextureAtlas(), nullptr);
        EXPECT_EQ(FontAtlasRegistry::getFontAtlasCharMap(plist), nullptr);
    }
    // The same file with a sound cell size is read by both.
    const std::string good = spritetest::writeText("charmap-good.plist", cell(16, 16));
    LabelAtlas* label = LabelAtlas::create("0123", good);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getTextureAtlas(), nullptr);
    EXPECT_EQ(label->getQuadsToDraw(), 4);
    FontAtlas* atlas = FontAtlasRegistry::getFontAtlasCharMap(good);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(atlas));
}

// The dispatcher lets go of every listener at a game's reset (and when a script removes them all) while labels
// of that game may live on, to be freed once the next game has listeners of its own. A label that kept its
// listeners unowned would remove, when it goes, whichever new listener was made where a freed one of its lay
// (the allocator hands a freed block of that size to the next listener made).
TEST_F(LabelModelTest, ALabelFreedAfterTheDispatcherLetGoOfItsListenersLeavesNewListenersAlone) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    ASSERT_TRUE(dispatcher->isEnabled());
    Label* label = Label::createWithBMFont(fnt, "ab");
    ASSERT_NE(label, nullptr);
    label->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    dispatcher->removeAllEventListeners();

    constexpr int kListeners = 4;
    int heard[kListeners] = {};
    for (int i = 0; i < kListeners; ++i)
        ASSERT_NE(dispatcher->addCustomEventListener("label-test-next-game", [&heard, i](EventCustom*) { ++heard[i]; }),
                  nullptr);
    label->release();
    dispatcher->dispatchCustomEvent("label-test-next-game");
    for (int i = 0; i < kListeners; ++i) EXPECT_EQ(heard[i], 1) << "listener " << i;
    dispatcher->removeCustomEventListeners("label-test-next-game");
}

TEST_F(LabelModelTest, OlderLabelsForwardToTheirLabel) {
    LabelBMFont* bm = LabelBMFont::create("ab", fnt);
    ASSERT_NE(bm, nullptr);
    EXPECT_TRUE(spritetest::sameSize(bm->getLabel()->getContentSize(), bm->getContentSize()));
    Node* first = bm->getChildByTag(0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, bm->getLetter(0));
    bm->setFntFile(fnt, Vec2(5, 5)); // the same file: nothing
    EXPECT_EQ(bm->getLabel()->getBMFontFilePath(), fnt);
    EXPECT_EQ(bm->getDescription(), "<LabelBMFont | Tag = -1, Label = 'ab'>");
    EXPECT_EQ(LabelBMFont::create("ab", "/no/such.fnt"), nullptr);

    FontDefinition definition;
    definition.fontName = "Arial";
    definition.fontSize = 14;
    LabelTTF* ttf = LabelTTF::createWithFontDefinition("hello", definition);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getTextDefinition().fontName, "Courier-Bold");
    ttf->enableStroke(Rgb8Color(255, 0, 0), 2);
    ttf->disableShadow();
    EXPECT_EQ(ttf->getRenderLabel()->getLabelEffectType(), LabelEffectType::NORMAL);
    ttf->setFlippedX(true);
    EXPECT_FLOAT_EQ(ttf->getRenderLabel()->getScaleX(), -1);
    EXPECT_FLOAT_EQ(ttf->getScaleX(), 1);
    EXPECT_GT(ttf->getContentSize().width, 0);
}

} // namespace
