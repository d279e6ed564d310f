// The generated core module on real engine classes: count and failure reports, conversions, overloads,
// identity of script objects, script subclasses, callbacks, and a smoke run over the generated manifest.
#include "CoreModuleFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "core_auto.hpp"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;
using scripttest::readText;

namespace {

TEST_F(GeneratedBindings, FailureReportsFollowTheBindingRules) {
    ASSERT_TRUE(core()->evalString("var d = new zq.EventDispatcher(); var n = new zq.Node();"
                                   "var conf = zq.Configuration.getInstance();"));
    const FailureCase cases[] = {
        // Counted for single-form instance methods, with the required count where there are defaults.
        {"n.getTag(1)", "js_talvik2dx_Node_getTag : wrong number of arguments: 1, was expecting 0", false},
        {"conf.getValue()", "js_talvik2dx_Configuration_getValue : wrong number of arguments: 0, was expecting 1",
         false},
        {"conf.dumpInfo(1)", "js_talvik2dx_Configuration_getInfo : wrong number of arguments: 1, was expecting 0",
         false},
        {"d.pauseTarget()",
         "js_talvik2dx_EventDispatcher_pauseEventListenersForTarget : wrong number of arguments: 0, was expecting 1",
         false},
        // Uncounted for statics and overloads.
        {"zq.Configuration.getInstance(1)", "js_talvik2dx_Configuration_getInstance : wrong number of arguments",
         false},
        {"n.setScale()", "js_talvik2dx_Node_setScale : wrong number of arguments", false},
        {"d.removeListeners('x')",
         "js_talvik2dx_EventDispatcher_removeEventListenersForTarget : wrong number of "
         "arguments",
         false},
        // The dead-native check comes before the count.
        {"zq.Node.prototype.getTag(1, 2)", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        // A foreign `this` is checked against the registered class.
        {"zq.Director.prototype.getWinSize.call(n)", "js_talvik2dx_Director_getWinSize : Invalid Native Object", true},
        {"zq.Node.prototype.getTag.call({})", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        // Object arguments: another class fails the conversion, an object without native is invalid, null
        // where the native needs an object is refused.
        {"d.dispatchEvent(n)", "js_talvik2dx_EventDispatcher_dispatchEvent : Error processing arguments", true},
        {"d.dispatchEvent({})", "Invalid Native Object", true},
        {"d.dispatchEvent(null)", "js_talvik2dx_EventDispatcher_dispatchEvent : Error processing arguments", true},
        {"n.addChild(null)", "js_talvik2dx_Node_addChild : wrong number of arguments", false},
        {"zq.Director.getInstance().runWithScene(n)", "js_talvik2dx_Director_runWithScene : Error processing arguments",
         true},
        // Numbers: undefined and NaN fail; a string key must be text, not a boolean.
        {"new zq.EventMouse(2).setScrollData(1, NaN)",
         "js_talvik2dx_EventMouse_setScrollData : Error processing arguments", true},
        {"conf.getValue(true)", "js_talvik2dx_Configuration_getValue : Error processing arguments", true},
        {"new zq.EventCustom()", "js_talvik2dx_EventCustom_constructor : Error processing arguments", true},
        {"new zq.EventMouse()", "js_talvik2dx_EventMouse_constructor : Error processing arguments", true},
        // An exception thrown by a conversion reaches the script; the binding still logs.
        {"new zq.EventMouse(2).setScrollData({valueOf: function () { throw new Error('boom'); }}, 1)", "boom", true},
    };
    expectFailures(cases);
}

TEST_F(GeneratedBindings, EveryArgumentIsConvertedBeforeTheSingleCheck) {
    EXPECT_EQ(thrownMessage("calls = 0; var bad = {valueOf: function () { calls++; return NaN; }};"
                            "new zq.EventMouse(2).setScrollData(bad, bad)"),
              "js_talvik2dx_EventMouse_setScrollData : Error processing arguments");
    EXPECT_EQ(evalToInt("calls"), 2);
    // A failed call leaves the native untouched.
    EXPECT_EQ(evalToString("var m = new zq.EventMouse(2); m.setScrollData(3, 4);"
                           "try { m.setScrollData(1, NaN); } catch (e) {} m.getScrollX() + ',' + m.getScrollY()"),
              "3,4");
}

TEST_F(GeneratedBindings, ConversionsAndOverloadForms) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        // Integers truncate toward zero and read numeric text.
        {"var n = new zq.Node(); n.setTag(2.9); n.getTag()", "2"},
        {"n.setTag(-2.9); n.getTag()", "-2"},
        {"n.setTag('7'); n.getTag()", "7"},
        // Booleans never fail.
        {"n.setVisible(0); n.isVisible()", "false"},
        {"n.setVisible('0'); n.isVisible()", "true"},
        // Overload forms by count and by kind, in their order.
        {"n.setScale(2); n.getScaleX() + ',' + n.getScaleY()", "2,2"},
        {"n.setScale(3, 4); n.getScaleX() + ',' + n.getScaleY()", "3,4"},
        {"n.setPosition({x: 5, y: 6}); n.getPositionX() + ',' + n.getPositionY()", "5,6"},
        {"n.setPosition(7, 8); var p = n.getPosition(); p.x + ',' + p.y", "7,8"},
        {"var t = new zq.Touch(); t.setTouchInfo(3, 1, 2); t.getID() + ',' + t.getMaxForce()", "3,0"},
        {"t.setTouchInfo(4, 1, 2, 0.5, 9); t.getID() + ',' + t.getMaxForce()", "4,9"},
        {"var c = new zq.Node(); n.addChild(c, 3, 'kid'); c.getLocalZOrder() + c.getName()", "3kid"},
        {"var c2 = new zq.Node(); n.addChild(c2, 1, 42); n.getChildByTag(42) === c2", "true"},
        // Defaults: the binding passes them itself.
        {"var conf = zq.Configuration.getInstance(); conf.getValue('absent')", "null"},
        {"conf.getValue('absent', 5)", "5"},
        {"conf.setValue('list', [1, 'a']); conf.getValue('list').join('|')", "1|a"},
        {"n.removeChild(c); n.getChildrenCount()", "1"},
        // Results: structures, strings, arrays of engine objects; float results stay doubles.
        {"n.getChildren()[0] === c2", "true"},
        {"n.setRotation(0.1); n.getRotation()", "0.10000000149011612"},
        {"new zq.EventCustom(12).getEventName()", "12"},
        {"var me = new zq.EventMouse(2); me.setLocation(3, 4); me.setLocation(5, 6);"
         "[me.getLocationX(), me.getLocationInView().y, me.getPreviousLocationInView().x,"
         " me.getStartLocationInView().y, me.getButton()].join()",
         "5,6,3,4,-1"},
        // Index-like arguments reachable from scripts are range-checked; out of range is a no-op.
        {"var d = new zq.EventDispatcher(); d.removeListeners(9); d.removeListeners(3); 'ok'", "ok"},
        {"d.isEnabled()", "false"},
        {"d.setEnabled(1); d.isEnabled()", "true"},
    };
    for (const Case& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
}

// A node's position crosses as a new plain record with permanent x and y both ways: set from two numbers or
// from a point (a literal or any object), read back as a fresh record.
TEST_F(GeneratedBindings, PositionsCrossAsPlainRecords) {
    ASSERT_TRUE(core()->evalString("var n = new zq.Node();"));
    evalToString(scripttest::kDescribeRecordScript);
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"n.setPosition(1.5, -2); describeRecord(n.getPosition())", "x=1.5ew,y=-2ew plain"},
        {"n.setPosition({x: -0, y: 1e39}); describeRecord(n.getPosition())", "x=-0ew,y=Infinityew plain"},
        {"n.setPosition({x: 0.1, y: -16777217}); describeRecord(n.getPosition())",
         "x=0.10000000149011612ew,y=-16777216ew plain"},
        {"n.setPosition({y: 4, x: 3}); describeRecord(n.getPosition())", "x=3ew,y=4ew plain"},
        {"n.setPosition({get x() { return 5; }, y: 6}); describeRecord(n.getPosition())", "x=5ew,y=6ew plain"},
        {"var p = n.getPosition(); p.x = 7; n.setPosition(p); describeRecord(n.getPosition())", "x=7ew,y=6ew plain"},
        {"var a = n.getPosition(), b = n.getPosition(); a.y = 0; [a !== b, b.y, n.getPositionY()].join()", "true,6,6"},
        // Two numbers: narrowed to floats as a point's are; other values through the number conversion.
        {"n.setPosition(-0, 1e39); describeRecord(n.getPosition())", "x=-0ew,y=Infinityew plain"},
        {"n.setPosition(0.1, -16777217); describeRecord(n.getPosition())",
         "x=0.10000000149011612ew,y=-16777216ew plain"},
        {"n.setPosition(2147483647, -5); describeRecord(n.getPosition())", "x=2147483648ew,y=-5ew plain"},
        {"n.setPosition('3', {valueOf: function () { return 4; }}); describeRecord(n.getPosition())",
         "x=3ew,y=4ew plain"},
        {"n.setPosition(true, null); describeRecord(n.getPosition())", "x=1ew,y=0ew plain"},
        // A refused number leaves the position as it was.
        {"try { n.setPosition(5, NaN); } catch (e) {} [n.getPositionX(), n.getPositionY()].join()", "1,0"},
        {"n.setContentSize(-0, 2.5); var s = n.getContentSize(); [Object.is(s.width, -0), s.height].join()",
         "true,2.5"},
        {"n.setAnchorPoint(0.25, 1e39); var ap = n.getAnchorPoint(); [ap.x, ap.y].join()", "0.25,Infinity"},
    };
    for (const Case& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    const FailureCase failures[] = {
        {"zq.Node.prototype.getPosition()", "js_talvik2dx_Node_getPosition : Invalid Native Object", true},
        {"zq.Node.prototype.getPosition.call({x: 1, y: 2})", "js_talvik2dx_Node_getPosition : Invalid Native Object",
         true},
        {"n.getPosition(1)", "js_talvik2dx_Node_getPosition : wrong number of arguments", false},
        {"zq.Node.prototype.setPosition.call({}, {x: 1, y: 2})", "Invalid Native Object", false},
        {"n.setPosition(null)", "Error processing arguments", true},
        {"n.setPosition(NaN, 1)", "Error processing arguments", true},
        {"n.setPosition(1, undefined)", "Error processing arguments", true},
        {"n.setPosition(1, 2, 3)", "wrong number of arguments: 3, was expecting 1", false},
    };
    expectFailures(failures);
}

TEST_F(GeneratedBindings, ConstructorsOfEachVariant) {
    EXPECT_EQ(evalToString("zq.Node.prototype._className + zq.EventListenerCustom.prototype._className +"
                           "zq.Node.prototype.__nativeObj + zq.FileUtils.prototype.__is_ref +"
                           "zq.Node.prototype.__is_ref"),
              "NodeEventListenerCustomtruefalsetrue");
    EXPECT_EQ(evalToString("Object.getPrototypeOf(zq.Scene.prototype) === zq.Node.prototype"), "true");
    // The refusing variant fails with an error naming the class.
    EXPECT_EQ(thrownMessage("new zq.Configuration()"), "Configuration : the class has no constructor");
    // "_ctor" runs with the constructor's arguments and the new object as `this`.
    EXPECT_EQ(evalToString("zq.EventCustom.prototype._ctor = function (a, b) { this.seen = a + '/' + b; };"
                           "var e = new zq.EventCustom('x', 2); delete zq.EventCustom.prototype._ctor; e.seen"),
              "x/2");
}

TEST_F(GeneratedBindings, SameNativeSameObjectAcrossCompactingCollections) {
    ASSERT_TRUE(core()->evalString("var dir = zq.Director.getInstance(); var disp = dir.getEventDispatcher();"
                                   "var parent = new zq.Node(); var kid = zq.Node.create(); kid.setTag(11);"
                                   "parent.addChild(kid); kid = null; parent.marker = 'p';"));
    compactingGC();
    compactingGC();
    EXPECT_EQ(evalToString("zq.Director.getInstance() === dir && dir.getEventDispatcher() === disp"), "true");
    EXPECT_EQ(
        evalToString("var k = parent.getChildByTag(11); k.getParent() === parent && k === parent.getChildren()[0]"),
        "true");
    // Script code that overwrites the class globals does not change what natives reach the script as.
    ASSERT_TRUE(core()->evalString("var savedProto = zq.Node.prototype; zq.Node = 5; zq.Scene = null;"));
    compactingGC();
    EXPECT_EQ(
        evalToString("var s = new (Object.getPrototypeOf(parent).constructor)(); parent.addChild(s, 0, 12);"
                     "var back = parent.getChildByTag(12); back === s && Object.getPrototypeOf(back) === savedProto"),
        "true");
}

TEST_F(GeneratedBindings, ScriptSubclassesWithCtorAndSuper) {
    EXPECT_EQ(evalToString("var Sub = zq.Node.extend({"
                           "  ctor: function (tag) { this._super(); this.setTag(tag); },"
                           "  getTag: function () { return this._super() + 100; } });"
                           "var s = new Sub(5); var holder = new zq.Node(); holder.addChild(s);"
                           "s.getTag() + ',' + (holder.getChildren()[0] === s) + ',' + s.getParent()._className"),
              "105,true,Node");
    EXPECT_EQ(evalToString("typeof zq.Scene.extend + typeof zq.EventCustom.extend"), "functionundefined");
    compactingGC();
    EXPECT_EQ(evalToString("holder.getChildren()[0].getTag()"), "105");
}

// An extendable class gets "extend" when it is registered: its namespace's Class.extend when that exists, else a
// function of its own that forwards to it once the boot script has defined it. Registrations into one namespace
// never write into another.
TEST_F(GeneratedBindings, ExtendIsGivenPerClassAndNamespace) {
    ASSERT_TRUE(core()->evalString("var tq = { Class: { extend: function () { return 'tq extend'; } } };"));
    JS::RootedObject tq(cx()), zq(cx());
    ASSERT_TRUE(talvik2d::jsb::namespaceObject(cx(), global(), "tq", &tq));
    ASSERT_TRUE(talvik2d::jsb::namespaceObject(cx(), global(), "zq", &zq));
    using talvik2d::jsb::ClassSpec;
    const ClassSpec thing{
        "tq",    "Thing", "Thing", "test.tq.Thing", nullptr, talvik2d::jsb::refusingConstructor, nullptr,
        nullptr, false,   true};
    const ClassSpec late{
        "zq",    "LateThing", "LateThing", "test.zq.LateThing", nullptr, talvik2d::jsb::refusingConstructor, nullptr,
        nullptr, false,       true};
    const ClassSpec plain{
        "tq",    "Plain", "Plain", "test.tq.Plain", nullptr, talvik2d::jsb::refusingConstructor, nullptr,
        nullptr, false,   false};
    const ClassSpec other{
        "tq",    "Other", "Other", "test.tq.Other", nullptr, talvik2d::jsb::refusingConstructor, nullptr,
        nullptr, false,   true};
    talvik2d::jsb::registerClass(cx(), tq, thing);
    talvik2d::jsb::registerClass(cx(), zq, late);
    talvik2d::jsb::registerClass(cx(), tq, plain);
    talvik2d::jsb::registerClass(cx(), tq, other);
    JS::RootedObject tr(cx());
    ASSERT_TRUE(talvik2d::jsb::namespaceObject(cx(), global(), "tr", &tr));
    const ClassSpec early{
        "tr",    "Early", "Early", "test.tr.Early", nullptr, talvik2d::jsb::refusingConstructor, nullptr,
        nullptr, false,   true};
    talvik2d::jsb::registerClass(cx(), tr, early);
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"tq.Thing.extend === tq.Class.extend && tq.Other.extend === tq.Class.extend", "true"},
        {"zq.LateThing.extend === zq.Class.extend", "true"},
        {"typeof tq.Plain.extend + typeof zq.Thing + typeof zq.Other + typeof tq.LateThing",
         "undefinedundefinedundefinedundefined"},
        // The start-up script made the class system before the modules registered: theirs is its extend.
        {"zq.Node.extend === zq.Class.extend && zq.Scene.extend === zq.Class.extend", "true"},
        {"Object.keys(zq.Node).indexOf('extend') >= 0", "true"},
        // A namespace whose Class comes later (a game's own start-up script without one): a forwarding function.
        {"String(tr.Early.extend)", "function () { return tr.Class.extend.apply(this, arguments); }"},
        {"tr.Class = { extend: function () { return 'tr extend'; } }; tr.Early.extend()", "tr extend"},
        {"var S = zq.Scene.extend({}); new S() instanceof zq.Scene", "true"},
    };
    for (const auto& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
}

