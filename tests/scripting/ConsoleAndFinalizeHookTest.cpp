// console.log and jsb.FinalizeHook: a hook's collection releases the native of its owner.
#include "ScriptTestFixture.h"

#include <string>

#include "runtime/AutoreleasePool.h"
#include "runtime/Ref.h"
#include "scripting/js-bindings/manual/host/JSBConsole.h"
#include "scripting/js-bindings/manual/objects/JSBFinalizeHook.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class Probe : public Ref {
public:
    explicit Probe(int* deaths) : _deaths(deaths) {}
    ~Probe() override { ++*_deaths; }

private:
    int* _deaths;
};

void registerConsoleAndHook(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject jsb(cx), console(cx);
    ASSERT_TRUE(jsb_get_or_create_object(cx, global, "jsb", &jsb));
    JSB_FinalizeHook_register(cx, jsb);
    ASSERT_TRUE(jsb_get_or_create_object(cx, global, "console", &console));
    jsb_register_console_log(cx, console);
    js_talvik2dx_JSObjCBridge_register(cx, global);
}

class ConsoleLog : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        core()->addRegistrationCallback(&registerConsoleAndHook);
        startHost();
    }
};

TEST_F(ConsoleLog, WritesOneStringOrNumberToTheEngineLog) {
    EXPECT_EQ(captureLog([&] { evalToString("console.log('hello %s %d world')"); }), "hello %s %d world\n");
    EXPECT_EQ(captureLog([&] { evalToString("console.log(5)"); }), "5\n");
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"console.log('a', 'b')", "js_console_log : wrong number of arguments"},
        {"console.log()", "js_console_log : wrong number of arguments"},
        {"console.log({})", "js_console_log : Error processing arguments"},
    };
    for (const Case& c : cases) {
        std::string message;
        std::string out = captureLog([&] { message = thrownMessage(c.call); });
        EXPECT_EQ(message, c.message) << c.call;
        EXPECT_NE(out.find("Function: js_console_log"), std::string::npos) << out;
    }
    EXPECT_EQ(evalToString("var d = Object.getOwnPropertyDescriptor(console, 'log');"
                           "[d.enumerable, d.writable, d.configurable, console.log.length].join()"),
              "false,true,false,1");
}

// An owner script object bound to a Probe, reachable only through the global "owner".
class FinalizeHook : public ConsoleLog {
protected:
    void SetUp() override {
        ConsoleLog::SetUp();
        JS::RootedObject proto(cx(), JS_NewPlainObject(cx()));
        _type = jsb_register_type(typeid(Probe).name(), jsb_new_bound_class("Probe"), proto, nullptr);
    }

    enum class OwnerKind { Bound, Plain };

    // The probe keeps its creation reference (count 1) plus `extra` retains; `scriptHeld` of those references
    // are the owner's script's own (taken by retain()).
    Probe* makeOwner(OwnerKind kind, int extra, int scriptHeld = -1) {
        auto* probe = new Probe(&_deaths);
        for (int i = 0; i < extra; ++i) probe->retain();
        JS::RootedObject proto(cx(), _type->proto);
        JS::RootedObject owner(cx(), kind == OwnerKind::Bound ? JS_NewObjectWithGivenProto(cx(), _type->jsclass, proto)
                                                              : JS_NewPlainObject(cx()));
        EXPECT_TRUE(owner);
        JSBProxy* proxy = jsb_proxy_new(probe, owner, _type);
        EXPECT_TRUE(proxy);
        if (proxy) proxy->scriptRetains = static_cast<unsigned>(scriptHeld < 0 ? extra : scriptHeld);
        JS::RootedValue value(cx(), JS::ObjectValue(*owner));
        EXPECT_TRUE(JS_SetProperty(cx(), global(), "owner", value));
        return probe;
    }

    void collect() {
        core()->garbageCollect();
        compactingGC();
    }

    void drainPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    JSBindingType* _type = nullptr;
    int _deaths = 0;
};

TEST_F(FinalizeHook, CollectedHookReleasesTheOwnersNativeOnce) {
    for (OwnerKind kind : {OwnerKind::Bound, OwnerKind::Plain}) {
        _deaths = 0;
        Probe* probe = makeOwner(kind, 1);
        evalToString("(function () { owner.hook = new jsb.FinalizeHook(owner); })(); owner = null;");
        EXPECT_EQ(jsb_finalize_hook_map_size(), 1u);
        collect();
        EXPECT_EQ(jsb_finalize_hook_map_size(), 0u);
        EXPECT_EQ(jsb_proxy_for_native(probe), nullptr);
        ASSERT_EQ(_deaths, 0);
        EXPECT_EQ(probe->getReferenceCount(), 1u);
        drainPool();
        EXPECT_EQ(_deaths, 0);
        probe->release();
        EXPECT_EQ(_deaths, 1);
    }
}

