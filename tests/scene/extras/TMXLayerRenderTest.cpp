// TMX layers and maps: the four orientations drawn, tile positions and vertex Z, edits, and the
// refusals of tile operations outside the layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/SceneRenderKit.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/extras/TMXLayer.h"
#include "scene/extras/TMXMapInfo.h"
#include "scene/extras/TMXTestSupport.h"
#include "scene/extras/TMXTiledMap.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;
using namespace extrastest;

namespace {

class TMXLayerRenderTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        folder = tmxFolder();
    }
    TMXTiledMap* mapOf(const std::string& xml) {
        TMXTiledMap* map = TMXTiledMap::createWithXML(xml, folder);
        EXPECT_NE(map, nullptr);
        return map;
    }
    // A map whose one layer holds every tile of the sheet in turn, with some cells empty.
    TMXTiledMap* sampleMap(const char* orientation, int w, int h, int tw, int th) {
        std::vector<uint32_t> words;
        for (int i = 0; i < w * h; ++i) words.push_back(i % 5 == 4 ? 0 : static_cast<uint32_t>(i % 16 + 1));
        return mapOf(tmxMap(orientation, w, h, tw, th, tmxTileset() + tmxLayer("ground", w, h, words)));
    }
    // Draws the node as the running scene's only addition (kept alive over the first frame's pool).
    testkit::RgbaImage show(Node* node) {
        node->retain();
        renderFrame();
        scene->addChild(node);
        node->release();
        return renderFrame();
    }
    std::string folder;
};

TEST_F(TMXLayerRenderTest, FourOrientationsMatchTheirGoldens) {
    struct Case {
        const char* golden;
        const char* orientation;
        int tw, th;
    };
    const Case cases[] = {{"tmx/orthogonal", "orthogonal", 16, 16},
                          {"tmx/isometric", "isometric", 32, 16},
                          {"tmx/hexagonal", "hexagonal", 16, 16},
                          {"tmx/staggered", "staggered", 32, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TMXTiledMap* map = sampleMap(c.orientation, 6, 6, c.tw, c.th);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->getChildrenCount(), 1);
        map->setPosition(20.0f, 20.0f);
        const testkit::RgbaImage frame = show(map);
        EXPECT_TRUE(testkit::matchesGoldenImage(c.golden, frame, 1, 0.0));
        map->removeFromParent();
    }
}

TEST_F(TMXLayerRenderTest, TilePositions) {
    struct Case {
        const char* orientation;
        int tw, th;
        Vec2 tile;
        Vec2 expected;
    };
    const Case cases[] = {
        {"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288)},  {"orthogonal", 32, 32, Vec2(3, 9), Vec2(96, 0)},
        {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288)}, {"staggered", 64, 32, Vec2(2, 1), Vec2(160, 128)},
        {"hexagonal", 64, 64, Vec2(1, 0), Vec2(48, 544)},  {"hexagonal", 64, 64, Vec2(2, 0), Vec2(96, 576)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        TMXTiledMap* map = mapOf(tmxMap(c.orientation, 10, 10, c.tw, c.th,
                                        tmxTileset() + tmxLayer("l", 10, 10, std::vector<uint32_t>(100, 1))));
        TMXLayer* layer = map->getLayer("l");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPositionAt(c.tile), c.expected);
    }
}

TEST_F(TMXLayerRenderTest, VertexZByRowOrFixed) {
    TMXTiledMap* automatic =
        mapOf(tmxMap("orthogonal", 2, 10, 16, 16,
                     tmxTileset() +
                         "<layer name=\"l\" width=\"2\" height=\"10\"><properties><property name=\"zq_vertexz\" "
                         "value=\"automatic\"/><property name=\"zq_alpha_func\" value=\"0.5\"/></properties>" +
                         tmxData(std::vector<uint32_t>(20, 1), TileEncoding::CSV) + "</layer>"));
    TMXLayer* layer = automatic->getLayer("l");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isAutomaticVertexZ());
    EXPECT_EQ(layer->getVertexZForTile(Vec2(0, 0)), -10);
    EXPECT_EQ(layer->getVertexZForTile(Vec2(1, 9)), -1);
    EXPECT_FLOAT_EQ(layer->getTileAt(Vec2(1, 0))->getPositionZ(), -10.0f);
    const VertexQuad* quads = layer->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.z, -10.0f);
    EXPECT_FLOAT_EQ(quads[19].bl.vertices.z, -1.0f);

    TMXTiledMap* fixed =
        mapOf(tmxMap("isometric", 2, 2, 32, 16,
                     tmxTileset() +
                         "<layer name=\"l\" width=\"2\" height=\"2\"><properties><property name=\"zq_vertexz\" "
                         "value=\"-5\"/></properties>" +
                         tmxData({1, 1, 1, 1}, TileEncoding::XML) + "</layer>"));
    TMXLayer* flat = fixed->getLayer("l");
    EXPECT_FALSE(flat->isAutomaticVertexZ());
    EXPECT_EQ(flat->getVertexZForTile(Vec2(1, 1)), -5);
    EXPECT_FLOAT_EQ(flat->getTextureAtlas()->getQuads()[3].tr.vertices.z, -5.0f);
}

