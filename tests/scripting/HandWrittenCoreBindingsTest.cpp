// The hand-written parts of the core module: input listeners created from scripts, the file-utility bodies
// with checks of their own, and the range-checked task-pool queue.
#include "CoreModuleFixture.h"

#include <filesystem>

#include <GLES2/gl2.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "device/FileUtils.h"
#include "device/linux/ZQEAGLView.h"
#include "kit/GLTestContext.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventTouch.h"
#include "runtime/Scheduler.h"
#include "runtime/Touch.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;
using namespace talvik2d;

namespace {

using HandWrittenCore = GeneratedBindings;

EventListenerTouchOneByOne* listenerOf(JSContext* cx, JS::HandleObject global, const char* name) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, global, name, &value) || !value.isObject()) return nullptr;
    JSBProxy* proxy = jsb_proxy_for_js(&value.toObject());
    return proxy ? static_cast<EventListenerTouchOneByOne*>(static_cast<Ref*>(proxy->native)) : nullptr;
}

TEST_F(HandWrittenCore, TouchListenerClaimsOnlyOnTrueAndTouchesAreTransient) {
    struct Case {
        const char* began;
        bool claimed;
    };
    const Case cases[] = {
        {"function (t, e) { return true; }", true},
        {"function (t, e) { return 1; }", false},
        {"function (t, e) { return {}; }", false},
        {"function (t, e) { }", false},
        {"function (t, e) { throw new Error('began broke'); }", false},
        {"undefined", false},
    };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    for (const Case& row : cases) {
        ASSERT_TRUE(core()->evalString((std::string("var kept = null; var l = zq.EventListenerTouchOneByOne.create();"
                                                    "var began = ") +
                                        row.began +
                                        "; if (began) l.onTouchBegan = function (t, e) { kept = [t, e];"
                                        " return began.call(this, t, e); };"
                                        "zq.Director.getInstance().getEventDispatcher()"
                                        ".addEventListenerWithFixedPriority(l, 1);")
                                           .c_str()));
        EventListenerTouchOneByOne* listener = listenerOf(cx(), global(), "l");
        ASSERT_NE(listener, nullptr);
        Touch* touch = new Touch();
        touch->setTouchInfo(1, 10, 20);
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.setTouches({touch});
        captureLog([&] { dispatcher->dispatchEvent(&event); });
        EXPECT_EQ(listener->getClaimedTouches().size(), row.claimed ? 1u : 0u) << row.began;
        // The touch and the event lived for the one dispatch: their script objects are unbound after it.
        if (std::string(row.began) != "undefined") {
            EXPECT_EQ(thrownMessage("kept[0].getID()"), "js_talvik2dx_Touch_getID : Invalid Native Object");
            EXPECT_EQ(thrownMessage("kept[1].isStopped()"), "js_talvik2dx_Event_isStopped : Invalid Native Object");
        }
        dispatcher->removeEventListener(listener);
        touch->release();
    }
    dispatcher->setEnabled(wasEnabled);
    EXPECT_EQ(thrownMessage("zq.EventListenerMouse.create(1)"), "wrong number of arguments: 1, was expecting 0");
}

// A keyboard listener made in script, k, that records into keys: "down", the code and the event's class name for
// a press, "up" and the code for a release.
const char* const kScriptKeyListener =
    "var keys = []; var k = zq.EventListenerKeyboard.create();"
    "k._onKeyPressed = function (code, e) { keys.push('down', code, e._className); };"
    "k._onKeyReleased = function (code, e) { keys.push('up', code); };"
    "zq.Director.getInstance().getEventDispatcher().addEventListenerWithFixedPriority(k, 1);";

TEST_F(HandWrittenCore, KeyboardHandlersGetTheKeyCodeThenTheEvent) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    ASSERT_TRUE(core()->evalString(kScriptKeyListener));
    EventKeyboard pressed(65, true), released(65, false);
    dispatcher->dispatchEvent(&pressed);
    dispatcher->dispatchEvent(&released);
    EXPECT_EQ(evalToString("keys.join()"), "down,65,Event,up,65");
    EXPECT_EQ(evalToString("zq.Director.getInstance().getEventDispatcher().removeListener(k); typeof k.isEnabled()"),
              "boolean");
    dispatcher->setEnabled(wasEnabled);
}

