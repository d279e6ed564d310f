// The host as the engine's script engine: events to script objects, native references, retain/release.
#include "ScriptTestFixture.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Ref.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class Thing : public Ref {};

bool nativeOnEnter(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

class EngineInterface : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        startHost();
        JS::RootedObject proto(cx(), JS_NewPlainObject(cx()));
        _type = jsb_register_type(typeid(Thing).name(), jsb_new_bound_class("Thing"), proto, nullptr);
        JS_DefineFunction(cx(), proto, "retain", js_talvik2dx_retain, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT);
        JS_DefineFunction(cx(), proto, "release", js_talvik2dx_release, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT);
        JS_DefineFunction(cx(), proto, "onEnter", nativeOnEnter, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT);
        core()->setLifecycleNative(LifecycleNative::NodeOnEnter, nativeOnEnter);
    }
    void TearDown() override {
        core()->setLifecycleNative(LifecycleNative::NodeOnEnter, nullptr);
        ScriptTest::TearDown();
    }

    // Hands the native to scripts as the global `name`.
    void expose(const char* name, Thing* thing) {
        JS::RootedObject obj(cx(), jsb_get_or_new_jsobject(cx(), thing, _type, "Thing"));
        ASSERT_TRUE(obj);
        JS::RootedValue value(cx(), JS::ObjectValue(*obj));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }

    int nodeEvent(Thing* thing, int action) {
        BasicScriptData data(thing, &action);
        ScriptEvent event(kNodeEvent, &data);
        return ScriptEngineRegistry::getInstance()->getScriptEngine()->sendEvent(&event);
    }

    JSBindingType* _type = nullptr;
};

TEST_F(EngineInterface, IsTheInstalledJavaScriptEngine) {
    EXPECT_EQ(ScriptEngineRegistry::getInstance()->getScriptEngine(), core());
    EXPECT_EQ(core()->getScriptKind(), ScriptKind::JAVASCRIPT);
    core()->setCalledFromScript(true);
    EXPECT_TRUE(core()->isCalledFromScript());
    core()->setCalledFromScript(false);
    EXPECT_EQ(core()->sendEvent(nullptr), 0);
    ScriptEvent ignored(kScheduledUpdateEvent, nullptr);
    EXPECT_EQ(core()->sendEvent(&ignored), 0);
}

TEST_F(EngineInterface, NodeEventsCallScriptOverridesOnly) {
    Thing plain, overridden;
    expose("plain", &plain);
    expose("overridden", &overridden);
    evalToString("var calls = []; overridden.onEnter = function (x) { calls.push('enter:' + x); };"
                 "overridden.onExit = function () { calls.push('exit'); };"
                 "overridden.cleanup = function () { throw new Error('cleanup failed'); };");
    EXPECT_EQ(nodeEvent(&plain, kNodeOnEnter), 0); // the engine's own method: not overridden
    EXPECT_EQ(nodeEvent(&overridden, kNodeOnEnter), 1);
    EXPECT_EQ(nodeEvent(&overridden, kNodeOnExit), 1);
    EXPECT_EQ(nodeEvent(&overridden, kNodeOnEnterTransitionDidFinish), 0);
    EXPECT_EQ(nodeEvent(&overridden, 99), 0);
    std::string out = captureLog([&] { EXPECT_EQ(nodeEvent(&overridden, kNodeOnCleanup), 0); });
    EXPECT_NE(out.find("Error: cleanup failed"), std::string::npos) << out;
    EXPECT_EQ(evalToString("calls.join()"), "enter:1,exit");
    Thing unseen;
    EXPECT_EQ(nodeEvent(&unseen, kNodeOnEnter), 0);
    EXPECT_EQ(jsb_proxy_for_native(&unseen), nullptr);
}

