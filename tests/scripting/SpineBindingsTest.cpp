// The skeleton module (sp) over a running director: classes and constructors, the record snapshots the
// lookups give, track functions, listeners set from scripts, and the failure texts.
#include <filesystem>
#include <string>

#include "DirectorBindingsFixture.h"
#include "kit/ImageCompare.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/spine/JSBSpineManual.h"

namespace spine_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

const char* const kAtlas = R"(
page.png
size: 16,16
format: RGBA8888
filter: Linear,Linear
repeat: none
red
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

// A hand two bones below the root; a slot that shows nothing; an event half way through the walk.
const char* const kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20, "rotation": 30},
            {"name": "hand", "parent": "arm", "length": 5, "x": 4}],
  "slots": [{"name": "body", "bone": "root", "attachment": "red"}, {"name": "empty", "bone": "hand"}],
  "skins": {"default": {"body": {"red": {"width": 16, "height": 16}}}},
  "events": {"step": {"int": 1, "float": 0.5, "string": "foot"}},
  "animations": {
    "walk": {"bones": {"arm": {"translate": [{"time": 0, "y": 0}, {"time": 1, "y": 10}]}},
             "events": [{"time": 0.5, "name": "step", "int": 4}]},
    "jump": {"bones": {"root": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 20}]}}}}
})";

class SpineBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_spine_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_spine_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        testkit::RgbaImage page;
        page.width = page.height = 16;
        page.pixels.assign(16 * 16 * 4, 255);
        std::filesystem::create_directories(path("sk"));
        ASSERT_TRUE(testkit::writePng(path("sk/page.png"), page));
        writeFile("sk/hero.atlas", kAtlas);
        writeFile("sk/hero.json", kSkeleton);
        setText("json", path("sk/hero.json"));
        setText("atlas", path("sk/hero.atlas"));
        ASSERT_TRUE(core()->evalString("var hero = new sp.SkeletonAnimation(json, atlas); hero.retain();"
                                       "var still = new sp.Skeleton(json, atlas); still.retain();"));
    }
    void TearDown() override {
        core()->evalString("hero.release(); still.release();");
        DirectorBindings::TearDown();
    }
    void setText(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), text));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }
};

TEST_F(SpineBindings, ClassesConstructorsAndFactories) {
    const ResultCase cases[] = {
        {"Object.getPrototypeOf(sp.Skeleton.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(sp.SkeletonAnimation.prototype) === sp.Skeleton.prototype", "true"},
        {"[sp.Skeleton.prototype._className, sp.SkeletonAnimation.prototype._className].join()",
         "SkeletonRenderer,SkeletonAnimation"},
        // Only the animation node is a class scripts extend.
        {"[typeof sp.Skeleton.extend, sp.Skeleton.prototype.hasOwnProperty('ctor'), typeof sp.SkeletonAnimation.extend]"
         ".join()",
         "undefined,false,function"},
        // Without files the node has no skeleton; with them, by count.
        {"String(new sp.Skeleton().getSkeleton())", "null"},
        {"new sp.Skeleton(json, atlas).getSkeleton().boneCount", "3"},
        {"var a = new sp.SkeletonAnimation(json, atlas, 0.5); [a.findBone('arm').x, a.getState().trackCount].join()",
         "10,0"},
        {"sp.SkeletonAnimation.create(json, atlas) instanceof sp.SkeletonAnimation", "true"},
        {"sp.Skeleton.create(json, atlas, 2).findBone('arm').x", "40"},
        {"var Hero = sp.SkeletonAnimation.extend({ctor: function () { this._super(json, atlas); this.made = 1; }});"
         "var h = new Hero(); [h.made, h.getSkeleton().slotCount, h instanceof sp.SkeletonAnimation].join()",
         "1,2,true"},
        {"var s = still.getSkeleton(); [s.x, s.y, s.flipX, s.flipY, s.time, s.boneCount, s.slotCount].join()",
         "0,0,0,0,0,3,2"},
        {"var st = hero.getState(); [st.timeScale, st.trackCount].join()", "1,0"},
    };
    expectResults(cases);
}