TEST_F(TMXLayerRenderTest, EditedMapDrawsLikeTheMapItBecame) {
    const std::vector<uint32_t> before = {1, 2, 3, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint32_t> after = before;
    after[4] = 5;  // filled
    after[1] = 0;  // removed
    after[10] = 3; // changed
    after[15] = 0; // removed after being taken as a sprite
    after[12] = 9; // changed while a sprite
    TMXTiledMap* edited = mapOf(tmxMap("orthogonal", 4, 4, 16, 16, tmxTileset() + tmxLayer("l", 4, 4, before)));
    TMXLayer* layer = edited->getLayer("l");
    ASSERT_NE(layer, nullptr);
    Sprite* taken = layer->getTileAt(Vec2(3, 3));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(3, 3)), taken) << "the same sprite both times";
    ASSERT_NE(layer->getTileAt(Vec2(0, 3)), nullptr);
    layer->setTileGID(5, Vec2(0, 1));
    layer->removeTileAt(Vec2(1, 0));
    layer->setTileGID(3, Vec2(2, 2));
    layer->setTileGID(0, Vec2(3, 3));
    layer->setTileGID(9, Vec2(0, 3));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(layer->getTileGIDAt(Vec2(i % 4, i / 4)), after[i]) << i;
    edited->setScale(3.0f);
    edited->setPosition(10, 10);
    const testkit::RgbaImage editedFrame = show(edited);
    edited->removeFromParent();

    TMXTiledMap* built = mapOf(tmxMap("orthogonal", 4, 4, 16, 16, tmxTileset() + tmxLayer("l", 4, 4, after)));
    built->setScale(3.0f);
    built->setPosition(10, 10);
    scene->addChild(built);
    const testkit::RgbaImage builtFrame = renderFrame();
    EXPECT_TRUE(testkit::imagesMatch(builtFrame, editedFrame, 0, "tmx-edited"));
    EXPECT_TRUE(testkit::matchesGoldenImage("tmx/edited", editedFrame, 1, 0.0));
}

TEST_F(TMXLayerRenderTest, FlagsRotateAndFlipTheTileSprite) {
    TMXTiledMap* map =
        mapOf(tmxMap("orthogonal", 4, 1, 16, 16, tmxTileset() + tmxLayer("l", 4, 1, {1, 2, 3, 4}, TileEncoding::CSV)));
    TMXLayer* layer = map->getLayer("l");
    layer->setTileGID(2, Vec2(1, 0), kTMXTileDiagonalFlag);
    Sprite* s = layer->getTileAt(Vec2(1, 0));
    uint32_t flags = 0;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 2u);
    EXPECT_EQ(flags, static_cast<uint32_t>(kTMXTileDiagonalFlag));
    layer->setTileGID(3, Vec2(1, 0), kTMXTileDiagonalFlag);
    EXPECT_FLOAT_EQ(s->getRotation(), 270.0f);
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(TMXLayerRenderTest, TileOperationsAreRefusedWhereNoTileCanBe) {
    TMXTiledMap* map = mapOf(tmxMap("orthogonal", 3, 2, 16, 16,
                                    "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"16\" tileheight=\"16\"/>" +
                                        tmxTileset(10) + tmxLayer("l", 3, 2, {10, 2, 11, 12, 0, 13})));
    TMXLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4) << "GID 2 belongs to another tileset";
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);
    layer->removeTileAt(Vec2(1, 0));
    layer->setTileGID(14, Vec2(1, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 14u);
    const Vec2 outside[] = {Vec2(-1, 0), Vec2(3, 0), Vec2(0, 2), Vec2(0, -0.5f), Vec2(NAN, 0), Vec2(1e30f, 1e30f)};
    for (const Vec2& pos : outside) {
        SCOPED_TRACE(pos.x);
        EXPECT_EQ(layer->getTileAt(pos), nullptr);
        EXPECT_EQ(layer->getTileGIDAt(pos), 0u);
        layer->setTileGID(11, pos);
        layer->removeTileAt(pos);
    }
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 5);
    const Vec2 inside(2.7f, 1.2f);
    EXPECT_EQ(layer->getTileGIDAt(inside), 13u) << "fractions are truncated";
    layer->releaseMap();
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    layer->setTileGID(11, Vec2(0, 0));
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 5);
    layer->addChild(Sprite::create(), 0, 1);
    EXPECT_EQ(layer->getChildrenCount(), 0);
}

TEST_F(TMXLayerRenderTest, MapBuildsOneChildPerDrawnLayer) {
    const std::string body = "<properties><property name=\"k\" value=\"v\"/></properties>" + tmxTileset() +
                             tmxTileset(101) + tmxLayer("first", 2, 2, {1, 0, 0, 0}) +
                             tmxLayer("hidden", 2, 2, {1, 1, 1, 1}, TileEncoding::BASE64, " visible=\"0\"") +
                             tmxLayer("empty", 2, 2, {0, 0, 0, 0}) +
                             tmxLayer("second", 1, 1, {101}, TileEncoding::CSV) + "<objectgroup name=\"o\"/>";
    TMXTiledMap* map = mapOf(tmxMap("orthogonal", 2, 2, 16, 16, body));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2);
    EXPECT_EQ(map->getLayerNum(), 3);
    TMXLayer* first = map->getLayer("first");
    TMXLayer* second = map->getLayer("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getTag(), 0);
    EXPECT_EQ(second->getTag(), 2) << "the empty layer still counts";
    EXPECT_EQ(second->getLocalZOrder(), 2);
    EXPECT_EQ(first->getTileSet()->_firstGid, 1u);
    EXPECT_EQ(second->getTileSet()->_firstGid, 101u);
    EXPECT_EQ(map->getLayer("empty"), nullptr);
    EXPECT_EQ(map->getContentSize().width, 32.0f);
    EXPECT_EQ(map->getObjectGroup("o")->getGroupName(), "o");
    EXPECT_EQ(map->getObjectGroup("none"), nullptr);
    EXPECT_EQ(map->getProperty("k").asString(), "v");
    EXPECT_TRUE(map->getPropertiesForGID(7).isNull());
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    first->setTag(3);
    EXPECT_EQ(first->getDescription(), "<TMXLayer | tag = 3, size = 16,16>");
}

} // namespace