// A window's keys, entered into the platform view as its key callback does, reach a listener made in script
// under the codes a script's parseKeyCode gives for the same keys, as do keyboard events the script makes.
TEST_F(HandWrittenCore, AWindowsKeysReachAScriptListenerUnderTheCodesTheScriptNamesThemBy) {
    ASSERT_NE(testkit::sharedGLContext(), nullptr);
    ZQEAGLView* view = ZQEAGLView::viewWithFrame(Rect(0, 0, 16, 16));
    ASSERT_NE(view, nullptr);
    view->retain();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    ASSERT_TRUE(core()->evalString(kScriptKeyListener));
    const struct {
        int key;
        const char* scriptName; // what a script passes to parseKeyCode
        int code;
    } rows[] = {{GLFW_KEY_A, "'a'", 65},     {GLFW_KEY_Q, "'Q'", 81},     {GLFW_KEY_7, "'7'", 55},
                {GLFW_KEY_SPACE, "' '", 32}, {GLFW_KEY_SLASH, "'/'", 47}, {GLFW_KEY_LEFT, "26", 26}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scriptName);
        const std::string code = std::to_string(row.code);
        ASSERT_TRUE(core()->evalString("keys = [];"));
        view->onKey(row.key, GLFW_PRESS, 0);
        view->onKey(row.key, GLFW_RELEASE, 0);
        EXPECT_EQ(evalToString("keys.join()"), "down," + code + ",Event,up," + code);
        const std::string made = std::string("keys = []; zq.Director.getInstance().getEventDispatcher()"
                                             ".dispatchEvent(new zq.EventKeyboard(") +
                                 row.scriptName + ", true));";
        ASSERT_TRUE(core()->evalString(made.c_str()));
        EXPECT_EQ(evalToString("keys.join()"), "down," + code + ",Event");
    }
    EXPECT_EQ(evalToString("zq.Director.getInstance().getEventDispatcher().removeListener(k); 'removed'"), "removed");
    dispatcher->setEnabled(wasEnabled);
    view->release();
    testkit::sharedGLContext(); // the suite's context is current again
}

TEST_F(HandWrittenCore, FileUtilsChecksAndRealOutcomes) {
    std::string dir = path("files/");
    std::filesystem::create_directories(dir);
    const FailureCase failures[] = {
        {"zq.FileUtils.getInstance().getValueMapFromData('<plist/>', -1)",
         "js_talvik2dx_FileUtils_getValueMapFromData : Error processing arguments", true},
        {"zq.FileUtils.getInstance().getValueMapFromData('abc', 4)",
         "js_talvik2dx_FileUtils_getValueMapFromData : Error processing arguments", true},
        {"zq.FileUtils.setDelegate(zq.FileUtils.getInstance())",
         "js_talvik2dx_FileUtils_setDelegate : Error processing arguments", true},
        {"zq.FileUtils.setDelegate(new zq.Node())", "js_talvik2dx_FileUtils_setDelegate : Error processing arguments",
         true},
        {"zq.FileUtils.setDelegate(5)", "js_talvik2dx_FileUtils_setDelegate : Error processing arguments", true},
        {"zq.FileUtils.setDelegate({})", "Invalid Native Object", true},
        {"zq.FileUtils.setDelegate()", "js_talvik2dx_FileUtils_setDelegate : wrong number of arguments", false},
        {"zq.FileUtils.getInstance().renameFile('a')", "js_talvik2dx_FileUtils_renameFile : wrong number of arguments",
         false},
        {"zq.FileUtils.getInstance().loadFilenameLookup()",
         "js_talvik2dx_FileUtils_loadFilenameLookupDictionaryFromFile : wrong number of arguments: 0, was expecting 1",
         false},
        {"zq.AsyncTaskPool.getInstance().stopTasks(3)",
         "js_talvik2dx_AsyncTaskPool_stopTasks : Error processing arguments", true},
        {"zq.AsyncTaskPool.getInstance().stopTasks(-1)",
         "js_talvik2dx_AsyncTaskPool_stopTasks : Error processing arguments", true},
    };
    expectFailures(failures);
    const std::string fu = "var fu = zq.FileUtils.getInstance(); var dir = '" + dir + "';";
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"fu === zq.FileUtils.getInstance() && fu.__is_ref === false", "true"},
        {"fu.getValueMapFromData('<plist><dict><key>a</key><integer>3</integer></dict></plist>', 0).a", "undefined"},
        {"var text = '<plist version=\"1.0\"><dict><key>a</key><integer>3</integer></dict></plist>';"
         "fu.getValueMapFromData(text, text.length).a",
         "3"},
        // The property-list writers report what really happened.
        {"fu.writeValueMapToFile({a: 1}, dir + 'm.plist') + ',' + fu.getValueMapFromFile(dir + 'm.plist').a", "true,1"},
        {"fu.writeValueMapToFile({a: 1}, dir + 'missing/m.plist')", "false"},
        {"fu.writeStringToFile('x', dir + 'missing/t.txt')", "false"},
        {"fu.writeStringToFile('hello', dir + 't.txt') + ',' + fu.getFileSize(dir + 't.txt')", "true,5"},
        {"zq.AsyncTaskPool.getInstance().stopTasks(2); 'stopped'", "stopped"},
    };
    for (const Case& row : cases) EXPECT_EQ(evalToString(fu + row.expression), row.expected) << row.expression;
    // Replacing the instance unbinds the old script object first; the next instance gets a new one.
    std::string searchPaths =
        evalToString("fu.addSearchPath('zz-added/'); var old = fu; zq.FileUtils.setDelegate(null);"
                     "var fresh = zq.FileUtils.getInstance(); fresh.getSearchPaths().join()");
    EXPECT_EQ(searchPaths.find("zz-added"), std::string::npos) << searchPaths;
    EXPECT_EQ(thrownMessage("old.isFileExist('x')"), "js_talvik2dx_FileUtils_isFileExist : Invalid Native Object");
    EXPECT_EQ(evalToString("fresh !== old && fresh === zq.FileUtils.getInstance()"), "true");
}

} // namespace

