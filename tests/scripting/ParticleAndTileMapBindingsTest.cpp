// The generated particle, parallax and tile-map bindings and the hand-written tile readers on real engine
// objects (textures need the shared offscreen GL context): the two ParticleSystem registrations, the presets,
// the particle store, batch and parallax nodes, map descriptions, layers and their tile words.
#include <gtest/gtest.h>

#include "CoreModuleFixture.h"
#include "kit/GLTestContext.h"
#include "runtime/Configuration.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

class ParticleAndTileMapBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        ASSERT_NE(testkit::sharedGLContext(), nullptr);
        // Texture uploads ask the configuration for the context's largest size.
        talvik2d::Configuration::getInstance()->gatherGPUInfo();
        GeneratedBindings::SetUp();
        const std::string res = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res";
        ASSERT_TRUE(core()->evalString(("var RES = '" + res + "', IMAGE = RES + '/sheet.png';").c_str()));
    }
};

// A 3 x 2 map over the 64 x 64 sheet (2 x 2 tiles of 32): GID 4 flipped horizontally at (1, 1), tile
// properties on GID 2, a map property and one object group.
const char* const kMapScript = R"JS(
var FLIP_H = 2147483648;
var XML = '<?xml version="1.0" encoding="UTF-8"?>' +
    '<map version="1.0" orientation="orthogonal" width="3" height="2" tilewidth="32" tileheight="32">' +
    '<properties><property name="level" value="1"/></properties>' +
    '<tileset firstgid="1" name="sheet" tilewidth="32" tileheight="32">' +
    '<image source="sheet.png" width="64" height="64"/>' +
    '<tile id="1"><properties><property name="kind" value="water"/></properties></tile></tileset>' +
    '<layer name="ground" width="3" height="2"><data encoding="csv">1,2,3,\n2,' + (FLIP_H + 4) + ',0</data></layer>' +
    '<objectgroup name="spawns"><object name="hero" x="32" y="0"/></objectgroup>' +
    '</map>';
var map = zq.TMXTiledMap.createWithXML(XML, RES); map.retain();
var layer = map.getLayer('ground');
)JS";

TEST_F(ParticleAndTileMapBindings, ParticleSystemIsTheQuadClassChainedToTheFirstRegistration) {
    EXPECT_EQ(
        evalToString("var q = new zq.ParticleSystem(); var first = Object.getPrototypeOf(zq.ParticleSystem.prototype);"
                     "var plain = first.constructor.createWithTotalParticles(5);"
                     "[q._className, first._className, typeof q.setDisplayFrame, typeof q.setTotalParticles,"
                     " typeof zq.ParticleSystem.extend, typeof first.constructor.extend, "
                     " plain._className, typeof plain.setDisplayFrame, plain.getTotalParticles(),"
                     " zq.ParticleSystem.create()._className, zq.ParticleSystem.create(12),"
                     " zq.ParticleSystem.createWithTotalParticles(7).getTotalParticles()].join()"),
        "ParticleSystemQuad,ParticleSystem,function,function,undefined,function,ParticleSystem,undefined,5,"
        "ParticleSystemQuad,,7");
    // Colours cross on a 0 to 255 scale; float results are the stored float widened.
    EXPECT_EQ(evalToString("var s = zq.ParticleSystem.createWithTotalParticles(4);"
                           "s.setStartColor({r: 255, g: 0, b: 51, a: 255}); s.setDuration(1.1);"
                           "s.setPositionType(2); s.setEmitterMode(1); s.setGravity({x: 3, y: -4});"
                           "[JSON.stringify(s.getStartColor()), s.getDuration(), s.getPositionType(),"
                           " s.getEmitterMode(), JSON.stringify(s.getGravity()),"
                           " s.initWithDictionary(null), s.initWithDictionary({maxParticles: 9}, RES), "
                           "s.getTotalParticles()].join(' ')"),
              "{\"r\":255,\"g\":0,\"b\":51,\"a\":255} 1.100000023841858 2 1 {\"x\":3,\"y\":-4} false true 9");
    const FailureCase cases[] = {
        {"s.initWithDictionary({}, 'a', 'b')",
         "js_talvik2dx_ParticleSystem_initWithDictionary : wrong number of arguments", false},
        {"s.initWithDictionary(true)", "js_talvik2dx_ParticleSystem_initWithDictionary : wrong number of arguments",
         false},
        {"zq.ParticleSystem.create(1, 2)", "js_talvik2dx_ParticleSystemQuad_create : wrong number of arguments", false},
        {"zq.ParticleSystem.create(true)", "js_talvik2dx_ParticleSystemQuad_create : wrong number of arguments", false},
        {"s.setDisplayFrame(new zq.Node())",
         "js_talvik2dx_ParticleSystemQuad_setDisplayFrame : Error processing arguments", true},
        {"s.setStartSize('big')", "js_talvik2dx_ParticleSystem_setStartSize : Error processing arguments", true},
        {"s.setBatchNode({})", "Invalid Native Object", true},
        {"zq.ParticleSystem.prototype.setDisplayFrame.call(plain, null)",
         "js_talvik2dx_ParticleSystemQuad_setDisplayFrame : Invalid Native Object", true},
    };
    expectFailures(cases);
}

