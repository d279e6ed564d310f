// Sprite sheets of the four frame formats, read by the sprite-frame cache from property lists the tests
// write themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "runtime/AutoreleasePool.h"
#include "scene/SpriteTestSupport.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

using namespace talvik2d;
using spritetest::sameRect;
using spritetest::sameSize;
namespace pl = spritetest::plist;

namespace {

class SpriteFrameCacheTest : public spritetest::SpriteGLTest {
protected:
    void SetUp() override {
        spritetest::SpriteGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texturePath = spritetest::writeImage("sheet.png", spritetest::gradientImage());
        frames = SpriteFrameCache::getInstance();
    }
    void purgeCaches() override { SpriteFrameCache::destroyInstance(); }

    // A sheet of the given frames and metadata, next to the gradient texture.
    std::string writeSheet(const std::string& name, const std::string& framesDict,
                           const std::vector<std::pair<std::string, std::string>>& metadata) {
        std::vector<std::pair<std::string, std::string>> root = {{"frames", framesDict}};
        if (!metadata.empty()) root.push_back({"metadata", pl::dict(metadata)});
        return spritetest::writeText(name, pl::document(pl::dict(root)));
    }
    std::vector<std::pair<std::string, std::string>> meta(int format) {
        return {
            {"format", pl::integer(format)}, {"textureFileName", pl::str("sheet.png")}, {"size", pl::str("{64,64}")}};
    }