// The look-ups of a script's overrides may run its getters: they run inside the call the watch sees, as the
// overrides do.
TEST_F(EngineInterface, EventsReadTheScriptsOverridesInsideAWatchedCall) {
    defineInWatchedCall();
    Thing node, component, action;
    expose("node", &node);
    expose("component", &component);
    expose("action", &action);
    evalToString("var seen = [];"
                 "function watchedGetter(name) { return { get: function () {"
                 " seen.push(name + ':' + inWatchedCall()); return function () {}; } }; }"
                 "Object.defineProperty(node, 'onExit', watchedGetter('onExit'));"
                 "Object.defineProperty(component, 'update', watchedGetter('component'));"
                 "Object.defineProperty(action, 'update', watchedGetter('action'));");
    ASSERT_FALSE(CallWatchdog::inCall());
    nodeEvent(&node, kNodeOnExit);
    int code = 4;
    BasicScriptData componentData(&component, &code);
    ScriptEvent componentEvent(kComponentEvent, &componentData);
    core()->sendEvent(&componentEvent);
    float time = 0.5f;
    int actionCode = 0;
    ActionObjectScriptData actionData(&action, &actionCode, &time);
    ScriptEvent actionEvent(kActionEvent, &actionData);
    core()->sendEvent(&actionEvent);
    const std::string seen = evalToString("seen.join()");
    EXPECT_NE(seen.find("onExit:true"), std::string::npos) << seen;
    EXPECT_NE(seen.find("component:true"), std::string::npos) << seen;
    EXPECT_NE(seen.find("action:true"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(":false"), std::string::npos) << seen;
}

TEST_F(EngineInterface, ComponentAndActionEvents) {
    Thing component, action;
    expose("component", &component);
    expose("action", &action);
    evalToString("var seen = []; component.update = function (x) { seen.push('update:' + x); };"
                 "component.onAdd = function () { seen.push('add'); };"
                 "action.update = function (t) { seen.push('step:' + t); };");
    int code = 4;
    BasicScriptData componentData(&component, &code);
    ScriptEvent componentEvent(kComponentEvent, &componentData);
    EXPECT_EQ(core()->sendEvent(&componentEvent), 1);
    code = 2;
    EXPECT_EQ(core()->sendEvent(&componentEvent), 1);
    code = 3; // no onRemove: skipped silently
    EXPECT_EQ(core()->sendEvent(&componentEvent), 0);
    float time = 0.5f;
    int actionCode = 0;
    ActionObjectScriptData actionData(&action, &actionCode, &time);
    ScriptEvent actionEvent(kActionEvent, &actionData);
    EXPECT_EQ(core()->sendEvent(&actionEvent), 1);
    actionCode = 1;
    EXPECT_EQ(core()->sendEvent(&actionEvent), 0);
    EXPECT_EQ(evalToString("seen.join()"), "update:1,add,step:0.5");
}

TEST_F(EngineInterface, NativeReferencesKeepTargetsWithTheirOwners) {
    Thing owner, target;
    expose("owner", &owner);
    expose("target", &target);
    core()->registerNativeRef(&owner, &target);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(owner)"), 1);
    core()->unregisterNativeRef(&owner, &target);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(owner)"), 0);
    core()->registerRootRef(&target);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(jsb._root)"), 1);
    core()->unregisterRootRef(&target);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(jsb._root)"), 0);
    core()->registerNativeRef(&owner, &target);
    core()->unregisterAllNativeRefs(&owner);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(owner)"), 0);
    // Targets without a script object are skipped.
    Thing hidden;
    core()->registerNativeRef(&owner, &hidden);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(owner)"), 0);
}

TEST_F(EngineInterface, RootedValuesStayReachable) {
    JS::RootedValue value(cx());
    ASSERT_TRUE(core()->evalString("({ payload: 'kept' })", &value));
    jsb_root_object(value);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(jsb._root)"), 1);
    // Unrooting acts only on objects bound to natives: a plain object stays referenced.
    jsb_unroot_object(value);
    EXPECT_EQ(evalToInt("jsb.nativeRefCount(jsb._root)"), 1);
    JS::RootedObject resolved(cx());
    jsb_resolve_object_path("jsb._root", &resolved);
    JS::RootedValue root(cx());
    ASSERT_TRUE(core()->evalString("jsb._root", &root));
    EXPECT_EQ(resolved.get(), &root.toObject());
    jsb_resolve_object_path("made.on.demand", &resolved);
    EXPECT_EQ(evalToString("typeof made.on.demand"), "object");
    JS::RootedObject untouched(cx(), resolved);
    jsb_resolve_object_path("made.", &untouched);
    EXPECT_EQ(untouched.get(), resolved.get());
}

TEST_F(EngineInterface, RetainAndReleaseFromScripts) {
    auto* thing = new Thing();
    expose("thing", thing);
    evalToString("thing.retain(1, 2)");
    EXPECT_EQ(thing->getReferenceCount(), 2u);
    // The script gives back only the reference it took: a second release is refused and frees nothing.
    std::string refused = captureLog([&] { evalToString("thing.release(); thing.release()"); });
    EXPECT_EQ(thing->getReferenceCount(), 1u);
    EXPECT_NE(refused.find("Thing.release() without a matching retain() is ignored"), std::string::npos) << refused;
    thing->release();
    // The native is gone; the script object remains a plain object.
    EXPECT_EQ(evalToString("__isObjectValid(thing)"), "false");
    std::string out = captureLog([&] {
        EXPECT_EQ(evalToString("try { thing.release(); 'no error' } catch (e) { e.message }"),
                  "js_talvik2dx_release : Invalid Native Object");
    });
    EXPECT_NE(out.find("jsb: ERROR: File scripting/js-bindings/manual/talvik2d_specifics: Line: "), std::string::npos);
    EXPECT_NE(out.find("Function: js_talvik2dx_release\njs_talvik2dx_release : Invalid Native Object\n"),
              std::string::npos)
        << out;
}

TEST_F(EngineInterface, ParseConfigCallsTheScriptHook) {
    evalToString("var configs = []; function __onParseConfig(type, text) { configs.push(type + ':' + text); }");
    EXPECT_TRUE(core()->parseConfig(ScriptEngineProtocol::ConfigType::SCENE_EDITOR, "{ }"));
    EXPECT_EQ(evalToString("configs.join()"), "1:{ }");
}

} // namespace