TEST_F(SpineBindings, BoneSlotAndAttachmentSnapshots) {
    const ResultCase cases[] = {
        {"var r = still.findBone('root'); [typeof r.parent, r.data.name, typeof r.data.parent].join()",
         "undefined,root,undefined"},
        {"var h = still.findBone('hand'); [h.parent.data.name, h.parent.parent.data.name, typeof h.parent.parent.parent,"
         " h.data.parent.parent.name, h.data.length, h.x].join()",
         "arm,root,undefined,root,5,4"},
        {"Object.keys(still.findBone('arm')).join()",
         "data,parent,x,y,rotation,scaleX,scaleY,m00,m01,worldX,m10,m11,worldY,worldRotation,worldScaleX,worldScaleY"},
        {"Object.keys(still.findBone('arm').data).join()",
         "name,parent,length,x,y,rotation,scaleX,scaleY,inheritScale,inheritRotation"},
        {"var a = still.findBone('arm'), b = still.findBone('arm'); [a === b, JSON.stringify(a) === JSON.stringify(b)]"
         ".join()",
         "false,true"},
        // A snapshot: writing to it changes nothing.
        {"var w = still.findBone('arm'); w.x = 99; still.findBone('arm').x", "20"},
        {"String(still.findBone('nobody'))", "null"},
        {"var e = still.findSlot('empty'); [String(e.attachment), e.data.name, e.data.boneData.name, e.bone.data.name,"
         " String(e.data.attachmentName)].join()",
         "null,empty,hand,hand,null"},
        {"var b = still.findSlot('body'); [b.attachment.name, b.attachment.type, b.r, b.data.blendMode].join()",
         "red,0,1,0"},
        {"var t = still.getAttachment('body', 'red'); [t.name, t.type].join()", "red,0"},
        {"String(still.getAttachment('body', 'blue'))", "null"},
        {"still.setDebugSolots(true); still.setDebugBones(0); [still.getDebugSlotsEnabled(), still.getDebugBonesEnabled()]"
         ".join()",
         "true,false"},
        {"still.setDebugBones('yes'); still.getDebugBonesEnabled()", "true"},
        // The animation node has the renderer's lookups.
        {"hero.findBone('hand').parent.data.name", "arm"},
    };
    expectResults(cases);
}

TEST_F(SpineBindings, TrackEntriesQueuesAndMixes) {
    const ResultCase cases[] = {
        {"[String(hero.getCurrent()), String(hero.getCurrent(3))].join()", "null,null"},
        {"var e = hero.setAnimation(0, 'walk', true); [e.animation.name, e.animation.duration, e.animation.timelineCount,"
         " typeof e.animation.timelines.type, e.endTime, typeof e.next, typeof e.previous].join()",
         "walk,1,2,number,1,undefined,undefined"},
        {"Object.keys(hero.getCurrent(0)).join()",
         "delay,time,lastTime,endTime,timeScale,mixTime,mixDuration,animation,next,previous"},
        // A name the skeleton lacks: null, and track 0 keeps what it plays.
        {"[String(hero.setAnimation(0, 'fly', true)), hero.getCurrent().animation.name].join()", "null,walk"},
        // Queued without a delay: at the end of the entry before it, less the mix.
        {"[hero.addAnimation(0, 'jump', false).delay, hero.getCurrent().next.animation.name].join()", "1,jump"},
        {"hero.clearTracks(); hero.setMix('walk', 'jump', 0.25); hero.setAnimation(0, 'walk', false);"
         "hero.addAnimation(0, 'jump', false).delay",
         "0.75"},
        {"hero.addAnimation(1, 'jump', false, '0.5').delay", "0.5"},
        // Mixing out: the entry before is the new one's previous.
        {"hero.clearTracks(); hero.setAnimation(0, 'walk', true); hero.update(0.1);"
         "var j = hero.setAnimation(0, 'jump', false); [j.previous.animation.name, j.mixDuration, "
         "typeof j.previous.previous].join()",
         "walk,0.25,undefined"},
        {"hero.clearTrack(); String(hero.getCurrent())", "null"},
    };
    expectResults(cases);
}

