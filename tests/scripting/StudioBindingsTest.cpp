// The scene-editor module (zqs) over a running director at 60 steps a second: its classes and prototype
// chains, the key frames, timelines and the timeline action with its ranges and callbacks, the loader and the
// extension-data component, bones and skeletons, the failure texts, and scripts that pull things away from
// under a playing animation or a loading file.
#include <string>
#include <vector>

#include "DirectorBindingsFixture.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "editor-support/scene-editor/timeline/Timeline.h"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_manual.h"
#include "studio_auto.hpp"

namespace studio_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

// A root with a tagged node below it: the node moves from (0, 0) to (30, 60) over 30 frames, an event at
// frame 10, and a named range "drop" over the whole walk.
const char* const kTitleXml = R"(<GameFile>
  <PropertyGroup Name="title" Type="Node" ID="title-1" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="30" Speed="1.0000">
        <Timeline ActionTag="7" Property="Position">
          <PointFrame FrameIndex="0" X="0" Y="0" />
          <PointFrame FrameIndex="30" X="30" Y="60" />
        </Timeline>
        <Timeline ActionTag="7" Property="FrameEvent">
          <EventFrame FrameIndex="10" Value="ping" />
        </Timeline>
      </Animation>
      <AnimationList>
        <AnimationInfo Name="drop" StartIndex="0" EndIndex="30" />
      </AnimationList>
      <ObjectData Name="Root" ctype="GameNodeObjectData">
        <Size X="96" Y="96" />
        <Children>
          <AbstractNodeData Name="logo" ActionTag="7" Tag="3" ctype="SingleNodeObjectData">
            <Children>
              <AbstractNodeData Name="inner" ctype="SingleNodeObjectData" />
            </Children>
          </AbstractNodeData>
          <AbstractNodeData Name="side" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
)";

// A JSON scene: a root with a named child holding one of its own.
const char* const kTitleJson = R"({"textures": [], "nodeTree": {"classname": "Node", "options": {"tag": 1},
    "children": [{"classname": "Node", "options": {"name": "logo", "tag": 3, "x": 30}, "children": [
        {"classname": "Node", "options": {"tag": 4}, "children": []}]}]}})";

class StudioBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        director->setFixedDeltaTime(1.0f / 60.0f);
        talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
        flatbuffers::FlatBufferBuilder* builder = converter->convertText(kTitleXml, false);
        ASSERT_NE(builder, nullptr);
        writeFile("title.xml", kTitleXml);
        writeFile("title.zxb",
                  std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize()));
        converter->releaseBuilder();
        writeFile("scenes/title.json", kTitleJson);
        ASSERT_TRUE(core()->evalString("var logged = []; function note(t) { logged.push(t); }"));
    }
    void TearDown() override {
        talvik2d::ZXLoader::destroyInstance();
        DirectorBindings::TearDown();
    }
    template <size_t N> void expectFails(const FailureCase (&cases)[N]) { expectFailures(cases); }
};

TEST_F(StudioBindings, EveryClassAnswersAndEveryMethodOnABarePrototypeReportsItsOwnName) {
    EXPECT_EQ(manifestSmoke(TALVIK_STUDIO_MANIFEST, 200), "clean true");
}

TEST_F(StudioBindings, PrototypeChainsNamesAndExtension) {
    const ResultCase cases[] = {
        {"Object.getPrototypeOf(zqs.BoneNode.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(zqs.SkeletonNode.prototype) === zqs.BoneNode.prototype", "true"},
        {"Object.getPrototypeOf(zqs.ActionTimeline.prototype) === zq.Action.prototype", "true"},
        {"Object.getPrototypeOf(zqs.ComExtensionData.prototype) === zq.Component.prototype", "true"},
        {"Object.getPrototypeOf(zqs.RotationSkewFrame.prototype) === zqs.SkewFrame.prototype", "true"},
        {"['Visible', 'Texture', 'Rotation', 'Skew', 'Position', 'Scale', 'AnchorPoint', 'InnerAction', 'Color',"
         " 'Alpha', 'Event', 'ZOrder', 'BlendFunc'].every(function (k) {"
         "  return Object.getPrototypeOf(zqs[k + 'Frame'].prototype) === zqs.Frame.prototype; })",
         "true"},
        {"[zqs.Frame, zqs.Timeline, zqs.ActionTimelineData, zqs.ZXLoader].map(function (c) {"
         "  return Object.getPrototypeOf(c.prototype) === Object.prototype; }).join()",
         "true,true,true,true"},
        {"[zqs.ZXLoader.prototype.__is_ref, zqs.Timeline.prototype.__is_ref, zqs.Frame.prototype.__nativeObj].join()",
         "false,true,true"},
        {"[zqs.RotationSkewFrame.prototype._className, zqs.ZXLoader.prototype._className].join()",
         "RotationSkewFrame,ZXLoader"},
        {"['BoneNode', 'SkeletonNode', 'Timeline', 'ActionTimeline', 'ScaleFrame'].map(function (k) {"
         "  return typeof zqs[k].extend; }).join()",
         "function,function,undefined,undefined,undefined"},
        // A script class on a bone gets its native bone when its ctor runs; _ctor sees the arguments.
        {"var Arm = zqs.BoneNode.extend({_ctor: function (a, b) { this.got = a + b; }});"
         "var arm = new Arm(2, 3); [arm.got, arm instanceof zqs.BoneNode, arm.getDebugDrawLength()].join()",
         "5,true,50"},
        {"var Rig = zqs.SkeletonNode.extend({ctor: function () { this._super(); this.made = 1; }});"
         "var rig = new Rig(); [rig.made, String(rig.getBoneNode('x')), rig.getChildBones().length].join()",
         "1,null,0"},
        {"var t = new zqs.Timeline(1, 2); t.getFrames().length", "0"},
        {"var seen; zqs.Timeline.prototype._ctor = function (a, b) { seen = [a, b].join(); };"
         "new zqs.Timeline(4, 'x'); delete zqs.Timeline.prototype._ctor; seen",
         "4,x"},
    };
    expectResults(cases);
    expectRefused("new zqs.ZXLoader()");
}

