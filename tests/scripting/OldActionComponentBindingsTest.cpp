// The older UI files' actions (zqs.ActionObject, zqs.ActionManager), the editor components (zqs.ComAttribute,
// ComAudio, InputDelegate, ComController, ComRender) and the hand-written accessors and functions of the
// scene-editor module, over a running director at 60 steps a second with a recording sound engine.
#include <string>
#include <vector>

#include "../editor-support/RecordingAudio.h"
#include "DirectorBindingsFixture.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "scene/graph/SpriteFrameCache.h"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_armature.h"
#include "studio_auto.hpp"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"
#include "ui_auto.hpp"

namespace old_action_component_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class OldActionComponentBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_ui_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_ui_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_studio_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        director->setFixedDeltaTime(1.0f / 60.0f);
        talvik2d::ComAudio::setAudioEngine(&audio);
        files = talvik2d::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(std::string(TALVIK_FIXTURES_DIR) + "/armature");
        const std::string ui = scripttest::readText(std::string(TALVIK_FIXTURES_DIR) + "/editor/legacy/ui_1000.json");
        ASSERT_FALSE(ui.empty());
        JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), ui));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "uiText", text));
        writeFile("stats.json", "{\"hp\": 12, \"speed\": 2.5, \"alive\": true, \"title\": \"knight\"}");
        writeFile("broken.json", "{\"hp\": ");
        ASSERT_TRUE(core()->evalString(
            "var logged = []; function note(t) { logged.push(String(t)); }"
            "var am = zqs.ActionManager.getInstance();"
            // The slide of the fixture's button (action tag 11) and the caption's lift (tag 12).
            "var animText = JSON.stringify(JSON.parse(uiText).animation);"
            "function layout() { var root = zqui.Widget.create(); var ok = zqui.Button.create();"
            "  ok.setActionTag(11); ok.setName('ok'); root.addChild(ok); var cap = zqui.Text.create();"
            "  cap.setActionTag(12); ok.addChild(cap); return root; }"));
    }
    void TearDown() override {
        talvik2d::ActionManagerEx::destroyInstance();
        talvikstudio::ArmatureDataManager::destroyInstance();
        if (files) files->setSearchPaths(savedSearchPaths);
        DirectorBindings::TearDown();
        talvik2d::SpriteFrameCache::destroyInstance();
        talvik2d::ComAudio::setAudioEngine(nullptr);
    }
    template <size_t N> void expectFails(const FailureCase (&cases)[N]) { expectFailures(cases); }
    std::string takeCalls() {
        std::string out;
        for (const std::string& call : audio.calls) out += call + ";";
        audio.calls.clear();
        return out;
    }

    editortest::RecordingAudio audio;
    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
};

TEST_F(OldActionComponentBindings, ClassesChainsAndConstructors) {
    const ResultCase cases[] = {
        {"Object.getOwnPropertyNames(zqs).filter(function (k) { return typeof zqs[k] === 'function' &&"
         " zqs[k].prototype && zqs[k].prototype.hasOwnProperty('_className'); }).length",
         "47"},
        {"[zqs.ActionManager.prototype._className, zqs.ActionObject.prototype._className].join()",
         "ActionManagerEx,ActionObject"},
        {"['ComAttribute', 'ComAudio', 'ComController', 'ComRender'].every(function (k) {"
         "  return Object.getPrototypeOf(zqs[k].prototype) === zq.Component.prototype && zqs[k].prototype.__is_ref; })",
         "true"},
        {"[zqs.ActionObject, zqs.ActionManager, zqs.InputDelegate].map(function (c) {"
         "  return Object.getPrototypeOf(c.prototype) === Object.prototype; }).join()",
         "true,true,true"},
        {"[zqs.InputDelegate.prototype.__is_ref, zqs.ActionObject.prototype.__is_ref,"
         " zqs.ActionManager.prototype.__is_ref].join()",
         "false,true,true"},
        // The controller's script class does not reach the input functions.
        {"[typeof zqs.ComController.extend, typeof zqs.ComRender.extend, typeof "
         "zqs.ComController.prototype.setTouchEnabled"
         "].join()",
         "function,undefined,undefined"},
        {"am === zqs.ActionManager.getInstance()", "true"},
        {"var o = new zqs.ActionObject(); [o.getName() === '', o.getLoop(), o.isPlaying(), o.getUnitTime().toFixed(2),"
         " o.getTotalTime()].join()",
         "true,false,false,0.10,0"},
        {"new zqs.ComAttribute(1) instanceof zqs.ComAttribute", "true"},
        {"var seen; zqs.ComAudio.prototype._ctor = function (a, b) { seen = a + b; };"
         "new zqs.ComAudio(2, 3); delete zqs.ComAudio.prototype._ctor; seen",
         "5"},
        {"[zqs.ComAttribute.create().getName(), zqs.ComAudio.create().getName(), zqs.ComController.create().getName(),"
         " zqs.ComRender.create().getName()].join()",
         "ZQComAttribute,ZQComAudio,ZQComController,ZQComRender"},
    };
    expectResults(cases);
    for (const char* refused : {"new zqs.ActionManager()", "new zqs.InputDelegate()"}) expectRefused(refused);
}

