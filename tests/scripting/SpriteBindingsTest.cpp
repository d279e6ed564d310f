// The generated sprite, sheet, batch-node, animation, layer and node-property bindings on real engine objects
// (textures need the shared offscreen GL context): results, identities, refusals of hostile arguments.
#include <gtest/gtest.h>

#include "CoreModuleFixture.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Configuration.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/graph/SpriteFrameCache.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

class SpriteBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        ASSERT_NE(testkit::sharedGLContext(), nullptr);
        // Texture uploads ask the configuration for the context's largest size.
        talvik2d::Configuration::getInstance()->gatherGPUInfo();
        GeneratedBindings::SetUp();
        const std::string sheet = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res/";
        ASSERT_TRUE(core()->evalString(("var SHEET = '" + sheet + "sheet.plist', IMAGE = '" + sheet +
                                        "sheet.png'; zq.SpriteFrameCache.getInstance().addSpriteFrames(SHEET);")
                                           .c_str()));
    }
    void TearDown() override {
        talvik2d::SpriteFrameCache::getInstance()->removeSpriteFrames();
        GeneratedBindings::TearDown();
    }
};

TEST_F(SpriteBindings, SpritesFromTheSheetKeepTheirFramesAndClass) {
    EXPECT_EQ(evalToString("var cache = zq.SpriteFrameCache.getInstance();"
                           "var gem = zq.Sprite.createWithSpriteFrameName('gem.png');"
                           "var root = new zq.Node(); root.retain(); root.addChild(gem, 0, 3);"
                           "var frame = cache.getSpriteFrame('gem.png');"
                           "[cache.getSpriteFrameCount(), JSON.stringify(gem.getTextureRect()),"
                           " root.getChildByTag(3) === gem, gem instanceof zq.Sprite, gem.isFrameDisplayed(frame),"
                           " gem.getSpriteFrame() === frame, gem.textureLoaded(),"
                           " new zq.Sprite().textureLoaded(), cache.getSpriteFrame('absent.png')].join()"),
              "4,{\"x\":32,\"y\":32,\"width\":32,\"height\":32},true,true,true,true,true,false,");
    // Changing frames by name and by object; a frame clone is a new object of the same rectangle.
    EXPECT_EQ(evalToString("gem.setSpriteFrame('ship.png'); var a = JSON.stringify(gem.getTextureRect());"
                           "gem.setSpriteFrame(frame); var copy = frame.clone();"
                           "[a, JSON.stringify(gem.getTextureRect()), copy !== frame,"
                           " JSON.stringify(copy.getRect()) === JSON.stringify(frame.getRect())].join(' ')"),
              "{\"x\":0,\"y\":0,\"width\":32,\"height\":32} {\"x\":32,\"y\":32,\"width\":32,\"height\":32} true true");
    EXPECT_EQ(evalToString("root.release(); 'ok'"), "ok");
}