TEST_F(StudioBindings, FrameKindsConvertTheirValues) {
    const ResultCase cases[] = {
        {"var a = zqs.AlphaFrame.create(); a.setAlpha(300); a.getAlpha()", "44"},
        {"var a = zqs.AlphaFrame.create(); a.setAlpha(-1); a.getAlpha()", "255"},
        {"var p = zqs.PositionFrame.create(); p.setPosition({x: 3}); [p.getX(), p.getY()].join()", "3,NaN"},
        {"var p = zqs.PositionFrame.create(); p.setX(2); p.setY(-4); JSON.stringify(p.getPosition())",
         "{\"x\":2,\"y\":-4}"},
        {"var c = zqs.ColorFrame.create(); c.setColor({r: 256, g: -1, b: 3.9}); JSON.stringify(c.getColor())",
         "{\"r\":0,\"g\":255,\"b\":3}"},
        {"var t = zqs.TextureFrame.create(); t.setTextureName(12); t.getTextureName()", "12"},
        {"var r = zqs.RotationFrame.create(); r.setRotation('1.5'); r.getRotation()", "1.5"},
        {"var f = zqs.VisibleFrame.create(); [String(f.getNode()), String(f.getTimeline())].join()", "null,null"},
        {"var s = zqs.ScaleFrame.create(); s.setScaleX(2); s.setScaleY(3); var k = s.clone();"
         "[k !== s, k instanceof zqs.ScaleFrame, k.getScaleX(), k.getScaleY()].join()",
         "true,true,2,3"},
        {"var s = zqs.ScaleFrame.create(); s.setScale(4); [s.getScaleX(), s.getScaleY()].join()", "4,4"},
        {"var q = zqs.RotationSkewFrame.create(); q.setSkewX(7); q.setFrameIndex(9);"
         "[q.getSkewX(), q.getFrameIndex(), q instanceof zqs.SkewFrame].join()",
         "7,9,true"},
        {"new zqs.VisibleFrame(true).isVisible()", "true"},
        {"var i = zqs.InnerActionFrame.create(); i.setStartFrameIndex(2); i.setEnterWithName(true);"
         "i.setStartFrameIndex(5); [i.getStartFrameIndex(), typeof i.setEndFrameIndex(1)].join()",
         "2,undefined"},
        {"var i = zqs.InnerActionFrame.create(); i.setInnerActionType(7); i.setSingleFrameIndex(-3);"
         "[i.getInnerActionType(), i.getSingleFrameIndex()].join()",
         "7,-3"},
        {"var e = new zqs.EventFrame(); var before = e.isEnterWhenPassed(); e.init();"
         "[before, e.isEnterWhenPassed(), zqs.EventFrame.create().isEnterWhenPassed()].join()",
         "false,true,true"},
        {"var b = zqs.BlendFuncFrame.create(); b.setBlendFunc({src: 1, dst: 771}); JSON.stringify(b.getBlendFunc())",
         "{\"src\":1,\"dst\":771}"},
        {"var z = zqs.ZOrderFrame.create(); z.setZOrder('-8'); z.getZOrder()", "-8"},
        {"var f = zqs.PositionFrame.create(); f.setTween(0); f.setTweenType(3); [f.isTween(), f.getTweenType()].join()",
         "false,3"},
        // A node given to a frame is the node's own class when it comes back.
        {"var f = zqs.AlphaFrame.create(); var s = new zq.Sprite(); f.setNode(s); f.getNode() === s", "true"},
        {"var f = zqs.AlphaFrame.create(); f.setNode(new zq.Node()); f.setNode(null); String(f.getNode())", "null"},
    };
    expectResults(cases);
}