// Everything written by hand answers with its own text on objects without a record behind them.
TEST_F(OldActionComponentBindings, EveryHandWrittenFunctionAndAccessorReportsItsOwnName) {
    EXPECT_EQ(manifestSmoke(TALVIK_STUDIO_MANIFEST, 300), "clean true");
    const char* const walk = R"JS(
(function () {
    var problems = [], calls = 0, foreign = [{}, zq.Director.getInstance()];
    var accessors = {
        BaseData: ['x', 'y', 'zOrder', 'skewX', 'skewY', 'scaleX', 'scaleY', 'tweenRotate', 'isUseColorInfo',
                   'a', 'r', 'g', 'b'],
        AnimationData: ['name', 'movementNames', 'movementDataDic'],
        MovementData: ['name', 'duration', 'scale', 'durationTo', 'durationTween', 'loop', 'tweenEasing'],
        ContourData: ['vertextList'],
        TextureData: ['contourDataList', 'name', 'width', 'height', 'pivotX', 'pivotY']
    };
    var field = {vertextList: 'vertexList'};
    Object.keys(accessors).forEach(function (k) {
        var proto = zqs[k].prototype;
        accessors[k].forEach(function (p) {
            var d = Object.getOwnPropertyDescriptor(proto, p);
            if (!d || !d.get || !d.set || !d.enumerable || d.configurable) { problems.push(k + '.' + p); return; }
            [proto].concat(foreign).forEach(function (self) {
                var suffix = k + '_' + (field[p] || p) + ' : Invalid native object.';
                calls += 2;
                try { d.get.call(self); problems.push('get ' + p); }
                catch (e) { if (e.message !== 'js_get_' + suffix) problems.push(e.message); }
                try { d.set.call(self, 1); problems.push('set ' + p); }
                catch (e) { if (e.message !== 'js_set_' + suffix) problems.push(e.message); }
            });
        });
    });
    var functions = [
        [zqs.ColliderBody, 'getCalculatedVertexList', 0, 'Invalid Native Object'],
        [zqs.ArmatureAnimation, 'setMovementEventCallFunc', 2, 'Invalid Native Object'],
        [zqs.ActionManager, 'initWithDictionaryEx', 3,
         'js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx : Invalid Native Object'],
        [zqs.Frame, 'setEasingParams', 1, 'Invalid Native Object'],
        [zqs.Frame, 'getEasingParams', 0, 'Invalid Native Object'],
        [zqs.ActionObject, 'initWithBinary', 3, 'js_talvik2dx_studio_ActionObject_initWithBinary : Invalid Native Object'],
        [zqs.ActionManager, 'initWithBinary', 4,
         'js_talvik2dx_studio_ActionManagerEx_initWithBinary : Invalid Native Object']
    ];
    functions.forEach(function (f) {
        var fn = f[0].prototype[f[1]];
        if (typeof fn !== 'function' || fn.length !== f[2]) { problems.push(f[1]); return; }
        [f[0].prototype].concat(foreign).forEach(function (self) {
            calls++;
            try { fn.apply(self, [undefined, undefined, undefined, undefined].slice(0, f[2])); problems.push(f[1]); }
            catch (e) { if (e.message !== f[3]) problems.push(e.message); }
        });
    });
    return problems.length ? problems.join('\n') : 'clean ' + calls;
}).call(this))JS";
    EXPECT_EQ(evalToString(walk), "clean 201");
}

