// Script functions the bindings keep to call later: a value that is no function clears the callback, is ignored
// or is refused at the call, each binding as it was made to; a kept function that fails when the engine calls it
// is told of at the place it was written.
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
        // A proxy the language cannot call (of a plain object).
        {"zq.CallFunc.create(new Proxy({}, {}))", "js_callFunc : argument 1 is not a function"},
        {"node.schedule(new Proxy({}, {}), 1)", "js_ZQNode_schedule : argument 1 is not a function"},
        {"new zq.CallFunc().initWithFunction('f')",
         "js_talvik2dx_CallFunc_initWithFunction : argument 1 is not a function"},
        {"node.schedule('tick', 0)", "js_ZQNode_schedule : argument 1 is not a function"},
        {"node.scheduleOnce(5, 0)", "js_ZQNode_scheduleOnce : argument 1 is not a function"},
        {"node.scheduleOnce(null)", "js_ZQNode_scheduleOnce : argument 1 is not a function"},
        {"scheduler.scheduleCallbackForTarget(target, 5, 0, 1, 0, false)",
         "js_ZQScheduler_scheduleCallbackForTarget : argument 2 is not a function"},
        // Generated from the tables: a function queued for the engine's next update.
        {"scheduler.performFunctionInTalvikThread({})",
         "js_talvik2dx_Scheduler_performFunctionInTalvikThread : argument 1 is not a function"},
        // Hand-written in the other modules.
        {"zq.Control.create().addTargetWithActionForControlEvents(target, 'tap', 1)",
         "js_talvik2dx_ZQControl_addTargetWithActionForControlEvents : argument 2 is not a function"},
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png', 3)", "js_load_remote_image : argument 2 is not a function"},
        {"jsb.Sprite3D.createAsync('res/none.z3b', 5, null, null)",
         "js_talvik2dx_Sprite3D_createAsync : argument 2 is not a function"},
        {"zqs.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('res/none.json', 5, target)",
         "jsb_Animation_addArmatureFileInfoAsyncCallFunc : argument 2 is not a function"},
        {"new cp.Space().addPostStepCallback(1)", "JSB_cpSpace_addPostStepCallback : argument 1 is not a function"},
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
        // What the language calls is a function: a callable proxy of one too.
        "zq.CallFunc.create(new Proxy(function () {}, {}))",
        "node.schedule(new Proxy(function () {}, {}), 1)",
        "scheduler.schedule(new Proxy(function () {}, {}), target, 0, 1, 0, false, 'k')",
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

