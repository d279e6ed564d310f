// The TMX reader: tile data of every encoding, external tilesets, objects with polygons and
// polylines, properties, and documents in the wrong order or hostile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/AutoreleasePool.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/extras/TMXMapInfo.h"
#include "scene/extras/TMXTestSupport.h"
#include "scene/extras/TMXTiledMap.h"

using namespace talvik2d;
using namespace extrastest;

namespace {

class TMXMapInfoTest : public spritetest::SpriteGLTest {
protected:
    void SetUp() override {
        spritetest::SpriteGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        folder = tmxFolder();
    }
    TMXMapInfo* parse(const std::string& xml) { return TMXMapInfo::createWithXML(xml, folder); }
    std::vector<uint32_t> tilesOf(TMXLayerInfo* layer) {
        if (!layer->_tiles) return {};
        return std::vector<uint32_t>(layer->_tiles, layer->_tiles + layer->getCellCount());
    }
    std::string folder;
};

TEST_F(TMXMapInfoTest, TileDataOfEveryEncoding) {
    const std::vector<uint32_t> words = {1, 2, 3, 4, 5, 0x80000006u};
    struct Case {
        const char* what;
        TileEncoding encoding;
    };
    const Case cases[] = {{"xml", TileEncoding::XML},
                          {"csv", TileEncoding::CSV},
                          {"base64", TileEncoding::BASE64},
                          {"gzip", TileEncoding::GZIP},
                          {"zlib", TileEncoding::ZLIB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMXMapInfo* info =
            parse(tmxMap("orthogonal", 3, 2, 16, 16, tmxTileset() + tmxLayer("a", 3, 2, words, c.encoding)));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1);
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), words);
    }
}

TEST_F(TMXMapInfoTest, EncodingFlagsBelongToEachDataElement) {
    // A plain layer after a compressed one keeps its own tiles.
    TMXMapInfo* info = parse(tmxMap("orthogonal", 2, 2, 16, 16,
                                    tmxTileset() + tmxLayer("packed", 2, 2, {1, 2, 3, 4}, TileEncoding::GZIP) +
                                        tmxLayer("plain", 2, 2, {4, 3, 2, 1}, TileEncoding::XML) +
                                        tmxLayer("csv", 2, 2, {7, 0, 0, 7}, TileEncoding::CSV)));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 3);
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(tilesOf(info->getLayers().at(1)), (std::vector<uint32_t>{4, 3, 2, 1}));
    EXPECT_EQ(tilesOf(info->getLayers().at(2)), (std::vector<uint32_t>{7, 0, 0, 7}));
}

TEST_F(TMXMapInfoTest, ShortAndLongTileData) {
    const std::string logged = spritetest::captureLog([&] {
        TMXMapInfo* info = parse(tmxMap("orthogonal", 3, 2, 16, 16,
                                        tmxTileset() + tmxLayer("short", 3, 2, {9, 8}) +
                                            tmxLayer("long", 3, 2, {1, 1, 1, 1, 1, 1, 5, 5}, TileEncoding::ZLIB) +
                                            tmxLayer("xml", 3, 2, {1, 2, 3, 4, 5, 6, 7}, TileEncoding::XML)));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{9, 8, 0, 0, 0, 0}));
        EXPECT_EQ(tilesOf(info->getLayers().at(1)), (std::vector<uint32_t>(6, 1)));
        EXPECT_EQ(tilesOf(info->getLayers().at(2)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    });
    EXPECT_NE(logged.find("holds 2 of 6 tiles"), std::string::npos) << logged;
}

