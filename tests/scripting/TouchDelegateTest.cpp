// Touch delegates made by scripts: touches dispatched through the director's event dispatcher reach the
// script object, unregistering releases it, and registering one target twice leaves one removable delegate.
#include "FinalizeCounter.h"
#include "ScriptTestFixture.h"

#include <vector>

#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/callbacks/JSTouchDelegate.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"

using namespace talvik2d;
using scripttest::FinalizeCounter;
using scripttest::ScriptTest;

namespace {

// What the generated touch class gives scripts here: getID through the proxy.
bool touchGetID(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject self(cx);
    if (!args.computeThis(cx, &self)) return false;
    JSBProxy* proxy = jsb_proxy_for_js(self);
    if (!proxy)
        JSB_REPORT_ERROR_AND_RETURN(cx, "test", "touchGetID", "js_talvik2dx_Touch_getID : Invalid Native Object");
    args.rval().setInt32(static_cast<Touch*>(proxy->native)->getID());
    return true;
}

// Stands in for the generated core module, which registers the engine classes before the additions.
void registerTouchClass(JSContext* cx, JS::HandleObject) {
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    JS_DefineFunction(cx, proto, "getID", touchGetID, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT);
    jsb_register_type(typeid(Touch).name(), jsb_new_bound_class("Touch"), proto, nullptr);
}

class TouchDelegates : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        core()->addRegistrationCallback(&registerTouchClass);
        core()->addRegistrationCallback(&js_talvik2dx_core_register_manual);
        startHost();
        FinalizeCounter::install(cx(), global());
        dispatcher()->setEnabled(true);
        for (int id : {7, 8}) {
            auto* touch = new Touch();
            touch->setTouchInfo(id, 10.0f * id, 5.0f);
            _touches.push_back(touch);
        }
    }
    void TearDown() override {
        ScriptTest::TearDown();
        EXPECT_EQ(JSTouchDelegate::delegateCount(), 0u); // the host's shutdown drops what scripts left
        for (Touch* touch : _touches) touch->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    void dispatch(EventTouch::EventCode code, size_t count = 1) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(std::vector<Touch*>(_touches.begin(), _touches.begin() + static_cast<long>(count)));
        dispatcher()->dispatchEvent(&event);
    }

    std::vector<Touch*> _touches;
};

TEST_F(TouchDelegates, TargetedDelegateClaimsATouchOnlyWhenBeganReturnsTrue) {
    evalToString("var seen = []; var target = {answer: true,"
                 " onTouchBegan: function (t) { seen.push('began:' + t.getID()); return this.answer; },"
                 " onTouchMoved: function (t) { seen.push('moved:' + t.getID()); },"
                 " onTouchEnded: function (t) { seen.push('ended:' + t.getID()); } };"
                 "zq.registerTargetedDelegate(5, true, target);");
    dispatch(EventTouch::EventCode::BEGAN);
    dispatch(EventTouch::EventCode::MOVED);
    dispatch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(evalToString("seen.join()"), "began:7,moved:7,ended:7");

    // A truthy answer that is not the boolean true does not claim the touch.
    evalToString("seen = []; target.answer = 1;");
    dispatch(EventTouch::EventCode::BEGAN);
    dispatch(EventTouch::EventCode::MOVED);
    EXPECT_EQ(evalToString("seen.join()"), "began:7");
    evalToString("zq.unregisterTouchDelegate(target)");
}

TEST_F(TouchDelegates, StandardDelegateGetsEveryTouchAsAnArray) {
    evalToString("var seen = []; var target = { onTouchesBegan: function (touches) {"
                 " seen.push(touches.map(function (t) { return t.getID(); }).join('+')); },"
                 " onTouchesCancelled: function (touches) { seen.push('cancelled:' + touches.length); } };"
                 "zq.registerStandardDelegate(target);");
    dispatch(EventTouch::EventCode::BEGAN, 2);
    dispatch(EventTouch::EventCode::CANCELLED, 1);
    EXPECT_EQ(evalToString("seen.join()"), "7+8,cancelled:1");
    evalToString("zq.unregisterTouchDelegate(target)");
}