TEST_F(StudioBindings, FrameFailures) {
    const FailureCase cases[] = {
        {"zqs.PositionFrame.create().setPosition(5)",
         "js_talvik2dx_studio_PositionFrame_setPosition : Error processing arguments", true},
        {"zqs.AlphaFrame.create().apply(NaN)", "js_talvik2dx_studio_Frame_apply : Error processing arguments", true},
        {"zqs.AlphaFrame.create().apply(undefined)", "js_talvik2dx_studio_Frame_apply : Error processing arguments",
         true},
        {"zqs.TextureFrame.create().setTextureName(null)",
         "js_talvik2dx_studio_TextureFrame_setTextureName : Error processing arguments", true},
        {"zqs.AlphaFrame.create().setNode('n')", "js_talvik2dx_studio_Frame_setNode : Error processing arguments",
         true},
        {"zqs.AlphaFrame.create().setNode({})", "Invalid Native Object", true},
        // A bound object of another class is no node.
        {"zqs.AlphaFrame.create().setNode(zqs.Timeline.create())",
         "js_talvik2dx_studio_Frame_setNode : Error processing arguments", true},
        {"zqs.AlphaFrame.create().getFrameIndex(1)",
         "js_talvik2dx_studio_Frame_getFrameIndex : wrong number of arguments: 1, was expecting 0", false},
        {"zqs.VisibleFrame.create(true)", "js_talvik2dx_studio_VisibleFrame_create : wrong number of arguments", false},
        {"new zqs.Frame()", "Constructor for the requested class is not available, please refer to the API reference.",
         false},
        {"zqs.ColorFrame.create().setColor(3)", "js_talvik2dx_studio_ColorFrame_setColor : Error processing arguments",
         true},
    };
    expectFails(cases);
}

TEST_F(StudioBindings, TimelinesAndTheActionFromScripts) {
    const ResultCase cases[] = {
        {"var t = zqs.Timeline.create(); t.addFrame(zqs.PositionFrame.create()); t.addFrame(zqs.AlphaFrame.create());"
         "t.getFrames().map(function (f) { return f._className; }).join()",
         "PositionFrame,AlphaFrame"},
        {"var t = zqs.Timeline.create(); var f = zqs.AlphaFrame.create(); t.addFrame(f);"
         "[t.getFrames()[0] === f, f.getTimeline() === t].join()",
         "true,true"},
        {"var t = zqs.Timeline.create(); var a = zqs.AlphaFrame.create(), b = zqs.ScaleFrame.create(); t.addFrame(a);"
         "t.insertFrame(b, 0); t.removeFrame(a); t.addFrame(null);"
         "[t.getFrames().length, t.getFrames()[0] === b, String(a.getTimeline())].join()",
         "1,true,null"},
        {"zqs.ActionTimeline.create().getTimelines().length", "0"},
        {"var t = zqs.Timeline.create(); [String(t.getNode()), String(t.getActionTimeline())].join()", "null,null"},
        {"var t = zqs.Timeline.create(); t.setActionTag(9); var a = zqs.ActionTimeline.create(); a.addTimeline(t);"
         "[a.getTimelines()[0] === t, t.getActionTimeline() === a, t.clone().getActionTag()].join()",
         "true,true,9"},
        {"var a = zqs.ActionTimeline.create(); a.setDuration(20); a.gotoFrameAndPlay(0, true);"
         "[a.isPlaying(), a.getStartFrame(), a.getEndFrame()].join()",
         "true,0,20"},
        {"var a = zqs.ActionTimeline.create(); a.setDuration(20); a.gotoFrameAndPlay(2, 10, false);"
         "[a.getStartFrame(), a.getEndFrame(), a.getCurrentFrame()].join()",
         "2,10,2"},
        {"var a = zqs.ActionTimeline.create(); a.setDuration(20); a.gotoFrameAndPlay(2, 10, 5, false);"
         "a.pause(); [a.isPlaying(), a.getCurrentFrame()].join()",
         "false,5"},
        {"var a = zqs.ActionTimeline.create(); a.setTimeSpeed('2'); a.getTimeSpeed()", "2"},
        {"var a = zqs.ActionTimeline.create(); a.addAnimationInfo({name: 7, startIndex: '3', endIndex: 7.9});"
         "[a.isAnimationInfoExists('7'), JSON.stringify(a.getAnimationInfo(7))].join()",
         "true,{\"name\":\"7\",\"startIndex\":3,\"endIndex\":7}"},
        {"var a = zqs.ActionTimeline.create(); a.addAnimationInfo({name: 'far', startIndex: -1e12, endIndex: 1e12});"
         "var i = a.getAnimationInfo('far'); [i.startIndex, i.endIndex].join()",
         "-2147483648,2147483647"},
        {"var a = zqs.ActionTimeline.create(); a.addAnimationInfo({name: 'x', startIndex: 0, endIndex: 1});"
         "a.removeAnimationInfo('x'); a.isAnimationInfoExists('x')",
         "false"},
        {"var d = zqs.ActionTimelineData.create('12'); d.setActionTag(d.getActionTag() + 1); d.getActionTag()", "13"},
        {"var d = new zqs.ActionTimelineData(); [d.getActionTag(), d.init(4), d.getActionTag()].join()", "0,true,4"},
        {"var a = zqs.ActionTimeline.create(); a.addFrameEndCallFunc(3, 'k', null); a.removeFrameEndCallFunc(3, 'k');"
         "a.removeFrameEndCallFuncs(3); a.clearFrameEndCallFuncs(); a.init()",
         "true"},
    };
    expectResults(cases);
}