TEST_F(TMXMapInfoTest, LayerAttributes) {
    TMXMapInfo* info = parse(tmxMap("isometric", 2, 1, 32, 16,
                                    tmxTileset() + tmxLayer("l", 2, 1, {1, 1}, TileEncoding::CSV,
                                                            " visible=\"0\" opacity=\"0.5\" x=\"2\" y=\"3\"")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), TMXOrientationIso);
    EXPECT_EQ(info->getMapSize().width, 2.0f);
    EXPECT_EQ(info->getTileSize().width, 32.0f);
    TMXLayerInfo* layer = info->getLayers().at(0);
    EXPECT_FALSE(layer->_visible);
    EXPECT_EQ(layer->_opacity, 127);
    EXPECT_EQ(layer->_offset, Vec2(2.0f, 3.0f));
    TMXTilesetInfo* ts = info->getTilesets().at(0);
    EXPECT_EQ(ts->_sourceImage, folder + "/tiles.png");
    EXPECT_EQ(ts->_originSourceImage, "tiles.png");
}

TEST_F(TMXMapInfoTest, ExternalTilesetsTakeTheReferencesFirstGid) {
    writeBytes("tmx/ext.tsx", "<?xml version=\"1.0\"?><tileset firstgid=\"3\" name=\"ext\" tilewidth=\"16\" "
                              "tileheight=\"16\" spacing=\"1\" margin=\"2\"><image source=\"tiles.png\"/>"
                              "<tile id=\"2\"><properties><property name=\"solid\" value=\"yes\"/></properties></tile>"
                              "</tileset>");
    writeBytes("tmx/self.tsx", "<tileset source=\"self.tsx\" firstgid=\"1\"/>");
    writeBytes("tmx/loop.tsx",
               "<tileset name=\"loop\" tilewidth=\"8\" tileheight=\"8\"><tileset source=\"loop.tsx\"/></tileset>");
    const std::string map = writeBytes(
        "tmx/external.tmx",
        tmxMap("orthogonal", 2, 1, 16, 16,
               "<tileset firstgid=\"17\" source=\"ext.tsx\"/><tileset firstgid=\"40\" source=\"self.tsx\"/>"
               "<tileset firstgid=\"50\" source=\"loop.tsx\"/><tileset firstgid=\"60\" source=\"../outside.tsx\"/>"
               "<tileset firstgid=\"61\" source=\"/etc/passwd\"/>" +
                   tmxLayer("l", 2, 1, {17, 18})));
    TMXMapInfo* info = TMXMapInfo::create(map);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2) << "self-references and references out of the folder are not read";
    TMXTilesetInfo* ext = info->getTilesets().at(0);
    EXPECT_EQ(ext->_firstGid, 17u);
    EXPECT_EQ(ext->_spacing, 1);
    EXPECT_EQ(ext->_margin, 2);
    EXPECT_EQ(ext->_name, "ext");
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 50u);
    EXPECT_EQ(info->getExternalTilesetFileName(), "/etc/passwd") << "the last reference, as written";
    ASSERT_EQ(info->getTileProperties().count(19), 1u);
    EXPECT_EQ(info->getTileProperties()[19].asValueMap()["solid"].asString(), "yes");
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{17, 18}));
}

