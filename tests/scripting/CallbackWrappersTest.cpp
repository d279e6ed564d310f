// Script callbacks held by native code: the function wrapper, the callback wrapper and the schedule wrapper
// with its tables. Liveness is watched through sentinels that only the callbacks reach.
#include "FinalizeCounter.h"
#include "ScriptTestFixture.h"

#include <memory>

#include "runtime/AutoreleasePool.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/Scheduler.h"
#include "runtime/__Array.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/callbacks/JSCallbackWrapper.h"
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/callbacks/JSScheduleWrapper.h"

using namespace talvik2d;
using scripttest::FinalizeCounter;
using scripttest::ScriptTest;

namespace {

// A closure that doubles its argument and holds a fresh sentinel.
const char* kGuardedDoubler = "(function () { var s = makeSentinel(); return function (x) { s; return 2 * x; }; })()";

class CallbackWrappers : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        startHost();
        FinalizeCounter::install(cx(), global());
    }
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        ScriptTest::TearDown();
    }

    JS::Value eval(const char* text) {
        JS::RootedValue value(cx());
        EXPECT_TRUE(core()->evalString(text, &value)) << text;
        return value;
    }
    // Collects (moving what survives) and lets the finalizers run.
    void collect() {
        compactingGC();
        compactingGC();
    }
    double callNumber(JSFunctionWrapper& wrapper, double argument) {
        JS::RootedValueArray<1> args(cx());
        args[0].setDouble(argument);
        JS::RootedValue out(cx());
        if (!wrapper.callWithArgs(1, args.begin(), &out) || !out.isNumber()) return -1;
        return out.toNumber();
    }
};

