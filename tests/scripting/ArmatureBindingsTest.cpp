// The armature classes of the scene-editor module (zqs) over a running director at 60 steps a second: the data
// records and their handles, the frame clock, tweens and colliders, armatures with their bones and animation,
// displays, skins, the batch node and the registry; the hand-written movement, frame and loading callbacks;
// and scripts that feed wrong objects, nulls and objects made by `new` to every one of them.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DirectorBindingsFixture.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"
#include "scene/graph/SpriteFrameCache.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_armature.h"
#include "studio_auto.hpp"

namespace armature_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class ArmatureBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_studio_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        director->setFixedDeltaTime(1.0f / 60.0f);
        files = talvik2d::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(std::string(TALVIK_FIXTURES_DIR) + "/armature");
        ASSERT_TRUE(core()->evalString("var logged = []; function note(t) { logged.push(String(t)); }"
                                       "var dm = zqs.ArmatureDataManager.getInstance();"));
    }
    void TearDown() override {
        talvikstudio::ArmatureDataManager::destroyInstance();
        if (files) files->setSearchPaths(savedSearchPaths);
        DirectorBindings::TearDown();
        talvik2d::SpriteFrameCache::destroyInstance();
    }
    template <size_t N> void expectFails(const FailureCase (&cases)[N]) { expectFailures(cases); }
    // Until the loader thread has parsed `count` files of its queue.
    static bool waitForParsed(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (talvikstudio::DataReaderHelper::getInstance()->parsedCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
};

// A hero from the fixture writer's JSON (bones body, arm and head; "walk" of 20 frames looping, "idle").
const char* const kHero = "dm.addArmatureFileInfo('hero_v15.json'); var hero = zqs.Armature.create('hero');"
                          "var anim = hero.getAnimation();";

TEST_F(ArmatureBindings, ClassesChainsAndConstructors) {
    const ResultCase cases[] = {
        {"Object.getPrototypeOf(zqs.Armature.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(zqs.Bone.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(zqs.BatchNode.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(zqs.Skin.prototype) === zq.Sprite.prototype", "true"},
        {"[zqs.Tween, zqs.ArmatureAnimation].every(function (c) {"
         "  return Object.getPrototypeOf(c.prototype) === zqs.ProcessBase.prototype; })",
         "true"},
        {"['BaseData', 'MovementData', 'AnimationData', 'ContourData', 'TextureData', 'ProcessBase', 'ColliderFilter',"
         " 'ColliderBody', 'ColliderDetector', 'DecorativeDisplay', 'DisplayManager', 'ArmatureDataManager']"
         ".every(function (k) { return Object.getPrototypeOf(zqs[k].prototype) === Object.prototype &&"
         "  zqs[k].prototype._className === k; })",
         "true"},
        {"[zqs.ColliderFilter.prototype.__is_ref, zqs.ColliderBody.prototype.__is_ref,"
         " zqs.ArmatureDataManager.prototype.__is_ref].join()",
         "false,true,true"},
        {"['Armature', 'Bone', 'Skin', 'BatchNode', 'DisplayManager'].map(function (k) {"
         "  return typeof zqs[k].extend; }).join()",
         "function,undefined,undefined,undefined,undefined"},
        // Objects made by new have no init behind them: an armature without animation and bones, a bone
        // without display manager and tween.
        {"var a = new zqs.Armature(); [String(a.getAnimation()), Object.keys(a.getBoneDic()).length].join()", "null,0"},
        {"var b = new zqs.Bone(); [String(b.getDisplayManager()), String(b.getTween()), b.init('b'),"
         " b.getDisplayManager() instanceof zqs.DisplayManager, b.getTween() instanceof zqs.Tween].join()",
         "null,null,true,true,true"},
        {"var H = zqs.Armature.extend({ctor: function (n) { this._super(); this.init(n); this.made = 1; }});"
         "dm.addArmatureFileInfo('hero_v15.json'); var h = new H('hero');"
         "[h.made, h instanceof zqs.Armature, Object.keys(h.getBoneDic()).sort().join('+')].join()",
         "1,true,arm+body+head"},
        {"var seen; zqs.DisplayManager.prototype._ctor = function (a) { seen = a; };"
         "new zqs.DisplayManager(7); delete zqs.DisplayManager.prototype._ctor; seen",
         "7"},
        {"dm === zqs.ArmatureDataManager.getInstance()", "true"},
        {"new zqs.ProcessBase().isPause()", "true"},
    };
    expectResults(cases);
    for (const char* refused : {"new zqs.ColliderFilter()", "new zqs.ColliderBody()", "new zqs.ColliderDetector()",
                                "new zqs.DecorativeDisplay()", "new zqs.BatchNode()", "new zqs.ArmatureDataManager()"})
        expectRefused(refused);
}

TEST_F(ArmatureBindings, DataRecordsAndTheirHandles) {
    ASSERT_TRUE(core()->evalString(kHero));
    const ResultCase cases[] = {
        {"var d = zqs.BaseData.create(); d.setColor({r: 300, g: -1, b: 7.9, a: 128}); JSON.stringify(d.getColor())",
         "{\"r\":44,\"g\":255,\"b\":7,\"a\":128}"},
        {"JSON.stringify(zqs.BaseData.create().getColor())", "{\"r\":255,\"g\":255,\"b\":255,\"a\":255}"},
        {"zqs.BaseData.create() !== zqs.BaseData.create()", "true"},
        {"var a = zqs.AnimationData.create(); [String(a.getMovement('x')), a.getMovementCount()].join()", "null,0"},
        {"var a = zqs.AnimationData.create(); var m = zqs.MovementData.create(); a.addMovement(m);"
         "[a.getMovementCount(), a.getMovement('') === m].join()",
         "1,true"},
        {"[zqs.TextureData.create().init(), zqs.ContourData.create().init()].join()", "true,true"},
        // Out of the list either way: null, not a read past the end.
        {"var t = zqs.TextureData.create(); var c = zqs.ContourData.create(); c.addVertex({x: 1, y: 2});"
         "t.addContourData(c); [t.getContourData(0) === c, String(t.getContourData(1)),"
         " String(t.getContourData(-1)), String(t.getContourData(2147483647))].join()",
         "true,null,null,null"},
        {"String(zqs.MovementData.create().getMovementBoneData('body'))", "null"},
        // Records without a script class are handles that go back where they came from.
        {"var data = hero.getArmatureData(); var walk = dm.getAnimationData('hero').getMovement('walk');"
         "var mb = walk.getMovementBoneData('arm');"
         "[data._className, mb._className, typeof data.copy, data === dm.getArmatureData('hero')].join()",
         "ArmatureData,MovementBoneData,undefined,true"},
        {"var other = zqs.Armature.create(); other.setArmatureData(data); other.getArmatureData() === data", "true"},
        {"var m2 = zqs.MovementData.create(); m2.addMovementBoneData(mb); m2.getMovementBoneData('arm') === mb",
         "true"},
        {"var decos = hero.getBone('arm').getDisplayManager().getDecorativeDisplayList();"
         "[decos.length, decos[0].getDisplayData()._className].join()",
         "2,DisplayData"},
        // Display data given back to a bone selects the display-data form: a sprite display of that frame.
        {"var b = zqs.Bone.create('x'); b.addDisplay(decos[1].getDisplayData(), 0); b.changeDisplayWithIndex(0, true);"
         "[b.getDisplayRenderNodeType(), b.getDisplayRenderNode() instanceof zqs.Skin,"
         " b.getDisplayRenderNode().getDisplayName()].join()",
         "0,true,head.png"},
        // An armature made without a name registers empty records of its own.
        {"var keys = Object.keys(dm.getArmatureDatas()).sort(); [keys.join(), dm.getArmatureDatas() !== "
         "dm.getArmatureDatas(),"
         " dm.getArmatureDatas().hero === data].join()",
         "hero,new_armature,true,true"},
        {"Object.keys(dm.getAnimationDatas()).sort().join() + ' ' + (dm.getAnimationDatas().hero === "
         "dm.getAnimationData('hero'))",
         "hero,new_armature true"},
        {"dm.getTextureData('arm') instanceof zqs.TextureData", "true"},
    };
    expectResults(cases);
}

TEST_F(ArmatureBindings, DataFailures) {
    ASSERT_TRUE(core()->evalString(kHero));
    const FailureCase cases[] = {
        {"zqs.BaseData.create(1)", "js_talvik2dx_studio_BaseData_create : wrong number of arguments", false},
        {"zqs.BaseData.create().setColor(3)", "js_talvik2dx_studio_BaseData_setColor : Error processing arguments",
         true},
        // The natives take these as given: null is refused before them.
        {"zqs.AnimationData.create().addMovement(null)",
         "js_talvik2dx_studio_AnimationData_addMovement : Error processing arguments", true},
        {"zqs.AnimationData.create().addMovement(zqs.AnimationData.create())",
         "js_talvik2dx_studio_AnimationData_addMovement : Error processing arguments", true},
        {"zqs.TextureData.create().addContourData(null)",
         "js_talvik2dx_studio_TextureData_addContourData : Error processing arguments", true},
        {"zqs.MovementData.create().addMovementBoneData(hero.getArmatureData())",
         "js_talvik2dx_studio_MovementData_addMovementBoneData : Error processing arguments", true},
        {"zqs.MovementData.create().addMovementBoneData({})", "Invalid Native Object", true},
        {"zqs.ContourData.create().addVertex({x: NaN, y: 1})",
         "js_talvik2dx_studio_ContourData_addVertex : Error processing arguments", true},
        {"zqs.ProcessBase.prototype.play.call(new zqs.ProcessBase(), 1, 2, 3)",
         "js_talvik2dx_studio_ProcessBase_play : wrong number of arguments: 3, was expecting 4", false},
        {"new zqs.ProcessBase().update('x')", "js_talvik2dx_studio_ProcessBase_update : Error processing arguments",
         true},
        {"zqs.Tween.create()", "js_talvik2dx_studio_Tween_create : wrong number of arguments", false},
        {"zqs.Tween.create(null)", "js_talvik2dx_studio_Tween_create : Error processing arguments", true},
        {"zqs.Tween.create('b')", "js_talvik2dx_studio_Tween_create : Error processing arguments", true},
        {"zqs.Tween.create({})", "Invalid Native Object", true},
        {"new zqs.Tween().init(null)", "js_talvik2dx_studio_Tween_init : Error processing arguments", true},
        {"new zqs.Tween().play(null, 0, 1, 1, 0)", "js_talvik2dx_studio_Tween_play : Error processing arguments", true},
        {"new zqs.Tween().play({}, 0, 1, 1, 0)", "Invalid Native Object", true},
        {"new zqs.Tween().play(hero.getArmatureData(), 0, 1, 1, 'x')",
         "js_talvik2dx_studio_Tween_play : Error processing arguments", true},
        {"zqs.ColliderDetector.create('x')", "js_talvik2dx_studio_ColliderDetector_create : wrong number of arguments",
         false},
        {"zqs.ColliderDetector.create(null, 1)",
         "js_talvik2dx_studio_ColliderDetector_create : wrong number of arguments", false},
        {"zqs.ColliderDetector.create().init(1)",
         "js_talvik2dx_studio_ColliderDetector_init : wrong number of arguments", false},
        {"zqs.ColliderDetector.create().updateTransform(5)",
         "js_talvik2dx_studio_ColliderDetector_updateTransform : Error processing arguments", true},
    };
    expectFails(cases);
}

TEST_F(ArmatureBindings, FrameClockTweensAndColliders) {
    ASSERT_TRUE(core()->evalString(kHero));
    const ResultCase cases[] = {
        {"var p = new zqs.ProcessBase(); p.setIsPause(0); var a = p.isPause(); p.setIsPause({}); [a, "
         "p.isPause()].join()",
         "false,true"},
        {"var p = new zqs.ProcessBase(); p.setProcessScale('2.5'); p.setIsPlaying(1); p.setIsComplete(false);"
         "[p.getProcessScale(), p.isPlaying(), p.isComplete(), p.getRawDuration(), p.getCurrentFrameIndex()].join()",
         "2.5,true,false,0,0"},
        // The animation answers through the clock's prototype with its own state.
        {"var was = anim.isPlaying(); anim.play('walk'); [was, anim.isPlaying(), anim.getRawDuration(),"
         " anim.getCurrentMovementID(), anim.isComplete()].join()",
         "false,true,20,walk,false"},
        {"anim.pause(); var paused = anim.isPause(); anim.resume(); [paused, anim.isPause()].join()", "true,false"},
        {"var t = hero.getBone('arm').getTween(); [t.getAnimation() === anim, t.isPlaying()].join()", "true,true"},
        {"var t = hero.getBone('arm').getTween(); t.setAnimation(null); var gone = String(t.getAnimation());"
         "t.setAnimation(anim); [gone, t.getAnimation() === anim].join()",
         "null,true"},
        // A tween played from scripts with the movement's own bone data.
        {"var bone = zqs.Bone.create('arm'); var tw = zqs.Tween.create(bone);"
         "var mb = dm.getAnimationData('hero').getMovement('walk').getMovementBoneData('arm');"
         "tw.play(mb, 0, 20, 1, 0); [tw.isPlaying(), tw.getRawDuration(), String(tw.getAnimation())].join()",
         "true,20,null"},
        {"tw.gotoAndPause(5); [tw.isPause(), tw.getCurrentFrameIndex()].join()", "true,5"},
        {"var nt = new zqs.Tween(); nt.gotoAndPlay(3); nt.update(1 / 60); nt.init(bone)", "true"},
        {"var d = zqs.ColliderDetector.create(); [String(d.getBone()), d.getActive(), d.getColliderBodyList().length,"
         " d.init(), d.init(null)].join()",
         "null,false,0,true,true"},
        {"var d = zqs.ColliderDetector.create(bone); d.setActive(true); [d.getBone() === bone, d.getActive()].join()",
         "true,true"},
        {"d.setBone(null); d.removeAll(); d.updateTransform([1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,0,1]); String(d.getBone())",
         "null"},
        // The body's texture has one contour: its display's detector has one body.
        {"var bd = hero.getBone('body').getColliderDetector(); var list = bd.getColliderBodyList();"
         "[bd.getBone() === hero.getBone('body'), list.length, list[0] instanceof zqs.ColliderBody].join()",
         "true,1,true"},
    };
    expectResults(cases);
}

TEST_F(ArmatureBindings, ArmaturesBonesAndTheirAnimation) {
    ASSERT_TRUE(core()->evalString(kHero));
    const ResultCase cases[] = {
        {"[hero instanceof zqs.Armature, hero.getName(), Object.keys(hero.getBoneDic()).sort().join()].join(' ')",
         "true hero arm,body,head"},
        {"hero.getBoneDic() !== hero.getBoneDic() && hero.getBoneDic().arm === hero.getBone('arm')", "true"},
        {"Object.keys(zqs.Armature.create().getBoneDic()).length", "0"},
        {"var arm = hero.getBone('arm'); [arm.getParentBone() === hero.getBone('body'), arm.getArmature() === hero,"
         " String(hero.getParentBone()), String(hero.getBatchNode())].join()",
         "true,true,null,null"},
        {"JSON.stringify(hero.boundingBox()) === JSON.stringify(hero.getBoundingBox())", "true"},
        {"hero.setVersion('0.5'); hero.getVersion()", "0.5"},
        // The bounding box of the body's 16 x 16 sprite starts at (-8, -8).
        {"JSON.stringify(hero.getOffsetPoints())", "{\"x\":8,\"y\":8}"},
        {"hero.setBlendFunc({src: 1, dst: 771}); JSON.stringify(hero.getBlendFunc())", "{\"src\":1,\"dst\":771}"},
        {"var m = hero.getBone('head').getNodeToArmatureTransform(); [m.length, typeof m[0]].join()", "16,number"},
        {"[anim.getMovementCount(), anim.getSpeedScale(), String(anim.getAnimationData() === "
         "dm.getAnimationData('hero'))]"
         ".join()",
         "2,1,true"},
        {"anim.play('walk'); [anim.getCurrentMovementID(), anim.isPlaying()].join()", "walk,true"},
        {"anim.play('idle', 2); anim.getCurrentMovementID()", "idle"},
        {"anim.playWithIndex(0); anim.getCurrentMovementID()", "walk"},
        {"anim.playWithIndexes([1, 0]); anim.getCurrentMovementID()", "idle"},
        {"anim.playWithNames(['walk', 'idle'], 3, false); anim.getCurrentMovementID()", "walk"},
        {"anim.playWithIndexes([]); anim.getCurrentMovementID()", "walk"},
        {"anim.setSpeedScale(2); [anim.getSpeedScale(), hero.getBone('arm').getTween().getProcessScale()].join()",
         "2,2"},
        {"anim.play('walk'); anim.gotoAndPause(12); hero.getBone('arm').getDisplayManager().getCurrentDisplayIndex()",
         "1"},
        {"var body = hero.getBone('body'); [body.getWorldInfo() instanceof zqs.BaseData,"
         " body.getDisplayRenderNode() instanceof zqs.Skin, body.getDisplayRenderNodeType()].join()",
         "true,true,0"},
        // Removing a bone takes its tween out of the animation; the bone is a node of its own afterwards.
        {"var head = hero.getBone('head'); hero.removeBone(head, true);"
         "[String(hero.getBone('head')), String(head.getArmature()), String(head.getParentBone())].join()",
         "null,null,null"},
        {"var nb = zqs.Bone.create('extra'); hero.addBone(nb, 'body');"
         "[hero.getBone('extra') === nb, nb.getParentBone() === hero.getBone('body'), nb.getArmature() === "
         "hero].join()",
         "true,true,true"},
        {"hero.changeBoneParent(nb, ''); String(nb.getParentBone())", "null"},
        // One argument detaches from the parent bone only.
        {"var p = zqs.Bone.create('p'), c = zqs.Bone.create('c'); p.addChildBone(c); c.removeFromParent(true);"
         "String(c.getParentBone())",
         "null"},
        {"var s = new zq.Sprite(); var b = zqs.Bone.create('b'); b.addDisplay(s, 0); b.changeDisplayWithIndex(0, true);"
         "[b.getDisplayRenderNode() === s, b.getDisplayManager().getDecorativeDisplayList().length].join()",
         "true,1"},
        {"var a2 = new zqs.Armature(); [a2.init('hero', null), String(a2.getParentBone()),"
         " Object.keys(a2.getBoneDic()).length].join()",
         "true,null,3"},
        {"var x = zqs.Armature.create('hero', hero.getBone('body')); x.getParentBone() === hero.getBone('body')",
         "true"},
        {"var an = zqs.ArmatureAnimation.create(null); [an instanceof zqs.ArmatureAnimation, "
         "an.getMovementCount()].join()",
         "true,0"},
        {"var a3 = zqs.Armature.create('hero'); var an2 = zqs.ArmatureAnimation.create(a3); a3.setAnimation(an2);"
         "an2.setAnimationData(dm.getAnimationData('hero')); an2.play('walk'); [a3.getAnimation() === an2,"
         " an2.getCurrentMovementID()].join()",
         "true,walk"},
    };
    expectResults(cases);
}

// Numbers a script gives the clocks that drive an armature (the game's time scale, the animation's speed, a
// tween's own scale): whatever they are, each tween converts its colours (the head's frames have some) to
// integers they fit, which the sanitizer build checks, and the game's time scale stays finite: one that is not
// is refused and the one before kept.
TEST_F(ArmatureBindings, ExtremeScalesReachNoConversionThatOverflows) {
    struct Value {
        const char* script;
        const char* timeScale; // after the game's time scale was set to it
    } values[] = {
        {"NaN", "2"},       {"Infinity", "2"}, {"-Infinity", "2"}, {"1e308", "2"},
        {"-1e308", "2"},    {"-1e9", "-1000000000"}, {"4096", "4096"},
    };
    const char* const setters[] = {
        "director.getScheduler().setTimeScale(v)",
        "anim.setSpeedScale(v)",
        "hero.getBone('head').getTween().setProcessScale(v)",
    };
    for (const char* setter : setters) {
        const bool gameScale = std::string(setter).rfind("director", 0) == 0;
        for (const Value& value : values) {
            const std::string script = std::string("var v = ") + value.script +
                                       "; director.getScheduler().setTimeScale(2);"
                                       "scene.removeAllChildren(); director.runWithScene(scene);" +
                                       kHero + "scene.addChild(hero); anim.play('walk');"
                                       "try { " + setter + "; } catch (e) { note(e.message); }";
            ASSERT_TRUE(core()->evalString(script.c_str())) << script << "\n" << takeError();
            frames(12);
            EXPECT_EQ(evalToString("director.getScheduler().getTimeScale()"), gameScale ? value.timeScale : "2")
                << setter << " with " << value.script;
        }
    }
    ASSERT_TRUE(core()->evalString("director.getScheduler().setTimeScale(1);"));
}

TEST_F(ArmatureBindings, ArmatureFailures) {
    ASSERT_TRUE(core()->evalString(kHero));
    const FailureCase cases[] = {
        {"hero.getBone('body').removeFromParent()",
         "js_talvik2dx_studio_Bone_removeFromParent : wrong number of arguments: 0, was expecting 1", false},
        {"zqs.Bone.create().init()", "js_talvik2dx_studio_Bone_init : wrong number of arguments: 0, was expecting 1",
         false},
        {"anim.play('walk', 1, 2, 3)",
         "js_talvik2dx_studio_ArmatureAnimation_play : wrong number of arguments: 4, was expecting 1", false},
        {"anim.play()", "js_talvik2dx_studio_ArmatureAnimation_play : wrong number of arguments: 0, was expecting 1",
         false},
        {"anim.playWithNames(['walk', 3])", "not supported type in array", true},
        {"anim.playWithIndexes(3)",
         "js_talvik2dx_studio_ArmatureAnimation_playWithIndexes : Error processing arguments", true},
        {"hero.init('hero', 3)", "js_talvik2dx_studio_Armature_init : wrong number of arguments", false},
        {"zqs.Armature.create('hero', {})", "Invalid Native Object", true},
        {"zqs.Armature.create(1, 2, 3)", "js_talvik2dx_studio_Armature_create : wrong number of arguments", false},
        {"zqs.Bone.create(1, 2)", "js_talvik2dx_studio_Bone_create : wrong number of arguments", false},
        {"hero.getBoneAtPoint('abc', 1)", "js_talvik2dx_studio_Armature_getBoneAtPoint : Error processing arguments",
         true},
        {"anim.setSpeedScale(NaN)", "js_talvik2dx_studio_ArmatureAnimation_setSpeedScale : Error processing arguments",
         true},
        {"hero.getBone('body').addDisplay(3, 0)", "js_talvik2dx_studio_Bone_addDisplay : wrong number of arguments",
         false},
        {"hero.getBone('body').addDisplay(new zq.Sprite())",
         "js_talvik2dx_studio_Bone_addDisplay : wrong number of arguments", false},
        {"zqs.ArmatureAnimation.create()", "js_talvik2dx_studio_ArmatureAnimation_create : wrong number of arguments",
         false},
        {"zqs.ArmatureAnimation.create(5)", "js_talvik2dx_studio_ArmatureAnimation_create : Error processing arguments",
         true},
        // Null where the native uses the object.
        {"hero.addBone(null, '')", "js_talvik2dx_studio_Armature_addBone : Error processing arguments", true},
        {"hero.removeBone(null, true)", "js_talvik2dx_studio_Armature_removeBone : Error processing arguments", true},
        {"hero.changeBoneParent(null, 'body')",
         "js_talvik2dx_studio_Armature_changeBoneParent : Error processing arguments", true},
        {"hero.getBone('body').addChildBone(null)",
         "js_talvik2dx_studio_Bone_addChildBone : Error processing arguments", true},
        {"hero.getBone('body').removeChildBone(null, true)",
         "js_talvik2dx_studio_Bone_removeChildBone : Error processing arguments", true},
        {"hero.getBone('body').setBoneData(null)", "js_talvik2dx_studio_Bone_setBoneData : Error processing arguments",
         true},
        {"anim.init(null)", "js_talvik2dx_studio_ArmatureAnimation_init : Error processing arguments", true},
        {"hero.setArmatureData(anim)", "js_talvik2dx_studio_Armature_setArmatureData : Error processing arguments",
         true},
        {"zqs.Armature.prototype.getBone.call(zqs.Bone.create(), 'x')",
         "js_talvik2dx_studio_Armature_getBone : Invalid Native Object", true},
    };
    expectFails(cases);
}

TEST_F(ArmatureBindings, DisplaysSkinsBatchNodeAndRegistry) {
    ASSERT_TRUE(core()->evalString(kHero));
    const ResultCase cases[] = {
        {"var m = hero.getBone('arm').getDisplayManager(); [m.getCurrentDisplayIndex(), m.isVisible(),"
         " m.getDecorativeDisplayList().length, m.getCurrentDecorativeDisplay() === m.getDecorativeDisplayByIndex(0)]"
         ".join()",
         "0,true,2,true"},
        {"[String(m.getDecorativeDisplayByIndex(2)), String(m.getDecorativeDisplayByIndex(-1))].join()", "null,null"},
        {"m.changeDisplayWithName('head.png', true); m.getCurrentDisplayIndex()", "1"},
        {"m.changeDisplayWithIndex(0, true); m.setForceChangeDisplay(true); m.setVisible(false);"
         "[m.isForceChangeDisplay(), m.isVisible(), m.getDisplayRenderNode().isVisible()].join()",
         "true,false,false"},
        {"m.setVisible(true); var size = m.getContentSize(); [size.width, size.height].join()", "8,8"},
        {"var ap = m.getAnchorPoint(); [typeof ap.x, typeof m.getAnchorPointInPoints().y,"
         " typeof m.getBoundingBox().width].join()",
         "number,number,number"},
        {"m.containPoint({x: 1e6, y: 1e6}) === m.containPoint(1e6, 1e6)", "true"},
        {"m.getDisplayRenderNodeType()", "0"},
        {"zqs.DisplayManager.create(null).getDecorativeDisplayList().length", "0"},
        {"var dd = zqs.DecorativeDisplay.create(); var sp = new zq.Sprite(); dd.setDisplay(sp);"
         "[dd.init(), dd.getDisplay() === sp, String(dd.getDisplayData()), String(dd.getColliderDetector())].join()",
         "true,true,null,null"},
        {"var det = zqs.ColliderDetector.create(); dd.setColliderDetector(det); dd.getColliderDetector() === det",
         "true"},
        {"var nm = zqs.DisplayManager.create(null); nm.setCurrentDecorativeDisplay(dd);"
         "nm.getCurrentDecorativeDisplay() === dd",
         "true"},
        // A skin object and an index: a sprite display built from the skin.
        {"var bn = zqs.Bone.create('n'); var sk = zqs.Skin.create(); bn.getDisplayManager().addDisplay(sk, 0);"
         "bn.changeDisplayWithIndex(0, true); [bn.getDisplayRenderNode() === sk, sk.getBone() === bn].join()",
         "true,true"},
        {"var skin = hero.getBone('body').getDisplayRenderNode(); [skin.getDisplayName(), skin.getBone() ==="
         " hero.getBone('body'), skin.getNodeToWorldTransformAR().length].join()",
         "body.png,true,16"},
        {"skin.updateArmatureTransform(); skin.setBone(null); String(skin.getBone())", "null"},
        {"String(zqs.Skin.createWithSpriteFrameName('nothing.png'))", "null"},
        {"zqs.Skin.createWithSpriteFrameName('arm.png').getDisplayName()", "arm.png"},
        {"var bat = zqs.BatchNode.create(); bat.addChild(zqs.Armature.create('hero'));"
         "[bat instanceof zq.Node, bat.getChildrenCount(), bat.getChildren()[0].getBatchNode() === bat].join()",
         "true,1,true"},
        {"[dm.isAutoLoadSpriteFile(), String(dm.getArmatureData('nothing'))].join()", "true,null"},
        {"dm.addAnimationData('copy', dm.getAnimationData('hero')); dm.getAnimationData('copy') ==="
         " dm.getAnimationData('hero')",
         "true"},
        {"dm.addArmatureData('alias', hero.getArmatureData(), 'x.json'); zqs.Armature.create('alias').getName()",
         "alias"},
        {"dm.addTextureData('t', zqs.TextureData.create()); dm.removeTextureData('t'); String(dm.getTextureData('t'))",
         "null"},
        {"dm.removeAnimationData('copy'); dm.removeArmatureData('alias'); String(dm.getAnimationData('copy'))", "null"},
        {"dm.addSpriteFrameFromFile('hero_sheet.plist', 'hero_sheet.png');"
         "zq.SpriteFrameCache.getInstance().getSpriteFrame('head.png') !== null",
         "true"},
        {"dm.removeArmatureFileInfo('hero_v15.json'); String(dm.getArmatureData('hero'))", "null"},
        // The armature keeps the data it was built from.
        {"hero.getArmatureData()._className", "ArmatureData"},
        {"dm.addArmatureFileInfo('hero_v15.json'); [dm.init(), Object.keys(dm.getArmatureDatas()).length,"
         " Object.keys(dm.getAnimationDatas()).length, String(dm.getTextureData('arm'))].join()",
         "true,0,0,null"},
        {"dm.addArmatureFileInfo('hero_sheet.png', 'hero_sheet.plist', 'hero.xml');"
         "Object.keys(zqs.Armature.create('hero').getBoneDic()).length",
         "3"},
        {"var old = dm; zqs.ArmatureDataManager.destroyInstance(); var fresh = zqs.ArmatureDataManager.getInstance();"
         "[fresh !== old, Object.keys(fresh.getArmatureDatas()).length].join()",
         "true,0"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"old.getArmatureData('hero')",
         "js_talvik2dx_studio_ArmatureDataManager_getArmatureData : Invalid Native Object", true},
        {"fresh.addArmatureFileInfo('a', 'b')",
         "js_talvik2dx_studio_ArmatureDataManager_addArmatureFileInfo : wrong number of arguments", false},
        {"fresh.addSpriteFrameFromFile('hero_sheet.plist')",
         "js_talvik2dx_studio_ArmatureDataManager_addSpriteFrameFromFile : wrong number of arguments: 1, was expecting "
         "2",
         false},
        {"fresh.addArmatureData('x', null)",
         "js_talvik2dx_studio_ArmatureDataManager_addArmatureData : Error processing arguments", true},
        {"fresh.addAnimationData('x', {})", "Invalid Native Object", true},
        {"fresh.addTextureData('x', zqs.ContourData.create(), 'p')",
         "js_talvik2dx_studio_ArmatureDataManager_addTextureData : Error processing arguments", true},
        {"zqs.ArmatureDataManager.getInstance(1)",
         "js_talvik2dx_studio_ArmatureDataManager_getInstance : wrong number of arguments", false},
        {"zqs.DisplayManager.create(3)", "js_talvik2dx_studio_DisplayManager_create : Error processing arguments",
         true},
        {"zqs.DisplayManager.create(null).addDisplay('s', 0)",
         "js_talvik2dx_studio_DisplayManager_addDisplay : wrong number of arguments", false},
        {"zqs.DisplayManager.create(null).containPoint('s')",
         "js_talvik2dx_studio_DisplayManager_containPoint : wrong number of arguments", false},
        {"zqs.DisplayManager.create(null).containPoint(NaN, 1)",
         "js_talvik2dx_studio_DisplayManager_containPoint : wrong number of arguments", false},
        {"zqs.DisplayManager.create(null).init(null)",
         "js_talvik2dx_studio_DisplayManager_init : Error processing arguments", true},
        {"zqs.DisplayManager.create(null).initDisplayList(null)",
         "js_talvik2dx_studio_DisplayManager_initDisplayList : Error processing arguments", true},
        {"zqs.DecorativeDisplay.create(1)", "js_talvik2dx_studio_DecorativeDisplay_create : wrong number of arguments",
         false},
        {"zqs.BatchNode.create(1)", "js_talvik2dx_studio_BatchNode_create : wrong number of arguments", false},
        {"zqs.Skin.create(1, 2)", "js_talvik2dx_studio_Skin_create : wrong number of arguments", false},
        {"zqs.Skin.createWithSpriteFrameName()",
         "js_talvik2dx_studio_Skin_createWithSpriteFrameName : wrong number of arguments", false},
    };
    expectFails(failures);
}

// "walk" at 1/60 s with both callbacks: movement events with their numbers, frame events with their bones and
// frames, in the order the animation raises them.
TEST_F(ArmatureBindings, MovementAndFrameCallbacksReachTheScript) {
    ASSERT_TRUE(core()->evalString((std::string(kHero) + R"JS(
var frame = 0, owner = {tag: 'me'};
anim.setMovementEventCallFunc(function (armature, type, id) {
    note([this.tag, armature === hero, type, id, frame].join(' '));
}, owner);
anim.setFrameEventCallFunc(function (bone, name, origin, current) {
    note(['frame', bone.getName(), bone === hero.getBone(bone.getName()), name, origin, current, frame].join(' '));
});
scene.addChild(hero);
director.runWithScene(scene);
anim.play('walk');
)JS")
                                       .c_str()));
    for (int i = 0; i < 42; ++i) {
        ASSERT_TRUE(core()->evalString("frame++;"));
        frames(1);
    }
    // play() delivers the start at once; the walk loops every 20 updates.
    EXPECT_EQ(evalToString("logged.join('\\n')"), "frame arm true step 0 0 0\n"
                                                  "me true 0 walk 0\n"
                                                  "frame head true nod 10 10 12\n"
                                                  "me true 2 walk 21\n"
                                                  "frame arm true step 0 0 22\n"
                                                  "frame head true nod 10 10 32\n"
                                                  "me true 2 walk 41\n"
                                                  "frame arm true step 0 0 42");
}

TEST_F(ArmatureBindings, CallbacksAreReplacedClearedAndMayThrow) {
    ASSERT_TRUE(core()->evalString((std::string(kHero) + R"JS(
var calls = {f: 0, g: 0, t: 0, fr: 0};
anim.setMovementEventCallFunc(function () { calls.f++; });
anim.setMovementEventCallFunc(function () { calls.g++; });
anim.setFrameEventCallFunc(function () { calls.fr++; throw new Error('frame broke'); });
scene.addChild(hero);
director.runWithScene(scene);
anim.play('walk');
)JS")
                                       .c_str()));
    std::string log = captureLog([&] { frames(25); });
    // The frame callback does not disturb the movement one; a throwing callback is reported and play goes on.
    EXPECT_EQ(evalToString("[calls.f, calls.g, calls.fr, anim.isPlaying()].join()"), "0,2,3,true");
    EXPECT_NE(log.find("frame broke"), std::string::npos) << log;
    const ResultCase cases[] = {
        {"anim.setMovementEventCallFunc(null, 1, 2); anim.play('walk'); var before = calls.g; ", "undefined"},
        {"anim.setMovementEventCallFunc(undefined); typeof anim.setFrameEventCallFunc(null)", "undefined"},
    };
    expectResults(cases);
    frames(25);
    // The second play's start delivered one more frame event before the frame callback was cleared.
    EXPECT_EQ(evalToString("[calls.g - before, calls.fr].join()"), "0,4");
    const FailureCase failures[] = {
        {"anim.setMovementEventCallFunc()", "Invalid number of arguments", false},
        {"anim.setMovementEventCallFunc(function () {}, 1, 2)", "Invalid number of arguments", false},
        {"anim.setFrameEventCallFunc(function () {}, null, null)", "Invalid number of arguments", false},
        {"zqs.ArmatureAnimation.prototype.setMovementEventCallFunc.call({}, null)", "Invalid Native Object", true},
        {"zqs.ArmatureAnimation.prototype.setFrameEventCallFunc.call(hero, null)", "Invalid Native Object", true},
        {"dm.addArmatureFileInfoAsync('a', function () {}, null, 1)", "Invalid number of arguments", false},
        {"zqs.ArmatureDataManager.prototype.addArmatureFileInfoAsync.call(anim, 'a', null, null)",
         "Invalid Native Object", true},
    };
    expectFails(failures);
    // A callback keeps its function while the animation lives, not after: the wrapper goes with it.
    const size_t held = talvik2d::JSBHeldValues::liveCount();
    ASSERT_TRUE(core()->evalString("var lone = zqs.Armature.create('hero'); lone.getAnimation()"
                                   ".setMovementEventCallFunc(function () {}, {});"));
    EXPECT_EQ(talvik2d::JSBHeldValues::liveCount(), held + 1);
    ASSERT_TRUE(core()->evalString("lone = null;"));
    drainPool();
    EXPECT_EQ(talvik2d::JSBHeldValues::liveCount(), held);
}

TEST_F(ArmatureBindings, AsyncLoadsReportProgressOnLaterFrames) {
    ASSERT_TRUE(core()->evalString(R"JS(
var progress = [];
var target = {name: 'loader'};
dm.addArmatureFileInfoAsync('hero_v15.json', function (p) { progress.push(this.name + ' ' + p); }, target);
dm.addArmatureFileInfoAsync('hero_sheet.png', 'hero_sheet.plist', 'hero.xml', function (p) {
    progress.push('xml ' + p + ' ' + (zqs.Armature.create('hero') !== null)); }, target);
)JS"));
    ASSERT_TRUE(waitForParsed(2));
    EXPECT_EQ(evalToString("progress.length"), "0");
    compactingGC();
    frames(4);
    EXPECT_EQ(evalToString("progress.join()"), "loader 0.5,xml 1 true");
    // Loaded before and no batch running: one call, at once.
    EXPECT_EQ(evalToString("dm.addArmatureFileInfoAsync('hero_v15.json', function (p) { progress.push('again ' + p); },"
                           "null); progress[2]"),
              "again 1");
}

// A file loaded on the loader thread replaces a record a script holds a handle to: the record goes on the main
// thread, its handle with it, and the new one is what the registry gives.
TEST_F(ArmatureBindings, ARecordReplacedByTheLoaderThreadGoesOnTheMainThread) {
    ASSERT_TRUE(core()->evalString("dm.addArmatureFileInfo('hero_v15.json'); var old = dm.getArmatureData('hero');"
                                   "dm.addArmatureFileInfoAsync('hero_v11.json', function (p) { note('loaded ' + p); },"
                                   " null);"));
    ASSERT_TRUE(waitForParsed(1));
    frames(4);
    EXPECT_EQ(evalToString("logged.join() + ' ' + (dm.getArmatureData('hero')._className) + ' ' +"
                           "(dm.getArmatureData('hero') !== old)"),
              "loaded 1 ArmatureData true");
    EXPECT_EQ(thrownMessage("zqs.Armature.create().setArmatureData(old)"), "Invalid Native Object");
}

// Scripts that hand the armature classes wrong objects, nulls, objects made by `new` without init, and
// callbacks that pull away what is playing: every row runs clean under the sanitizers and the engine answers.
TEST_F(ArmatureBindings, HostileScriptsStayClean) {
    const char* const scripts[] = {
        // Objects made by new, used everywhere before their init.
        "var b = new zqs.Bone(); b.addDisplay(new zq.Sprite(), 0); b.removeDisplay(0); b.changeDisplayWithIndex(0, "
        "true);"
        "b.changeDisplayWithName('x', true); b.updateColor(); b.updateZOrder(); b.setArmature(zqs.Armature.create());"
        "b.getColliderDetector(); b.getDisplayRenderNode(); b.removeFromParent(true); b.getNodeToArmatureTransform();"
        "zqs.Bone.create('p').addChildBone(b); zqs.Bone.create('p').removeChildBone(b, true); scene.addChild(b);",
        "var a = new zqs.Armature(); a.addBone(new zqs.Bone(), ''); a.removeBone(new zqs.Bone(), true);"
        "a.changeBoneParent(new zqs.Bone(), 'x'); a.getBoneAtPoint(0, 0); a.updateOffsetPoint();"
        "a.setAnimation(new zqs.ArmatureAnimation()); a.getAnimation().play('walk'); scene.addChild(a);",
        "var n = new zqs.ArmatureAnimation(); n.play('walk'); n.playWithIndex(3); n.playWithNames(['a']);"
        "n.playWithIndexes([0, 9]); n.gotoAndPlay(5); n.gotoAndPause(2); n.update(1); n.setSpeedScale(3); n.stop();"
        "n.setAnimationData(dm.getAnimationData('hero')); n.play('walk'); n.update(1 / 60); n.init(hero);",
        "var t = new zqs.Tween(); t.gotoAndPlay(4); t.update(0.5); "
        "t.play(dm.getAnimationData('hero').getMovement('walk')"
        ".getMovementBoneData('arm'), 0, 10, 1, 0); t.update(0.5); t.init(new zqs.Bone()); t.update(0.5);",
        "var m = new zqs.DisplayManager(); m.addDisplay(new zq.Sprite(), 0); m.changeDisplayWithIndex(0, true);"
        "m.containPoint(1, 1); m.getBoundingBox(); m.getContentSize(); m.removeDisplay(0); m.removeDisplay(-5);"
        "m.setVisible(false); m.init(zqs.Bone.create('x')); m.addDisplay(zqs.Skin.create(), 1);"
        "m.changeDisplayWithIndex(1, false);",
        "var s = new zqs.Skin(); s.updateArmatureTransform(); s.getNodeToWorldTransformAR(); scene.addChild(s);"
        "var bs = zqs.Bone.create('bs'); bs.addDisplay(s, 0); bs.changeDisplayWithIndex(0, true);",
        // A bone removed from under its armature while its frame event is queued; the armature itself dropped
        // from a movement callback.
        "hero.getAnimation().setFrameEventCallFunc(function (bone) { hero.removeBone(hero.getBone('head'), true);"
        "  hero.removeBone(bone, true); });"
        "hero.getAnimation().setMovementEventCallFunc(function () { hero.removeFromParent(); hero = null; });"
        "scene.addChild(hero); hero.getAnimation().play('walk');",
        // Callbacks that replace themselves while they run, and one that ends the registry.
        "var h2 = zqs.Armature.create('hero'); scene.addChild(h2); var k = 0;"
        "h2.getAnimation().setMovementEventCallFunc(function f() { h2.getAnimation().setMovementEventCallFunc("
        "  function () { k++; }); zqs.ArmatureDataManager.destroyInstance(); h2.getAnimation().play('idle'); });"
        "h2.getAnimation().setFrameEventCallFunc(function () { h2.getAnimation().setFrameEventCallFunc(null);"
        "  h2.getAnimation().setFrameEventCallFunc(function () {}); });"
        "h2.getAnimation().play('walk');",
        // Children kept past their owners: a skin and a bone of a dropped armature, and objects of its tween,
        // display manager, detector and animation.
        "var gone = zqs.Armature.create('hero'); var keep = [gone.getBone('body').getDisplayRenderNode(),"
        " gone.getBone('head'), gone.getBone('arm').getTween(), gone.getBone('body').getColliderDetector(),"
        " gone.getBone('arm').getDisplayManager(), gone.getAnimation()];"
        "keep[0].retain(); keep[1].retain(); gone = null;",
        // A loading callback that ends the registry and loads again.
        "dm.addArmatureFileInfoAsync('hero_v02.json', function () { zqs.ArmatureDataManager.destroyInstance();"
        "  zqs.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('hero_v11.json', function () {}, null); },"
        " null);",
    };
    for (const char* script : scripts) {
        ASSERT_TRUE(core()->evalString("logged = []; scene.removeAllChildren(); director.runWithScene(scene);"
                                       "dm = zqs.ArmatureDataManager.getInstance(); dm.addArmatureFileInfo("
                                       "'hero_v15.json'); var hero = zqs.Armature.create('hero');"));
        EXPECT_TRUE(core()->evalString(script)) << script << "\n" << takeError();
        frames(45);
        drainPool();
        compactingGC();
        frames(2);
        EXPECT_EQ(evalToString("zqs.Bone.create('probe').getName()"), "probe") << script;
    }
    // What the scripts kept still answers after its armature went.
    EXPECT_EQ(evalToString("[keep[0].getBone(), keep[1].getArmature(), keep[1].getTween().getAnimation()]"
                           ".map(String).join()"),
              "null,null,null");
    // What went with the armature answers as gone.
    EXPECT_EQ(thrownMessage("keep[2].getAnimation()"),
              "js_talvik2dx_studio_Tween_getAnimation : Invalid Native Object");
    EXPECT_EQ(thrownMessage("keep[3].getBone()"),
              "js_talvik2dx_studio_ColliderDetector_getBone : Invalid Native Object");
    EXPECT_EQ(thrownMessage("keep[5].isPlaying()"),
              "js_talvik2dx_studio_ProcessBase_isPlaying : Invalid Native Object");
    ASSERT_TRUE(core()->evalString("keep[0].release(); keep[1].release();"));
}

// A host started twice more keeps no armature record, handle type or callback of the runtime before; an
// armature that outlives its host plays on without calling into the new one.
TEST_F(ArmatureBindings, TwoRestartsLeaveNothingOfTheOldRuntime) {
    for (int round = 0; round < 2; ++round) {
        talvikstudio::ArmatureDataManager::getInstance()->addArmatureFileInfo("hero_v15.json");
        talvikstudio::Armature* kept = talvikstudio::Armature::create("hero");
        ASSERT_NE(kept, nullptr);
        kept->retain();
        {
            // Rooted only while this host lives.
            JS::RootedValue value(cx(), talvik2d::jsb::objectValue(cx(), kept));
            ASSERT_TRUE(JS_SetProperty(cx(), global(), "kept", value));
        }
        ASSERT_TRUE(core()->evalString("kept.getAnimation().setMovementEventCallFunc(function () { note('old'); });"
                                       "kept.getAnimation().play('walk'); scene.release();"));
        core()->cleanup();
        EXPECT_EQ(talvik2d::jsb_find_type(typeid(talvikstudio::Armature).name()), nullptr);
        EXPECT_EQ(talvik2d::jsb_find_type(typeid(talvikstudio::ArmatureData).name()), nullptr);
        core()->addRegistrationCallback(&js_talvik2dx_register_module);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_core_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_studio_register_manual);
        startHost();
        ASSERT_TRUE(core()->evalString(scripttest::readText(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_boot.js").c_str()));
        ASSERT_TRUE(core()->evalString("var scene = zq.Scene.create(); scene.retain(); var logged = [];"
                                       "function note(t) { logged.push(t); } var dm = zqs.ArmatureDataManager"
                                       ".getInstance();"));
        for (int i = 0; i < 25; ++i) kept->update(1.0f / 60);
        kept->release();
        drainPool();
        compactingGC();
        EXPECT_EQ(
            evalToString("var x = zqs.Armature.create('hero'); [logged.length, Object.keys(x.getBoneDic()).length,"
                         " x.getArmatureData()._className, typeof zqs.ArmatureAnimation.prototype"
                         ".setFrameEventCallFunc].join()"),
            "0,3,ArmatureData,function");
    }
}

} // namespace armature_bindings_test