TEST_F(TMXMapInfoTest, ObjectsPolygonsPolylinesAndProperties) {
    const std::string body =
        "<properties><property name=\"p\" value=\"first\"/><property name=\"p\" value=\"second\"/></properties>" +
        tmxTileset() +
        "<tileset firstgid=\"20\" name=\"b\" tilewidth=\"16\" tileheight=\"16\"><tile id=\"1\"><properties>"
        "<property name=\"k\" value=\"1\"/><property name=\"k\" value=\"2\"/></properties></tile></tileset>"
        "<objectgroup name=\"spawns\" x=\"1\" y=\"0\"><properties><property name=\"g\" value=\"v\"/></properties>"
        "<object name=\"hero\" type=\"player\" x=\"32\" y=\"64\" width=\"10\" height=\"16\">"
        "<properties><property name=\"hp\" value=\"3\"/><property name=\"hp\" value=\"4\"/></properties></object>"
        "<object name=\"zone\" x=\"0\" y=\"0\"><polygon points=\"0,0 32,0 32,32\"/></object>"
        "<object x=\"5\" y=\"5\"><polyline points=\"1,2 3 ,7\"/></object>"
        "<object name=\"hero\" x=\"1\" y=\"1\"/></objectgroup>";
    TMXMapInfo* info = parse(tmxMap("orthogonal", 10, 10, 32, 32, body));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties()["p"].asString(), "first");
    EXPECT_EQ(info->getTileProperties()[21].asValueMap()["k"].asString(), "2");
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getGroupName(), "spawns");
    EXPECT_EQ(group->getPositionOffset(), Vec2(32.0f, 0.0f));
    EXPECT_EQ(group->getProperty("g").asString(), "v");
    EXPECT_TRUE(group->getProperty("missing").isNull());
    EXPECT_EQ(group->getProperties().count("missing"), 0u);
    ASSERT_EQ(group->getObjects().size(), 4u);
    ValueMap hero = group->getObject("hero");
    EXPECT_FLOAT_EQ(hero["x"].asFloat(), 64.0f);
    EXPECT_FLOAT_EQ(hero["y"].asFloat(), 320.0f - 64.0f - 16.0f);
    EXPECT_FLOAT_EQ(hero["width"].asFloat(), 10.0f);
    EXPECT_EQ(hero["type"].asString(), "player");
    EXPECT_EQ(hero["hp"].asString(), "4");
    hero["x"] = Value(0.0f);
    EXPECT_FLOAT_EQ(group->getObject("hero")["x"].asFloat(), 64.0f) << "getObject returns a copy";
    ValueMap zone = group->getObject("zone");
    const ValueVector& points = zone["points"].asValueVector();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].asValueMap().at("x").asInt(), 64);
    EXPECT_EQ(points[1].asValueMap().at("y").asInt(), 0);
    EXPECT_EQ(points[2].asValueMap().at("y").asInt(), 32);
    ValueMap line = group->getObject("");
    const ValueVector& polyline = line["polylinePoints"].asValueVector();
    ASSERT_EQ(polyline.size(), 3u) << "pairs are split at spaces";
    EXPECT_EQ(polyline[0].asValueMap().at("x").asInt(), 33);
    EXPECT_EQ(polyline[1].asValueMap().at("x").asInt(), 35);
    EXPECT_EQ(polyline[1].asValueMap().count("y"), 0u);
    EXPECT_EQ(polyline[2].asValueMap().count("x"), 0u);
    EXPECT_EQ(polyline[2].asValueMap().at("y").asInt(), 7);
}

TEST_F(TMXMapInfoTest, RectForGID) {
    TMXTilesetInfo ts;
    ts._firstGid = 1;
    ts._tileSize = Size(32, 32);
    ts._imageSize = Size(64, 64);
    EXPECT_TRUE(ts.getRectForGID(4).equals(Rect(32, 32, 32, 32)));
    EXPECT_TRUE(ts.getRectForGID(4 | kTMXTileHorizontalFlag).equals(Rect(32, 32, 32, 32)));
    ts._spacing = 2;
    ts._margin = 1;
    ts._imageSize = Size(67, 67);
    EXPECT_TRUE(ts.getRectForGID(2).equals(Rect(35, 1, 32, 32)));
    ts._imageSize = Size(0, 0);
    EXPECT_TRUE(ts.getRectForGID(3).equals(Rect())) << "no columns: no tile";
    ts._imageSize = Size(20, 64);
    EXPECT_TRUE(ts.getRectForGID(1).equals(Rect())) << "narrower than a tile";
}