// Every binding that keeps a script function, given null, undefined and a number where the function goes: each
// answers as it is made to (most clear their callback; a few refuse with the TypeError naming the argument).
// @ stands for the value.
TEST_F(CallbackArguments, EveryCallbackBindingAnswersNullUndefinedAndANumber) {
    const std::string ok = "accepted";
    auto refused = [](const char* binding, int argument) {
        return std::string("TypeError: ") + binding + " : argument " + std::to_string(argument) + " is not a function";
    };
    struct Case {
        const char* statement;
        std::string null, undefined, number;
    };
    const Case cases[] = {
        // Generated: any other value than a function gives an empty callback.
        {"node.setOnEnterCallback(@)", ok, ok, ok},
        {"node.setOnExitCallback(@)", ok, ok, ok},
        {"node.setonEnterTransitionDidFinishCallback(@)", ok, ok, ok},
        {"node.setonExitTransitionDidStartCallback(@)", ok, ok, ok},
        {"node.enumerateChildren('c', @)", ok, ok, ok},
        {"zq.ActionFloat.create(1, 0, 1, @)", ok, ok, ok},
        {"new zq.ActionFloat().initWithDuration(1, 0, 1, @)", ok, ok, ok},
        {"zq.Director.getInstance().getEventDispatcher().addCustomListener('ev', @)", ok, ok, ok},
        {"zq.EventListenerCustom.create('ev', @)", ok, ok, ok},
        {"zq.EventListenerAcceleration.create(@)", ok, ok, ok},
        {"new zq.MenuItem().initWithCallback(@)", ok, ok, ok},
        {"new zq.MenuItem().setCallback(@)", ok, ok, ok},
        {"new zq.MenuItemFont().initWithString('m', @)", ok, ok, ok},
        {"new zq.MenuItemLabel().initWithLabel(new zq.Node(), @)", ok, ok, ok},
        {"new zq.MenuItemSprite().initWithNormalSprite(new zq.Sprite(), null, null, @)", ok, ok, ok},
        {"new zq.MenuItemImage().initWithNormalImage('res/a.png', 'res/b.png', 'res/c.png', @)", ok, ok, ok},
        {"new zq.MenuItemAtlasFont().initWithString('1', 'res/none.png', 8, 8, 48, @)", ok, ok, ok},
        {"new zq.EventListenerAcceleration().init(@)", ok, ok, ok},
        {"zq.Director.getInstance().getTextureCache().addImageAsync('res/none.png', @)", ok, ok, ok},
        {"new zqui.Widget().addTouchEventListener(@)", ok, ok, ok},
        {"new zqui.Widget().addClickEventListener(@)", ok, ok, ok},
        {"new zqui.Widget().addZQSEventListener(@)", ok, ok, ok},
        {"zqui.TabControl.create().setTabChangedEventListener(@)", ok, ok, ok},
        {"zqs.ActionTimeline.create().setLastFrameCallFunc(@)", ok, ok, ok},
        {"zqs.ActionTimeline.create().setFrameEventCallFunc(@)", ok, ok, ok},
        {"zqs.ActionTimeline.create().addFrameEndCallFunc(1, 'k', @)", ok, ok, ok},
        {"jsb.AudioEngine.preload('res/none.wav', @)", ok, ok, ok},
        {"jsb.AudioEngine.setFinishCallback(1, @)", ok, ok, ok},
        {"zq.EventListenerAssetsManager.create(null, @)", ok, ok, ok},
        {"new sp.SkeletonAnimation().setStartListener(@)", ok, ok, ok},
        {"new sp.SkeletonAnimation().setCompleteListener(@)", ok, ok, ok},
        {"new sp.SkeletonAnimation().setEndListener(@)", ok, ok, ok},
        {"new sp.SkeletonAnimation().setEventListener(@)", ok, ok, ok},
        {"zqs.ActionTimeline.create().setAnimationEndCallFunc('a', @)", ok, ok, ok},
        // Generated, where the engine needs a function: a queued one.
        {"scheduler.performFunctionInTalvikThread(@)", ok, ok,
         refused("js_talvik2dx_Scheduler_performFunctionInTalvikThread", 1)},
        // Hand-written: actions and schedules.
        {"zq.CallFunc.create(@)", ok, ok, refused("js_callFunc", 1)},
        {"new zq.CallFunc().initWithFunction(@)", ok, ok, refused("js_talvik2dx_CallFunc_initWithFunction", 1)},
        {"node.schedule(@, 0)", refused("js_ZQNode_schedule", 1), refused("js_ZQNode_schedule", 1),
         refused("js_ZQNode_schedule", 1)},
        {"node.scheduleOnce(@, 0)", refused("js_ZQNode_scheduleOnce", 1), refused("js_ZQNode_scheduleOnce", 1),
         refused("js_ZQNode_scheduleOnce", 1)},
        {"scheduler.scheduleCallbackForTarget(target, @, 0, 1, 0, false)",
         refused("js_ZQScheduler_scheduleCallbackForTarget", 2), refused("js_ZQScheduler_scheduleCallbackForTarget", 2),
         refused("js_ZQScheduler_scheduleCallbackForTarget", 2)},
        // Neither argument a function: the binding's failed conversion.
        {"scheduler.schedule(target, @, 0, 1, 0, false, 'k')", "Error: Error processing arguments",
         "Error: Error processing arguments", "Error: Error processing arguments"},
        // Hand-written in the other modules.
        {"zq.Control.create().addTargetWithActionForControlEvents(target, @, 1)",
         refused("js_talvik2dx_ZQControl_addTargetWithActionForControlEvents", 2),
         refused("js_talvik2dx_ZQControl_addTargetWithActionForControlEvents", 2),
         refused("js_talvik2dx_ZQControl_addTargetWithActionForControlEvents", 2)},
        {"jsb.loadRemoteImg('http://127.0.0.1:1/a.png', @)", ok, ok, refused("js_load_remote_image", 2)},
        {"jsb.Sprite3D.createAsync('res/none.z3b', @, null, null)", ok, ok,
         refused("js_talvik2dx_Sprite3D_createAsync", 2)},
        {"zqs.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('res/none.json', @, target)", ok, ok,
         refused("jsb_Animation_addArmatureFileInfoAsyncCallFunc", 2)},
        // A phase that is no object is left to the library.
        {"var space = cp.spaceNew(); try { cp.spaceAddCollisionHandler(space, 1, 2, @, @, @, @); }"
         " finally { cp.spaceFree(space); }",
         ok, ok, ok},
        {"new cp.Space().addCollisionHandler(1, 2, @, @, null, null)", ok, ok, ok},
        {"new cp.Space().setDefaultCollisionHandler(@, null, null, @)", ok, ok, ok},
        {"new cp.Space().addPostStepCallback(@)", refused("JSB_cpSpace_addPostStepCallback", 1),
         refused("JSB_cpSpace_addPostStepCallback", 1), refused("JSB_cpSpace_addPostStepCallback", 1)},
        // Null and undefined keep the handler; any other value replaces it (and is never called).
        {"new XMLHttpRequest().onload = @", ok, ok, ok},
    };
    const std::pair<const char*, std::string Case::*> values[] = {
        {"null", &Case::null}, {"undefined", &Case::undefined}, {"5", &Case::number}};
    for (const Case& c : cases) {
        for (const auto& [value, answer] : values) {
            std::string statement = c.statement;
            for (size_t at; (at = statement.find('@')) != std::string::npos;) statement.replace(at, 1, value);
            EXPECT_EQ(attempt(statement), c.*answer) << statement;
        }
    }
}