TEST_F(GeneratedBindings, CallbacksReachTheScriptFunctions) {
    EXPECT_EQ(evalToString("var d = new zq.EventDispatcher(); d.setEnabled(true); var got = [];"
                           "d.addCustomListener('ev', function (e) { got.push(e.getEventName(), this === d); });"
                           "var ev = new zq.EventCustom('ev'); d.dispatchEvent(ev); d.dispatchEvent(ev); got.join()"),
              "ev,true,ev,true");
    // A listener's callback that throws is reported and the dispatch goes on.
    std::string log = captureLog([&] {
        EXPECT_EQ(evalToString("d.addCustomListener('bad', function () { throw new Error('cb broke'); });"
                               "d.dispatchEvent(new zq.EventCustom('bad')); 'went on'"),
                  "went on");
    });
    EXPECT_NE(log.find("cb broke"), std::string::npos) << log;
    // Static creators hold the function under the new listener, not under the class object.
    EXPECT_EQ(evalToString("var l = zq.EventListenerCustom.create('x', function () {});"
                           "[jsb.nativeRefCount(zq.EventListenerCustom), jsb.nativeRefCount(l) > 0,"
                           " l._className].join()"),
              "0,true,EventListenerCustom");
    EXPECT_EQ(evalToString("var a = zq.EventListenerAcceleration.create(function () {});"
                           "jsb.nativeRefCount(zq.EventListenerAcceleration) + ',' + a.checkAvailable()"),
              "0,true");
    // The adapter hands over the acceleration as a plain object and the event as its script object; null gives
    // an empty callable, which the dispatch skips.
    EXPECT_EQ(evalToString("var seenAcc = []; var ad = new zq.EventDispatcher(); ad.setEnabled(true);"
                           "ad.addEventListenerWithFixedPriority(zq.EventListenerAcceleration.create(null), 1);"
                           "ad.addEventListenerWithFixedPriority(zq.EventListenerAcceleration.create("
                           " function (acc, e) { seenAcc.push(acc.x, acc.timestamp, e === accEvent); }), 2);"
                           "var accEvent = new zq.EventAcceleration({x: 1, y: 2, z: 3, timestamp: 4});"
                           "ad.dispatchEvent(accEvent); seenAcc.join()"),
              "1,4,true");
    // Enumeration stops at the first true result.
    EXPECT_EQ(evalToString("var root = new zq.Node(); for (var i = 0; i < 3; i++) { var k = new zq.Node();"
                           " k.setName('k'); k.setTag(i); root.addChild(k); }"
                           "var seen = []; root.enumerateChildren('k', function (c) { seen.push(c.getTag());"
                           " return c.getTag() === 1 ? 'stop' : 0; }); seen.join()"),
              "0,1");
}