TEST_F(OldActionComponentBindings, ActionObjectAndManagerTables) {
    ASSERT_TRUE(core()->evalString("var root = layout(); scene.addChild(root); director.runWithScene(scene);"
                                   "am.initWithDictionaryEx('ui/ui_1000.json', animText, root);"));
    const ResultCase cases[] = {
        // Files are keyed by their base name.
        {"var slide = am.getActionByName('ui_1000.json', 'slide');"
         "[slide.getName(), slide.getLoop(), slide.getUnitTime().toFixed(2), slide.getTotalTime().toFixed(2),"
         " slide === am.getActionByName('other/ui_1000.json', 'slide')].join()",
         "slide,false,0.10,2.00,true"},
        {"[String(am.getActionByName('ui_1000.json', 'none')), String(am.getActionByName('x.json', 'slide'))].join()",
         "null,null"},
        {"var cap = am.getActionByName('ui_1000.json', 'caption'); [cap.getLoop(), "
         "cap.getUnitTime().toFixed(2)].join()",
         "true,0.05"},
        {"var o = new zqs.ActionObject(); o.setName(12); o.setUnitTime('0.5'); o.setCurrentTime(true);"
         "[o.getName(), o.getUnitTime(), o.getCurrentTime()].join()",
         "12,0.5,1"},
        {"o.setLoop(''); var a = o.getLoop(); o.setLoop('x'); [a, o.getLoop()].join()", "false,true"},
        {"o.setLoop({}); var b = o.getLoop(); o.setLoop(0); [b, o.getLoop()].join()", "true,false"},
        {"o.play(null); o.isPlaying()", "true"},
        {"o.stop(); o.addActionNode(null); o.removeActionNode(null); o.isPlaying()", "false"},
        // Jumping to a time puts the tracked widget where its frames say.
        {"slide.updateToFrameByTime(1.0); var p = root.getChildByName('ok').getPosition();"
         "[Math.round(p.x), Math.round(p.y), slide.getCurrentTime()].join()",
         "200,50,1"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"o.setCurrentTime('soon')", "js_talvik2dx_studio_ActionObject_setCurrentTime : Error processing arguments",
         true},
        {"o.setName(null)", "js_talvik2dx_studio_ActionObject_setName : Error processing arguments", true},
        {"o.setName()", "js_talvik2dx_studio_ActionObject_setName : wrong number of arguments: 0, was expecting 1",
         false},
        {"o.play(5)", "js_talvik2dx_studio_ActionObject_play : wrong number of arguments", false},
        {"o.play(null, null)", "js_talvik2dx_studio_ActionObject_play : wrong number of arguments", false},
        {"o.play({})", "Invalid Native Object", true},
        {"o.addActionNode(o)", "js_talvik2dx_studio_ActionObject_addActionNode : Error processing arguments", true},
        {"o.initWithBinary(null, null, null)",
         "js_talvik2dx_studio_ActionObject_initWithBinary : Error processing arguments", true},
        {"o.initWithBinary({}, null, null)", "Invalid Native Object", true},
        {"o.initWithBinary(null, null)",
         "js_talvik2dx_studio_ActionObject_initWithBinary : wrong number of arguments: 2, was expecting 3", false},
        {"am.initWithBinary('f', null, null, null)",
         "js_talvik2dx_studio_ActionManagerEx_initWithBinary : Error processing arguments", true},
        {"am.initWithBinary('f', null, {}, null)", "Invalid Native Object", true},
        {"am.initWithBinary('f')",
         "js_talvik2dx_studio_ActionManagerEx_initWithBinary : wrong number of arguments: 1, was expecting 4", false},
        {"am.playActionByName('ui_1000.json', 'slide', 'end')",
         "js_talvik2dx_studio_ActionManagerEx_playActionByName : wrong number of arguments", false},
        {"am.playActionByName('ui_1000.json')",
         "js_talvik2dx_studio_ActionManagerEx_playActionByName : wrong number of arguments", false},
        {"am.playActionByName('ui_1000.json', 'slide', {})", "Invalid Native Object", true},
        {"am.getActionByName('ui_1000.json')",
         "js_talvik2dx_studio_ActionManagerEx_getActionByName : wrong number of arguments: 1, was expecting 2", false},
        {"zqs.ActionManager.getInstance(1)",
         "js_talvik2dx_studio_ActionManagerEx_getInstance : wrong number of arguments", false},
        {"zqs.ActionManager.destroyInstance(1)",
         "js_talvik2dx_studio_ActionManagerEx_destroyInstance : wrong number of arguments", false},
        {"am.initWithDictionaryEx('a', '{}')",
         "js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx : wrong number of arguments: 2, was expecting 3",
         false},
        {"am.initWithDictionaryEx('a', '{}', 5)",
         "js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx : Error processing arguments", true},
        {"am.initWithDictionaryEx(null, '{}', root)",
         "js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx : Error processing arguments", true},
        {"am.initWithDictionaryEx('a', '{}', {})", "Invalid Native Object", true},
    };
    expectFails(failures);
}

// The manager plays a file's action by name at 1/60 s: the end function runs once, when the last track ends.
TEST_F(OldActionComponentBindings, PlayedActionsMoveTheirWidgetsAndCallTheirEndFunction) {
    ASSERT_TRUE(core()->evalString(
        "var root = layout(); scene.addChild(root); director.runWithScene(scene);"
        "am.initWithDictionaryEx('ui_1000.json', animText, root); var ok = root.getChildByName('ok');"
        "var started = director.getTotalFrames(); var played = am.playActionByName('ui_1000.json', 'slide', "
        "zq.CallFunc.create(function () {"
        "  var p = ok.getPosition(); note('end ' + Math.round(p.x) + ' ' + Math.round(p.y) + ' after ' +"
        "  (director.getTotalFrames() - started)); }));"
        "function at() { var p = ok.getPosition(); return Math.round(p.x) + ' ' + Math.round(p.y) + ' ' +"
        "  Math.round(ok.getRotation()) + ' ' + ok.getOpacity(); }"));
    EXPECT_EQ(evalToString("[played.isPlaying(), at()].join()"), "true,100 50 0 255");
    frames(30);
    // On the way to frame 10 (the track's frames are checked one by one natively): place, turn and opacity
    // at the same fraction of the way.
    EXPECT_EQ(evalToString("at()"), "126 50 23 203");
    frames(30);
    EXPECT_EQ(evalToString("at()"), "195 50 85 65");
    // The last track ends 2 s in (frame 20 at 0.1 s a frame), on the step after it reached its last frame.
    frames(62);
    EXPECT_EQ(evalToString("[logged.join(), played.isPlaying(), at()].join()"), ",true,200 150 30 55");
    frames(1);
    EXPECT_EQ(evalToString("[logged.join(), played.isPlaying()].join()"), "end 200 150 after 122,false");
    frames(30);
    EXPECT_EQ(evalToString("logged.length"), "1");
    // A stopped action gives its object back and stays where it was.
    EXPECT_EQ(evalToString("am.playActionByName('ui_1000.json', 'slide') === played && played.isPlaying()"), "true");
    frames(10);
    EXPECT_EQ(evalToString("[am.stopActionByName('ui_1000.json', 'slide') === played, played.isPlaying()].join()"),
              "true,false");
    // Text the engine's JSON reader refuses loads nothing for the file, with no message.
    std::string log = captureLog([&] {
        EXPECT_EQ(evalToString("am.initWithDictionaryEx('ui_1000.json', '{', root);"
                               "String(am.getActionByName('ui_1000.json', 'slide'))"),
                  "null");
        EXPECT_EQ(evalToString("am.initWithDictionaryEx('ui_1000.json', animText, root);"
                               "am.initWithDictionaryEx('ui_1000.json', '{\"actionlist\": [{\"name\": \"x\"}]} 1e' +"
                               " '0'.repeat(40), root); String(am.getActionByName('ui_1000.json', 'slide'))"),
                  "null");
    });
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(evalToString("am.releaseActions(); String(am.getActionByName('ui_1000.json', 'slide'))"), "null");
}