TEST_F(CallbackWrappers, FunctionWrapperCallsWithItsThisAndReportsWhatItThrows) {
    JS::RootedValue self(cx(), eval("({k: 3})"));
    JS::RootedObject selfObj(cx(), &self.toObject());
    JS::RootedValue add(cx(), eval("(function (a, b) { return this.k + a + b; })"));
    JSFunctionWrapper wrapper(cx(), selfObj, add);
    JS::RootedValueArray<2> args(cx());
    args[0].setInt32(1);
    args[1].setInt32(2);
    JS::RootedValue out(cx());
    ASSERT_TRUE(wrapper.callWithArgs(2, args.begin(), &out));
    EXPECT_EQ(out.toNumber(), 6);

    JS::RootedValue thrower(cx(), eval("(function () {\n throw new Error('boom'); })"));
    JSFunctionWrapper failing(cx(), nullptr, thrower);
    std::string log = captureLog([&] { EXPECT_FALSE(failing.callWithArgs(0, nullptr, &out)); });
    EXPECT_NE(log.find(":2:Error: boom"), std::string::npos) << log;
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

// Whoever owns the values, a live wrapper keeps them through moving collections and a dead one lets them go.
TEST_F(CallbackWrappers, WrappersKeepTheirFunctionUntilTheyAreDestroyed) {
    enum class Owner { Root, Object, None };
    for (Owner kind : {Owner::Root, Owner::Object, Owner::None}) {
        SCOPED_TRACE(static_cast<int>(kind));
        int before = FinalizeCounter::finalized();
        JS::RootedValue owner(cx(), kind == Owner::Object ? eval("var owner = {}; owner") : JS::UndefinedValue());
        JS::RootedValue function(cx(), eval(kGuardedDoubler));
        auto wrapper = kind == Owner::Root ? std::make_unique<JSFunctionWrapper>(cx(), nullptr, function)
                                           : std::make_unique<JSFunctionWrapper>(cx(), nullptr, function, owner);
        function.setUndefined();
        if (kind == Owner::Object) {
            EXPECT_EQ(evalToInt("jsb.nativeRefCount(owner)"), 1);
        }
        collect();
        EXPECT_EQ(FinalizeCounter::finalized(), before);
        EXPECT_EQ(callNumber(*wrapper, 21), 42);
        wrapper.reset();
        if (kind == Owner::Object) {
            EXPECT_EQ(evalToInt("jsb.nativeRefCount(owner)"), 0);
        }
        collect();
        EXPECT_EQ(FinalizeCounter::finalized(), before + 1);
    }
    EXPECT_EQ(JSBHeldValues::liveCount(), 0u);
}

TEST_F(CallbackWrappers, TwoWrappersOfOneFunctionDoNotShareTheirReference) {
    JS::RootedValue function(cx(), eval(kGuardedDoubler));
    auto first = std::make_unique<JSFunctionWrapper>(cx(), nullptr, function);
    auto second = std::make_unique<JSFunctionWrapper>(cx(), nullptr, function);
    function.setUndefined();
    first.reset();
    collect();
    EXPECT_EQ(FinalizeCounter::finalized(), 0);
    EXPECT_EQ(callNumber(*second, 4), 8);
    second.reset();
    collect();
    EXPECT_EQ(FinalizeCounter::finalized(), 1);
}

TEST_F(CallbackWrappers, AWrapperWhoseOwnerWasCollectedCallsNothing) {
    JS::RootedValue owner(cx(), eval("({})"));
    JS::RootedValue function(cx(), eval(kGuardedDoubler));
    JSFunctionWrapper wrapper(cx(), nullptr, function, owner);
    owner.setUndefined();
    function.setUndefined();
    collect();
    EXPECT_EQ(FinalizeCounter::finalized(), 1);
    EXPECT_TRUE(wrapper.function().isUndefined());
    EXPECT_EQ(callNumber(wrapper, 1), -1);
}

TEST_F(CallbackWrappers, CallbackWrapperFieldsIgnoreNullAndReleaseWhatTheyReplace) {
    auto* wrapper = new JSCallbackWrapper();
    EXPECT_TRUE(wrapper->getJSCallbackFunc().isNull());
    EXPECT_TRUE(wrapper->getJSExtraData().isNull());
    JS::RootedValue first(cx(), eval(kGuardedDoubler));
    wrapper->setCallbackFunction(first);
    wrapper->setCallbackFunction(JS::NullHandleValue);
    wrapper->setCallbackFunction(JS::UndefinedHandleValue);
    EXPECT_EQ(wrapper->getJSCallbackFunc(), first.get());
    JS::RootedValue extra(cx(), eval("({tag: 'x'})"));
    wrapper->setExtraData(extra);
    first.setUndefined();

    // The replaced function is let go although it is a plain script function.
    JS::RootedValue second(cx(), eval(kGuardedDoubler));
    wrapper->setCallbackFunction(second);
    collect();
    EXPECT_EQ(FinalizeCounter::finalized(), 1);
    EXPECT_EQ(wrapper->getJSCallbackFunc(), second.get());
    second.setUndefined();
    wrapper->release();
    collect();
    EXPECT_EQ(FinalizeCounter::finalized(), 2);
}

// Engine objects can keep callbacks past a restart of the host: they then hold nothing of the old runtime.
TEST_F(CallbackWrappers, WrappersOutlivingTheHostHoldNothing) {
    std::unique_ptr<JSFunctionWrapper> wrapper;
    auto* callback = new JSCallbackWrapper();
    {
        // Rooted values belong to the context: none may outlive it.
        JS::RootedValue function(cx(), eval(kGuardedDoubler));
        wrapper = std::make_unique<JSFunctionWrapper>(cx(), nullptr, function);
        callback->setCallbackFunction(function);
    }
    core()->cleanup();
    core()->resetRegistrations();
    startHost();
    EXPECT_EQ(callNumber(*wrapper, 1), -1);
    EXPECT_TRUE(callback->getJSCallbackFunc().isNull());
    EXPECT_EQ(JSBHeldValues::liveCount(), 0u);
    wrapper.reset();
    callback->release();
}

class ScheduleWrappers : public CallbackWrappers {
protected:
    void SetUp() override {
        CallbackWrappers::SetUp();
        _scheduler = new Scheduler();
    }
    void TearDown() override {
        JSScheduleWrapper::removeAllTargets();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        _scheduler->release();
        CallbackWrappers::TearDown();
    }

    // A wrapper calling `functionText` with `thisText` as this, entered in both tables, scheduled as an
    // interval timer (or a per-frame update at the priority).
    JSScheduleWrapper* scheduled(JS::HandleValue function, JS::HandleObject target, bool update = false,
                                 int priority = 0) {
        auto* wrapper = new JSScheduleWrapper();
        JS::RootedValue self(cx(), JS::ObjectValue(*target));
        wrapper->setCallbackFunction(function);
        wrapper->setCallbackThis(self);
        wrapper->setUpdateSchedule(update);
        wrapper->setPriority(priority);
        wrapper->setScheduler(_scheduler);
        JSScheduleWrapper::setTargetForSchedule(function, wrapper);
        JSScheduleWrapper::setTargetForJSObject(target, wrapper);
        if (update) {
            _scheduler->scheduleUpdate(wrapper, priority, false);
        } else {
            _scheduler->schedule(static_cast<SchedulerSelector>(&JSScheduleWrapper::scheduleFunc), wrapper, 0.0f,
                                 false);
        }
        wrapper->autorelease();
        return wrapper;
    }
    static int64_t count(__Array* array) { return array ? array->count() : 0; }

    Scheduler* _scheduler = nullptr;
};

TEST_F(ScheduleWrappers, TimersAndUpdatesReachTheScriptUntilTheTargetIsRemoved) {
    JS::RootedValue targetValue(cx(), eval("var seen = []; var target = {name: 't', update: function (dt) {"
                                           " seen.push('update:' + dt); }}; target"));
    JS::RootedObject target(cx(), &targetValue.toObject());
    JS::RootedValue tick(cx(), eval("var tick = function (dt) { seen.push(this.name + ':' + dt); }; tick"));
    JS::RootedValue other(cx(), eval("(function () {})"));
    scheduled(tick, target);
    scheduled(other, target, true, 2);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the tables hold them now
    collect();                                                      // the keys move
    EXPECT_EQ(count(JSScheduleWrapper::getTargetForJSObject(target)), 2);
    EXPECT_EQ(count(JSScheduleWrapper::getTargetForSchedule(tick)), 1);

    _scheduler->update(0.0f); // a timer's first update only starts its clock
    evalToString("seen = []");
    _scheduler->update(0.25f);
    EXPECT_EQ(evalToString("seen.join()"), "update:0.25,t:0.25");

    JSScheduleWrapper::removeAllTargetsForJSObject(target);
    EXPECT_EQ(JSScheduleWrapper::getTargetForJSObject(target), nullptr);
    EXPECT_EQ(JSScheduleWrapper::tableEntryCount(), 0u);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the wrappers die and unschedule themselves
    _scheduler->update(0.5f);
    EXPECT_EQ(evalToString("seen.join()"), "update:0.25,t:0.25");
}

TEST_F(ScheduleWrappers, MinimumPriorityRemovesIntervalsAndHighUpdates) {
    JS::RootedValue targetValue(cx(), eval("({update: function () {}})"));
    JS::RootedObject target(cx(), &targetValue.toObject());
    JS::RootedValue interval(cx(), eval("(function () {})"));
    JS::RootedValue high(cx(), eval("(function () {})"));
    JS::RootedValue low(cx(), eval("(function () {})"));
    scheduled(interval, target, false, 100);
    scheduled(high, target, true, 5);
    JSScheduleWrapper* kept = scheduled(low, target, true, -3);
    JSScheduleWrapper::removeAllTargetsForMinPriority(0);
    __Array* left = JSScheduleWrapper::getTargetForJSObject(target);
    ASSERT_EQ(count(left), 1);
    EXPECT_EQ(left->getObjectAtIndex(0), kept);
    EXPECT_EQ(JSScheduleWrapper::getTargetForSchedule(interval), nullptr);
    EXPECT_EQ(JSScheduleWrapper::getTargetForSchedule(high), nullptr);
    EXPECT_EQ(count(JSScheduleWrapper::getTargetForSchedule(low)), 1);
}

TEST_F(ScheduleWrappers, RemovingOneTargetTouchesOneFunctionEntry) {
    JS::RootedValue targetValue(cx(), eval("({})"));
    JS::RootedObject target(cx(), &targetValue.toObject());
    JS::RootedValue f1(cx(), eval("(function () {})"));
    JS::RootedValue f2(cx(), eval("(function () {})"));
    JSScheduleWrapper* wrapper = scheduled(f1, target);
    JSScheduleWrapper::setTargetForSchedule(f2, wrapper);
    JSScheduleWrapper::removeTargetForJSObject(target, wrapper);
    EXPECT_EQ(JSScheduleWrapper::getTargetForJSObject(target), nullptr);
    EXPECT_EQ(count(JSScheduleWrapper::getTargetForSchedule(f1)) + count(JSScheduleWrapper::getTargetForSchedule(f2)),
              1);
}

TEST_F(ScheduleWrappers, NodeEventsPauseResumeAndCleanUpTheNodesSchedules) {
    JS::RootedObject proto(cx(), JS_NewPlainObject(cx()));
    JSBindingType* type = jsb_register_type(typeid(Node).name(), jsb_new_bound_class("Node"), proto, nullptr);
    Node* node = Node::create();
    node->retain();
    JS::RootedObject nodeObj(cx(), jsb_get_or_new_jsobject(cx(), node, type, "Node"));
    ASSERT_TRUE(nodeObj);
    JS::RootedValue tick(cx(), eval("var ticks = 0; (function () { ++ticks; })"));
    JSScheduleWrapper* wrapper = scheduled(tick, nodeObj);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    _scheduler->update(0.0f); // starts the timer's clock
    auto nodeEvent = [&](int action) {
        BasicScriptData data(node, &action);
        ScriptEvent event(kNodeEvent, &data);
        return core()->sendEvent(&event);
    };
    EXPECT_EQ(nodeEvent(kNodeOnExit), 0);
    EXPECT_TRUE(_scheduler->isTargetPaused(wrapper));
    _scheduler->update(0.1f);
    EXPECT_EQ(evalToInt("ticks"), 0);
    nodeEvent(kNodeOnEnter);
    EXPECT_FALSE(_scheduler->isTargetPaused(wrapper));
    _scheduler->update(0.1f);
    EXPECT_EQ(evalToInt("ticks"), 1);
    nodeEvent(kNodeOnCleanup);
    EXPECT_EQ(JSScheduleWrapper::tableEntryCount(), 0u);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    _scheduler->update(0.1f);
    EXPECT_EQ(evalToInt("ticks"), 1);
    node->release();
}

} // namespace