TEST_F(StudioBindings, TimelineFailures) {
    const FailureCase cases[] = {
        {"zqs.Timeline.create().gotoFrame()",
         "js_talvik2dx_studio_Timeline_gotoFrame : wrong number of arguments: 0, was expecting 1", false},
        {"zqs.Timeline.create().setNode({})", "Invalid Native Object", true},
        {"zqs.Timeline.create().insertFrame(zqs.AlphaFrame.create(), undefined)",
         "js_talvik2dx_studio_Timeline_insertFrame : Error processing arguments", true},
        {"zqs.ActionTimeline.create().gotoFrameAndPlay(0, 1, 2, 3, 4)",
         "js_talvik2dx_studio_ActionTimeline_gotoFrameAndPlay : wrong number of arguments", false},
        {"zqs.ActionTimeline.create().gotoFrameAndPlay('abc')",
         "js_talvik2dx_studio_ActionTimeline_gotoFrameAndPlay : wrong number of arguments", false},
        {"zqs.ActionTimeline.create().setTimeSpeed(undefined)",
         "js_talvik2dx_studio_ActionTimeline_setTimeSpeed : Error processing arguments", true},
        {"zqs.ActionTimeline.create().play(null, true)",
         "js_talvik2dx_studio_ActionTimeline_play : Error processing arguments", true},
        {"zqs.ActionTimeline.create().addAnimationInfo('walk')",
         "js_talvik2dx_studio_ActionTimeline_addAnimationInfo : Error processing arguments", true},
        {"zqs.ActionTimeline.create().addAnimationInfo({name: 'w', startIndex: NaN, endIndex: 1})",
         "js_talvik2dx_studio_ActionTimeline_addAnimationInfo : Error processing arguments", true},
        {"zqs.ActionTimeline.create().getAnimationInfo()",
         "js_talvik2dx_studio_ActionTimeline_getAnimationInfo : wrong number of arguments: 0, was expecting 1", false},
        {"zqs.ActionTimeline.create().setAnimationEndCallFunc(undefined, function () {})",
         "js_talvik2dx_studio_ActionTimeline_setAnimationEndCallFunc : Error processing arguments", true},
        {"zqs.ActionTimeline.prototype.isAnimationInfoExists.call(zqs.Timeline.create(), 'x')",
         "js_talvik2dx_studio_ActionTimeline_IsAnimationInfoExists : Invalid Native Object", true},
        {"zqs.ActionTimelineData.create()", "js_talvik2dx_studio_ActionTimelineData_create : wrong number of arguments",
         false},
        {"zqs.ActionTimelineData.create('x')",
         "js_talvik2dx_studio_ActionTimelineData_create : Error processing arguments", true},
        {"zqs.Timeline.create(1)", "js_talvik2dx_studio_Timeline_create : wrong number of arguments", false},
    };
    expectFails(cases);
}