TEST_F(OldActionComponentBindings, AttributeAndAudioTables) {
    const ResultCase cases[] = {
        {"var at = zqs.ComAttribute.create(); [at.getFloat('x'), at.getFloat('x', 1.5), at.getString('x') === '',"
         " at.getBool('x'), at.getInt('x'), at.getInt('x', 7)].join()",
         "0,1.5,true,false,0,7"},
        {"at.setInt('n', 12.9); at.setFloat('f', '2.25'); at.setBool('b', 'yes'); at.setString(5, 6);"
         "[at.getInt('n'), at.getFloat('f'), at.getBool('b'), at.getString('5'), at.getString(5)].join()",
         "12,2.25,true,6,6"},
        {"[at.parse('missing.json'), at.parse('broken.json'), at.parse('stats.json')].join()", "false,false,true"},
        // Values of the file come after the component's own.
        {"at.setInt('hp', 3); [at.getInt('hp'), at.getFloat('speed'), at.getBool('alive'), "
         "at.getString('title')].join()",
         "3,2.5,true,knight"},
        {"var au = zqs.ComAudio.create(); au.setFile('boom.wav'); au.setLoop(1); [au.getFile(), au.isLoop()].join()",
         "boom.wav,true"},
        {"au.preloadEffect('pop.wav'); [au.getFile(), au.isLoop()].join()", "pop.wav,false"},
        {"[au.playEffect(), au.playEffect(5), au.playEffect('a.wav', true)].join()", "100,101,102"},
        {"au.setFile(7); au.getFile()", "7"},
    };
    expectResults(cases);
    EXPECT_EQ(takeCalls(), "preloadEffect(pop.wav);playEffect(pop.wav,0,1,0,1);playEffect(5,0,1,0,1);"
                           "playEffect(a.wav,1,1,0,1);");
    ASSERT_TRUE(core()->evalString(
        "au.setFile('m.ogg'); au.setLoop(true); au.playBackgroundMusic(); au.playBackgroundMusic('n.ogg');"
        "au.playBackgroundMusic('o.ogg', true); au.stopBackgroundMusic(); au.stopBackgroundMusic(1);"
        "au.setBackgroundMusicVolume('0.75'); note(au.getBackgroundMusicVolume()); note(au.getEffectsVolume());"
        "au.stop(); au.start(); au.stop(); au.pauseEffect(3.9); au.resumeEffect(4); au.stopEffect(5);"
        "au.preloadBackgroundMusic('p.ogg'); au.unloadEffect('q.wav'); au.end();"));
    EXPECT_EQ(takeCalls(), "playBackgroundMusic(m.ogg,1);playBackgroundMusic(n.ogg,0);playBackgroundMusic(o.ogg,1);"
                           "stopBackgroundMusic(0);stopBackgroundMusic(1);setBackgroundMusicVolume(0.75);"
                           "getBackgroundMusicVolume();getEffectsVolume();stopEffect(0);"
                           "playEffect(m.ogg,1,1,0,1);stopEffect(103);pauseEffect(3);resumeEffect(4);stopEffect(5);"
                           "preloadBackgroundMusic(p.ogg);unloadEffect(q.wav);end();");
    EXPECT_EQ(evalToString("logged.join()"), "0.25,0.5");
    const FailureCase failures[] = {
        {"at.getFloat('x', NaN)", "js_talvik2dx_studio_ComAttribute_getFloat : Error processing arguments", true},
        {"at.getFloat()", "js_talvik2dx_studio_ComAttribute_getFloat : wrong number of arguments: 0, was expecting 1",
         false},
        {"at.getFloat('a', 1, 2)",
         "js_talvik2dx_studio_ComAttribute_getFloat : wrong number of arguments: 3, was expecting 1", false},
        {"at.getString(null)", "js_talvik2dx_studio_ComAttribute_getString : Error processing arguments", true},
        {"at.setInt('a')", "js_talvik2dx_studio_ComAttribute_setInt : wrong number of arguments: 1, was expecting 2",
         false},
        {"zqs.ComAttribute.create(1)", "js_talvik2dx_studio_ComAttribute_create : wrong number of arguments", false},
        {"au.playEffect(true)", "js_talvik2dx_studio_ComAudio_playEffect : wrong number of arguments", false},
        {"au.playEffect({})", "js_talvik2dx_studio_ComAudio_playEffect : wrong number of arguments", false},
        {"au.playEffect('a', true, 1)", "js_talvik2dx_studio_ComAudio_playEffect : wrong number of arguments", false},
        {"au.stopBackgroundMusic(1, 2)", "js_talvik2dx_studio_ComAudio_stopBackgroundMusic : wrong number of arguments",
         false},
        {"au.playBackgroundMusic(null)", "js_talvik2dx_studio_ComAudio_playBackgroundMusic : wrong number of arguments",
         false},
        {"au.stopEffect()", "js_talvik2dx_studio_ComAudio_stopEffect : wrong number of arguments: 0, was expecting 1",
         false},
    };
    expectFails(failures);
    EXPECT_EQ(takeCalls(), "");
}