// A float colour crosses back as integers on the 0 to 255 scale, whatever a script stored in it: NaN gives 0
// and what no int holds its end.
TEST_F(ParticleAndTileMapBindings, FloatColoursOfAnyNumberCrossBackAsIntegers) {
    const struct {
        const char* channel;
        const char* back;
    } cases[] = {
        {"NaN", "0"},          {"Infinity", "2147483647"}, {"-Infinity", "-2147483648"}, {"1e308", "2147483647"},
        {"-1e308", "-2147483648"}, {"1e30", "2147483647"}, {"255", "255"},              {"0", "0"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("var v = ") + c.channel +
                                   "; var s = zq.ParticleSystem.createWithTotalParticles(4);"
                                   "s.setStartColor({r: v, g: v, b: v, a: v}); s.setEndColor({r: v, g: 0, b: v, a: 0});"
                                   "var a = s.getStartColor(), b = s.getEndColor(); [a.r, a.g, a.b, a.a, b.r, b.g].join()";
        const std::string back = c.back;
        EXPECT_EQ(evalToString(script.c_str()), back + "," + back + "," + back + "," + back + "," + back + ",0")
            << c.channel;
    }
}

TEST_F(ParticleAndTileMapBindings, PresetsStartWithTheirDefaultCounts) {
    struct Preset {
        const char* name;
        int count;
    };
    const Preset presets[] = {{"ParticleFire", 250},   {"ParticleFireworks", 1500}, {"ParticleSun", 350},
                              {"ParticleGalaxy", 200}, {"ParticleFlower", 250},     {"ParticleMeteor", 150},
                              {"ParticleSpiral", 500}, {"ParticleExplosion", 700},  {"ParticleSmoke", 200},
                              {"ParticleSnow", 700},   {"ParticleRain", 1000}};
    for (const Preset& p : presets) {
        const std::string cls = std::string("zq.") + p.name;
        // A constructed preset has no particles until init; the inherited quad class is its parent.
        EXPECT_EQ(evalToString("var made = new " + cls +
                               "(); var before = made.getTotalParticles(); made.init();"
                               "[" +
                               cls + ".create().getTotalParticles(), " + cls +
                               ".createWithTotalParticles(10).getTotalParticles(), before, made.getTotalParticles(),"
                               " made instanceof zq.ParticleSystem, made._className].join()"),
                  std::to_string(p.count) + ",10,0," + std::to_string(p.count) + ",true," + p.name)
            << p.name;
    }
    const FailureCase cases[] = {
        {"zq.ParticleFireworks.create(1)", "js_talvik2dx_ParticleFireworks_create : wrong number of arguments", false},
        {"zq.ParticleRain.createWithTotalParticles('many')",
         "js_talvik2dx_ParticleRain_createWithTotalParticles : Error processing arguments", true},
        {"zq.ParticleSun.create().init(1)",
         "js_talvik2dx_ParticleSun_init : wrong number of arguments: 1, was expecting 0", false},
        // The fire preset has no initialisers of its own: the node's and the particle system's answer.
        {"zq.ParticleFire.create().init(1)", "js_talvik2dx_Node_init : wrong number of arguments: 1, was expecting 0",
         false},
        {"zq.ParticleFire.create().initWithTotalParticles()",
         "js_talvik2dx_ParticleSystem_initWithTotalParticles : wrong number of arguments: 0, was expecting 1", false},
    };
    expectFailures(cases);
}

TEST_F(ParticleAndTileMapBindings, ParticleDataIsOwnedByItsScriptObject) {
    const size_t proxies = talvik2d::jsb_proxy_native_count();
    EXPECT_EQ(
        evalToString("var d = new zq.ParticleData(); var a = [d.getMaxCount(), d.init(8), d.getMaxCount()];"
                     // Indices outside the store copy nothing; after release there is no store.
                     "d.copyParticle(3, 5); d.copyParticle(-1, 2); d.copyParticle(0, 8); d.release();"
                     "d.copyParticle(0, 1); a.concat([d.getMaxCount(), d.init(-1), d._className, d.__is_ref]).join()"),
        "0,true,8,0,false,ParticleData,false");
    EXPECT_EQ(talvik2d::jsb_proxy_native_count(), proxies + 1);
    // Dropped stores with live arrays are freed with their objects (the leak checker sees the arrays).
    ASSERT_TRUE(core()->evalString("d = null; for (var i = 0; i < 20; i++) new zq.ParticleData().init(100);"));
    ASSERT_TRUE(core()->evalString("garbageCollect();"));
    EXPECT_EQ(talvik2d::jsb_proxy_native_count(), proxies);
    const FailureCase cases[] = {
        {"new zq.ParticleData().copyParticle(1)",
         "js_talvik2dx_ParticleData_copyParticle : wrong number of arguments: 1, was expecting 2", false},
        {"new zq.ParticleData().init('x')", "js_talvik2dx_ParticleData_init : Error processing arguments", true},
        {"zq.ParticleData.prototype.release.call(new zq.Node())",
         "js_talvik2dx_ParticleData_release : Invalid Native Object", true},
    };
    expectFailures(cases);
}

TEST_F(ParticleAndTileMapBindings, BatchNodesWithoutAnAtlasRefuseQuietly) {
    EXPECT_EQ(evalToString("var batch = zq.ParticleBatchNode.create(IMAGE); batch.retain();"
                           "var sun = zq.ParticleSun.createWithTotalParticles(4); batch.addChild(sun);"
                           "var t = batch.getTexture();"
                           "[t === batch.getTexture(), t === zq.ParticleBatchNode.create(IMAGE, 20).getTexture(),"
                           " sun.getBatchNode() === batch, sun.getAtlasIndex(), batch.getTextureAtlas()].join()"),
              "true,true,true,0,");
    // An index past the atlas goes to its end; a null system, a dropped atlas and an uninitialised node do
    // nothing.
    EXPECT_EQ(evalToString("var rain = zq.ParticleRain.createWithTotalParticles(3); batch.insertChild(rain, 999);"
                           "var at = rain.getAtlasIndex(); batch.insertChild(null, 0); batch.disableParticle(1e6);"
                           "batch.setTextureAtlas(null); batch.setTexture(t); batch.disableParticle(0);"
                           "batch.removeChildAtIndex(0, true); batch.removeAllChildrenWithCleanup(true);"
                           "var bare = new zq.ParticleBatchNode(); bare.insertChild(rain, 0); bare.setTexture(t);"
                           "bare.removeAllChildrenWithCleanup(false);"
                           "[at, batch.getChildrenCount(), batch.getTexture(), bare.getTexture()].join()"),
              "4,0,,");
    const FailureCase cases[] = {
        {"zq.ParticleBatchNode.create()", "js_talvik2dx_ParticleBatchNode_create : wrong number of arguments", false},
        {"batch.initWithTexture(t)",
         "js_talvik2dx_ParticleBatchNode_initWithTexture : wrong number of arguments: 1, was expecting 2", false},
        {"batch.setTexture(undefined)", "js_talvik2dx_ParticleBatchNode_setTexture : Error processing arguments", true},
        {"batch.setTexture({})", "Invalid Native Object", true},
        {"batch.insertChild(new zq.Node(), 0)",
         "js_talvik2dx_ParticleBatchNode_insertChild : Error processing arguments", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("batch.release(); 'ok'"), "ok");
}

TEST_F(ParticleAndTileMapBindings, ParallaxChildrenComeWithRatioAndOffset) {
    EXPECT_EQ(evalToString(
                  "var p = zq.ParallaxNode.create(); p.retain(); var kid = new zq.Node();"
                  "p.addChild(kid, 1, {x: 0.5, y: 0}, {x: 10, y: 20}); p.addChild(null, 2, {x: 1, y: 1}, {x: 0, y: 0});"
                  "var a = [p.getChildrenCount(), kid.getLocalZOrder(), JSON.stringify(kid.getPosition()),"
                  " p.getParallaxArray()];"
                  "p.removeAllChildrenWithCleanup(true); a.concat([p.getChildrenCount()]).join(' ')"),
              "1 1 {\"x\":10,\"y\":20}  0");
    const FailureCase cases[] = {
        {"p.addChild(kid)", "js_talvik2dx_ParallaxNode_addChild : wrong number of arguments: 1, was expecting 4",
         false},
        {"p.addChild(kid, 1, {x: 1}, {x: 0, y: 0})", "js_talvik2dx_ParallaxNode_addChild : Error processing arguments",
         true},
        {"p.addChild({}, 1, {x: 1, y: 1}, {x: 0, y: 0})", "Invalid Native Object", true},
        {"p.getParallaxArray(1)", "js_talvik2dx_ParallaxNode_getParallaxArray : wrong number of arguments", false},
        {"p.setParallaxArray(null)", "js_talvik2dx_ParallaxNode_setParallaxArray : Error processing arguments", true},
        {"p.setParallaxArray([])", "js_talvik2dx_ParallaxNode_setParallaxArray : Error processing arguments", true},
        {"p.setParallaxArray()",
         "js_talvik2dx_ParallaxNode_setParallaxArray : wrong number of arguments: 0, was expecting 1", false},
        {"zq.ParallaxNode.create(1)", "js_talvik2dx_ParallaxNode_create : wrong number of arguments", false},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("p.release(); 'ok'"), "ok");
}

TEST_F(ParticleAndTileMapBindings, DescriptionsReadAndReplaceTheirValues) {
    // Maps cross as objects holding their keys (the host's map conversion makes them on an array).
    EXPECT_EQ(evalToString("function keys(o) { return '{' + Object.keys(o).join() + '}'; }"
                           "var g = new zq.TMXObjectGroup(); var a = [JSON.stringify(g.getObjects()),"
                           " keys(g.getProperties()), g.getProperty('x')];"
                           // Entries that are not maps are skipped; the first object of a name wins.
                           "g.setObjects([5, 'hero', [1], {name: 'hero', hp: 3}, {name: 'hero', hp: 4}]);"
                           "g.setProperties({speed: 2}); g.setPositionOffset({x: 1, y: 2}); g.setGroupName('mobs');"
                           "a.concat([g.getObject('hero').hp, keys(g.getObject('absent')),"
                           " g.getProperty('speed'), JSON.stringify(g.getPositionOffset()), g.getGroupName(),"
                           " g.getObjects().length]).join(' ')"),
              "[] {}  3 {} 2 {\"x\":1,\"y\":2} mobs 5");
    EXPECT_EQ(
        evalToString(
            "g.setProperties(null); var info = new zq.TMXMapInfo();"
            "var ts = new zq.TMXTilesetInfo(); info.setStoringCharacters(''); var s1 = info.isStoringCharacters();"
            "info.setStoringCharacters('0');"
            "[keys(g.getProperties()), JSON.stringify(ts.getRectForGID(3)), s1,"
            " info.isStoringCharacters(), info.getLayers().length, zq.TMXMapInfo.create('absent.tmx'),"
            " zq.TMXMapInfo.createWithXML('', RES)].join(' ')"),
        "{} {\"x\":0,\"y\":0,\"width\":0,\"height\":0} false true 0  ");
    ASSERT_TRUE(core()->evalString(kMapScript));
    EXPECT_EQ(evalToString("var mi = zq.TMXMapInfo.createWithXML(XML, RES); var layers = mi.getLayers();"
                           "var tsi = mi.getTilesets()[0];"
                           "[layers.length, layers[0] === mi.getLayers()[0], mi.getObjectGroups()[0].getGroupName(),"
                           " JSON.stringify(tsi.getRectForGID(4)) === JSON.stringify(tsi.getRectForGID(4 + FLIP_H)),"
                           " JSON.stringify(layer.getTileSet().getRectForGID(2)), mi.getTileProperties()[2].kind,"
                           " JSON.stringify(mi.getMapSize()), mi.getProperties().level].join(' ')"),
              "1 true spawns true {\"x\":32,\"y\":0,\"width\":32,\"height\":32} water {\"width\":3,\"height\":2} 1");
    // List setters keep the live descriptions of their class and drop everything else.
    EXPECT_EQ(evalToString("mi.setLayers(mi.getLayers()); var same = mi.getLayers()[0] === layers[0];"
                           "var extra = new zq.TMXLayerInfo(); mi.setLayers([extra, 5, {}, null, g, layers[0]]);"
                           "var kept = mi.getLayers(); mi.setTilesets([g, tsi]); var sets = mi.getTilesets();"
                           "mi.setTileProperties({7: {a: 1}}); mi.setObjectGroups([g, g]);"
                           "var groups = mi.getObjectGroups().length; mi.setLayers([]);"
                           "[same, kept.length, kept[0] === extra, kept[1] === layers[0], sets.length, sets[0] === tsi,"
                           " groups, mi.getLayers().length, mi.getTileProperties()[7].a].join()"),
              "true,2,true,true,1,true,2,0,1");
    const FailureCase cases[] = {
        {"g.getObjects(1)", "js_talvik2dx_TMXObjectGroup_getObjects : wrong number of arguments", false},
        {"g.getGroupName(1)",
         "js_talvik2dx_TMXObjectGroup_getGroupName : wrong number of arguments: 1, was expecting 0", false},
        {"g.setObjects(null)", "js_talvik2dx_TMXObjectGroup_setObjects : Error processing arguments", true},
        {"g.setProperties(5)", "js_talvik2dx_TMXObjectGroup_setProperties : Error processing arguments", true},
        {"mi.setLayers(null)", "js_talvik2dx_TMXMapInfo_setLayers : Error processing arguments", true},
        {"mi.getLayers(1)", "js_talvik2dx_TMXMapInfo_getLayers : wrong number of arguments", false},
        {"mi.setTilesets({length: 1, 0: tsi})", "js_talvik2dx_TMXMapInfo_setTilesets : Error processing arguments",
         true},
        {"ts.getRectForGID('x')", "js_talvik2dx_TMXTilesetInfo_getRectForGID : Error processing arguments", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("map.release(); 'ok'"), "ok");
}

TEST_F(ParticleAndTileMapBindings, LayersReadAndEditTheirTiles) {
    ASSERT_TRUE(core()->evalString(kMapScript));
    EXPECT_EQ(
        evalToString("var tiles = layer.getTiles(); var t = layer.getTileAt({x: 1, y: 0});"
                     "[map.getLayerNum(), map.getLayer('none'), map.getResourceFile() === XML,"
                     " tiles instanceof Uint32Array, Array.prototype.join.call(tiles, ' '),"
                     " layer.getTileGIDAt({x: 1, y: 1}), layer.getTileGIDAt({x: 1, y: 1}, 77),"
                     " layer.getTileFlagsAt({x: 1, y: 1}), layer.getTileFlagsAt({x: 0, y: 1}),"
                     " layer.getTileFlagsAt({x: 9, y: 9}), t === layer.getTileAt({x: 1, y: 0}), t instanceof zq.Sprite,"
                     " layer.getTileAt({x: 2, y: 1}), JSON.stringify(layer.getPositionAt({x: 1, y: 0})),"
                     " map.getPropertiesForGID(2).kind, map.getPropertiesForGID(3), map.getPropertiesForGID(2, null),"
                     " map.getPropertiesForGID(3, null), map.getObjectGroup('spawns').getObject('hero').x,"
                     " map.getObjectGroup('none'), map.getProperty('level')].join()"),
        "1,,true,true,1 2 3 2 " + std::to_string(2147483648u + 4) +
            " 0,4,4,2147483648,0,0,true,true,,{\"x\":32,\"y\":32},water,,true,false,32,,1");
    // Edits: an emptied tile has no sprite; the tileset can be dropped; nothing leaves the layer.
    EXPECT_EQ(evalToString("layer.setTileGID(0, {x: 1, y: 0}); var gone = layer.getTileAt({x: 1, y: 0});"
                           "layer.setTileGID(3, {x: 2, y: 1}, FLIP_H); layer.setTileGID(1, {x: 5, y: 0});"
                           "layer.removeTileAt({x: -1, y: 0});"
                           "var kept = layer.getTileSet(); layer.setTileSet(null); var none = layer.getTileSet();"
                           "layer.setTileSet(kept);"
                           "[gone, layer.getTileGIDAt({x: 2, y: 1}), layer.getTileFlagsAt({x: 2, y: 1}),"
                           " layer.getTileGIDAt({x: 5, y: 0}), none, layer.getTileSet() === kept].join()"),
              ",3,2147483648,0,,true");
    // A larger recorded size reaches no further than the words the layer holds.
    EXPECT_EQ(
        evalToString("layer.setLayerSize({width: 10, height: 10}); var big = layer.getTiles();"
                     "layer.setTileGID(2, {x: 9, y: 9}); layer.setupTiles();"
                     "var a = [big.length, big[4], big[6], big[99], layer.getTileGIDAt({x: 9, y: 9}),"
                     " layer.getTileFlagsAt({x: 5, y: 5})];"
                     "layer.setLayerSize({width: NaN, height: 1e30}); a.push(layer.getTileGIDAt({x: 1, y: 0}),"
                     " layer.getTiles().length);"
                     "layer.releaseMap(); a.push(layer.getTileGIDAt({x: 0, y: 0}), layer.getTileAt({x: 0, y: 0}));"
                     "a.join()"),
        "100," + std::to_string(2147483648u + 4) + ",0,0,0,0,0,0,0,");
    const FailureCase cases[] = {
        {"layer.getTileGIDAt()", "js_talvik2dx_TMXLayer_getTileGIDAt : wrong number of arguments: 0, was expecting 1",
         false},
        {"layer.getTileGIDAt({x: 0, y: 0}, 'x')", "js_talvik2dx_TMXLayer_getTileGIDAt : Error processing arguments",
         true},
        {"layer.setTileGID(1)", "js_talvik2dx_TMXLayer_setTileGID : wrong number of arguments", false},
        {"layer.setTileGID(1, 'x')", "js_talvik2dx_TMXLayer_setTileGID : wrong number of arguments", false},
        {"layer.setTiles([1, 2])", "js_talvik2dx_TMXLayer_setTiles : Error processing arguments", true},
        {"layer.setTileSet(5)", "js_talvik2dx_TMXLayer_setTileSet : Error processing arguments", true},
        {"layer.setTileSet(new zq.TMXLayerInfo())", "js_talvik2dx_TMXLayer_setTileSet : Error processing arguments",
         true},
        {"layer.getProperties(1)", "js_talvik2dx_TMXLayer_getProperties : wrong number of arguments", false},
        {"layer.getTileFlagsAt({x: 0, y: 0}, 1)", "wrong number of arguments: 2, was expecting 1", false},
        {"layer.getTileFlagsAt('x')", "Error processing arguments", true},
        {"zq.TMXLayer.prototype.getTileFlagsAt.call(map, {x: 0, y: 0})", "Invalid Native Object", false},
        {"layer.getTiles(1)", "wrong number of arguments: 1, was expecting 0", false},
        {"zq.TMXLayer.prototype.getTiles.call({})", "Invalid Native Object", true},
        {"map.getPropertiesForGID(2, 'x')", "js_talvik2dx_TMXTiledMap_getPropertiesForGID : wrong number of arguments",
         false},
        {"map.getPropertiesForGID(2, {})", "Invalid Native Object", true},
        {"zq.TMXTiledMap.create()", "js_talvik2dx_TMXTiledMap_create : wrong number of arguments", false},
        {"zq.TMXLayer.create(5, null, null)", "js_talvik2dx_TMXLayer_create : Error processing arguments", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("[zq.TMXTiledMap.create('absent.tmx'), layer.getTileSet() === kept].join()"), ",true");
    EXPECT_EQ(evalToString("map.release(); 'ok'"), "ok");
}

TEST_F(ParticleAndTileMapBindings, TileOperationsBeforeStartAndSharedDescriptions) {
    // A layer nobody initialised holds no tiles: every tile operation is refused.
    EXPECT_EQ(evalToString("var bare = new zq.TMXLayer(); bare.setupTiles(); bare.setTileGID(1, {x: 0, y: 0});"
                           "bare.removeTileAt({x: 0, y: 0}); bare.releaseMap();"
                           "[bare.getTileGIDAt({x: 0, y: 0}), bare.getTileAt({x: 0, y: 0}), bare.getTiles().length,"
                           " bare.getTileFlagsAt({x: 0, y: 0}), bare.getTileSet(),"
                           " bare.initWithTilesetInfo(null, null, null)].join()"),
              "0,,0,0,,false");
    ASSERT_TRUE(core()->evalString(kMapScript));
    // Two layers built from one description each keep their own words.
    EXPECT_EQ(
        evalToString("var mi = zq.TMXMapInfo.createWithXML(XML, RES);"
                     "var ts = mi.getTilesets()[0], li = mi.getLayers()[0];"
                     "var one = zq.TMXLayer.create(ts, li, mi), two = zq.TMXLayer.create(ts, li, mi);"
                     "one.setupTiles(); two.setupTiles(); one.setTileGID(3, {x: 0, y: 0});"
                     "one.initWithTilesetInfo(ts, li, mi);"
                     "[one.getTileGIDAt({x: 0, y: 0}), two.getTileGIDAt({x: 0, y: 0}), two.getTileGIDAt({x: 1, y: 1}),"
                     " zq.TMXLayer.create(null, li, mi)].join()"),
        "1,1,4,");
    EXPECT_EQ(evalToString("map.release(); 'ok'"), "ok");
}

} // namespace
