// The class-method bridge: registered methods are callable from scripts, everything else is refused with its code.
#include "ScriptTestFixture.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

using Bridge = JavaScriptObjCBridge;

// What the last call of a recording method received, as text ("null", "bool:1", "number:0.1", "string:x").
std::vector<std::string> s_received;

std::string describe(const Bridge::Value& v) {
    switch (v.getType()) {
    case Bridge::Value::Type::Null:
        return "null";
    case Bridge::Value::Type::Boolean:
        return std::string("bool:") + (v.asBool() ? "1" : "0");
    case Bridge::Value::Type::Integer:
        return "int:" + std::to_string(v.asInt());
    case Bridge::Value::Type::Number: {
        char text[64];
        std::snprintf(text, sizeof text, "number:%.17g", v.asNumber());
        return text;
    }
    case Bridge::Value::Type::String:
        return "string:" + v.asString();
    }
    return "?";
}

Bridge::Value record(const Bridge::Arguments& args) {
    s_received.clear();
    for (const Bridge::Value& v : args) s_received.push_back(describe(v));
    return Bridge::Value();
}

void registerMethods() {
    Bridge::registerClassMethod("RootViewController", "jsbHelper:", [](const Bridge::Arguments& args) {
        return Bridge::Value::string("{\"echo\":" + args[0].asString() + "}");
    });
    Bridge::registerClassMethod("Probe", "record:", &record);
    Bridge::registerClassMethod("Probe", "record:with:", &record);
    Bridge::registerClassMethod("Probe", "none", [](const Bridge::Arguments&) { return Bridge::Value(); });
    Bridge::registerClassMethod("Probe", "integer",
                                [](const Bridge::Arguments&) { return Bridge::Value::integer(-42); });
    Bridge::registerClassMethod("Probe", "number", [](const Bridge::Arguments&) { return Bridge::Value::number(0.1); });
    Bridge::registerClassMethod("Probe", "nan", [](const Bridge::Arguments&) { return Bridge::Value::number(NAN); });
    Bridge::registerClassMethod("Probe", "yes", [](const Bridge::Arguments&) { return Bridge::Value::boolean(true); });
    Bridge::registerClassMethod("Probe", "unicode", [](const Bridge::Arguments&) {
        return Bridge::Value::string("caf\xC3\xA9 \xF0\x9F\x8E\xAE");
    });
    Bridge::registerClassMethod("Probe", "throws:", [](const Bridge::Arguments&) -> Bridge::Value {
        throw std::runtime_error("payment service unavailable");
    });
    Bridge::registerClassMethod("Probe", "evaluate:", [](const Bridge::Arguments& args) {
        // Methods may call back into the host while the script waits.
        JS::RootedValue result(ScriptingCore::getInstance()->getContext());
        ScriptingCore::getInstance()->evalString(args[0].asString().c_str(), &result);
        return Bridge::Value::integer(result.isInt32() ? result.toInt32() : -1);
    });
}

class JavaScriptObjCBridgeTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        registerMethods();
        core()->addRegistrationCallback(&js_talvik2dx_JSObjCBridge_register);
        startHost();
        evalToString("var bridge = new JavaScriptObjCBridge();"
                     "function call() { try { return String(bridge.callStaticMethod.apply(bridge, arguments)); }"
                     "catch (e) { return 'error: ' + e.message; } }");
    }

    void TearDown() override {
        ScriptTest::TearDown();
        Bridge::unregisterClassMethod("Probe", "temporary");
    }

    std::string call(const std::string& args) { return evalToString("call(" + args + ")"); }
};

TEST_F(JavaScriptObjCBridgeTest, RegisteredMethodsReturnTheirValues) {
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"'RootViewController', 'jsbHelper:', '[1,2]'", R"({"echo":[1,2]})"},
        {"'Probe', 'none'", "null"},
        {"'Probe', 'integer'", "-42"},
        {"'Probe', 'number'", "0.1"},
        {"'Probe', 'nan'", "NaN"},
        {"'Probe', 'yes'", "true"},
        {"'Probe', 'unicode'", "caf\xC3\xA9 \xF0\x9F\x8E\xAE"},
        {"'Probe', 'evaluate:', '6 * 7'", "42"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.args), c.expected) << c.args;
    EXPECT_TRUE(evalToBool("typeof bridge.callStaticMethod('Probe', 'yes') === 'boolean'"));
    EXPECT_TRUE(evalToBool("bridge.callStaticMethod('Probe', 'none') === null"));
}

TEST_F(JavaScriptObjCBridgeTest, ArgumentsArriveByPosition) {
    struct Case {
        const char* args;
        std::vector<std::string> received;
    } cases[] = {
        {"'Probe', 'record:', 'text'", {"string:text"}},
        {"'Probe', 'record:', 16777217", {"number:16777217"}},
        {"'Probe', 'record:', 0.1", {"number:0.10000000000000001"}},
        {"'Probe', 'record:', true", {"bool:1"}},
        {"'Probe', 'record:', false", {"bool:0"}},
        {"'Probe', 'record:'", {"null"}},
        {"'Probe', 'record:with:', null, 'second'", {"null", "string:second"}},
        {"'Probe', 'record:with:', undefined, 3", {"null", "number:3"}},
        {"'Probe', 'record:with:', 'only'", {"string:only", "null"}},
    };
    for (const Case& c : cases) {
        s_received.clear();
        EXPECT_EQ(call(c.args), "null") << c.args;
        EXPECT_EQ(s_received, c.received) << c.args;
    }
}