// The animation of the converted file on its loaded tree, stepped at 1/60 s: the event fires once with its
// frame's own class, a named range loops, and the end callbacks run in their order.
TEST_F(StudioBindings, LoadedTimelinePlaysWithEventsRangesAndEndCallbacks) {
    ASSERT_TRUE(core()->evalString(R"JS(
var root = zqs.ZXLoader.createNode('title.zxb');
var logo = root.getChildByName('logo');
var action = zqs.ZXLoader.createTimeline('title.zxb');
action.setFrameEventCallFunc(function (frame) {
    note('event ' + frame.getEvent() + ' ' + (frame instanceof zqs.EventFrame) + ' at ' + action.getCurrentFrame());
});
action.setLastFrameCallFunc(function () { note('last ' + action.getCurrentFrame()); });
action.addFrameEndCallFunc(20, 'mid', function () { note('frame 20 y ' + logo.getPositionY()); });
scene.addChild(root);
director.runWithScene(scene);
root.runAction(action);
action.play('drop', true);
)JS"));
    // Each lap is the 31 frames 0 to 30, then a jump back to 0.
    frames(75);
    EXPECT_EQ(evalToString("logged.join('\\n')"), "event ping true at 10\n"
                                                  "frame 20 y 40\n"
                                                  "last 30\n"
                                                  "event ping true at 10\n"
                                                  "frame 20 y 40\n"
                                                  "last 30\n"
                                                  "event ping true at 10");
    EXPECT_EQ(evalToString("[action.getDuration(), JSON.stringify(action.getAnimationInfo('drop'))].join()"),
              "30,{\"name\":\"drop\",\"startIndex\":0,\"endIndex\":30}");
    // A second timeline from the same name is a new action with its own timelines.
    EXPECT_EQ(evalToString("var again = zqs.ZXLoader.createTimeline('title.zxb');"
                           "[again !== action, again.getTimelines().length, again.getTimelines()[0] !== "
                           "action.getTimelines()[0]].join()"),
              "true,2,true");
}

TEST_F(StudioBindings, CallbacksThatThrowOrAreClearedLeaveTheAnimationRunning) {
    ASSERT_TRUE(core()->evalString(R"JS(
var root = zqs.ZXLoader.createNode('title.zxb');
var action = zqs.ZXLoader.createTimeline('title.zxb');
var calls = 0;
action.setFrameEventCallFunc(function () { calls++; throw new Error('event broke'); });
scene.addChild(root);
director.runWithScene(scene);
root.runAction(action);
action.gotoFrameAndPlay(0, true);
)JS"));
    std::string log = captureLog([&] { frames(45); });
    EXPECT_EQ(evalToString("[calls, action.isPlaying(), action.getCurrentFrame()].join()"), "2,true,13");
    size_t reports = 0;
    for (size_t at = log.find("event broke"); at != std::string::npos; at = log.find("event broke", at + 1)) ++reports;
    EXPECT_EQ(reports, 2u) << log;
    // Null, undefined and a number clear the callback alike.
    ASSERT_TRUE(core()->evalString("action.setFrameEventCallFunc(null);"));
    frames(31);
    ASSERT_TRUE(core()->evalString("action.setFrameEventCallFunc(function () { calls += 10; });"
                                   "action.setFrameEventCallFunc(undefined);"));
    frames(31);
    ASSERT_TRUE(core()->evalString("action.setFrameEventCallFunc(function () { calls += 100; });"
                                   "action.setFrameEventCallFunc(5);"));
    frames(31);
    EXPECT_EQ(evalToString("calls"), "2");

    // A per-node callback that throws is reported once a node, and the file loads whole.
    log = captureLog([&] {
        EXPECT_EQ(evalToString("var seen = 0; var r = zqs.ZXLoader.createNode('title.zxb', function (n) {"
                               "  seen++; throw new Error('node broke'); });"
                               "[seen, r.getChildrenCount(), r.getChildByName('logo').getChildrenCount()].join()"),
                  "3,2,1");
    });
    reports = 0;
    for (size_t at = log.find("node broke"); at != std::string::npos; at = log.find("node broke", at + 1)) ++reports;
    EXPECT_EQ(reports, 3u) << log;
}

TEST_F(StudioBindings, LoaderFunctions) {
    const ResultCase cases[] = {
        // JSON scenes: from a file (the loader's JSON path set first when it records one), and from text.
        {"var l = zqs.ZXLoader.getInstance(); l.setRecordJsonPath(true); var r = l.createNodeFromJson("
         "'scenes/title.json'); [r.getChildByTag(3).getPositionX(), r.getChildByTag(3).getChildrenCount(),"
         " l.getJsonPath()].join()",
         "30,1,scenes/"},
        {"var r = zqs.ZXLoader.getInstance().loadNodeWithFile('scenes/title.json');"
         "[r.getTag(), r.getChildByTag(3).getChildByTag(4).getTag()].join()",
         "1,4"},
        {"var r = zqs.ZXLoader.getInstance().loadNodeWithContent("
         "zq.FileUtils.getInstance().getStringFromFile('scenes/title.json')); r.getChildrenCount()",
         "1"},
        {"String(zqs.ZXLoader.getInstance().loadNodeWithFile('scenes/absent.json'))", "null"},
        {"[zqs.ZXLoader.prototype.createNodeFromJson.length, zqs.ZXLoader.prototype.loadNodeWithContent.length].join()",
         "1,1"},
        {"zqs.ZXLoader.getInstance() === zqs.ZXLoader.getInstance()", "true"},
        {"var l = zqs.ZXLoader.getInstance(); var first = l.isRecordJsonPath(); l.setRecordJsonPath(0);"
         "[first, l.isRecordJsonPath()].join()",
         "true,false"},
        {"var l = zqs.ZXLoader.getInstance(); l.setJsonPath(5); l.getJsonPath()", "5"},
        {"String(zqs.ZXLoader.createNode('title.txt'))", "null"},
        {"String(zqs.ZXLoader.createNode('title.json', function () {}))", "null"},
        {"String(zqs.ZXLoader.createNode(12))", "null"},
        {"String(zqs.ZXLoader.createTimeline('title.png'))", "null"},
        {"var r = zqs.ZXLoader.createNode('title.zxb', null);"
         "[r.getChildrenCount(), r.getChildByName('logo').getTag()].join()",
         "2,3"},
        {"var names = []; var r = zqs.ZXLoader.createNode('title.zxb', function (n) { names.push(n.getName()); });"
         "names.join()",
         "inner,logo,side"},
        // A per-node callback is held for the load only; an action's callbacks while they are installed.
        {"zqs.ZXLoader.createNode('title.zxb', function () {}); jsb.nativeRefCount(zqs.ZXLoader)", "0"},
        {"var a = zqs.ActionTimeline.create(); a.setFrameEventCallFunc(function () {}); var held = "
         "jsb.nativeRefCount(a);"
         "a.setFrameEventCallFunc(null); [held > 0, jsb.nativeRefCount(a)].join()",
         "true,0"},
        {"var r = zqs.ZXLoader.getInstance().createNodeWithFlatBuffersFile('title.zxb'); r.getContentSize().width",
         "96"},
        {"zqs.ZXLoader.getInstance().nodeWithFlatBuffersFile('title.zxb').getChildByName('side').getName()", "side"},
        {"var r = zqs.ZXLoader.createNodeWithVisibleSize('title.zxb'); [r.getContentSize().width, "
         "r.getContentSize().height].join()",
         "96,96"},
        {"zqs.ZXLoader.getInstance().bindCallback('go', 'Click', null, new zq.Node())", "false"},
        // The editor's own project, converted in memory.
        {"var r = zqs.ZXLoader.getInstance().createNodeWithFlatBuffersForSimulator('title.xml');"
         "[r.getChildrenCount(), r.getChildByName('logo').getComponent('ComExtensionData').getActionTag()].join()",
         "2,7"},
        {"String(zqs.ZXLoader.getInstance().createNodeWithFlatBuffersForSimulator('absent.xml'))", "null"},
        {"zqs.ZXLoader.getInstance().init(); zqs.ZXLoader.createNode('title.zxb').getChildrenCount()", "2"},
        // The loader's components: a tag record made on first use when the component was made by new.
        {"var e = new zqs.ComExtensionData(); var before = e.getActionTag(); e.setActionTag(5);"
         "[before, e.getActionTag()].join()",
         "0,5"},
        {"var e = zqs.ComExtensionData.create(); var p = e.getCustomProperty(); e.setCustomProperty(12);"
         "[JSON.stringify(p), e.getCustomProperty(), e.getActionTag()].join()",
         "\"\",12,0"},
        {"var logo = zqs.ZXLoader.createNode('title.zxb').getChildByName('logo');"
         "logo.getComponent('ComExtensionData').getActionTag()",
         "7"},
    };
    expectResults(cases);
}

TEST_F(StudioBindings, LoaderFailuresAndItsEnd) {
    const FailureCase cases[] = {
        {"zqs.ZXLoader.createNode(undefined)", "js_talvik2dx_studio_ZXLoader_createNode : wrong number of arguments",
         false},
        {"zqs.ZXLoader.createNode()", "js_talvik2dx_studio_ZXLoader_createNode : wrong number of arguments", false},
        {"zqs.ZXLoader.createNodeWithVisibleSize(true, null)",
         "js_talvik2dx_studio_ZXLoader_createNodeWithVisibleSize : wrong number of arguments", false},
        {"zqs.ZXLoader.createTimeline('a.zxb', 1)",
         "js_talvik2dx_studio_ZXLoader_createTimeline : wrong number of arguments", false},
        {"zqs.ZXLoader.getInstance(1)", "js_talvik2dx_studio_ZXLoader_getInstance : wrong number of arguments", false},
        {"zqs.ZXLoader.getInstance().nodeWithFlatBuffers({})",
         "js_talvik2dx_studio_ZXLoader_nodeWithFlatBuffers : Error processing arguments", true},
        {"zqs.ZXLoader.getInstance().nodeWithFlatBuffersForSimulator(1, 2)",
         "js_talvik2dx_studio_ZXLoader_nodeWithFlatBuffersForSimulator : wrong number of arguments: 2, was expecting 1",
         false},
        {"zqs.ZXLoader.getInstance().bindCallback('go', 'Click', 5, null)",
         "js_talvik2dx_studio_ZXLoader_bindCallback : Error processing arguments", true},
        {"zqs.ZXLoader.getInstance().bindCallback('go', 'Click', {}, null)", "Invalid Native Object", true},
        {"zqs.ComExtensionData.create(1)", "js_talvik2dx_studio_ComExtensionData_create : wrong number of arguments",
         false},
        // The loader is no engine object: an old script object stops answering once it is gone.
        {"var old = zqs.ZXLoader.getInstance(); zqs.ZXLoader.destroyInstance(); old.getJsonPath()",
         "js_talvik2dx_studio_ZXLoader_getJsonPath : Invalid Native Object", true},
    };
    expectFails(cases);
    EXPECT_EQ(evalToString("var a = zqs.ZXLoader.getInstance(); a.setJsonPath('kept'); zqs.ZXLoader.destroyInstance();"
                           "var b = zqs.ZXLoader.getInstance(); [a === b, JSON.stringify(b.getJsonPath())].join()"),
              "false,\"\"");
}

TEST_F(StudioBindings, BonesAndSkeletons) {
    const ResultCase cases[] = {
        {"zqs.BoneNode.create(100).getDebugDrawLength()", "100"},
        {"var b = zqs.BoneNode.create(); b === zqs.BoneNode.create() ? 'same' : b.getDebugDrawWidth()", "20"},
        {"var b = zqs.BoneNode.create(); var s1 = new zq.Sprite(), s2 = new zq.Sprite(); s1.setName('a');"
         "s2.setName('3'); b.addSkin(s1, true); b.addSkin(s2, false); var seen = [b.getVisibleSkins().length];"
         "b.displaySkin(3, true); seen.push(b.getVisibleSkins()[0] === s2);"
         "b.displaySkin('nobody', true); seen.push(b.getVisibleSkins().length);"
         "b.displaySkin(s1, false); seen.push(b.getVisibleSkins()[0] === s1, b.getSkins()[0] instanceof zq.Sprite);"
         "b.displaySkin(null, true); seen.push(b.getVisibleSkins().length); seen.join()",
         "1,true,0,true,true,0"},
        {"var b = zqs.BoneNode.create(); var s = new zq.Sprite(); b.addSkin(s, true, true);"
         "b.addSkin(new zq.Sprite(), true, true); [b.getSkins().length, b.getVisibleSkins().length].join()",
         "2,1"},
        {"var b = zqs.BoneNode.create(); b.setDebugDrawColor({r: 255, g: 0, b: 51, a: 255});"
         "JSON.stringify(b.getDebugDrawColor())",
         "{\"r\":255,\"g\":0,\"b\":51,\"a\":255}"},
        {"var b = zqs.BoneNode.create(); b.setBlendFunc({src: 1, dst: 1}); b.setDebugDrawEnabled(true);"
         "[JSON.stringify(b.getBlendFunc()), b.isDebugDrawEnabled()].join()",
         "{\"src\":1,\"dst\":1},true"},
        {"var k = zqs.SkeletonNode.create(); var arm = zqs.BoneNode.create(); arm.setName('arm'); k.addChild(arm);"
         "var hand = zqs.BoneNode.create(); hand.setName('hand'); arm.addChild(hand);"
         "[k.getBoneNode('hand') === hand, hand.getRootSkeletonNode() === k, Object.keys(k.getAllSubBonesMap()).sort()"
         ".join('+'), k.getAllSubBonesMap().arm === arm, k.getAllSubBones().length, arm.getChildBones()[0] === hand]"
         ".join()",
         "true,true,arm+hand,true,2,true"},
        {"JSON.stringify(zqs.SkeletonNode.create().getAllSubBonesMap())", "{}"},
        {"String(zqs.SkeletonNode.create().getBoneNode('none'))", "null"},
        // Skin groups: a map of bone to skin name; entries that are not text are skipped.
        {"var k = zqs.SkeletonNode.create(); var arm = zqs.BoneNode.create(); arm.setName('arm'); k.addChild(arm);"
         "var x = new zq.Sprite(), y = new zq.Sprite(); x.setName('x'); y.setName('y'); arm.addSkin(x, true);"
         "arm.addSkin(y, false); k.addSkinGroup('g', {arm: 'y', 1: 'x', other: 4}); k.changeSkins('g');"
         "var seen = [arm.getVisibleSkins()[0] === y]; k.changeSkins({arm: 'x'}); seen.push(arm.getVisibleSkins()[0] "
         "=== x);"
         "k.changeSkins(null); seen.push(arm.getVisibleSkins()[0] === x); seen.join()",
         "true,true,true"},
    };
    expectResults(cases);
}

TEST_F(StudioBindings, BoneAndSkeletonFailures) {
    const FailureCase cases[] = {
        {"zqs.BoneNode.create().getChildBones(1)",
         "js_talvik2dx_studio_BoneNode_getChildBones : wrong number of arguments", false},
        {"zqs.BoneNode.create('abc')", "js_talvik2dx_studio_BoneNode_create : wrong number of arguments", false},
        {"zqs.BoneNode.create().displaySkin(undefined, true)",
         "js_talvik2dx_studio_BoneNode_displaySkin : wrong number of arguments", false},
        {"zqs.BoneNode.create().addSkin({}, true)", "Invalid Native Object", true},
        {"zqs.BoneNode.create().addSkin(null, true)",
         "js_talvik2dx_studio_BoneNode_addSkin : wrong number of arguments", false},
        {"zqs.BoneNode.create().addSkin(5, true, false)",
         "js_talvik2dx_studio_BoneNode_addSkin : wrong number of arguments", false},
        {"zqs.BoneNode.create().setDebugDrawLength('x')",
         "js_talvik2dx_studio_BoneNode_setDebugDrawLength : Error processing arguments", true},
        {"zqs.BoneNode.create().setDebugDrawColor(1)",
         "js_talvik2dx_studio_BoneNode_setDebugDrawColor : Error processing arguments", true},
        {"zqs.SkeletonNode.create().changeSkins(true)",
         "js_talvik2dx_studio_SkeletonNode_changeSkins : wrong number of arguments", false},
        {"zqs.SkeletonNode.create().changeSkins()",
         "js_talvik2dx_studio_SkeletonNode_changeSkins : wrong number of arguments", false},
        {"zqs.SkeletonNode.create().addSkinGroup('g', 5)",
         "js_talvik2dx_studio_SkeletonNode_addSkinGroup : Error processing arguments", true},
        {"zqs.SkeletonNode.create().addSkinGroup(true, {})",
         "js_talvik2dx_studio_SkeletonNode_addSkinGroup : Error processing arguments", true},
        {"zqs.SkeletonNode.create(1)", "js_talvik2dx_studio_SkeletonNode_create : wrong number of arguments", false},
        {"zqs.SkeletonNode.prototype.getAllSubBonesMap.call(zqs.BoneNode.create())",
         "js_talvik2dx_studio_SkeletonNode_getAllSubBonesMap : Invalid Native Object", true},
        // ctor has no object to give a native to.
        {"zqs.BoneNode.prototype.ctor.call(5)", "js_talvik2dx_studio_BoneNode_ctor : Invalid Native Object", true},
    };
    expectFails(cases);
}

// Scripts that take away what a step, a callback or a load is using: every row runs clean under the
// sanitizers and leaves the engine answering.
TEST_F(StudioBindings, HostileScriptsPullThingsAwayMidStep) {
    const char* const scripts[] = {
        // The event removes its own timeline, then the action stops and the target leaves the scene.
        "var root = zqs.ZXLoader.createNode('title.zxb'); var a = zqs.ZXLoader.createTimeline('title.zxb');"
        "a.setFrameEventCallFunc(function (f) { a.removeTimeline(f.getTimeline()); root.stopAllActions();"
        "  root.removeFromParent(); note('gone'); });"
        "scene.addChild(root); director.runWithScene(scene); root.runAction(a); a.gotoFrameAndPlay(0, true);",
        // The last-frame callback ends the loader and clears every callback of the action.
        "var root = zqs.ZXLoader.createNode('title.zxb'); var a = zqs.ZXLoader.createTimeline('title.zxb');"
        "a.setLastFrameCallFunc(function () { zqs.ZXLoader.destroyInstance(); a.clearLastFrameCallFunc();"
        "  a.clearFrameEventCallFunc(); a.clearFrameEndCallFuncs(); note('last'); });"
        "a.addFrameEndCallFunc(30, 'k', function () { a.removeFrameEndCallFuncs(30); });"
        "scene.addChild(root); director.runWithScene(scene); root.runAction(a); a.gotoFrameAndPlay(0, true);",
        // A per-node callback ends the loader while it loads, and loads the same file again inside.
        "var depth = 0; var r = zqs.ZXLoader.createNode('title.zxb', function (n) { zqs.ZXLoader.destroyInstance();"
        "  if (depth++ < 2) zqs.ZXLoader.createNode('title.zxb', function () {}); });"
        "note(r.getChildrenCount() + ' ' + zqs.ZXLoader.getInstance().isRecordJsonPath());",
        // Links scripts set without the other side holding the frame or timeline, then that side goes while
        // an action the script keeps holds the frame and the timeline.
        "var keep = zqs.ActionTimeline.create(); keep.retain(); var holder = zqs.Timeline.create();"
        "keep.addTimeline(holder); var lf = zqs.AlphaFrame.create(); holder.addFrame(lf);"
        "lf.setTimeline(zqs.Timeline.create()); var lt = zqs.Timeline.create(); keep.addTimeline(lt);"
        "lt.setActionTimeline(zqs.ActionTimeline.create());",
        // Frames added and removed while the action plays them; the frames' timeline goes first.
        "var root = zqs.ZXLoader.createNode('title.zxb'); var a = zqs.ZXLoader.createTimeline('title.zxb');"
        "var t = a.getTimelines()[0]; var n = 0; a.addFrameEndCallFunc(5, 'edit', function () {"
        "  var fs = t.getFrames(); t.removeFrame(fs[0]); var p = zqs.PositionFrame.create(); p.setFrameIndex(3);"
        "  t.insertFrame(p, 0); a.removeTimeline(t); a.addTimeline(t); n++; });"
        "scene.addChild(root); director.runWithScene(scene); root.runAction(a); a.gotoFrameAndPlay(0, true);",
        // Bones renamed and removed under a skeleton, skins dropped from a bone.
        "var k = zqs.SkeletonNode.create(); k.retain(); var a = zqs.BoneNode.create(); a.setName('x'); k.addChild(a);"
        "var b = zqs.BoneNode.create(); b.setName('x'); k.addChild(b); b.setName('y'); a.removeFromParent();"
        "var s = new zq.Sprite(); b.addSkin(s, true); s.removeFromParent(); b.removeAllChildren();"
        "scene.addChild(k); director.runWithScene(scene);",
    };
    for (const char* script : scripts) {
        ASSERT_TRUE(core()->evalString("logged = [];"));
        EXPECT_TRUE(core()->evalString(script)) << script << "\n" << takeError();
        frames(65);
        drainPool();
        compactingGC();
        frames(2);
        EXPECT_EQ(evalToString("zqs.Timeline.create().getFrames().length"), "0") << script;
    }
    EXPECT_EQ(evalToString("[lf.getTimeline(), lt.getActionTimeline(), holder.getActionTimeline() === keep]"
                           ".map(String).join()"),
              "null,null,true");
    // The second bone of a taken name stays out of the name map, renamed or not, but is still the skeleton's;
    // the first one's removal takes its own entry.
    EXPECT_EQ(evalToString("[k.getBoneNode('y'), k.getBoneNode('x')].map(String).join() + ' ' + "
                           "(b.getRootSkeletonNode() === k) + ' ' + b.getSkins().length"),
              "null,null true 0");
    ASSERT_TRUE(core()->evalString("keep.release(); k.release();"));
}

// A host started twice more keeps no editor record or prototype of the runtime before.
TEST_F(StudioBindings, TwoRestartsInARowLeaveNothingOfTheOldRuntime) {
    for (int round = 0; round < 2; ++round) {
        // The loader outlives the host: its script object is made anew.
        ASSERT_TRUE(core()->evalString("zqs.ZXLoader.getInstance().mark = 1; scene.release();"));
        core()->cleanup();
        EXPECT_EQ(talvik2d::jsb_find_type(typeid(talvik2d::timeline::Timeline).name()), nullptr);
        EXPECT_EQ(talvik2d::jsb_find_type(typeid(talvik2d::ZXLoader).name()), nullptr);
        core()->addRegistrationCallback(&js_talvik2dx_register_module);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_core_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
        startHost();
        ASSERT_TRUE(core()->evalString(scripttest::readText(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_boot.js").c_str()));
        ASSERT_TRUE(core()->evalString("var scene = zq.Scene.create(); scene.retain();"));
        compactingGC();
        EXPECT_EQ(evalToString("typeof zqs.ZXLoader.getInstance().mark"), "undefined");
        EXPECT_EQ(evalToString("var B = zqs.BoneNode.extend({}); var b = new B(); b.setDebugDrawWidth(3); "
                               "[b.getDebugDrawWidth(), Object.getPrototypeOf(zqs.BoneNode.prototype) === "
                               "zq.Node.prototype].join()"),
                  "3,true");
        EXPECT_EQ(evalToString("zqs.ZXLoader.getInstance() === zqs.ZXLoader.getInstance()"), "true");
    }
}

} // namespace studio_bindings_test