TEST_F(GeneratedBindings, DeadNativesAndHostileArguments) {
    ASSERT_TRUE(core()->evalString("var dead = zq.Node.create(); var live = new zq.Node(); live.retain();"
                                   "var deadShuffle = zq.ShuffleTiles.create(1, {width: 2, height: 2}, 1);"
                                   "var deadFade = zq.TransitionFade.create(1, zq.Scene.create());"
                                   "var deadHolder = zq.ProtectedNode.create();"
                                   "var deadLabel = zq.Label.create(), deadItem = new zq.MenuItem();"
                                   "var deadDraw = new zq.DrawNode();"
                                   "var deadSun = zq.ParticleSun.create(); var deadGroup = new zq.TMXObjectGroup();"));
    drainPool();
    const FailureCase cases[] = {
        {"dead.getTag()", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        {"dead.getTag(1, 2, 3)", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        {"live.addChild(dead)", "Invalid Native Object", true},
        {"live.removeChild(dead, true)", "Invalid Native Object", true},
        {"live.reorderChild(live, undefined)", "js_talvik2dx_Node_reorderChild : Error processing arguments", true},
        {"live.addChild(zq.Director.getInstance())", "js_talvik2dx_Node_addChild : wrong number of arguments", false},
        {"zq.Director.getInstance().setScheduler(new zq.EventDispatcher())",
         "js_talvik2dx_Director_setScheduler : Error processing arguments", true},
        {"zq.Director.getInstance().setEventDispatcher(null)",
         "js_talvik2dx_Director_setEventDispatcher : Error processing arguments", true},
        {"new zq.EventDispatcher().addEventListenerWithFixedPriority(null, 1)",
         "js_talvik2dx_EventDispatcher_addEventListenerWithFixedPriority : Error processing arguments", true},
        {"new zq.EventDispatcher().addEventListenerWithSceneGraphPriority(zq.EventListenerCustom.create('x', null),"
         " 'node')",
         "js_talvik2dx_EventDispatcher_addEventListenerWithSceneGraphPriority : Error processing arguments", true},
        // A conversion that raises its own error: the binding logs and leaves that error pending.
        {"live.setNodeToParentTransform([1, 2])", "array length error: 2, was expecting 16", true},
        {"zq.FileUtils.getInstance().setSearchPaths(null)", "Object must be an array", true},
        {"zq.FileUtils.prototype.isFileExist.call(live, 'x')",
         "js_talvik2dx_FileUtils_isFileExist : Invalid Native Object", true},
        {"zq.Node.prototype.getTag.call(zq.FileUtils.getInstance())",
         "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        {"zq.Node.prototype.getTag.call(5)", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        {"deadShuffle.getDelta({width: 0, height: 0})", "js_talvik2dx_ShuffleTiles_getDelta : Invalid Native Object",
         true},
        {"zq.TransitionSplitCols.prototype.action.call(live)",
         "js_talvik2dx_TransitionSplitCols_action : Invalid Native Object", true},
        {"zq.Lens3D.create(1, {width: 2, height: 2}, null, 1)",
         "js_talvik2dx_Lens3D_create : Error processing arguments", true},
        {"new zq.MenuItemAtlasFont().initWithString('1', null, 2, 2, 48, null)",
         "js_talvik2dx_MenuItemAtlasFont_initWithString : Error processing arguments", true},
        {"deadFade.getDuration(1)", "js_talvik2dx_TransitionScene_getDuration : Invalid Native Object", true},
        {"deadHolder.addProtectedChild(live)", "js_talvik2dx_ProtectedNode_addProtectedChild : Invalid Native Object",
         true},
        {"new zq.ProtectedNode().addProtectedChild(dead)", "Invalid Native Object", true},
        {"zq.TransitionScene.create(1, live)", "js_talvik2dx_TransitionScene_create : Error processing arguments",
         true},
        {"zq.ProgressTimer.create(live)", "js_talvik2dx_ProgressTimer_create : Error processing arguments", true},
        {"zq.TransitionScene.prototype.finish.call(live)",
         "js_talvik2dx_TransitionScene_finish : Invalid Native Object", true},
        {"zq.ReuseGrid.create(NaN)", "js_talvik2dx_ReuseGrid_create : Error processing arguments", true},
        {"deadLabel.getString()", "js_talvik2dx_Label_getString : Invalid Native Object", true},
        {"deadDraw.drawPoints([], 0)", "js_talvik2dx_DrawNode_drawPoints : Invalid Native Object", true},
        {"zq.DrawNode.prototype.drawDot.call(live, {x: 0, y: 0}, 1, {r: 0, g: 0, b: 0, a: 0})",
         "js_talvik2dx_DrawNode_drawDot : Invalid Native Object", true},
        {"zq.Menu._create(deadItem)", "Invalid Native Object", true},
        {"new zq.MenuItemLabel().setLabel(deadLabel)", "Invalid Native Object", true},
        {"zq.ClippingNode.create(zq.Director.getInstance())",
         "js_talvik2dx_ClippingNode_create : wrong number of arguments", false},
        {"zq.Label.createWithCharMap(live, 8, 8, 32)",
         "js_talvik2dx_Label_createWithCharMap : wrong number of arguments", false},
        {"new zq.MenuItemToggle().setSubItems(null)",
         "js_talvik2dx_MenuItemToggle_setSubItems : Error processing arguments", true},
        {"deadSun.getTotalParticles()", "js_talvik2dx_ParticleSystem_getTotalParticles : Invalid Native Object", true},
        {"deadGroup.getObject('x')", "js_talvik2dx_TMXObjectGroup_getObject : Invalid Native Object", true},
        {"zq.ParticleBatchNode.createWithTexture(null).insertChild(deadSun, 0)", "Invalid Native Object", true},
        {"zq.ParallaxNode.create().addChild(live, 0, {x: 1, y: 1}, 5)",
         "js_talvik2dx_ParallaxNode_addChild : Error processing arguments", true},
        {"new zq.TMXTiledMap().getLayer(null)", "js_talvik2dx_TMXTiledMap_getLayer : Error processing arguments", true},
        {"zq.TMXLayer.prototype.getTileGIDAt.call(live, {x: 0, y: 0})",
         "js_talvik2dx_TMXLayer_getTileGIDAt : Invalid Native Object", true},
        {"new zq.TMXMapInfo().setObjectGroups(live)",
         "js_talvik2dx_TMXMapInfo_setObjectGroups : Error processing arguments", true},
        {"new zq.TMXLayer().initWithTilesetInfo(deadGroup, null, null)", "Invalid Native Object", true},
        {"zq.Camera.create().setBackgroundBrush(dead)", "Invalid Native Object", true},
        {"zq.Camera.create().setScene(live)", "js_talvik2dx_Camera_setScene : Error processing arguments", true},
        {"zq.RenderState.prototype.setParent.call(live, null)",
         "js_talvik2dx_RenderState_setParent : Invalid Native Object", true},
        {"zq.AudioEngine.prototype.playEffect.call(live, 'x')",
         "js_talvik2dx_SimpleAudioEngine_playEffect : Invalid Native Object", true},
        {"zq.TextureCache.prototype.addImageAsync.call(live, 'x', null)",
         "js_talvik2dx_TextureCache_addImageAsync : Invalid Native Object", true},
        // Plain (not reference-counted) natives of one class are no natives of another.
        {"zq.Properties.prototype.getInt.call(zq.FileUtils.getInstance())",
         "js_talvik2dx_Properties_getInt : Invalid Native Object", true},
        {"zq.ComponentContainer.prototype.add.call(zq.AsyncTaskPool.getInstance(), null)",
         "js_talvik2dx_ComponentContainer_add : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("live.getChildrenCount() + ',' + live.release()"), "0,undefined");
}

// Calls whose arguments are all numbers take a shorter path once a call has found `this`'s class; every call
// below follows such a call on the same binding, and must answer as the full path does: the numbers reach the
// native, through each form and on objects of other classes, and what the full path refuses stays refused.
TEST_F(GeneratedBindings, NumberArgumentsAnswerAsTheFullPathAfterAWarmCall) {
    ASSERT_TRUE(core()->evalString("var n = new zq.Node(), s = new zq.Sprite(); n.retain(); s.retain();"
                                   "n.setRotation(1); n.setPosition(1, 1); n.setScale(1); n.setScale(1, 1); n.getTag(); n.isVisible();"
                                   "var Twice = zq.Node.extend({ setRotation: function (a) { this._super(a * 2); } });"
                                   "var Plain = zq.Sprite.extend({}); var t = new Twice(), p = new Plain(); t.retain(); p.retain();"
                                   "var dead = zq.Node.create(); dead.setRotation(1); dead.setPosition(1, 1); dead.getTag();"));
    drainPool();
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case values[] = {
        {"n.setRotation(30); n.getRotation()", "30"},
        {"n.setRotation(-1.5); n.getRotation()", "-1.5"},
        {"n.setRotation('12'); n.getRotation()", "12"},
        {"n.setPosition(3, 4.5); JSON.stringify(n.getPosition())", "{\"x\":3,\"y\":4.5}"},
        {"n.setPosition({x: 7, y: 8}); n.setPosition(2, -3); JSON.stringify(n.getPosition())", "{\"x\":2,\"y\":-3}"},
        {"n.setScale(2, 3); n.getScaleX() + ',' + n.getScaleY()", "2,3"},
        {"n.setScale(4); n.getScaleX() + ',' + n.getScaleY()", "4,4"},
        // Getters of no arguments: numbers and truth values.
        {"n.setTag(-12); n.getTag() + ',' + typeof n.getTag()", "-12,number"},
        {"n.setVisible(false); var v = n.isVisible(); n.setVisible(true); v + ',' + n.isVisible()", "false,true"},
        {"n.setRotation(2.25); n.getRotation() === 2.25", "true"},
        // Another class than the one the last call found, and back.
        {"s.setRotation(45); n.setRotation(7); s.setRotation(46); s.getRotation() + ',' + n.getRotation()", "46,7"},
        {"s.setPosition(5, 6); n.setPosition(8, 9); s.setPosition(10, 11);"
         " JSON.stringify(s.getPosition()) + JSON.stringify(n.getPosition())",
         "{\"x\":10,\"y\":11}{\"x\":8,\"y\":9}"},
        // Objects of script subclasses, with a setter the subclass overrides.
        {"t.setRotation(5); p.setRotation(6); p.setPosition(1, 2); t.getRotation() + ',' + p.getRotation() + ','"
         " + JSON.stringify(p.getPosition())",
         "10,6,{\"x\":1,\"y\":2}"},
    };
    for (const Case& row : values) EXPECT_EQ(evalToString(row.script), row.expected) << row.script;
    const FailureCase cases[] = {
        {"n.setRotation(NaN)", "js_talvik2dx_Node_setRotation : Error processing arguments", true},
        {"n.setPosition(NaN, 2)", "Error processing arguments", true},
        {"n.setPosition(1, NaN)", "Error processing arguments", true},
        // An overload of two numbers that does not convert leaves no form.
        {"n.setScale(1, NaN)", "js_talvik2dx_Node_setScale : wrong number of arguments", false},
        {"n.setRotation(1, 2)", "js_talvik2dx_Node_setRotation : wrong number of arguments: 2, was expecting 1", false},
        {"n.setPosition(1, 2, 3)", "wrong number of arguments: 3, was expecting 1", false},
        {"zq.Node.prototype.setRotation.call(new zq.EventCustom('x'), 1)",
         "js_talvik2dx_Node_setRotation : Invalid Native Object", true},
        {"zq.Node.prototype.setPosition.call(new zq.EventCustom('x'), 1, 2)", "Invalid Native Object", false},
        {"zq.Node.prototype.setRotation.call({}, 1)", "js_talvik2dx_Node_setRotation : Invalid Native Object", true},
        {"dead.setRotation(2)", "js_talvik2dx_Node_setRotation : Invalid Native Object", true},
        {"dead.setPosition(2, 3)", "Invalid Native Object", false},
        {"dead.getTag()", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
        {"n.getTag(1)", "js_talvik2dx_Node_getTag : wrong number of arguments: 1, was expecting 0", false},
        {"zq.Node.prototype.getTag.call(new zq.EventCustom('x'))", "js_talvik2dx_Node_getTag : Invalid Native Object",
         true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("n.getRotation() + ' ' + JSON.stringify(n.getPosition())"), "7 {\"x\":8,\"y\":9}");
    ASSERT_TRUE(core()->evalString("n.release(); s.release(); t.release(); p.release();"));
}

// A native released to zero while frees are held is still reachable from its script object, and no call may
// use it: number calls are refused as the others are.
TEST_F(GeneratedBindings, NumberCallsRefuseANativeReleasedToZero) {
    ASSERT_TRUE(core()->evalString("var z = zq.Node.create(); z.retain(); z.setRotation(3); z.setPosition(1, 1); z.getTag();"));
    drainPool();
    talvik2d::Ref::holdFrees();
    ASSERT_TRUE(core()->evalString("z.release();"));
    const FailureCase cases[] = {
        {"z.setRotation(8)", "js_talvik2dx_Node_setRotation : Invalid Native Object", true},
        {"z.setPosition(4, 5)", "Invalid Native Object", false},
        {"z.getTag()", "js_talvik2dx_Node_getTag : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(talvik2d::Ref::heldFreeCount(), 1u);
    talvik2d::Ref::endHoldFrees();
}

// What lets a call read its native from the object's slots: the class and type the last full lookup found, under
// the registry generation it found them in, while no collection has left the slots unsure.
TEST_F(GeneratedBindings, SlotsAnswerOnlyForTheClassAndTypeLastFound) {
    ASSERT_TRUE(core()->evalString("var a = new zq.Node(), b = new zq.Node(); a.retain(); b.retain(); a.setTag(1);"
                                   "var e = new zq.EventCustom('x');"
                                   "var gone = zq.Node.create(); gone.setTag(1);"));
    drainPool();
    auto object = [&](const char* name) {
        JS::RootedValue v(cx());
        EXPECT_TRUE(JS_GetProperty(cx(), global(), name, &v));
        return &v.toObject();
    };
    auto nodeOf = [](JSObject* obj) { return talvik2d::jsb::matchedNative<talvik2d::Node>(obj); };
    talvik2d::Node* a = nodeOf(object("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getTag(), 1);
    EXPECT_NE(nodeOf(object("b")), nullptr);
    EXPECT_EQ(nodeOf(object("e")), nullptr);
    EXPECT_EQ(nodeOf(object("gone")), nullptr);
    // A plain object whose second and third properties hold the bits of a native and of its type is no bound
    // object: its class has no such slots.
    ASSERT_TRUE(core()->evalString("var forged = {p: 0, q: 0, r: 0};"));
    auto bitsOf = [](const void* pointer) {
        uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return JS::DoubleValue(value);
    };
    JS::RootedObject forged(cx(), object("forged"));
    JS::RootedValue native(cx(), bitsOf(talvik2d::jsb::nativeKey(a)));
    JS::RootedValue type(cx(), bitsOf(talvik2d::jsb::MatchedType<talvik2d::Node>::type));
    ASSERT_TRUE(JS_SetProperty(cx(), forged, "q", native) && JS_SetProperty(cx(), forged, "r", type));
    EXPECT_EQ(nodeOf(forged), nullptr);
    EXPECT_EQ(thrownMessage("zq.Node.prototype.setRotation.call(forged, 5)"),
              "js_talvik2dx_Node_setRotation : Invalid Native Object");
    EXPECT_EQ(a->getRotation(), 0.0f);
    talvik2d::jsb_native_slots_unsure = true;
    EXPECT_EQ(nodeOf(object("a")), nullptr);
    talvik2d::jsb_native_slots_unsure = false;
    ++talvik2d::jsb_type_generation_counter;
    EXPECT_EQ(nodeOf(object("a")), nullptr);
    // The next full lookup finds it again.
    EXPECT_EQ(evalToString("a.getTag()"), "1");
    EXPECT_EQ(nodeOf(object("a")), a);
    ASSERT_TRUE(core()->evalString("a.release(); b.release();"));
}

// Every generated class has its prototype functions; every method called on the bare prototype, on a plain
// object and on an object of another bound class raises its own "<binding> : Invalid Native Object".
TEST_F(GeneratedBindings, ManifestSmoke) { EXPECT_EQ(manifestSmoke(TALVIK_CORE_MANIFEST, 400), "clean true"); }

TEST_F(GeneratedBindings, TwoRestartsInARowLeaveNothingOfTheOldRuntime) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(core()->evalString("var keep = zq.Director.getInstance().getEventDispatcher(); keep.mark = 1;"));
        core()->cleanup();
        EXPECT_EQ(talvik2d::jsb_find_type(typeid(talvik2d::Node).name()), nullptr);
        core()->addRegistrationCallback(&js_talvik2dx_register_module);
        startHost();
        ASSERT_TRUE(core()->evalString(readText(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_boot.js").c_str()));
        compactingGC();
        EXPECT_EQ(evalToString("var e = zq.Director.getInstance().getEventDispatcher(); typeof e.mark + e._className"),
                  "undefinedEventDispatcher");
        EXPECT_EQ(evalToString("var S = zq.Node.extend({}); var s = new S(); s.setTag(3); s.getTag()"), "3");
    }
}

} // namespace

namespace {

TEST_F(GeneratedBindings, NodeLifecycleCallbacksRunAndAThrowDoesNotStopTheExit) {
    ASSERT_TRUE(core()->evalString("var life = []; var node = new zq.Node();"
                                   "node.setOnEnterCallback(function () { life.push(this === node); });"
                                   "node.setOnExitCallback(function () { throw new Error('exit broke'); });"
                                   "node.setonEnterTransitionDidFinishCallback(null);"));
    JS::RootedValue value(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "node", &value));
    auto* node = talvik2d::jsb::nativeAs<talvik2d::Node>(talvik2d::jsb_proxy_for_js(&value.toObject()));
    ASSERT_NE(node, nullptr);
    compactingGC();
    node->onEnter();
    node->onEnterTransitionDidFinish();
    std::string log = captureLog([&] { node->onExit(); });
    EXPECT_EQ(evalToString("life.join() + ',' + node.isRunning()"), "true,false");
    EXPECT_NE(log.find("exit broke"), std::string::npos) << log;
}

} // namespace

namespace {

TEST_F(GeneratedBindings, ScriptOverridesOfTheLifeCycleReachTheEngineThroughSuper) {
    ASSERT_TRUE(core()->evalString("var calls = []; var Hero = zq.Node.extend({"
                                   " onEnter: function () { calls.push('enter'); this._super(); },"
                                   " cleanup: function () { calls.push('cleanup'); this._super(); } });"
                                   "var hero = new Hero(); var plain = new zq.Node(); var root = new zq.Node();"
                                   "root.addChild(hero); root.addChild(plain); root.onEnter();"
                                   "root.removeChild(hero, true); root.removeChild(plain, true);"));
    // The override ran once per event, _super reached the engine (the node runs), and a node without
    // overrides is not handed to the script.
    EXPECT_EQ(evalToString("calls.join() + ',' + plain.isRunning() + ',' + root.isRunning()"),
              "enter,cleanup,false,true");
}

} // namespace