TEST_F(OldActionComponentBindings, RenderControllerAndTheirLifeOnANode) {
    const ResultCase cases[] = {
        {"var r = zqs.ComRender.create(null, 'look'); [r.getName(), String(r.getNode())].join()", "look,null"},
        {"var s = zq.Sprite.create(); var r2 = new zqs.ComRender(s, 'skin');"
         "[r2.getName(), r2.getNode() === s, r2 instanceof zqs.ComRender].join()",
         "skin,true,true"},
        {"r2.setNode(null); String(r2.getNode())", "null"},
        {"var r3 = zqs.ComRender.create(s, 5); [r3.getName(), r3.getNode() === s].join()", "5,true"},
        // A render component carries its node into the owner while the owner is in the scene.
        {"var owner = zq.Node.create(); owner.addComponent(r3); scene.addChild(owner); director.runWithScene(scene);"
         "s.getParent() === owner",
         "true"},
        {"owner.removeComponent(r3); String(s.getParent())", "null"},
        {"var c = zqs.ComController.create(); [c.getName(), c instanceof zq.Component].join()", "ZQComController,true"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"zqs.ComRender.create(s)", "js_talvik2dx_studio_ComRender_create : wrong number of arguments", false},
        {"zqs.ComRender.create(5, 'n')", "js_talvik2dx_studio_ComRender_create : wrong number of arguments", false},
        {"zqs.ComRender.create({}, 'n')", "Invalid Native Object", true},
        {"new zqs.ComRender(s)", "js_talvik2dx_studio_ComRender_constructor : wrong number of arguments", false},
        {"new zqs.ComRender(s, null)", "js_talvik2dx_studio_ComRender_constructor : wrong number of arguments", false},
        {"zqs.ComController.create(1)", "js_talvik2dx_studio_ComController_create : wrong number of arguments", false},
        {"r.setNode()", "js_talvik2dx_studio_ComRender_setNode : wrong number of arguments: 0, was expecting 1", false},
    };
    expectFails(failures);
}

// A script class of the controller gets its native in its ctor and its owner's every frame in its update.
TEST_F(OldActionComponentBindings, ScriptControllersGetTheirPerFrameUpdate) {
    ASSERT_TRUE(core()->evalString(
        "var Mover = zqs.ComController.extend({"
        "  ctor: function (step) { this._super(step); this.step = step; this.ticks = 0; },"
        "  _ctor: function (step) { this.got = step; },"
        "  onEnter: function () { note('enter ' + this.getOwner().getName()); },"
        "  update: function (dt) { this.ticks++; this.dt = dt; var o = this.getOwner(); "
        "o.setPositionX(o.getPositionX() + this.step); }"
        "});"
        "var m = new Mover(2); var host = zq.Node.create(); host.setName('host'); host.addComponent(m);"
        "scene.addChild(host); director.runWithScene(scene);"));
    frames(10);
    EXPECT_EQ(evalToString("[m instanceof zqs.ComController, m.got, m.getName(), logged.join()].join()"),
              "true,2,ZQComController,enter host");
    ASSERT_TRUE(core()->evalString("var was = m.ticks;"));
    frames(10);
    EXPECT_EQ(evalToString("[m.ticks - was, host.getPositionX() === 2 * m.ticks].join()"), "10,true");
    // The component event hands update the integer 1, not the frame's time: scripts made for it count frames.
    EXPECT_EQ(evalToString("m.dt === 1"), "true");
    // A schedule of the component's script object pauses while its owner is off the stage.
    ASSERT_TRUE(core()->evalString("var sched = zq.Director.getInstance().getScheduler(); var beats = 0;"
                                   "sched.scheduleCallbackForTarget(m, function () { beats++; }, 0, 1000, 0, false);"));
    frames(3);
    ASSERT_TRUE(core()->evalString("var onStage = beats; host.retain(); scene.removeChild(host, false);"));
    frames(3);
    EXPECT_EQ(evalToString("[onStage > 0, beats === onStage, sched.isTargetPaused(m)].join()"), "true,true,true");
    ASSERT_TRUE(core()->evalString("scene.addChild(host); host.release();"));
    frames(3);
    EXPECT_EQ(evalToString("[beats > onStage, sched.isTargetPaused(m)].join()"), "true,false");
    ASSERT_TRUE(core()->evalString("sched.unscheduleAllForTarget(m);"));
    // Removed, it is no longer updated.
    ASSERT_TRUE(core()->evalString("host.removeComponent(m); var before = m.ticks;"));
    frames(5);
    EXPECT_EQ(evalToString("m.ticks === before"), "true");
    // A plain controller on a node updates without a script function of its own.
    ASSERT_TRUE(core()->evalString("var plain = zqs.ComController.create(); host.addComponent(plain);"));
    frames(3);
    EXPECT_EQ(evalToString("host.getComponent('ZQComController') === plain"), "true");
}