TEST_F(TMXMapInfoTest, ElementsOutOfOrderAreSkipped) {
    const std::string body = "<tile id=\"1\"/><image source=\"tiles.png\"/>"
                             "<object name=\"stray\" x=\"1\" y=\"1\"/><polygon points=\"1,1\"/>"
                             "<data encoding=\"base64\">AQAAAA==</data>"
                             "<property name=\"m\" value=\"1\"/>" +
                             tmxTileset() + tmxLayer("l", 1, 1, {1}) +
                             "<data><tile gid=\"3\"/></data><tile gid=\"2\"/>";
    TMXMapInfo* info = nullptr;
    const std::string logged = spritetest::captureLog([&] { info = parse(tmxMap("orthogonal", 1, 1, 16, 16, body)); });
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getObjectGroups().size(), 0);
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{1}));
    EXPECT_NE(logged.find("outside a tileset"), std::string::npos);
    EXPECT_NE(logged.find("outside an object group"), std::string::npos);
    EXPECT_NE(logged.find("outside a layer"), std::string::npos);
}

TEST_F(TMXMapInfoTest, FailedParsesGiveNull) {
    EXPECT_EQ(parse(""), nullptr);
    EXPECT_EQ(parse("<map><layer></map>"), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("<map", folder), nullptr);
    EXPECT_EQ(TMXMapInfo::create(extrasPath("tmx/none.tmx")), nullptr);
    EXPECT_EQ(TMXTiledMap::create(extrasPath("tmx/none.tmx")), nullptr);
}

TEST_F(TMXMapInfoTest, UnknownEntitiesAreKeptOrRefusedNeverCut) {
    TMXMapInfo* info = parse(tmxMap("orthogonal", 1, 1, 16, 16,
                                    "<properties><property name=\"n\" value=\"a&foo;b\"/></properties>" + tmxTileset() +
                                        tmxLayer("l&foo;", 1, 1, {1})));
    ASSERT_NE(info, nullptr) << "tinyxml2 keeps an unknown entity as text";
    {
        EXPECT_EQ(info->getProperties()["n"].asString(), "a&foo;b");
        EXPECT_EQ(info->getLayers().at(0)->_name, "l&foo;");
    }
}

TEST_F(TMXMapInfoTest, HostileDocumentsLoadOrFailCleanly) {
    const std::string good = tmxMap("staggered", 3, 2, 16, 16,
                                    tmxTileset() + tmxLayer("a", 3, 2, {1, 2, 3, 4, 5, 6}, TileEncoding::GZIP) +
                                        tmxLayer("b", 3, 2, {1, 2, 3, 4, 5, 6}, TileEncoding::XML) +
                                        "<objectgroup name=\"g\"><object x=\"1\" y=\"2\"><polygon points=\"1,2 ,, "
                                        "3,4,5 x\"/></object></objectgroup>");
    std::vector<std::string> corpus;
    for (size_t cut = 1; cut < good.size(); cut += 7) corpus.push_back(good.substr(0, cut));
    corpus.push_back(tmxMap("orthogonal", 1000000000, 1000000000, 16, 16,
                            tmxTileset() + tmxLayer("huge", 1000000000, 1000000000, {1}, TileEncoding::XML)));
    corpus.push_back(tmxMap("orthogonal", 2, 2, 16, 16,
                            tmxTileset() + tmxLayer("nan", -3, 2, {1}, TileEncoding::CSV) +
                                tmxLayer("big", 60000, 60000, {1, 2}, TileEncoding::ZLIB)));
    corpus.push_back(tmxMap("hexagonal", 2, 2, 16, 16,
                            "<layer width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"gzip\">!!!!</data>"
                            "</layer><layer width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">"
                            "AAAA</data></layer>"));
    corpus.push_back(
        "<map><objectgroup><object><object><polyline points=\"1\"/></object></object></objectgroup></map>");
    corpus.push_back("<map><layer width=\"1e40\" height=\"nan\"><data/></layer><tileset tilewidth=\"0\"/></map>");
    for (const std::string& doc : corpus) {
        TMXTiledMap* map = TMXTiledMap::createWithXML(doc, folder);
        if (map) {
            EXPECT_LE(map->getChildrenCount(), 3);
        }
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

} // namespace
