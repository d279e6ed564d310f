// Script functions the bindings keep to call later: a value that is no function is refused at the call, and a
// kept function that fails when the engine calls it is told of at the place it was written.
#include "CoreModuleFixture.h"

#include <string>

#include "app/BindingModules.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Scheduler.h"

using namespace talvik2d;

namespace {

// The host as the player boots it: every module in its order, then the boot script.
class CallbackArguments : public scripttest::GeneratedBindings {
protected:
    void registerModules() override {
        for (RegistrationCallback callback : bindingModules()) core()->addRegistrationCallback(callback);
    }
    void SetUp() override {
        scripttest::GeneratedBindings::SetUp();
        ASSERT_TRUE(core()->evalString(
            "var node = new zq.Node(); node.retain(); var scheduler = zq.Director.getInstance().getScheduler();"
            "var target = {}; function attempt(f) { try { f(); return 'accepted'; }"
            " catch (e) { return e.name + ': ' + e.message; } }"));
    }
    void TearDown() override {
        // The keyed schedules are the scheduler's own, not the node's.
        core()->evalString("scheduler.unschedule('k', target); scheduler.unschedule('j', target);"
                           "node.unscheduleAllCallbacks(); node.release();");
        scripttest::GeneratedBindings::TearDown();
    }
    std::string attempt(const std::string& statement) {
        std::string result;
        captureLog([&] { result = evalToString("attempt(function () { " + statement + "; })"); });
        return result;
    }
};

// Each row: a binding given a value that is no function where it keeps one, and its refusal.
TEST_F(CallbackArguments, AValueThatIsNoFunctionIsRefusedAtTheCall) {
    struct Case {
        const char* statement;
        const char* refusal;
    };
    const Case cases[] = {
        // Hand-written: actions and schedules.
        {"zq.CallFunc.create(5)", "js_callFunc : argument 1 is not a function"},
        {"zq.CallFunc.create({}, target)", "js_callFunc : argument 1 is not a function"},
        {"zq.CallFunc.create(new Proxy(function () {}, {}))", "js_callFunc : argument 1 is not a function"},
        {"new zq.CallFunc().initWithFunction('f')",
         "js_talvik2dx_CallFunc_initWithFunction : argument 1 is not a function"},
        {"node.schedule('tick', 0)", "js_ZQNode_schedule : argument 1 is not a function"},
        {"node.scheduleOnce(5, 0)", "js_ZQNode_scheduleOnce : argument 1 is not a function"},
        {"node.scheduleOnce(null)", "js_ZQNode_scheduleOnce : argument 1 is not a function"},
        {"scheduler.scheduleCallbackForTarget(target, 5, 0, 1, 0, false)",
         "js_ZQScheduler_scheduleCallbackForTarget : argument 2 is not a function"},
        {"scheduler.schedule(target, {}, 0, 1, 0, false, 'k')",
         "js_ZQScheduler_schedule : argument 2 is not a function"},
        // Generated from the tables: listeners, performed functions, node and texture callbacks, menus.
        {"zq.EventListenerCustom.create('ev', 7)",
         "js_talvik2dx_EventListenerCustom_create : argument 2 is not a function"},
        {"zq.EventListenerAcceleration.create('f')",
         "js_talvik2dx_EventListenerAcceleration_create : argument 1 is not a function"},
        {"zq.Director.getInstance().getEventDispatcher().addCustomListener('ev', true)",
         "js_talvik2dx_EventDispatcher_addCustomEventListener : argument 2 is not a function"},
        {"scheduler.performFunctionInTalvikThread({})",
         "js_talvik2dx_Scheduler_performFunctionInTalvikThread : argument 1 is not a function"},
        {"node.setOnEnterCallback(1)", "js_talvik2dx_Node_setOnEnterCallback : argument 1 is not a function"},
        {"zq.Director.getInstance().getTextureCache().addImageAsync('res/none.png', 'done')",
         "js_talvik2dx_TextureCache_addImageAsync : argument 2 is not a function"},
        {"zq.ActionFloat.create(1, 0, 1, [])", "js_talvik2dx_ActionFloat_create : argument 4 is not a function"},
        // An overloaded binding: no form applies, and the callback is what did not fit.
        {"jsb.AudioEngine.preload('res/none.wav', 5)",
         "js_talvik2dx_audioengine_AudioEngine_preload : argument 2 is not a function"},
        // Widgets, timelines, the assets manager's listener.
        {"new zqui.Widget().addTouchEventListener(5)",
         "js_talvik2dx_ui_Widget_addTouchEventListener : argument 1 is not a function"},
        {"zqui.Button.create().addClickEventListener({})",
         "js_talvik2dx_ui_Widget_addClickEventListener : argument 1 is not a function"},
        {"zqs.ActionTimeline.create().setLastFrameCallFunc('end')",
         "js_talvik2dx_studio_ActionTimeline_setLastFrameCallFunc : argument 1 is not a function"},
        {"zq.EventListenerAssetsManager.create(null, 5)",
         "js_talvik2dx_extension_EventListenerAssetsManagerEx_create : argument 2 is not a function"},
        // Hand-written in the other modules.
        {"zq.Control.create().addTargetWithActionForControlEvents(target, 'tap', 1)",
         "js_talvik2dx_ZQControl_addTargetWithActionForControlEvents : argument 2 is not a function"},
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png', 3)", "js_load_remote_image : argument 2 is not a function"},
        {"jsb.Sprite3D.createAsync('res/none.z3b', 5, null, null)",
         "js_talvik2dx_Sprite3D_createAsync : argument 2 is not a function"},
        {"zqs.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('res/none.json', 5, target)",
         "jsb_Animation_addArmatureFileInfoAsyncCallFunc : argument 2 is not a function"},
        {"var space = cp.spaceNew(); try { cp.spaceAddCollisionHandler(space, 1, 2, null, 5, null, null); }"
         " finally { cp.spaceFree(space); }",
         "JSB_cpSpaceAddCollisionHandler : argument 5 is not a function"},
        {"new cp.Space().addPostStepCallback(1)", "JSB_cpSpace_addPostStepCallback : argument 1 is not a function"},
        {"new cp.Space().addCollisionHandler(1, 2, {}, null, null, null)",
         "JSB_cpSpace_addCollisionHandler : argument 3 is not a function"},
        {"new XMLHttpRequest().onload = 'go'", "XMLHttpRequest.onload : argument 1 is not a function"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attempt(c.statement), std::string("TypeError: ") + c.refusal) << c.statement;
    }
}

// What the bindings take on purpose goes on being taken: functions of every kind, with a target, and null or
// undefined where that means no callback.
TEST_F(CallbackArguments, FunctionsOfEveryKindAndNoCallbackWhereAllowedAreTaken) {
    const char* const accepted[] = {
        "zq.CallFunc.create(function () {}, target, 3)",
        "zq.CallFunc.create(null)",
        "zq.CallFunc.create(function () {}.bind(target))",
        "zq.CallFunc.create(class {})",
        "node.scheduleOnce(async function () {}, 1)",
        "node.schedule(function* () {}, 1)",
        "scheduler.schedule(function () {}, target, 0, 1, 0, false, 'k')",
        "scheduler.schedule(target, function () {}, 0, 1, 0, false, 'j')",
        "node.setOnEnterCallback(null)",
        "node.setOnExitCallback(undefined)",
        "zq.EventListenerCustom.create('ev', null)",
        "jsb.AudioEngine.preload('res/none.wav', function () {})",
        "jsb.loadRemoteImg('http://127.0.0.1:1/a.png', null)",
        "new XMLHttpRequest().onload = null",
    };
    for (const char* statement : accepted) EXPECT_EQ(attempt(statement), "accepted") << statement;
}

// A kept function the engine calls later, whose failure names no place of its own (the engine refuses to
// call a class without `new` before any of its code runs): the report names where the function was written,
// through each way the engine keeps and calls one.
TEST_F(CallbackArguments, AFailureTheEngineMeetsLaterIsToldOfWhereTheFunctionWasWritten) {
    struct Case {
        const char* kept;
        const char* registration; // LATE stands for the function
    };
    const Case cases[] = {
        {"generated callback", "scheduler.performFunctionInTalvikThread(LATE);"},
        {"bound function", "scheduler.performFunctionInTalvikThread(LATE.bind(null, 1));"},
        // A method the engine calls by name may be any callable.
        {"update method as a callable proxy",
         "node.onEnter(); node.update = new Proxy(LATE, {}); node.scheduleUpdate();"},
        {"listener", "zq.Director.getInstance().getEventDispatcher().addCustomListener('late', LATE);"},
        {"node schedule", "node.onEnter(); node.scheduleOnce(LATE);"},
        {"keyed schedule", "scheduler.schedule(target, LATE, 0, 0, 0, false, 'late');"},
        {"action", "node.onEnter(); node.runAction(zq.CallFunc.create(LATE));"},
    };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    for (const Case& c : cases) {
        std::string text = c.registration;
        text.replace(text.find("LATE"), 4, "class Late { constructor() {} }");
        // A file of its own: the host keeps what it compiled by path.
        const std::string file = std::string("late_") + std::to_string(&c - cases) + ".js";
        writeFile(file, "// what the engine calls later\n\n" + text + "\n");
        ASSERT_TRUE(core()->runScript(path(file).c_str())) << c.kept;
        std::string log = captureLog([&] {
            Scheduler* scheduler = Director::getInstance()->getScheduler();
            for (int i = 0; i < 3; ++i) scheduler->update(0.1f);
            dispatcher->dispatchCustomEvent("late");
        });
        ASSERT_TRUE(core()->evalString("node.onExit(); node.stopAllActions(); node.unscheduleAllCallbacks();"
                                       "delete node.update; scheduler.unschedule('late', target);"));
        dispatcher->removeCustomEventListeners("late");
        // Told of at the line of the class (the update at each frame, the others once).
        const std::string report = path(file) + ":3:TypeError: class constructors must be invoked with 'new'";
        EXPECT_NE(log.find(report), std::string::npos) << c.kept << "\n" << log;
        EXPECT_EQ(log.find("<no filename"), std::string::npos) << c.kept << "\n" << log;
    }
    dispatcher->setEnabled(wasEnabled);
}

} // namespace