TEST_F(JavaScriptObjCBridgeTest, FailuresRaiseTheirResultCodes) {
    struct Case {
        const char* args;
        int code;
    } cases[] = {
        {"'NoSuchClass', 'jsbHelper:', 'x'", -5},
        {"5, 'jsbHelper:', 'x'", -5}, // not a string: the empty class name
        {"'RootViewController', 'missing:', 'x'", -3},
        {"'RootViewController', 5", -3},
        {"'RootViewController', 'jsbhelper:', 'x'", -3}, // names are case-sensitive
        {"'Probe', 'record:', {}", -1},
        {"'Probe', 'record:', [1]", -1},
        {"'Probe', 'record:', function () {}", -1},
        {"'NoSuchClass', 'x:', {}", -1},          // objects are refused before the lookup
        {"'Probe', 'record:', 'one', 'two'", -4}, // more arguments than the method takes
        {"'Probe', 'none', 1", -4},
        {"'Probe', 'throws:', 'x'", -4},
    };
    for (const Case& c : cases) {
        s_received = {"untouched"};
        std::string out;
        std::string result;
        out = captureLog([&] { result = call(c.args); });
        EXPECT_EQ(result, "error: js_talvik2dx_JSObjCBridge : call result code: " + std::to_string(c.code)) << c.args;
        EXPECT_EQ(s_received, std::vector<std::string>{"untouched"}) << c.args;
        if (c.code == -4) {
            EXPECT_NE(out.find("EXCEPTION THROW: "), std::string::npos) << c.args << out;
        }
    }
    std::string out = captureLog([&] { call("'Probe', 'throws:', 'x'"); });
    EXPECT_NE(out.find("EXCEPTION THROW: payment service unavailable"), std::string::npos) << out;
}

TEST_F(JavaScriptObjCBridgeTest, OnlyRegisteredMethodsCanBeCalled) {
    EXPECT_EQ(call("'Probe', 'temporary'"), "error: js_talvik2dx_JSObjCBridge : call result code: -3");
    Bridge::registerClassMethod("Probe", "temporary",
                                [](const Bridge::Arguments&) { return Bridge::Value::integer(1); });
    EXPECT_EQ(call("'Probe', 'temporary'"), "1");
    Bridge::registerClassMethod("Probe", "temporary",
                                [](const Bridge::Arguments&) { return Bridge::Value::integer(2); });
    EXPECT_EQ(call("'Probe', 'temporary'"), "2");
    Bridge::unregisterClassMethod("Probe", "temporary");
    EXPECT_EQ(call("'Probe', 'temporary'"), "error: js_talvik2dx_JSObjCBridge : call result code: -3");
}

TEST_F(JavaScriptObjCBridgeTest, TooFewArgumentsAreAnErrorTheScriptCatches) {
    EXPECT_EQ(thrownMessage("bridge.callStaticMethod('Probe')"),
              "js_talvik2dx_JSObjCBridge : wrong number of arguments: 1, was expecting 2");
    EXPECT_EQ(thrownMessage("bridge.callStaticMethod()"),
              "js_talvik2dx_JSObjCBridge : wrong number of arguments: 0, was expecting 2");
    EXPECT_EQ(
        evalToString("var reached = 'no'; try { bridge.callStaticMethod('Probe'); reached = 'after'; } catch (e) {"
                     "reached = 'caught'; } reached"),
        "caught");
}

TEST_F(JavaScriptObjCBridgeTest, CallsNeedABridgeObject) {
    const char* receivers[] = {"JavaScriptObjCBridge.prototype", "{}", "5", "null", "Object.create(bridge)"};
    for (const char* receiver : receivers) {
        EXPECT_EQ(thrownMessage(std::string("bridge.callStaticMethod.call(") + receiver + ", 'Probe', 'yes')"),
                  "Invalid object call for function callStaticMethod")
            << receiver;
    }
}

TEST_F(JavaScriptObjCBridgeTest, BridgeObjectsAreDistinctAndStayAlive) {
    size_t before = jsb_proxy_native_count();
    evalToString("(function () { var a = new JavaScriptObjCBridge(); var b = new JavaScriptObjCBridge();"
                 "  this.same = a === b; this.flags = [a.__nativeObj, b.__nativeObj].join(); })()");
    EXPECT_EQ(evalToString("same + ' ' + flags"), "false true,true");
    compactingGC();
    EXPECT_EQ(jsb_proxy_native_count(), before + 2);
    EXPECT_EQ(evalToString("var d = Object.getOwnPropertyDescriptor(JavaScriptObjCBridge.prototype, '__nativeObj');"
                           "[typeof d.get, d.set, d.enumerable, d.configurable,"
                           " JavaScriptObjCBridge.length, bridge.callStaticMethod.length].join()"),
              "function,,true,false,0,0");
    EXPECT_EQ(thrownMessage("JavaScriptObjCBridge()"), "JavaScriptObjCBridge: the constructor needs 'new'");
    // The class comes back with a restarted host, and so do the registered methods.
    core()->cleanup();
    core()->resetRegistrations();
    core()->addRegistrationCallback(&js_talvik2dx_JSObjCBridge_register);
    startHost();
    EXPECT_EQ(evalToString("new JavaScriptObjCBridge().callStaticMethod('Probe', 'integer')"), "-42");
}

} // namespace