// A hook gives back only what the owner's script took: the engine's references and the pool's stay.
TEST_F(FinalizeHook, AHookReleasesNothingTheScriptDidNotTake) {
    for (int extra : {0, 1}) {
        _deaths = 0;
        Probe* probe = makeOwner(OwnerKind::Bound, extra, 0);
        if (extra == 0) probe->autorelease();
        evalToString("(function () { owner.hook = new jsb.FinalizeHook(owner); })(); owner = null;");
        collect();
        EXPECT_EQ(jsb_proxy_for_native(probe), nullptr);
        EXPECT_EQ(probe->getReferenceCount(), static_cast<unsigned>(extra + 1)) << extra;
        drainPool();
        if (extra == 1) {
            EXPECT_EQ(_deaths, 0);
            probe->release();
            probe->release();
        }
        EXPECT_EQ(_deaths, 1);
    }
}

TEST_F(FinalizeHook, ANativeWithOneReferenceGoesToTheAutoreleasePool) {
    for (OwnerKind kind : {OwnerKind::Bound, OwnerKind::Plain}) {
        _deaths = 0;
        Probe* probe = makeOwner(kind, 0, 1);
        evalToString("(function () { owner.hook = new jsb.FinalizeHook(owner); })(); owner = null;");
        collect();
        EXPECT_TRUE(AutoreleasePoolStack::getInstance()->getCurrentPool()->contains(probe));
        EXPECT_EQ(_deaths, 0);
        drainPool();
        EXPECT_EQ(_deaths, 1);
    }
}

TEST_F(FinalizeHook, HooksSurviveMovingCollectionsWhileReachable) {
    Probe* probe = makeOwner(OwnerKind::Plain, 1);
    evalToString("var keepHook = new jsb.FinalizeHook(owner); var junk = [];"
                 "for (var i = 0; i < 20000; ++i) junk.push({i: i});");
    compactingGC();
    evalToString("junk = null");
    compactingGC();
    compactingGC();
    EXPECT_EQ(probe->getReferenceCount(), 2u);
    EXPECT_NE(jsb_proxy_for_native(probe), nullptr);
    // The owner stays alive; only the hook goes, and still finds the owner after the moves.
    evalToString("keepHook = null");
    collect();
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_EQ(jsb_proxy_for_native(probe), nullptr);
    EXPECT_TRUE(evalToBool("typeof owner === 'object' && owner !== null"));
    probe->release();
    EXPECT_EQ(_deaths, 1);
}

TEST_F(FinalizeHook, HooksWithoutAnOwnerOrWithANonRefOwnerReleaseNothing) {
    // The extra reference is the test's own, not the script's: a proxy that goes gives back only what its
    // script took (through the pool), and the test releases its own.
    Probe* probe = makeOwner(OwnerKind::Bound, 1, 0);
    evalToString("(function () { new jsb.FinalizeHook(); new jsb.FinalizeHook(null); new jsb.FinalizeHook(5); })()");
    EXPECT_EQ(jsb_finalize_hook_map_size(), 0u);
    // A bridge object's native is no Ref: its hook drops the proxy but never touches a reference count.
    evalToString("var bridge = new JavaScriptObjCBridge(); (function () { new jsb.FinalizeHook(bridge); })();");
    EXPECT_EQ(jsb_finalize_hook_map_size(), 1u);
    collect();
    EXPECT_EQ(jsb_finalize_hook_map_size(), 0u);
    EXPECT_EQ(probe->getReferenceCount(), 2u);
    EXPECT_NE(jsb_proxy_for_native(probe), nullptr);
    EXPECT_TRUE(evalToBool("bridge.__nativeObj === true"));
    // Calling the constructor without new is refused, not crashed.
    EXPECT_EQ(thrownMessage("jsb.FinalizeHook(owner)"), "FinalizeHook: the constructor needs 'new'");
    probe->release();
    evalToString("owner = null");
    collect();
    EXPECT_EQ(_deaths, 0); // nothing released the creation reference
    probe->release();
    EXPECT_EQ(_deaths, 1);
}

TEST_F(FinalizeHook, LiveHooksAtCleanupReleaseNothing) {
    Probe* probe = makeOwner(OwnerKind::Plain, 1);
    evalToString("var keepHook = new jsb.FinalizeHook(owner);");
    EXPECT_EQ(jsb_finalize_hook_map_size(), 1u);
    core()->cleanup();
    core()->resetRegistrations();
    EXPECT_EQ(jsb_finalize_hook_map_size(), 0u);
    // The hook gave back nothing; the host gave back the one reference the script still held.
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    probe->release();
    EXPECT_EQ(_deaths, 1);
}

} // namespace