TEST_F(SpriteBindings, BatchNodeIndicesAreRangeCheckedAndDescendantsAreTheSprites) {
    EXPECT_EQ(evalToString("var batch = zq.SpriteBatchNode.create(IMAGE, 2); batch.retain();"
                           "var s = [0, 1, 2].map(function (i) { var x = zq.Sprite.createWithSpriteFrameName("
                           "'star.png'); batch.addChild(x, i); return x; });"
                           "var d = batch.getDescendants();"
                           "batch.removeChildAtIndex(7, true); batch.removeChildAtIndex(-1, true);"
                           "[d.length, d[2] === s[2], d[0] instanceof zq.Sprite, batch.getChildrenCount(),"
                           " s[1].getAtlasIndex(), s[1].getBatchNode() === batch,"
                           " batch.highestAtlasIndexInChild(s[2]), new zq.SpriteBatchNode().getDescendants().length"
                           "].join()"),
              "3,true,true,3,1,true,2,0");
    const FailureCase cases[] = {
        {"batch.highestAtlasIndexInChild(null)",
         "js_talvik2dx_SpriteBatchNode_highestAtlasIndexInChild : Error processing arguments", true},
        {"batch.rebuildIndexInOrder(null, 0)",
         "js_talvik2dx_SpriteBatchNode_rebuildIndexInOrder : Error processing arguments", true},
        {"batch.insertQuadFromSprite(null, 0)",
         "js_talvik2dx_SpriteBatchNode_insertQuadFromSprite : Error processing arguments", true},
        {"batch.atlasIndexForChild(new zq.Node(), 0)",
         "js_talvik2dx_SpriteBatchNode_atlasIndexForChild : Error processing arguments", true},
        {"batch.appendChild({})", "Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("batch.removeChildAtIndex(0, true); var n = batch.getChildrenCount(); batch.release(); n"),
              "2");
}

TEST_F(SpriteBindings, HostileArgumentsAndForeignThisOfTheNewClasses) {
    ASSERT_TRUE(core()->evalString("var n = new zq.Node(); var sprite = new zq.Sprite();"));
    const FailureCase cases[] = {
        {"n.runAction(null)", "js_talvik2dx_Node_runAction : Error processing arguments", true},
        {"n.runAction(undefined)", "js_talvik2dx_Node_runAction : Error processing arguments", true},
        {"n.stopAction(n)", "js_talvik2dx_Node_stopAction : Error processing arguments", true},
        {"n.convertTouchToNodeSpace(null)", "js_talvik2dx_Node_convertTouchToNodeSpace : Error processing arguments",
         true},
        {"n.setActionManager(null)", "js_talvik2dx_Node_setActionManager : Error processing arguments", true},
        {"sprite.setSpriteFrame(null)", "js_talvik2dx_Sprite_setSpriteFrame : wrong number of arguments", false},
        {"sprite.initWithSpriteFrame(null)", "js_talvik2dx_Sprite_initWithSpriteFrame : Error processing arguments",
         true},
        {"zq.Sprite.createWithTexture(null)", "js_talvik2dx_Sprite_createWithTexture : wrong number of arguments",
         false},
        {"zq.Sprite.prototype.setFlippedX.call(n, true)", "js_talvik2dx_Sprite_setFlippedX : Invalid Native Object",
         true},
        {"zq.SpriteFrame.prototype.getRect.call(sprite)", "js_talvik2dx_SpriteFrame_getRect : Invalid Native Object",
         true},
        {"zq.LayerColor.prototype.changeWidth.call(zq.Layer.create(), 3)",
         "js_talvik2dx_LayerColor_changeWidth : Invalid Native Object", true},
        {"zq.Animation.createWithAnimationFrames().addSpriteFrame(null)",
         "js_talvik2dx_Animation_addSpriteFrame : Error processing arguments", true},
        {"zq.AnimationCache.getInstance().addAnimation(null, 'a')",
         "js_talvik2dx_AnimationCache_addAnimation : Error processing arguments", true},
        {"zq.LayerMultiplex.create().addLayer(null)",
         "js_talvik2dx_LayerMultiplex_addLayer : Error processing arguments", true},
        {"zq.Layer.create().setTouchMode(2)", "js_talvik2dx_Layer_setTouchMode : Error processing arguments", true},
        {"new zq.SpriteFrameCache()", "SpriteFrameCache : the class has no constructor", false},
    };
    expectFailures(cases);
    // An empty list is refused; switching to a layer that is not there changes nothing.
    EXPECT_EQ(evalToString("var m = zq.LayerMultiplex.create(); var ok = m.initWithArray([]);"
                           "var two = zq.LayerMultiplex.createWithArray([zq.Layer.create(), zq.Layer.create()]);"
                           "two.switchTo(5); two.switchToAndReleaseMe(-1); two.switchTo(1);"
                           "[ok, zq.LayerMultiplex.createWithArray([]), two.getEnabledLayer(), two.getLayerCount()]"
                           ".join()"),
              "false,,1,2");
}

TEST_F(SpriteBindings, AnimationsFromFramesAndTheirCache) {
    EXPECT_EQ(
        evalToString("var c = zq.SpriteFrameCache.getInstance();"
                     "var f = [c.getSpriteFrame('rock.png'), c.getSpriteFrame('gem.png')];"
                     "var a = zq.Animation.createWithSpriteFrames(f, 0.25, 3);"
                     "zq.AnimationCache.getInstance().addAnimation(a, 'spin');"
                     "var frames = a.getFrames();"
                     "[a.getDuration(), a.getLoops(), frames.length, frames[1].getSpriteFrame() === f[1],"
                     " frames[0] instanceof zq.AnimationFrame, zq.AnimationCache.getInstance().getAnimation('spin')"
                     " === a, zq.AnimationCache.getInstance().getAnimation('none'),"
                     " zq.AnimationFrame.create(f[0], 2, {k: 'v'}).getUserInfo().k, a.clone() !== a].join()"),
        "0.5,3,2,true,true,true,,v,true");
    // A frame list skips what is no live frame; only a value that is no array is refused.
    EXPECT_EQ(evalToString("var g = zq.Animation.createWithSpriteFrames([{}, f[1], 5, zq.Node.create()], 1);"
                           "[g.getFrames().length, g.getFrames()[0].getSpriteFrame() === f[1]].join()"),
              "1,true");
    EXPECT_EQ(thrownMessage("zq.Animation.createWithSpriteFrames({}, 1)"),
              "js_talvik2dx_Animation_createWithSpriteFrames : Error processing arguments");
    // Caches a script makes, directly or through a subclass, start empty and apart from the shared one.
    EXPECT_EQ(evalToString(
                  "var Own = zq.AnimationCache.extend({}); var mine = new Own();"
                  "[new zq.AnimationCache().getAnimation('spin'), mine.init(), mine.getAnimation('spin'),"
                  " mine instanceof zq.AnimationCache, (mine.addAnimation(a, 'mine'), mine.getAnimation('mine') === a),"
                  " zq.AnimationCache.getInstance().getAnimation('mine')].join()"),
              ",true,,true,true,");
    // Animation frames make an animation through the engine's create, under its own script name.
    EXPECT_EQ(evalToString("var b = zq.Animation.createWithAnimationFrames(frames, 0.5, 2);"
                           "[b.getLoops(), b.getDuration(), b.getFrames()[1] === frames[1], typeof zq.Animation.create,"
                           " zq.Animation.createWithAnimationFrames(frames, 1).getLoops()].join()"),
              "2,1,true,undefined,1");
    EXPECT_EQ(thrownMessage("zq.Animation.createWithAnimationFrames(frames)"),
              "js_talvik2dx_Animation_create : wrong number of arguments");
    EXPECT_EQ(evalToString("zq.AnimationCache.getInstance().removeAnimation('spin');"
                           "zq.AnimationCache.getInstance().getAnimationCount()"),
              "0");
}

TEST_F(SpriteBindings, NodePropertiesLayersAndTouchEvents) {
    struct Row {
        const char* expression;
        const char* expected;
    };
    const Row rows[] = {
        {"n.setOpacity(300); n.getOpacity()", "44"},
        {"n.setOpacity(-1); n.getOpacity()", "255"},
        {"n.setVertexZ(4); n.getVertexZ() + ',' + n.getPosition3D().z", "4,4"},
        {"n.setContentSize(3, 4); var a = JSON.stringify(n.getContentSize());"
         "n.setContentSize({width: 3, height: 4}); a === JSON.stringify(n.getContentSize()) && a",
         "{\"width\":3,\"height\":4}"},
        {"n.setAnchorPoint(0.25, 1); JSON.stringify(n.getAnchorPoint())", "{\"x\":0.25,\"y\":1}"},
        {"var w = new zq.Node(); w.setPosition(10, 20); JSON.stringify(w.convertToWorldSpace())",
         "{\"x\":10,\"y\":20}"},
        {"Object.keys(n.getNodeToWorldTransform()).length + ',' + n.getNodeToWorldTransform3D().length", "6,16"},
        {"w.setAdditionalTransform({a: 1, b: 0, c: 0, d: 1, tx: 5, ty: 0}); w.getNodeToParentTransform().tx", "15"},
        {"w.setAdditionalTransform([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 7, 0, 1]); w.getNodeToParentTransform().ty",
         "27"},
        {"n.setColor({r: 1, g: 2, b: 3}); JSON.stringify(n.getColor())", "{\"r\":1,\"g\":2,\"b\":3}"},
        {"n.setCameraMask(4); n.getCameraMask()", "4"},
        {"n.setOnEnterCallback(function () {}); n.getOnEnterCallback()", "null"},
        {"n.getNumberOfRunningActions() + ',' + n.getActionByTag(1)", "0,null"},
        {"var s = new zq.Scene(); s.init() + ',' + zq.Layer.create().init()", "true,true"},
        {"var g = zq.LayerGradient.create({r: 1, g: 2, b: 3, a: 255}, {r: 4, g: 5, b: 6, a: 128});"
         "g.setStartOpacity(300); [g.getStartOpacity(), g.getEndOpacity(), JSON.stringify(g.getEndColor())].join()",
         "44,128,{\"r\":4,\"g\":5,\"b\":6}"},
        {"JSON.stringify(zq.LayerColor.create({r: 1, g: 2, b: 3, a: 4}, 30, 40).getContentSize())",
         "{\"width\":30,\"height\":40}"},
        // Elements that are not touches are skipped; the script gets its own touch objects back.
        {"var t = new zq.Touch(); t.setTouchInfo(3, 1, 2); var e = new zq.EventTouch();"
         "e.setTouches([5, t, {}, null]); var back = e.getTouches(); back.length + ',' + (back[0] === t)",
         "1,true"},
    };
    ASSERT_TRUE(core()->evalString("var n = new zq.Node(); n.retain();"));
    for (const Row& row : rows) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    const FailureCase cases[] = {
        {"n.setContentSize(1, 2, 3)", "wrong number of arguments: 3, was expecting 1", false},
        {"n.convertToWorldSpace(1, 2)",
         "js_talvik2dx_ZQNode_convertToWorldSpace : wrong number of arguments: 2, was expecting 0 or 1", false},
        {"new zq.EventTouch().setTouches()",
         "js_talvik2dx_EventTouch_setTouches : wrong number of arguments: 0, was expecting 1", false},
        {"zq.EventTouch.prototype.getTouches.call(n)", "js_talvik2dx_EventTouch_getTouches : Invalid Native Object",
         true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("n.release(); 'done'"), "done");
}

// A sprite keeps the atlas it was handed alive after its batch node is gone.
TEST_F(SpriteBindings, SpriteRetainsTheAtlasItIsGiven) {
    auto* batch =
        talvik2d::SpriteBatchNode::create(std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res/sheet.png");
    ASSERT_NE(batch, nullptr);
    batch->retain();
    talvik2d::TextureAtlas* atlas = batch->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    auto* sprite = talvik2d::Sprite::create();
    sprite->retain();
    const unsigned before = atlas->getReferenceCount();
    sprite->setTextureAtlas(atlas);
    sprite->setTextureAtlas(atlas);
    EXPECT_EQ(atlas->getReferenceCount(), before + 1);
    const ssize_t capacity = atlas->getCapacity();
    batch->release();
    drainPool();
    // Read after the batch node was freed (the sanitizer build sees a dangling atlas).
    EXPECT_EQ(sprite->getTextureAtlas()->getCapacity(), capacity);
    sprite->setTextureAtlas(nullptr);
    sprite->release();
}

} // namespace

namespace {

TEST_F(SpriteBindings, PolygonsAutoPolygonsAndKeyboardEvents) {
    EXPECT_EQ(evalToString("var info = new jsb.PolygonInfo(); info.rect = {x: 1, y: 2, width: 3, height: 4};"
                           "info.filename = 'a.png';"
                           "[info.getVertCount(), info.getTrianglesCount(), info.getTriaglesCount(), info.getArea(),"
                           " JSON.stringify(info.rect), info.filename, info.__nativeObj].join()"),
              "0,0,0,0,{\"x\":1,\"y\":2,\"width\":3,\"height\":4},a.png,true");
    // The disc of the sheet's second frame traced into triangles, handed to a sprite that copies it.
    EXPECT_EQ(evalToString("var p = jsb.AutoPolygon.generatePolygon(IMAGE, {x: 32, y: 0, width: 32, height: 32});"
                           "var s = new zq.Sprite(); var ok = s.initWithPolygon(p); s.setPolygonInfo(p);"
                           "[p instanceof jsb.PolygonInfo, p.getTrianglesCount() > 4, p.getVertCount() > 4,"
                           " p.getArea() > 400 && p.getArea() < 1024, ok, new jsb.AutoPolygon(IMAGE) instanceof"
                           " jsb.AutoPolygon].join()"),
              "true,true,true,true,true,true");
    EXPECT_EQ(evalToString("var e = new zq.EventKeyboard(65, true);"
                           "[e instanceof zq.Event, e.getType() === new zq.EventKeyboard(65, false).getType()].join()"),
              "true,true");
    const FailureCase cases[] = {
        {"new zq.Sprite().initWithPolygon(null)", "js_talvik2dx_Sprite_initWithPolygon : Error processing arguments",
         true},
        {"new zq.Sprite().setPolygonInfo(new zq.Node())",
         "js_talvik2dx_Sprite_setPolygonInfo : Error processing arguments", true},
        {"jsb.PolygonInfo.prototype.getArea.call(new zq.Node())",
         "js_talvik2dx_PolygonInfo_getArea : Invalid Native Object", true},
        {"new jsb.PolygonInfo().getVertCount(1)",
         "js_talvik2dx_PolygonInfo_getVertCount : wrong number of arguments: 1, was expecting 0", false},
        {"Object.getOwnPropertyDescriptor(jsb.PolygonInfo.prototype, 'rect').get.call({})",
         "js_get_PolygonInfo_rect : Invalid native object.", false},
        {"jsb.AutoPolygon.generatePolygon()", "js_talvik2dx_AutoPolygon_generatePolygon : wrong number of arguments",
         false},
        {"jsb.AutoPolygon.generatePolygon(IMAGE, {x: 0, y: 0, width: 1, height: 1}, NaN)",
         "js_talvik2dx_AutoPolygon_generatePolygon : Error processing arguments", true},
        {"new jsb.AutoPolygon(null)", "js_talvik2dx_AutoPolygon_constructor : Error processing arguments", true},
        {"new zq.EventKeyboard({})", "js_talvik2dx_EventKeyboard_constructor : Error processing arguments", true},
    };
    expectFailures(cases);
    // Collected polygon objects free their natives (the sanitizer build checks for leaks).
    EXPECT_EQ(evalToString("info = p = null; for (var i = 0; i < 50; i++) new jsb.PolygonInfo(); garbageCollect();"
                           " 'collected'"),
              "collected");
}

} // namespace

namespace {

TEST_F(SpriteBindings, ComponentsCamerasAndLights) {
    EXPECT_EQ(evalToString("var n = new zq.Node(); n.retain(); var c = zq.Component.create(); c.setName('brain');"
                           "var twin = zq.Component.create(); twin.setName('brain');"
                           "var added = n.addComponent(c), again = n.addComponent(twin);"
                           "var found = n.getComponent('brain') === c, owner = c.getOwner() === n;"
                           "[added, again, found, owner, n.removeComponent(c), n.getComponent('brain'),"
                           " n.removeComponent(twin)].join()"),
              "true,false,true,true,true,,false");
    EXPECT_EQ(
        evalToString("var cam = zq.Camera.createOrthographic(100, 50, 1, 100); var s = zq.Scene.create();"
                     "var u = cam.unproject({width: 200, height: 100}, {x: 10, y: 20, z: 0});"
                     "var near = cam.isVisibleInFrustum({min: {x: -1, y: -1, z: -10}, max: {x: 1, y: 1, z: -5}});"
                     "var behind = cam.isVisibleInFrustum({min: {x: -1, y: -1, z: 500}, max: {x: 1, y: 1, z: 600}});"
                     "[near, behind, cam.getZoomX(), cam.getZoomY(), cam.getFarPlane(), cam instanceof zq.Node,"
                     " s.getDefaultCamera() instanceof zq.Camera, Object.keys(u).join('')].join()"),
        "true,false,100,50,100,true,true,xyz");
    EXPECT_EQ(evalToString("var p = zq.PointLight.create({x: 1, y: 2, z: 3}, {r: 1, g: 2, b: 3}, 5);"
                           "p.setLightFlag(4); p.setIntensity(0.5);"
                           "var a = zq.AmbientLight.create({r: 9, g: 9, b: 9});"
                           "[p.getRange(), p.getLightFlag(), p.getIntensity(), p instanceof zq.BaseLight,"
                           " p.getLightType(), a.getLightType(), JSON.stringify(p.getPosition3D())].join()"),
              "5,4,0.5,true,1,3,{\"x\":1,\"y\":2,\"z\":3}");
    const FailureCase cases[] = {
        {"n.addComponent(null)", "js_talvik2dx_Node_addComponent : Error processing arguments", true},
        {"n.removeComponent(true)", "js_talvik2dx_Node_removeComponent : wrong number of arguments", false},
        {"zq.Component.prototype.getOwner.call(n)", "js_talvik2dx_Component_getOwner : Invalid Native Object", true},
        {"zq.Camera.prototype.getFOV.call(n)", "js_talvik2dx_Camera_getFOV : Invalid Native Object", true},
        {"cam.setDepth(200)", "js_talvik2dx_Camera_setDepth : Error processing arguments", true},
        {"cam.isVisibleInFrustum({min: {x: 0, y: 0, z: 0}})",
         "js_talvik2dx_Camera_isVisibleInFrustum : Error processing arguments", true},
        {"cam.isVisibleInFrustum()",
         "js_talvik2dx_Camera_isVisibleInFrustum : wrong number of arguments: 0, was expecting 1", false},
        {"new zq.BaseLight()", "BaseLight : the class has no constructor", false},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("n.release(); 'ok'"), "ok");
}

} // namespace

namespace {

TEST_F(SpriteBindings, ScriptComponentsRunTheirFilesClass) {
    const std::string file = testkit::testOutputDir() + "/brain_component.js";
    std::ofstream(file) << "zq.Class.extend({\n"
                           "  onAdd: function () { calls.push('add'); },\n"
                           "  onEnter: function (n) { calls.push('enter ' + n); },\n"
                           "  update: function (dt) { calls.push('update ' + dt); },\n"
                           "  onRemove: function () { calls.push('remove'); }\n"
                           "});\n";
    ASSERT_TRUE(core()->evalString(("var FILE = '" + file + "'; var calls = [];").c_str()));
    EXPECT_EQ(evalToString("var c = zq.ComponentJS.create(FILE);"
                           "var n = new zq.Node(); n.retain(); var added = n.addComponent(c);"
                           "n.update(0.5); var other = zq.ComponentJS.create(FILE);"
                           "[added, zq.ComponentJS.prototype.getScriptObject.call(c) === c, c instanceof zq.Component, "
                           "n.getComponent('') === c,"
                           " other !== c, zq.ComponentJS.create(FILE + '.absent'), n.removeComponent(c),"
                           " calls.join('|')].join()"),
              "true,true,false,true,true,,true,add|update 0.5|remove");
    const FailureCase cases[] = {
        {"zq.ComponentJS.create()", "js_talvik2dx_ComponentJS_create : wrong number of arguments", false},
        {"zq.ComponentJS.create(null)", "js_talvik2dx_ComponentJS_create : Error processing arguments", true},
        {"zq.ComponentJS.prototype.getScriptObject.call(n)",
         "js_talvik2dx_ComponentJS_getScriptObject : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("n.release(); 'ok'"), "ok");
}

} // namespace
