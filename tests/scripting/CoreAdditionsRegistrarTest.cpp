// The registrar of the hand-written core additions: what it defines, where, and with which attributes.
#include "ScriptTestFixture.h"

#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

// Stands in for the generated core module: the Node class with its stored prototype, on zq.
void registerNodeClass(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    jsb_register_type(typeid(Node).name(), jsb_new_bound_class("Node"), proto, nullptr);
    JS::RootedObject zq(cx, JS_NewPlainObject(cx));
    JS::RootedObject nodeCtor(cx, JS_NewPlainObject(cx));
    JS::RootedValue protoValue(cx, JS::ObjectValue(*proto));
    JS_SetProperty(cx, nodeCtor, "prototype", protoValue);
    JS::RootedValue nodeValue(cx, JS::ObjectValue(*nodeCtor));
    JS_SetProperty(cx, zq, "Node", nodeValue);
    JS::RootedValue zqValue(cx, JS::ObjectValue(*zq));
    JS_SetProperty(cx, global, "zq", zqValue);
}

class CoreAdditions : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        core()->addRegistrationCallback(&registerNodeClass);
        core()->addRegistrationCallback(&js_talvik2dx_core_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_JSObjCBridge_register);
        startHost();
    }
    // The function property's writable, enumerable and configurable flags ("w--": permanent only).
    std::string attributes(const std::string& object, const std::string& name) {
        return evalToString("(function () { var d = Object.getOwnPropertyDescriptor(" + object + ", '" + name +
                            "'); if (!d) return 'missing'; if (typeof d.value !== 'function') return 'no function';"
                            " return (d.writable ? 'w' : '-') + (d.enumerable ? 'e' : '-') +"
                            " (d.configurable ? 'c' : '-'); })()");
    }
};

TEST_F(CoreAdditions, DefinesItsFunctionsWithTheirAttributes) {
    struct Row {
        const char* object;
        const char* name;
        const char* attributes; // writable, enumerable, configurable
    };
    const Row rows[] = {
        {"zq", "registerTargetedDelegate", "---"},
        {"zq", "registerStandardDelegate", "---"},
        {"zq", "unregisterTouchDelegate", "---"},
        {"zq", "pAdd", "---"},
        {"zq", "pDistance", "---"},
        {"zq.math", "mat4Multiply", "---"},
        {"zq.math", "quatMultiply", "---"},
        {"this", "garbageCollect", "---"},
        {"console", "log", "w--"},
        {"zq.Node.prototype", "retain", "we-"},
        {"zq.Node.prototype", "release", "we-"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(attributes(row.object, row.name), row.attributes) << row.object << "." << row.name;
    EXPECT_EQ(evalToString("typeof jsb.FinalizeHook"), "function");
    EXPECT_EQ(evalToInt("zq.registerTargetedDelegate.length"), 1);
    EXPECT_EQ(evalToInt("garbageCollect.length"), 1);
    // Read-only and permanent: neither replaced nor deleted by scripts.
    EXPECT_TRUE(evalToBool("var before = zq.pAdd; zq.pAdd = 0; delete zq.pAdd; zq.pAdd === before"));
    EXPECT_EQ(evalToString("String(garbageCollect(1, 2))"), "undefined");
    EXPECT_EQ(evalToString("zq.pAdd({x: 1, y: 2}, {x: 3, y: 4}).x"), "4");
}

TEST_F(CoreAdditions, EvalStringRunsSnippetsAsTheFileString) {
    JS::RootedValue value(cx(), jsb_eval_string(cx(), global(), "6 * 7"));
    EXPECT_EQ(value.toNumber(), 42);
    std::string log = captureLog([&] { value = jsb_eval_string(cx(), global(), "throw new Error('snippet failed')"); });
    EXPECT_TRUE(value.isUndefined());
    EXPECT_NE(log.find("(string):1:Error: snippet failed"), std::string::npos) << log;
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

// retain and release take `this` as a Ref: a bound object of a plain value class is refused, not called.
TEST_F(CoreAdditions, RetainAndReleaseRefuseObjectsThatAreNoRef) {
    for (const char* name : {"retain", "release"}) {
        EXPECT_EQ(thrownMessage(std::string("zq.Node.prototype.") + name + ".call(new JavaScriptObjCBridge())"),
                  std::string("js_talvik2dx_") + name + " : Invalid Native Object")
            << name;
    }
    EXPECT_EQ(thrownMessage("zq.Node.prototype.retain.call({})"), "js_talvik2dx_retain : Invalid Native Object");
}

} // namespace