    std::string texturePath;
    SpriteFrameCache* frames = nullptr;
};

struct FrameExpectation {
    const char* name;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size original;
};

void expectFrames(SpriteFrameCache* frames, const std::vector<FrameExpectation>& expected, const char* what) {
    for (const auto& e : expected) {
        SpriteFrame* f = frames->getSpriteFrameByName(e.name);
        ASSERT_NE(f, nullptr) << what << " " << e.name;
        EXPECT_TRUE(sameRect(e.rect, f->getRectInPixels())) << what << " " << e.name;
        EXPECT_EQ(f->isRotated(), e.rotated) << what << " " << e.name;
        EXPECT_EQ(f->getOffsetInPixels(), e.offset) << what << " " << e.name;
        EXPECT_TRUE(sameSize(e.original, f->getOriginalSizeInPixels())) << what << " " << e.name;
    }
}

TEST_F(SpriteFrameCacheTest, EachFormatGivesItsRectsOffsetsAndSizes) {
    const std::string f0 = writeSheet("f0.plist",
                                      pl::dict({{"a0", pl::dict({{"x", pl::real(1)},
                                                                 {"y", pl::real(2)},
                                                                 {"width", pl::real(10)},
                                                                 {"height", pl::real(12)},
                                                                 {"offsetX", pl::real(1.5)},
                                                                 {"offsetY", pl::real(-2)},
                                                                 {"originalWidth", pl::integer(-64)},
                                                                 {"originalHeight", pl::integer(20)}})},
                                                {"b0", pl::dict({{"width", pl::real(3)}, {"height", pl::real(4)}})}}),
                                      meta(0));
    const std::string f1 = writeSheet("f1.plist",
                                      pl::dict({{"a1", pl::dict({{"frame", pl::str("{{4,5},{6,7}}")},
                                                                 {"rotated", pl::boolean(true)}, // ignored in format 1
                                                                 {"offset", pl::str("{1,-1}")},
                                                                 {"sourceSize", pl::str("{8,9}")}})}}),
                                      meta(1));
    const std::string f2 = writeSheet("f2.plist",
                                      pl::dict({{"a2", pl::dict({{"frame", pl::str("{{20,0},{16,8}}")},
                                                                 {"rotated", pl::boolean(true)},
                                                                 {"offset", pl::str("{0,2}")},
                                                                 {"sourceSize", pl::str("{10,20}")}})}}),
                                      meta(2));
    const std::string f3 =
        writeSheet("f3.plist",
                   pl::dict({{"a3", pl::dict({{"spriteSize", pl::str("{30,40}")},
                                              {"spriteOffset", pl::str("{2,3}")},
                                              {"spriteSourceSize", pl::str("{34,46}")},
                                              {"textureRect", pl::str("{{10,20},{99,99}}")},
                                              {"textureRotated", pl::boolean(true)},
                                              {"aliases", pl::array({pl::str("first"), pl::str("second")})}})}}),
                   meta(3));
    for (const std::string& sheet : {f0, f1, f2, f3}) frames->addSpriteFramesWithFile(sheet);
    expectFrames(frames,
                 {{"a0", Rect(1, 2, 10, 12), false, Vec2(1.5f, -2), Size(64, 20)},
                  {"b0", Rect(0, 0, 3, 4), false, Vec2(0, 0), Size(0, 0)},
                  {"a1", Rect(4, 5, 6, 7), false, Vec2(1, -1), Size(8, 9)},
                  {"a2", Rect(20, 0, 16, 8), true, Vec2(0, 2), Size(10, 20)},
                  {"a3", Rect(10, 20, 30, 40), true, Vec2(2, 3), Size(34, 46)}},
                 "sheets");
    // Aliases find the same frame object.
    EXPECT_EQ(frames->getSpriteFrameByName("first"), frames->getSpriteFrameByName("a3"));
    EXPECT_EQ(frames->getSpriteFrameByName("second"), frames->getSpriteFrameByName("a3"));
    EXPECT_EQ(frames->getSpriteFrameByName("nothing"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("a0")->getTexture(), cache()->getTextureForKey(texturePath));
    EXPECT_FALSE(frames->getSpriteFrameByName("a3")->hasAnchorPoint());
}

TEST_F(SpriteFrameCacheTest, PolygonFramesAndAnchors) {
    const std::string sheet =
        writeSheet("poly.plist",
                   pl::dict({{"tri", pl::dict({{"spriteSize", pl::str("{10,10}")},
                                               {"spriteOffset", pl::str("{0,0}")},
                                               {"spriteSourceSize", pl::str("{10,10}")},
                                               {"textureRect", pl::str("{{0,0},{10,10}}")},
                                               {"textureRotated", pl::boolean(false)},
                                               {"aliases", pl::array({})},
                                               {"vertices", pl::str("0 0 10 0 10 10")},
                                               {"verticesUV", pl::str("0 0 32 0 32 16")},
                                               {"triangles", pl::str("0 1 2")},
                                               {"anchor", pl::str("{0.25,0.75}")}})},
                             // An index past the vertices would make the renderer read outside the array.
                             {"bad", pl::dict({{"spriteSize", pl::str("{10,10}")},
                                               {"spriteSourceSize", pl::str("{10,10}")},
                                               {"textureRect", pl::str("{{0,0},{10,10}}")},
                                               {"aliases", pl::array({})},
                                               {"vertices", pl::str("0 0 10 0 10 10")},
                                               {"verticesUV", pl::str("0 0 32 0 32 16")},
                                               {"triangles", pl::str("0 1 7")}})}}),
                   meta(3));
    std::string logged = spritetest::captureLog([&] { frames->addSpriteFramesWithFile(sheet); });
    SpriteFrame* tri = frames->getSpriteFrameByName("tri");
    ASSERT_NE(tri, nullptr);
    ASSERT_TRUE(tri->hasPolygonInfo());
    const PolygonInfo& polygon = tri->getPolygonInfo();
    ASSERT_EQ(polygon.getVertCount(), 3u);
    ASSERT_EQ(polygon.triangles.indexCount, 3);
    const Vec2 positions[] = {{0, 10}, {10, 10}, {10, 0}};
    const Vec2 uvs[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        const TexturedVertex& v = polygon.triangles.verts[i];
        EXPECT_EQ(Vec2(v.vertices.x, v.vertices.y), positions[i]) << i;
        EXPECT_EQ(Vec2(v.texCoords.u, v.texCoords.v), uvs[i]) << i;
        EXPECT_EQ(v.colors, Rgba8Color(255, 255, 255, 255));
        EXPECT_EQ(polygon.triangles.indices[i], i);
    }
    EXPECT_TRUE(sameRect(Rect(0, 0, 10, 10), polygon.rect));
    EXPECT_TRUE(tri->hasAnchorPoint());
    EXPECT_EQ(tri->getAnchorPoint(), Vec2(0.25f, 0.75f));

    SpriteFrame* bad = frames->getSpriteFrameByName("bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->hasPolygonInfo());
    EXPECT_NE(logged.find("polygon index 7 is outside its 3 vertices"), std::string::npos) << logged;
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesStoreTheirInsetsOnTheTexture) {
    // A 16 by 16 texture; the frame (4, 4, 8, 8) has markers: top row x 6..8 opaque, left column y 7..9.
    std::vector<std::string> rows(16, "................");
    rows[4] = "......###.......";
    for (int y = 7; y <= 9; ++y) rows[y][4] = '#';
    const std::string texture = spritetest::writeImage(
        "nine.png", spritetest::imageFromRows(rows, [](char c) {
            return c == '#' ? std::vector<uint8_t>{0, 0, 0, 255} : std::vector<uint8_t>{0, 0, 0, 0};
        }));
    const std::string sheet = writeSheet("nine.plist",
                                         pl::dict({{"button.9.png", pl::dict({{"frame", pl::str("{{4,4},{8,8}}")},
                                                                              {"offset", pl::str("{0,0}")},
                                                                              {"sourceSize", pl::str("{8,8}")}})},
                                                   {"plain.png", pl::dict({{"frame", pl::str("{{0,0},{4,4}}")},
                                                                           {"offset", pl::str("{0,0}")},
                                                                           {"sourceSize", pl::str("{4,4}")}})}}),
                                         {{"format", pl::integer(1)}, {"textureFileName", pl::str("nine.png")}});
    frames->addSpriteFramesWithFile(sheet);
    SpriteFrame* button = frames->getSpriteFrameByName("button.9.png");
    ASSERT_NE(button, nullptr);
    Texture2D* tex = cache()->getTextureForKey(texture);
    ASSERT_NE(tex, nullptr);
    // Within the frame: the top run covers x 2..4, the left run y 3..5.
    EXPECT_TRUE(sameRect(Rect(2, 3, 3, 3), tex->getSpriteFrameCapInset(button)));

    // Unused frames go once the pool's reference is gone; a frame held elsewhere stays with its insets.
    button->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    frames->removeUnusedSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameByName("plain.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("button.9.png"), button);
    EXPECT_TRUE(sameRect(Rect(2, 3, 3, 3), tex->getSpriteFrameCapInset(button)));
    button->release();
    frames->removeUnusedSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(sheet));
}

TEST_F(SpriteFrameCacheTest, SheetsAreReadOnceUntilARemovalByName) {
    const std::string frameA = pl::dict({{"frame", pl::str("{{0,0},{4,4}}")}, {"sourceSize", pl::str("{4,4}")}});
    const std::string sheet = writeSheet("once.plist", pl::dict({{"a", frameA}, {"b", frameA}}), meta(1));
    frames->addSpriteFramesWithFile(sheet);
    SpriteFrame* a = frames->getSpriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(sheet));

    // Rewritten on disk: a second add under the same name reads nothing.
    writeSheet("once.plist", pl::dict({{"a", frameA}, {"b", frameA}, {"c", frameA}}), meta(1));
    frames->addSpriteFramesWithFile(sheet);
    EXPECT_EQ(frames->getSpriteFrameByName("c"), nullptr);

    // After a removal by name the sheet is read again, but frames still present stay as they were.
    frames->removeSpriteFrameByName("b");
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(sheet));
    frames->addSpriteFramesWithFile(sheet);
    EXPECT_EQ(frames->getSpriteFrameByName("a"), a);
    EXPECT_NE(frames->getSpriteFrameByName("b"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("c"), nullptr);

    frames->removeSpriteFramesFromFile(sheet);
    EXPECT_EQ(frames->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(sheet));
}

TEST_F(SpriteFrameCacheTest, TextureNamedAfterTheSheetAndPixelFormatApplied) {
    const std::string dir = spritetest::outputPath("ui");
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    const std::string icons = spritetest::writeImage("ui/icons.png", spritetest::gradientImage(8));
    const std::string sheet = spritetest::writeText(
        "ui/icons.plist",
        pl::document(
            pl::dict({{"frames", pl::dict({{"i", pl::dict({{"frame", pl::str("{{0,0},{8,8}}")}})}})},
                      {"metadata", pl::dict({{"format", pl::integer(1)}, {"pixelFormat", pl::str("RGBA4444")}})}})));
    frames->addSpriteFramesWithFile(sheet);
    Texture2D* texture = cache()->getTextureForKey(icons);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("i")->getTexture(), texture);
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    frames->removeSpriteFramesFromTexture(texture);
    EXPECT_EQ(frames->getSpriteFrameByName("i"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MalformedSheetsAndEntriesAreSkippedWithALogLine) {
    const std::string good = pl::dict({{"frame", pl::str("{{0,0},{4,4}}")}});
    const struct {
        const char* what;
        std::string frames;
        std::vector<std::pair<std::string, std::string>> metadata;
        std::vector<const char*> present;
        const char* message;
    } cases[] = {
        {"format 4", pl::dict({{"x4", good}}), meta(4), {}, "unsupported sheet format 4"},
        {"format -1", pl::dict({{"xm", good}}), meta(-1), {}, "unsupported sheet format -1"},
        {"entry not a dictionary",
         pl::dict({{"s1", pl::str("oops")}, {"g1", good}}),
         meta(1),
         {"g1"},
         "frame \"s1\" is not a dictionary"},
        {"geometry text as a number",
         pl::dict({{"n1", pl::dict({{"frame", pl::integer(3)}})}, {"g2", good}}),
         meta(1),
         {"g2"},
         "frame \"n1\" has a value of the wrong type under \"frame\""},
        {"number as an array", pl::dict({{"n0", pl::dict({{"x", pl::array({})}})}}), meta(0), {}, "under \"x\""},
        {"aliases of numbers",
         pl::dict({{"n3", pl::dict({{"spriteSize", pl::str("{1,1}")}, {"aliases", pl::array({pl::integer(1)})}})}}),
         meta(3),
         {},
         "under \"aliases\""},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string sheet = writeSheet("bad" + std::to_string(index++) + ".plist", c.frames, c.metadata);
        const std::string logged = spritetest::captureLog([&] { frames->addSpriteFramesWithFile(sheet); });
        EXPECT_NE(logged.find(c.message), std::string::npos) << c.what << ": " << logged;
        for (const char* name : c.present) EXPECT_NE(frames->getSpriteFrameByName(name), nullptr) << c.what;
    }
    EXPECT_EQ(frames->getSpriteFrameCount(), 2u); // g1 and g2 only

    // No "." in the name and no texture named: nothing can be loaded.
    const std::string bare =
        spritetest::writeText("bare", pl::document(pl::dict({{"frames", pl::dict({{"z", good}})}})));
    const std::string logged = spritetest::captureLog([&] { frames->addSpriteFramesWithFile(bare); });
    EXPECT_NE(logged.find("cannot name a texture"), std::string::npos) << logged;
    EXPECT_EQ(frames->getSpriteFrameByName("z"), nullptr);

    // Null frames are refused.
    spritetest::captureLog([&] { frames->addSpriteFrame(nullptr, "null"); });
    EXPECT_EQ(frames->getSpriteFrameByName("null"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ContentTextAndAliasRemoval) {
    Texture2D* texture = cache()->addImage(texturePath);
    ASSERT_NE(texture, nullptr);
    const std::string text =
        pl::document(pl::dict({{"frames", pl::dict({{"k", pl::dict({{"spriteSize", pl::str("{2,2}")},
                                                                    {"textureRect", pl::str("{{1,1},{2,2}}")},
                                                                    {"aliases", pl::array({pl::str("kay")})}})}})},
                               {"metadata", pl::dict({{"format", pl::integer(3)}})}}));
    frames->addSpriteFramesWithFileContent(text, texture);
    ASSERT_NE(frames->getSpriteFrameByName("kay"), nullptr);
    frames->removeSpriteFrameByName("kay"); // through the alias
    EXPECT_EQ(frames->getSpriteFrameByName("k"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("kay"), nullptr);

    frames->addSpriteFramesWithFileContent(text, texture);
    ASSERT_NE(frames->getSpriteFrameByName("k"), nullptr);
    frames->removeSpriteFramesFromFileContent(text);
    EXPECT_EQ(frames->getSpriteFrameByName("k"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ReloadTextureRebuildsTheFramesOfALoadedSheet) {
    const std::string sheet =
        writeSheet("reload.plist", pl::dict({{"r", pl::dict({{"frame", pl::str("{{0,0},{4,4}}")}})}}), meta(1));
    EXPECT_FALSE(frames->reloadTexture(sheet));
    frames->addSpriteFramesWithFile(sheet);
    SpriteFrame* before = frames->getSpriteFrameByName("r");
    before->retain();
    writeSheet("reload.plist", pl::dict({{"r", pl::dict({{"frame", pl::str("{{1,1},{5,5}}")}})}}), meta(1));
    EXPECT_TRUE(frames->reloadTexture(sheet));
    SpriteFrame* after = frames->getSpriteFrameByName("r");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(sameRect(Rect(1, 1, 5, 5), after->getRectInPixels()));
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(sheet));
    before->release();
}

TEST(SpriteFrameCacheSplit, IntegersBetweenSingleSpaces) {
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"1  2", {1, 0, 2}},
        {"", {0}},
        {"-3 +4 x5 7", {-3, 4, 0, 7}},
        {"10 20 ", {10, 20, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> out{99};
        SpriteFrameCache::splitIntegers(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

} // namespace