// A callback set to null, undefined or a number after a function: the event, run for real, calls the function
// no more where the binding clears (or, where it refuses or keeps, still calls it).
TEST_F(CallbackArguments, ACallbackClearedByAnotherValueIsNoLongerCalled) {
    enum Answer { CLEARED, KEPT };
    struct Case {
        const char* what;
        const char* prepare; // makes `subject` (and whatever the event needs)
        const char* set;     // X stands for the value (and for the counting function first)
        const char* event;   // runs the event from the script (the engine's frames follow)
        Answer answer[3];    // null, undefined, a number
    };
    const Case cases[] = {
        {"enter",
         "var subject = new zq.Node();",
         "subject.setOnEnterCallback(X)",
         "subject.onEnter(); subject.onExit()",
         {CLEARED, CLEARED, CLEARED}},
        {"exit",
         "var subject = new zq.Node(); subject.onEnter();",
         "subject.setOnExitCallback(X)",
         "subject.onExit()",
         {CLEARED, CLEARED, CLEARED}},
        {"enter transition finished",
         "var subject = new zq.Node(); subject.onEnter();",
         "subject.setonEnterTransitionDidFinishCallback(X)",
         "subject.onEnterTransitionDidFinish(); subject.onExit()",
         {CLEARED, CLEARED, CLEARED}},
        {"exit transition started",
         "var subject = new zq.Node(); subject.onEnter();",
         "subject.setonExitTransitionDidStartCallback(X)",
         "subject.onExitTransitionDidStart(); subject.onExit()",
         {CLEARED, CLEARED, CLEARED}},
        {"menu item",
         "var subject = new zq.MenuItem(); subject.initWithCallback(null); subject.setEnabled(true);",
         "subject.setCallback(X)",
         "subject.activate()",
         {CLEARED, CLEARED, CLEARED}},
        {"float action",
         "var subject = new zq.ActionFloat(); node.onEnter();",
         "subject.initWithDuration(0.1, 0, 1, X)",
         "node.runAction(subject)",
         {CLEARED, CLEARED, CLEARED}},
        {"a node's schedule", "var subject = node; node.onEnter();", "node.scheduleOnce(X, 0)", "", {KEPT, KEPT, KEPT}},
        {"a call step",
         "var subject = null; node.onEnter();",
         "subject = zq.CallFunc.create(X)",
         "node.runAction(subject)",
         {CLEARED, CLEARED, KEPT}},
    };
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const char* const values[] = {"null", "undefined", "5"};
    for (const Case& c : cases) {
        // Once with the function alone (the event is real), then with each other value after it.
        for (int v = -1; v < 3; ++v) {
            const std::string label =
                std::string(c.what) + (v < 0 ? " (a function)" : std::string(" then ") + values[v]);
            auto set = [&](const std::string& value) {
                std::string statement = c.set;
                statement.replace(statement.find('X'), 1, value);
                return statement;
            };
            ASSERT_TRUE(core()->evalString((std::string("var calls = 0;") + c.prepare).c_str())) << label;
            EXPECT_EQ(attempt(set("function () { calls++; }")), "accepted") << label;
            if (v >= 0) attempt(set(values[v]));
            captureLog([&] {
                EXPECT_TRUE(core()->evalString(c.event)) << label;
                for (int i = 0; i < 4; ++i) scheduler->update(0.5f);
            });
            const bool called = evalToString("calls") != "0";
            EXPECT_EQ(called, v < 0 || c.answer[v] == KEPT) << label;
            ASSERT_TRUE(core()->evalString(
                "node.stopAllActions(); node.unscheduleAllCallbacks(); if (node.isRunning()) node.onExit();"))
                << label;
        }
    }
}

// A request's handlers: null and undefined keep the handler set before; any other value replaces it (the getter
// gives only a function back).
TEST_F(CallbackArguments, ARequestsHandlerIsKeptByNullAndReplacedByAnyOtherValue) {
    const struct {
        const char* value;
        const char* after;
    } cases[] = {{"null", "function"}, {"undefined", "function"}, {"5", "null"}, {"'go'", "null"}};
    for (const auto& c : cases) {
        EXPECT_EQ(evalToString(std::string("var r = new XMLHttpRequest(); r.onload = function () {}; r.onload = ") +
                               c.value + "; typeof r.onload === 'function' ? 'function' : String(r.onload)"),
                  c.after)
            << c.value;
    }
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