TEST_F(SpineBindings, ListenersFromScripts) {
    ASSERT_TRUE(core()->evalString(
        "var heard = [];"
        "hero.setStartListener(function (t) { heard.push('start' + t + (this === hero)); });"
        "hero.setEndListener(function (t) { heard.push('end' + t); });"
        "hero.setCompleteListener(function (t, loops) { heard.push('complete' + t + ':' + loops); });"
        "hero.setEventListener(function (t, e) { heard.push(e.data.name + e.intValue + e.stringValue + e.floatValue); });"
        "hero.setAnimation(0, 'walk', true); hero.update(0.6); hero.update(0.6);"));
    EXPECT_EQ(evalToString("heard.join()"), "start0true,step4foot0.5,complete0:1");
    // A listener that throws is reported, and the update goes on.
    std::string log = captureLog([&] {
        EXPECT_TRUE(core()->evalString("hero.setCompleteListener(function () { throw new Error('boom'); });"
                                       "heard = []; hero.update(0.9); heard.push('after');"));
    });
    EXPECT_NE(log.find("boom"), std::string::npos) << log;
    EXPECT_EQ(evalToString("heard.join()"), "step4foot0.5,after");
    // Anything but a function removes the listener.
    ASSERT_TRUE(core()->evalString("heard = []; hero.setEventListener(null); hero.update(0.5); hero.update(0.5);"));
    EXPECT_EQ(evalToString("heard.join()"), "");
}

TEST_F(SpineBindings, FailureTexts) {
    const FailureCase cases[] = {
        {"sp.Skeleton.prototype.findBone.call({}, 'root')", "Invalid Native Object", true},
        {"sp.SkeletonAnimation.prototype.getCurrent.call(still)", "Invalid Native Object", true},
        {"still.getAttachment('body')", "wrong number of arguments: 1, was expecting 2", false},
        {"hero.setAnimation(0, 'walk')", "wrong number of arguments: 2, was expecting 3", false},
        {"hero.addAnimation(0)", "wrong number of arguments: 1, was expecting 4", false},
        {"hero.getCurrent(0, 1)", "wrong number of arguments: 2, was expecting 1", false},
        {"hero.getCurrent('x')", "Error processing arguments", true},
        {"hero.addAnimation(0, 'jump', false, {valueOf: function () { throw new Error('no delay'); }})", "no delay",
         true},
        {"new sp.Skeleton(json)", "js_talvik2dx_spine_SkeletonRenderer_constructor : wrong number of arguments",
         false},
        {"new sp.SkeletonAnimation(1, 2, 3, 4)",
         "js_talvik2dx_spine_SkeletonAnimation_constructor : wrong number of arguments", false},
        {"sp.Skeleton.create(json)", "js_talvik2dx_spine_SkeletonRenderer_createWithFile : wrong number of arguments",
         false},
        {"still.setAttachment('body')", "js_talvik2dx_spine_SkeletonRenderer_setAttachment : wrong number of arguments",
         false},
        {"still.initWithFile(json)", "js_talvik2dx_spine_SkeletonRenderer_initWithFile : wrong number of arguments",
         false},
        {"still.initWithData(null)", "js_talvik2dx_spine_SkeletonRenderer_initWithData : Error processing arguments",
         true},
        {"hero.setTrackStartListener(null, function () {})",
         "js_talvik2dx_spine_SkeletonAnimation_setTrackStartListener : Error processing arguments", true},
        {"hero.onAnimationStateEvent(0, 0, null, 0)",
         "js_talvik2dx_spine_SkeletonAnimation_onAnimationStateEvent : Error processing arguments", true},
        {"hero.clearTrack(0, 1)", "js_talvik2dx_spine_SkeletonAnimation_clearTrack : wrong number of arguments: 2, "
                                  "was expecting 0",
         false},
    };
    expectFailures(cases);
}

TEST_F(SpineBindings, EveryMethodRefusesAForeignThis) {
    EXPECT_EQ(manifestSmoke(TALVIK_SPINE_MANIFEST, 40), "clean true");
}

} // namespace spine_bindings_test