namespace {

const char* kVertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
const char* kFragment = "precision mediump float; uniform vec2 u_pts[2]; uniform vec3 u_dirs[1];"
                        "void main() { gl_FragColor = vec4(u_pts[0] + u_pts[1], u_dirs[0].x, 1.0); }";

TEST_F(HandWrittenCore, UniformArraysAreCopiedAndCountsChecked) {
    ASSERT_NE(testkit::sharedGLContext(), nullptr);
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    state->retain();
    JS::RootedValue value(cx(), jsb::objectValue(cx(), state));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "state", value));
    int location = glGetUniformLocation(program->getProgram(), "u_pts");
    ASSERT_GE(location, 0);
    ASSERT_TRUE(core()->evalString(("state.setUniformVec2v(" + std::to_string(location) +
                                    ", 2, [{x: 0.25, y: 0.5}, {x: 1, y: 2}]);"
                                    "state.setUniformVec3v('u_dirs', 1, [{x: 7, y: 8, z: 9}]);")
                                       .c_str()));
    // The script's arrays are long gone when the state applies the values.
    ASSERT_TRUE(core()->evalString("for (var i = 0; i < 2000; i++) { var junk = [{x: i, y: i}]; }"));
    compactingGC();
    program->use();
    state->applyUniforms();
    float pts[4] = {};
    glGetUniformfv(program->getProgram(), location, pts);
    glGetUniformfv(program->getProgram(), location + 1, pts + 2);
    EXPECT_EQ(std::vector<float>(pts, pts + 4), (std::vector<float>{0.25f, 0.5f, 1, 2}));
    float dir[3] = {};
    glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), "u_dirs"), dir);
    EXPECT_EQ(dir[0], 7);
    const FailureCase failures[] = {
        {"state.setUniformVec2v(0, 3, [{x: 1, y: 2}])",
         "js_talvik2dx_GLProgramState_setUniformVec2v : wrong number of arguments", false},
        {"state.setUniformVec2v('u_pts', -1, [])",
         "js_talvik2dx_GLProgramState_setUniformVec2v : wrong number of arguments", false},
        {"state.setUniformFloatv('u_pts', 1, [1])",
         "js_talvik2dx_GLProgramState_setUniformFloatv : wrong number of arguments", false},
        {"state.setUniformInt({}, 1)", "js_talvik2dx_GLProgramState_setUniformInt : wrong number of arguments", false},
        // A short matrix is refused by the conversion itself, whose error reaches the script.
        {"state.setUniformMat4('m', [1, 2, 3])", "array length error: 3, was expecting 16", false},
        {"new zq.GLProgramState()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"state.applyAttributes(1, 2)",
         "js_talvik2dx_GLProgramState_applyAttributes : wrong number of arguments: 2, was expecting 0", false},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("zq.GLProgramState.getOrCreateWithGLProgramName('no such program')"), "null");
    EXPECT_EQ(evalToString("var seen = []; state.setUniformCallback('u_pts', function (p, u) {"
                           " seen.push(p instanceof zq.GLProgram, u.name, u.location >= 0); }); 'set'"),
              "set");
    state->applyUniforms();
    EXPECT_EQ(evalToString("seen.join()"), "true,u_pts,true");
    state->release();
}

} // namespace