// The same holds for a node's own script object: a schedule it is the target of pauses while the node is off
// the stage, whether it was taken off alone or with its parent, and resumes when it is back.
TEST_F(OldActionComponentBindings, ANodesScriptSchedulesPauseOffTheStage) {
    ASSERT_TRUE(core()->evalString(
        "var sched = zq.Director.getInstance().getScheduler(); var beats = 0;"
        "var parent = zq.Node.create(); var n = zq.Node.create(); parent.addChild(n); scene.addChild(parent);"
        "director.runWithScene(scene);"
        "sched.scheduleCallbackForTarget(n, function () { beats++; }, 0, 1000, 0, false);"));
    frames(3);
    struct Way {
        const char* off;
        const char* back;
    };
    const Way ways[] = {{"n.retain(); parent.removeChild(n, false);", "parent.addChild(n); n.release();"},
                        {"parent.retain(); scene.removeChild(parent, false);", "scene.addChild(parent); parent.release();"}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.off);
        ASSERT_TRUE(core()->evalString((std::string("var onStage = beats; ") + way.off).c_str()));
        frames(3);
        EXPECT_EQ(evalToString("[onStage > 0, beats === onStage, sched.isTargetPaused(n)].join()"), "true,true,true");
        ASSERT_TRUE(core()->evalString(way.back));
        frames(3);
        EXPECT_EQ(evalToString("[beats > onStage, sched.isTargetPaused(n)].join()"), "true,false");
    }
    ASSERT_TRUE(core()->evalString("sched.unscheduleAllForTarget(n);"));
}