TEST_F(TouchDelegates, TouchObjectsAreValidOnlyDuringTheCall) {
    evalToString("var kept = null; var target = { onTouchesBegan: function (touches) { kept = touches[0];"
                 " this.during = __isObjectValid(kept); } };"
                 "zq.registerStandardDelegate(target, 3);");
    dispatch(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(evalToBool("target.during"));
    EXPECT_FALSE(evalToBool("__isObjectValid(kept)"));
    EXPECT_NE(thrownMessage("kept.getID()").find("Invalid Native Object"), std::string::npos);
    EXPECT_EQ(jsb_proxy_for_native(_touches[0]), nullptr);
    evalToString("zq.unregisterTouchDelegate(target)");
}

TEST_F(TouchDelegates, UnregisteringReleasesTheTarget) {
    evalToString("var calls = 0; var target = { sentinel: makeSentinel(),"
                 " onTouchesBegan: function () { ++calls; } };"
                 "zq.registerStandardDelegate(target); target = undefined;");
    compactingGC();
    compactingGC();
    EXPECT_EQ(FinalizeCounter::finalized(), 0); // the delegate keeps it, through moving collections
    dispatch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(evalToInt("calls"), 1);

    evalToString("var target2 = { sentinel: makeSentinel(), onTouchesBegan: function () { ++calls; } };"
                 "zq.registerStandardDelegate(target2); zq.unregisterTouchDelegate(target2); target2 = undefined;");
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    compactingGC();
    compactingGC();
    EXPECT_EQ(FinalizeCounter::finalized(), 1);
    dispatch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(evalToInt("calls"), 2); // only the first target hears it
    EXPECT_EQ(JSTouchDelegate::delegateCount(), 1u);
}

TEST_F(TouchDelegates, RegisteringOneTargetTwiceLeavesOneRemovableDelegate) {
    evalToString("var seen = []; var target = {"
                 " onTouchesBegan: function () { seen.push('all'); },"
                 " onTouchBegan: function () { seen.push('one'); return false; } };"
                 "zq.registerStandardDelegate(target, 2); zq.registerStandardDelegate(target, 4);"
                 "zq.registerTargetedDelegate(3, false, target); zq.registerTargetedDelegate(6, false, target);");
    EXPECT_EQ(JSTouchDelegate::delegateCount(), 1u);
    dispatch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(evalToString("seen.join()"), "one,all");

    evalToString("seen = []; zq.unregisterTouchDelegate(target); zq.unregisterTouchDelegate(target);");
    EXPECT_EQ(JSTouchDelegate::delegateCount(), 0u);
    dispatch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(evalToString("seen.join()"), "");
}

TEST_F(TouchDelegates, WrongArgumentsAreRefused) {
    struct Case {
        const char* call;
        const char* message; // "" for no error
    };
    const Case cases[] = {
        {"zq.registerStandardDelegate()", "wrong number of arguments: 0, was expecting 2"},
        {"zq.registerStandardDelegate({}, 1, 2)", "wrong number of arguments: 3, was expecting 2"},
        {"zq.registerStandardDelegate(null)", "Error processing arguments"},
        {"zq.registerStandardDelegate({}, 'x')", "Error processing arguments"},
        {"zq.registerTargetedDelegate(1, true)", "wrong number of arguments: 2, was expecting 3"},
        {"zq.registerTargetedDelegate(1, true, 5)", "Error processing arguments"},
        {"zq.unregisterTouchDelegate()", "wrong number of arguments: 0, was expecting 1"},
        {"zq.unregisterTouchDelegate({})", ""},
        {"zq.unregisterTouchDelegate(null)", ""},
    };
    for (const Case& c : cases) {
        std::string message = thrownMessage(c.call);
        if (*c.message) {
            EXPECT_NE(message.find(c.message), std::string::npos) << c.call << ": " << message;
        } else {
            EXPECT_EQ(message, "no error") << c.call;
        }
    }
    EXPECT_EQ(JSTouchDelegate::delegateCount(), 0u);
}

TEST_F(TouchDelegates, ScriptErrorsInHandlersAreReported) {
    evalToString("var target = { onTouchesBegan: function () {\n  throw new Error('bad touch'); } };"
                 "zq.registerStandardDelegate(target);");
    std::string log = captureLog([&] { dispatch(EventTouch::EventCode::BEGAN); });
    EXPECT_NE(log.find(":2:Error: bad touch"), std::string::npos) << log;
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    // Left registered: the host's shutdown drops it.
}

} // namespace