namespace {

TEST_F(HandWrittenCore, NodeSchedulingThroughScheduleWrappers) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) scheduler->update(0.1f);
    };
    ASSERT_TRUE(
        core()->evalString("var n = new zq.Node(); n.retain(); var ticks = 0, once = 0, updates = [];"
                           "function tick(dt) { ticks++; } n.update = function (dt) { updates.push(this === n); };"
                           "n.schedule(tick, 0); n.scheduleOnce(function () { once++; }); n.scheduleUpdate();"));
    // Made while the node is not running: paused until it resumes.
    step(2);
    EXPECT_EQ(evalToString("[ticks, once, updates.length].join()"), "0,0,0");
    ASSERT_TRUE(core()->evalString("n.resume(); n.schedule(tick, 0);"));
    // An interval timer starts counting on its first frame.
    step(3);
    EXPECT_EQ(evalToString("[ticks, once, updates.join()].join()"), "2,1,true,true,true");
    ASSERT_TRUE(core()->evalString("n.unschedule(tick); n.unschedule(); n.unschedule(tick, 1);"));
    step(1);
    EXPECT_EQ(evalToString("ticks + ',' + updates.length"), "2,4");
    ASSERT_TRUE(core()->evalString("n.pause();"));
    step(1);
    EXPECT_EQ(evalToString("updates.length"), "4");
    ASSERT_TRUE(core()->evalString("n.resume(); n.unscheduleAllCallbacks();"));
    step(2);
    EXPECT_EQ(evalToString("updates.length"), "4");
    const FailureCase failures[] = {
        {"n.pause(1)", "js_talvik2dx_Node_pause : wrong number of arguments: 1, was expecting 0", false},
        {"zq.Node.prototype.resume()", "js_talvik2dx_Node_resume : Invalid Native Object", true},
        {"zq.Node.prototype.schedule(tick)", "Invalid Native Object", false},
        {"n.schedule()", "wrong number of arguments", false},
        {"n.scheduleUpdateWithPriority()", "wrong number of arguments: 0, was expecting 1", false},
        {"n.schedule(tick, {valueOf: function () { throw new Error('no interval'); }})", "no interval", true},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("n.release(); 'ok'"), "ok");
}

} // namespace

namespace {

TEST_F(HandWrittenCore, SchedulerSchedulesScriptTargets) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) scheduler->update(0.1f);
    };
    ASSERT_TRUE(core()->evalString(
        "var s = zq.Director.getInstance().getScheduler(); var target = {hits: 0, keyed: 0, self: null};"
        "function hit(dt) { target.hits++; } function keyed(dt) { this.keyed++; target.self = this; }"
        "s.scheduleCallbackForTarget(target, hit, 0, 100, 0, false); s.schedule(keyed, target, 0, 100, 0, false, 'k');"
        "var before = s.isTargetPaused(target);"));
    step(3);
    EXPECT_EQ(evalToString("[target.hits, target.keyed, target.self === target, before].join()"), "2,2,true,false");
    ASSERT_TRUE(core()->evalString("s.pauseTarget(target);"));
    step(2);
    // Pausing the target leaves the key schedule, which is not one of its wrappers, running.
    EXPECT_EQ(evalToString("[target.hits, s.isTargetPaused(target), target.keyed].join()"), "2,true,4");
    // The key schedule is found again after the collector moved its target.
    compactingGC();
    ASSERT_TRUE(core()->evalString("s.resumeTarget(target); s.unschedule('k', target); s.unschedule(target, hit);"));
    step(3);
    EXPECT_EQ(evalToString("target.hits + ',' + target.keyed"), "2,4");
    const FailureCase failures[] = {
        {"s.unscheduleAllCallbacks(1)", "wrong number of arguments: 1, was expecting 0", false},
        {"s.scheduleCallbackForTarget(target)", "wrong number of arguments", false},
        {"s.unscheduleCallbackForTarget(target)", "wrong number of arguments: 1, was expecting 2", false},
        {"s.schedule(1, 2)", "Error processing arguments", true},
        {"zq.Scheduler.prototype.pauseTarget(target)", "Invalid Native Object", false},
        {"zq.Scheduler.prototype.isTargetPaused(target)", "Invalid Native Object", true},
    };
    expectFailures(failures);
    // No result for a target never scheduled here: undefined, never the callee.
    EXPECT_EQ(evalToString("String(s.isTargetPaused({})) + String((n2 = new zq.Node()).unschedule())"),
              "undefinedundefined");
    EXPECT_EQ(evalToString("s.unscheduleAllCallbacks(); 'ok'"), "ok");
}

} // namespace