TEST_F(OldActionComponentBindings, AccessorsConvertWhatTheyStore) {
    const ResultCase cases[] = {
        {"var d = zqs.BaseData.create(); d.x = 3; d.y = 4.5; d.zOrder = 2.9; var z1 = d.zOrder; d.zOrder = -2.9;"
         "[d.x, d.y, z1, d.zOrder].join()",
         "3,4.5,2,-2"},
        {"d.zOrder = 1e20; var big = d.zOrder; d.a = -1e20; [big, d.a, d.y].join()", "2147483647,-2147483648,4.5"},
        {"d.skewX = 0.1; d.tweenRotate = 2; [d.skewX.toFixed(6), d.scaleX, d.scaleY, d.tweenRotate].join()",
         "0.100000,1,1,2"},
        {"d.isUseColorInfo = 'x'; var u1 = d.isUseColorInfo; d.isUseColorInfo = 0; var u2 = d.isUseColorInfo;"
         "d.isUseColorInfo = {}; [u1, u2, d.isUseColorInfo].join()",
         "true,false,true"},
        {"d.r = 10; d.g = 20; d.b = 30; d.a = 40; JSON.stringify(d.getColor())",
         "{\"r\":10,\"g\":20,\"b\":30,\"a\":40}"},
        {"var mv = zqs.MovementData.create(); mv.loop = 0; var l1 = mv.loop; mv.loop = ''; var l2 = mv.loop;"
         "mv.loop = null; [l1, l2, mv.loop].join()",
         "false,true,false"},
        {"mv.name = 'walk'; mv.duration = 20.7; mv.scale = 1.5; mv.durationTo = 3; mv.durationTween = 4;"
         "mv.tweenEasing = -1; [mv.name, mv.duration, mv.scale, mv.durationTo, mv.durationTween, "
         "mv.tweenEasing].join()",
         "walk,20,1.5,3,4,-1"},
        {"mv.name = 12; var n12 = mv.name; mv.name = 'walk'; n12", "12"},
        {"var an = zqs.AnimationData.create(); an.name = 'hero'; an.movementNames = ['walk', 'run'];"
         "[an.name, JSON.stringify(an.movementNames)].join()",
         "hero,[\"walk\",\"run\"]"},
        {"an.addMovement(mv); var dic = an.movementDataDic; [Object.keys(dic).join(), dic.walk === mv].join()",
         "walk,true"},
        {"an.movementDataDic = null; Object.keys(an.movementDataDic).join()", "walk"},
        {"var run = zqs.MovementData.create(); run.name = 'run'; an.movementDataDic = {run: run, 0: mv};"
         "[Object.keys(an.movementDataDic).join(), an.getMovement('run') === run, "
         "String(an.getMovement('walk'))].join()",
         "run,true,null"},
        {"var blank = zqs.MovementData.create(); an.addMovement(blank); Object.keys(an.movementDataDic).join()", "run"},
        {"var co = zqs.ContourData.create(); co.vertextList = [{x: 1, y: 2}, 'no', {x: 3, y: 4}];"
         "JSON.stringify(co.vertextList)",
         "[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4}]"},
        {"co.addVertex({x: 5, y: 6}); co.vertextList.length", "3"},
        {"var tx = zqs.TextureData.create(); tx.contourDataList = [co];"
         "[tx.contourDataList.length, tx.contourDataList[0] === co, tx.getContourData(0) === co].join()",
         "1,true,true"},
        {"tx.contourDataList = []; tx.contourDataList.length", "0"},
        {"tx.name = 'sheet'; tx.width = 64; tx.height = '8'.length; tx.pivotX = 0.25;"
         "[tx.name, tx.width, tx.height, tx.pivotX, tx.pivotY].join()",
         "sheet,64,1,0.25,0.5"},
        {"var fr = zqs.PositionFrame.create(); var e0 = fr.getEasingParams(); fr.setEasingParams([1, 0.5, 'x']);"
         "[e0.length, JSON.stringify(fr.getEasingParams())].join()",
         "0,[1,0.5,0]"},
        // The body's texture data as read from the hero's file; its collider body follows a transform.
        {"var tb = dm.getTextureData('body'); [tb.name, tb.width >= 0, tb.pivotX, tb.contourDataList.length,"
         " JSON.stringify(tb.contourDataList[0].vertextList)].join()",
         "body,true,0.5,1,[{\"x\":-8,\"y\":-8},{\"x\":8,\"y\":-8},{\"x\":8,\"y\":8},{\"x\":-8,\"y\":8}]"},
        {"var det = hero.getBone('body').getColliderDetector(); det.setActive(true); det.updateTransform([1,0,0,0, "
         "0,1,0,0, 0,0,1,0, "
         "3,4,0,1]);"
         "var body = det.getColliderBodyList()[0]; JSON.stringify(body.getCalculatedVertexList())",
         "[{\"x\":-5,\"y\":-4},{\"x\":11,\"y\":-4},{\"x\":11,\"y\":12},{\"x\":-5,\"y\":12}]"},
    };
    ASSERT_TRUE(core()->evalString("var dm = zqs.ArmatureDataManager.getInstance();"
                                   "dm.addArmatureFileInfo('hero_v15.json'); var hero = zqs.Armature.create('hero');"));
    expectResults(cases);
    const FailureCase failures[] = {
        {"an.movementDataDic = 5", "js_set_AnimationData_movementDataDic: the js value is not an object.", true},
        {"an.movementDataDic = {walk: 5}", "js_set_AnimationData_movementDataDic : Error processing arguments.", true},
        {"an.movementDataDic = {walk: {}}", "js_set_AnimationData_movementDataDic : Invalid Native Object.", true},
        {"an.movementNames = 5", "js_set_AnimationData_movementNames : Error processing arguments.", true},
        {"an.movementNames = ['a', 3]", "not supported type in array", true},
        {"an.name = null", "js_set_AnimationData_name : Error processing arguments", true},
        {"mv.name = undefined", "js_set_MovementData_name : Error processing arguments", true},
        {"tx.name = {}", "js_set_TextureData_name : Error processing arguments", true},
        {"tx.contourDataList = [5]", "js_set_TextureData_contourDataList : Error processing arguments", true},
        {"tx.contourDataList = [{}]", "Invalid Native Object", true},
        {"tx.contourDataList = [mv]", "js_set_TextureData_contourDataList : Error processing arguments", true},
        {"fr.setEasingParams()", "wrong number of arguments: 0, was expecting 1", false},
        {"fr.getEasingParams(1)", "wrong number of arguments: 1, was expecting 0", false},
        {"body.getCalculatedVertexList(1)", "wrong number of arguments: 1, was expecting 0", false},
    };
    expectFails(failures);
    // What failed left things as they were.
    EXPECT_EQ(evalToString("[Object.keys(an.movementDataDic).join(), JSON.stringify(an.movementNames),"
                           " tx.contourDataList.length, an.name].join()"),
              "run,[\"walk\",\"run\",\"walk\",\"\"],0,hero");
    // Values that are no arrays are refused.
    for (const char* refused : {"co.vertextList = {length: 1, 0: {x: 1, y: 1}}", "co.vertextList = 5",
                                "tx.contourDataList = {}", "fr.setEasingParams(5)"})
        expectRefused(refused, " : Error processing arguments");
    EXPECT_EQ(evalToString("[co.vertextList.length, JSON.stringify(fr.getEasingParams())].join()"), "3,[1,0.5,0]");
}

// Scripts that pull the manager, the actions, the layouts and the components away from under a playing action
// or a running update leave nothing that crashes or leaks.
TEST_F(OldActionComponentBindings, HostileScriptsStayClean) {
    const char* const scripts[] = {
        // An end function that reloads the same file releases the action inside its own update.
        "am.initWithDictionaryEx('ui_1000.json', animText, root);"
        "am.playActionByName('ui_1000.json', 'caption', zq.CallFunc.create(function () {"
        "  am.initWithDictionaryEx('ui_1000.json', animText, root); note('reloaded'); }));",
        // One that ends the manager, and one that removes the layout it moves.
        "am.initWithDictionaryEx('ui_1000.json', animText, root);"
        "am.playActionByName('ui_1000.json', 'caption', zq.CallFunc.create(function () {"
        "  zqs.ActionManager.destroyInstance(); }));"
        "am.playActionByName('ui_1000.json', 'slide', zq.CallFunc.create(function () { root.removeFromParent(); }));",
        // Actions made by new, played with nothing in them, and actions kept past their manager.
        "var o = new zqs.ActionObject(); o.play(); o.simulationActionUpdate(1); o.updateToFrameByTime(-5);"
        "o.setUnitTime(0); o.play(zq.CallFunc.create(function () { o.stop(); o.play(); }));"
        "am.initWithDictionaryEx('ui_1000.json', animText, root); var kept = am.getActionByName('ui_1000.json',"
        " 'slide'); kept.play(); zqs.ActionManager.destroyInstance();",
        // The layout dropped while its action plays; a root that is no widget.
        "am.initWithDictionaryEx('ui_1000.json', animText, root); am.playActionByName('ui_1000.json', 'slide');"
        "root.removeAllChildren(); root.removeFromParent(); root = null;"
        "am.initWithDictionaryEx('b.json', animText, zq.Node.create()); am.playActionByName('b.json', 'slide');",
        // Controllers that remove themselves, their owner or other components from their own update.
        "var Quit = zqs.ComController.extend({ update: function () { this.getOwner().removeComponent(this); } });"
        "var Drop = zqs.ComController.extend({ update: function () { var o = this.getOwner(); if (o) {"
        "  o.removeAllComponents(); o.removeFromParent(); } } });"
        "var n1 = zq.Node.create(); n1.addComponent(new Quit()); scene.addChild(n1);"
        "var n2 = zq.Node.create(); n2.addComponent(new Drop()); n2.addComponent(zqs.ComAudio.create());"
        "n2.addComponent(zqs.ComRender.create(zq.Sprite.create(), 'r')); scene.addChild(n2);",
        // A render component whose node goes elsewhere, and one given its own owner.
        "var s = zq.Sprite.create(); var rc = zqs.ComRender.create(s, 'r'); var n3 = zq.Node.create();"
        "n3.addComponent(rc); scene.addChild(n3); s.removeFromParent(); scene.addChild(s); rc.setNode(n3);"
        "n3.removeComponent(rc); rc.setNode(null);",
        // Attribute and audio components fed wrong files and values.
        "var at = new zqs.ComAttribute(); at.parse(''); at.parse('broken.json'); at.parse('/'); at.getInt('x', 1e40);"
        "var au = new zqs.ComAudio(); au.stop(); au.setFile(''); au.start(); au.playEffect(''); au.preloadEffect('');"
        "au.playBackgroundMusic(); au.end();",
        // Accessors fed what they do not take.
        "var an = zqs.AnimationData.create(); var p = new Proxy({}, { ownKeys: function () { return ['a']; },"
        "  getOwnPropertyDescriptor: function () { return {value: 1, enumerable: true, configurable: true}; } });"
        "try { an.movementDataDic = p; } catch (e) {}"
        "var co = zqs.ContourData.create(); var big = []; big[100000] = {x: 1, y: 1}; co.vertextList = big;"
        "var tx = zqs.TextureData.create(); tx.contourDataList = [co, co]; tx.contourDataList = [co];"
        "zqs.PositionFrame.create().setEasingParams(new Array(10000));",
    };
    for (const char* script : scripts) {
        ASSERT_TRUE(core()->evalString("logged = []; scene.removeAllChildren(); director.runWithScene(scene);"
                                       "am = zqs.ActionManager.getInstance(); var root = layout();"
                                       "scene.addChild(root);"));
        EXPECT_TRUE(core()->evalString(script)) << script << "\n" << takeError();
        frames(140);
        drainPool();
        compactingGC();
        frames(2);
        EXPECT_EQ(evalToString("new zqs.ActionObject().getName() === ''"), "true") << script;
    }
    // The manager took its actions with it.
    EXPECT_EQ(thrownMessage("kept.getName()"), "js_talvik2dx_studio_ActionObject_getName : Invalid Native Object");
}

} // namespace old_action_component_bindings_test
