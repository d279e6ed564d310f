// Action bindings and the hand-written action additions: chains built by scripts step through the director's
// fixed-step main loop exactly as the same chains built in C++, every chained action is freed once it stops,
// and failures and hostile calls report instead of crashing.
#include <functional>
#include <string>
#include <vector>

#include "CoreModuleFixture.h"
#include "kit/DirectorKit.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

using namespace talvik2d;

namespace scripttest {
namespace {

constexpr float kActionBindingsDelta = 0.25f;

class ActionBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        GeneratedBindings::SetUp();
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        auto* view = new testkit::HeadlessView(960, 640);
        director->setOpenGLView(view);
        view->release();
        scene = Scene::create();
        director->runWithScene(scene);
        director->setFixedDeltaTime(kActionBindingsDelta);
        // A test before may have unscheduled everything of the shared director, its action manager included.
        director->getScheduler()->scheduleUpdate(director->getActionManager(), Scheduler::PRIORITY_SYSTEM, false);
        director->mainLoop(); // delta 0; the scene enters
        node = addNode();
        JS::RootedValue value(cx(), jsb::objectValue(cx(), node));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "node", value));
        ASSERT_TRUE(core()->evalString("var manager = zq.Director.getInstance().getActionManager();"));
    }
    void TearDown() override {
        Director* current = Director::getInstance();
        current->end();
        current->mainLoop();
        drainPool();
        GeneratedBindings::TearDown();
    }
    Node* addNode() {
        Node* made = Node::create();
        scene->addChild(made);
        return made;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) director->mainLoop();
    }
    // The native behind a script expression's object.
    template <class T> T* nativeOf(const std::string& expression) {
        JS::RootedValue value(cx());
        if (!core()->evalString(expression.c_str(), &value) || !value.isObject()) return nullptr;
        JSBProxy* proxy = jsb_proxy_for_js(&value.toObject());
        return proxy ? dynamic_cast<T*>(static_cast<Ref*>(proxy->native)) : nullptr;
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
    Node* node = nullptr;
};

// One chain built both ways; the script's callback counts into `calls`, the C++ one into its counter.
struct ActionChainCase {
    const char* name;
    const char* script;
    std::function<Action*(std::function<void()> callback)> native;
    int frames;
};

FiniteTimeAction* actionMoveAndCall(float duration, Vec2 by, const std::function<void()>& callback) {
    return Sequence::create({MoveBy::create(duration, by), CallFunc::create(callback)});
}

TEST_F(ActionBindings, ScriptChainsStepLikeTheEngineChainsAndAreFreedWhenTheyStop) {
    const ActionChainCase cases[] = {
        {"sequence with quadratic ease",
         "zq.Sequence.create(zq.MoveBy.create(1, {x: 100, y: 0}), zq.CallFunc.create(count)).easing({tag: 21})",
         [](auto cb) {
             return EaseQuadraticActionInOut::create(static_cast<ActionInterval*>(actionMoveAndCall(1, {100, 0}, cb)));
         },
         8},
        {"array sequence repeated",
         "zq.Sequence.create([zq.MoveBy.create(0.5, {x: 10, y: 0}), zq.CallFunc.create(count)]).repeat(3)",
         [](auto cb) {
             return Repeat::create(actionMoveAndCall(0.5f, {10, 0}, cb), 3);
         },
         9},
        {"rate ease, truncated repeat",
         "zq.Sequence.create(zq.MoveBy.create(1, {x: 40, y: 20}), zq.CallFunc.create(count))"
         ".easing({tag: 0, param: 2}).repeat(2.9)",
         [](auto cb) {
             return Repeat::create(EaseIn::create(static_cast<ActionInterval*>(actionMoveAndCall(1, {40, 20}, cb)), 2),
                                   2);
         },
         12},
        {"spawn at double speed",
         "zq.Spawn.create(zq.MoveBy.create(1, {x: 100, y: 0}), zq.CallFunc.create(count))._speed(2)",
         [](auto cb) {
             return Speed::create(Spawn::create({MoveBy::create(1, Vec2(100, 0)), CallFunc::create(cb)}), 2);
         },
         5},
        {"bezier ease, elastic default period",
         "zq.Sequence.create(zq.MoveBy.create(1, {x: 30, y: 0}).easing({tag: 10}), zq.CallFunc.create(count))"
         ".easing({tag: 18, param: 0, param2: 0.8, param3: 0.2, param4: 1})",
         [](auto cb) {
             auto* inner =
                 Sequence::create({EaseElasticOut::create(MoveBy::create(1, Vec2(30, 0))), CallFunc::create(cb)});
             auto* ease = EaseBezierAction::create(inner);
             ease->setBezierParamer(0, 0.8f, 0.2f, 1);
             return ease;
         },
         8},
        {"last descriptor wins",
         "zq.Sequence.create(zq.MoveBy.create(1, {x: 50, y: 50}), zq.CallFunc.create(count))"
         ".easing({tag: 3}, {tag: 99}, 7, {tag: 6})",
         [](auto cb) {
             return EaseSineIn::create(static_cast<ActionInterval*>(actionMoveAndCall(1, {50, 50}, cb)));
         },
         8},
    };
    for (const ActionChainCase& row : cases) {
        SCOPED_TRACE(row.name);
        size_t baseline = jsb_proxy_native_count();
        Node* mirror = addNode();
        int nativeCalls = 0;
        ASSERT_TRUE(
            core()->evalString("var calls = 0, senders = [];"
                               "function count(sender, data) { calls++; senders.push(sender === node, data); }"));
        ASSERT_TRUE(core()->evalString((std::string("manager.addAction(") + row.script + ", node, false);").c_str()));
        mirror->runAction(row.native([&] { ++nativeCalls; }));
        drainPool(); // only running actions survive
        for (int frame = 1; frame <= row.frames; ++frame) {
            frames(1);
            EXPECT_FLOAT_EQ(node->getPositionX(), mirror->getPositionX()) << "frame " << frame;
            EXPECT_FLOAT_EQ(node->getPositionY(), mirror->getPositionY()) << "frame " << frame;
            EXPECT_EQ(evalToInt("calls"), nativeCalls) << "frame " << frame;
        }
        EXPECT_GT(nativeCalls, 0);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        EXPECT_EQ(mirror->getNumberOfRunningActions(), 0);
        // The callback had the node as sender and no extra data.
        EXPECT_EQ(evalToString("senders.slice(0, 2).join()"), "true,");
        drainPool();
        compactingGC();
        EXPECT_EQ(jsb_proxy_native_count(), baseline);
        node->setPosition(0, 0);
        mirror->removeFromParent();
    }
}

TEST_F(ActionBindings, RepeatForeverRunsUntilRemovedAndIsThenFreed) {
    size_t baseline = jsb_proxy_native_count();
    ASSERT_TRUE(
        core()->evalString("var calls = 0; var f = zq.CallFunc.create(function (s, d) { calls += d; }, null, 2);"
                           "manager.addAction(zq.Sequence.create(zq.MoveBy.create(0.5, {x: 10, y: 0}), f)"
                           ".repeatForever(), node, false);"));
    drainPool();
    frames(9); // two seconds
    EXPECT_FLOAT_EQ(node->getPositionX(), 40.0f);
    EXPECT_EQ(evalToInt("calls"), 8);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    ASSERT_TRUE(core()->evalString("manager.removeAllActionsFromTarget(node);"));
    drainPool();
    compactingGC();
    EXPECT_EQ(jsb_proxy_native_count(), baseline);
}

TEST_F(ActionBindings, ChainedFunctionsRebindThisToTheWrapper) {
    auto* repeat = nativeOf<Repeat>("var m = zq.MoveBy.create(1, {x: 1, y: 1}); var r = m.repeat(2.9); r");
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->getRepeatCount(), 2u);
    EXPECT_TRUE(evalToBool("r === m"));
    EXPECT_NE(nativeOf<RepeatForever>("zq.MoveBy.create(1, {x: 1, y: 1}).repeatForever()"), nullptr);
    auto* speed = nativeOf<Speed>("zq.MoveBy.create(1, {x: 1, y: 1})._speed(0)");
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 0.0f);
    auto* elastic = nativeOf<EaseElasticIn>("zq.MoveBy.create(1, {x: 1, y: 1}).easing({tag: 9})");
    ASSERT_NE(elastic, nullptr);
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    auto* sine = nativeOf<EaseSineIn>("var s = zq.MoveBy.create(2, {x: 1, y: 1}); s.easing({tag: 3}, {tag: 6})");
    ASSERT_NE(sine, nullptr);
    EXPECT_NE(dynamic_cast<MoveBy*>(sine->getInnerAction()), nullptr);
    // Nothing to build leaves `this` as it was.
    EXPECT_NE(nativeOf<MoveBy>("var e = zq.MoveBy.create(1, {x: 1, y: 1}); e.easing(); e.easing({tag: 99}, 5)"),
              nullptr);
    // One element is paired with an extra action; single actions are the sequence's.
    auto* single = nativeOf<Sequence>("zq.Sequence.create(zq.MoveBy.create(1, {x: 1, y: 1}))");
    ASSERT_NE(single, nullptr);
    EXPECT_NE(dynamic_cast<ExtraAction*>(single->getSecondAction()), nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1.0f);
    // In a list, what is no live action (a node included) is skipped, never handed on as an action.
    auto* listed =
        nativeOf<Sequence>("zq.Sequence.create([5, {}, zq.MoveBy.create(2, {x: 1, y: 1}), zq.Node.create()])");
    ASSERT_NE(listed, nullptr);
    EXPECT_NE(dynamic_cast<ExtraAction*>(listed->getSecondAction()), nullptr);
    EXPECT_FLOAT_EQ(listed->getDuration(), 2.0f);
    EXPECT_EQ(
        evalToString("[new zq.Sequence().init([5, zq.Node.create()]), new zq.Spawn().init([null, zq.Show.create()])]"
                     ".join()"),
        "false,true");
    // The rebound object answers as the new class: functions of the old one refuse it.
    const FailureCase cases[] = {
        {"r.initWithDuration(1, {x: 1, y: 1})", "js_talvik2dx_MoveBy_initWithDuration : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("zq.Repeat.prototype.getInnerAction.call(r) instanceof zq.MoveBy"), "true");
}

TEST_F(ActionBindings, AdditionsReportTheirFailuresAndLeaveThisUnchanged) {
    ASSERT_TRUE(core()->evalString("var m = zq.MoveBy.create(1, {x: 1, y: 1});"));
    const FailureCase cases[] = {
        {"m.repeat(0)", "js_talvik2dx_ActionInterval_repeat : Repeat times must be greater than 0", false},
        {"m.repeat()", "js_talvik2dx_ActionInterval_repeat : wrong number of arguments: 0, was expecting 1", false},
        {"m.repeatForever(1)",
         "js_talvik2dx_ActionInterval_repeatForever : wrong number of arguments: 1, was expecting 0", false},
        {"m._speed(-1)", "js_talvik2dx_ActionInterval_speed : Speed must not be negative", false},
        {"m.easing({tag: 0})",
         "js_talvik2dx_ActionInterval_easing : Invalid action: At least one action was expecting parameter", false},
        {"zq.ActionInterval.prototype.repeat.call({}, 2)", "js_talvik2dx_ActionInterval_repeat : Invalid Native Object",
         true},
        {"zq.ActionInterval.prototype.easing.call(node, {tag: 3})",
         "js_talvik2dx_ActionInterval_easing : Invalid Native Object", true},
        {"zq.Sequence.create()", "wrong number of arguments", false},
        {"zq.Sequence.create([])", "wrong number of arguments", false},
        {"zq.Spawn.create(m, {})", "Invalid Native Object", true},
        {"zq.Spawn.create(m, node)", "Invalid Native Object", true},
        {"zq.CallFunc.create()", "js_callFunc: Invalid number of arguments", false},
        {"zq.CallFunc.prototype.initWithFunction.call(m, function () {})", "Invalid Native Object", true},
        {"new zq.CallFunc().initWithFunction()", "Invalid number of arguments", false},
        {"zq.BezierBy.create(1)", "js_talvik2dx_BezierBy_create : wrong number of arguments: 1, was expecting 2",
         false},
        {"zq.BezierTo.create(1, [{x: 0, y: 0}, {x: 1, y: 1}])",
         "js_talvik2dx_BezierTo_create : Error processing arguments", true},
        {"zq.CardinalSplineTo.create(1, [{x: 0, y: 0}, 'a'], 0.5)",
         "js_talvik2dx_CardinalSplineTo_create : Error processing arguments", true},
        {"zq.CatmullRomTo.create(1, [], 3)",
         "js_talvik2dx_CatmullRomTo_create : wrong number of arguments: 3, was expecting 2", false},
    };
    expectFailures(cases);
    EXPECT_NE(nativeOf<MoveBy>("m"), nullptr);
}

// An action freed by the pool leaves its script object without a native: every use reports.
TEST_F(ActionBindings, DeadActionsReportInsteadOfReachingFreedNatives) {
    ASSERT_TRUE(
        core()->evalString("var da = zq.MoveBy.create(1, {x: 1, y: 1}); var dr = zq.DelayTime.create(1).repeat(2);"
                           "var de = zq.EaseIn.create(zq.MoveBy.create(1, {x: 1, y: 1}), 2);"));
    drainPool();
    const FailureCase cases[] = {
        {"da.getDuration()", "js_talvik2dx_FiniteTimeAction_getDuration : Invalid Native Object", true},
        {"da.repeat(2)", "js_talvik2dx_ActionInterval_repeat : Invalid Native Object", true},
        {"dr.getTag()", "js_talvik2dx_Action_getTag : Invalid Native Object", true},
        {"de.getRate()", "js_talvik2dx_EaseRateAction_getRate : Invalid Native Object", true},
        {"zq.Sequence.create(da)", "Invalid Native Object", true},
        // In a list a dead action is skipped like any other element: nothing is left to build from.
        {"zq.Spawn.create([da])", "wrong number of arguments", false},
        {"zq.Repeat.create(da, 2)", "Invalid Native Object", true},
        {"manager.addAction(da, node, false)", "Invalid Native Object", true},
        {"zq.EaseIn.prototype.getRate.call(zq.MoveBy.create(1, {x: 1, y: 1}))",
         "js_talvik2dx_EaseRateAction_getRate : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// An ease without an inner action is refused by the engine, not by the binding: create gives null and
// initWithAction false, leaving the inner action it had.
TEST_F(ActionBindings, EasesWithoutAnInnerActionGiveNull) {
    EXPECT_EQ(evalToString(R"JS((function () {
  var odd = [];
  ['EaseRateAction', 'EaseIn', 'EaseOut', 'EaseInOut', 'EaseElasticIn', 'EaseElasticOut', 'EaseElasticInOut',
   'EaseBezierAction', 'EaseExponentialIn', 'EaseSineOut', 'EaseBackInOut', 'EaseQuadraticActionIn',
   'EaseQuarticActionOut', 'EaseQuinticActionInOut', 'EaseCircleActionIn', 'EaseCubicActionOut',
   'EaseBounceInOut'].forEach(function (name) {
    var rated = /^Ease(RateAction|In|Out|InOut|Elastic.*)$/.test(name);
    var made = rated ? zq[name].create(null, 2) : zq[name].create(null);
    if (made !== null) odd.push(name);
  });
  var move = zq.MoveBy.create(3, {x: 1, y: 1}), back = zq.EaseBackIn.create(move);
  return [odd.join(' ') || 'none', zq.EaseSineIn.create(null), zq.EaseElasticIn.create(null, 0.5),
          back.initWithAction(null), back.getInnerAction() === move, back.getDuration(),
          new zq.EaseBackIn().initWithAction(null)].join();
})())JS"),
              "none,,,false,true,3,false");
}

// Engine initialisers that need an action, and the manager, refuse null before the engine sees it.
TEST_F(ActionBindings, NullWhereAnObjectIsNeededIsRefused) {
    const FailureCase cases[] = {
        {"zq.Repeat.create(null, 2)", "js_talvik2dx_Repeat_create : Error processing arguments", true},
        {"zq.RepeatForever.create(null)", "js_talvik2dx_RepeatForever_create : Error processing arguments", true},
        {"zq.Speed.create(null, 2)", "js_talvik2dx_Speed_create : Error processing arguments", true},
        {"zq.Follow.create(null)", "js_talvik2dx_Follow_create : Error processing arguments", true},
        {"zq.ReverseTime.create(null)", "js_talvik2dx_ReverseTime_create : Error processing arguments", true},
        {"zq.TargetedAction.create(node, null)", "js_talvik2dx_TargetedAction_create : Error processing arguments",
         true},
        {"zq.Animate.create(null)", "js_talvik2dx_Animate_create : Error processing arguments", true},
        {"new zq.Animate().setAnimation(undefined)", "js_talvik2dx_Animate_setAnimation : Error processing arguments",
         true},
        {"new zq.Sequence().initWithTwoActions(null, zq.Show.create())",
         "js_talvik2dx_Sequence_initWithTwoActions : Error processing arguments", true},
        {"manager.addAction(null, node, false)", "js_talvik2dx_ActionManager_addAction : Error processing arguments",
         true},
        {"manager.addAction(zq.Show.create(), null, false)",
         "js_talvik2dx_ActionManager_addAction : Error processing arguments", true},
        {"manager.addAction(node, node, false)", "js_talvik2dx_ActionManager_addAction : Error processing arguments",
         true},
    };
    expectFailures(cases);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionBindings, CallbacksOfCallFuncAndActionFloat) {
    // A CallFunc run without a target calls nothing; with one it passes (sender, data) with its this.
    EXPECT_EQ(
        evalToString("var hits = []; var self = {tag: 's'};"
                     "var f = zq.CallFunc.create(function (s, d) { hits.push(this.tag, s === node, d); }, self, 7);"
                     "f.execute(); f.startWithTarget(node); f.update(1);"
                     "var g = new zq.CallFunc(); g.initWithFunction(function (s) { hits.push(s.getTag()); });"
                     "node.setTag(42); g.startWithTarget(node); g.execute(); hits.join()"),
        "s,true,7,42");
    // A creator's callback is held under the new action, not under the class object.
    EXPECT_EQ(
        evalToString("var values = []; var af = zq.ActionFloat.create(1, 0, 10, function (v) { values.push(v); });"
                     "manager.addAction(af, node, false);"
                     "[jsb.nativeRefCount(zq.ActionFloat), jsb.nativeRefCount(af) > 0].join()"),
        "0,true");
    frames(6);
    EXPECT_EQ(evalToString("values[0] + ',' + values[values.length - 1]"), "0,10");
    // A tween on a target that takes no tweens gives nothing and breaks nothing.
    ASSERT_TRUE(core()->evalString("manager.addAction(zq.ActionTween.create(0.5, 'width', 0, 1), node, false);"));
    frames(4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionBindings, GeneratedActionClassesAnswerLikeTheirEngineClasses) {
    EXPECT_EQ(evalToString("var a = new zq.Action(); [a.clone(), a.reverse(), a.isDone()].join()"), ",,true");
    EXPECT_EQ(evalToString("a.startWithTarget(node); var t = a.getTarget() === node && a.getOriginalTarget() === node;"
                           "a.stop(); [t, a.getTarget()].join()"),
              "true,");
    EXPECT_EQ(evalToString("a.setTag(3.7); a.setFlags(5); a.getTag() + ',' + a.getFlags()"), "3,5");
    EXPECT_EQ(evalToString("var sp = zq.Speed.create(zq.MoveBy.create(1, {x: 1, y: 0}), 2);"
                           "[sp._getSpeed(), typeof sp.getSpeed, sp.getInnerAction() instanceof zq.MoveBy].join()"),
              "2,undefined,true");
    EXPECT_EQ(evalToString("[zq.Follow.create(node).isBoundarySet(),"
                           " zq.Follow.create(node, {x: 0, y: 0, width: 100, height: 100}).isBoundarySet()].join()"),
              "false,true");
    EXPECT_EQ(evalToString("var mv = zq.MoveBy.create(1, {x: 3, y: 4}); mv.clone() instanceof zq.MoveBy"), "true");
    EXPECT_EQ(evalToString("var rep = zq.Repeat.create(mv, 2); var i1 = rep.getInnerAction();"
                           "[i1 === rep.getInnerAction(), i1 === mv].join()"),
              "true,true");
    EXPECT_EQ(evalToString("rep.setInnerAction(null); rep.getInnerAction()"), "null");
    auto* fade = nativeOf<FadeTo>("zq.FadeTo.create(1, 300)");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(evalToString("[zq.RotateTo.create(1, 90) instanceof zq.RotateTo, zq.MoveTo.create(1, {x: 1, y: 2, z: 3})"
                           " instanceof zq.MoveTo, zq.ScaleBy.create(1, 2, 3) instanceof zq.ScaleBy,"
                           " zq.TintTo.create(1, {r: 1, g: 2, b: 3}) instanceof zq.TintTo].join()"),
              "true,true,true,true");
    const FailureCase cases[] = {
        {"zq.RotateTo.create(1, {})", "js_talvik2dx_RotateTo_create : wrong number of arguments", false},
        {"new zq.RotateTo().initWithDuration(1, 90)",
         "js_talvik2dx_RotateTo_initWithDuration : wrong number of arguments", false},
        {"zq.MoveBy.create(1, 5)", "js_talvik2dx_MoveBy_create : wrong number of arguments", false},
        {"zq.Follow.create(node, {x: 0, y: 0, width: 1, height: 1}, 3)",
         "js_talvik2dx_Follow_create : wrong number of arguments", false},
        {"a.setTag('x')", "js_talvik2dx_Action_setTag : Error processing arguments", true},
        {"a.startWithTarget(5)", "js_talvik2dx_Action_startWithTarget : Error processing arguments", true},
        {"a.startWithTarget({})", "Invalid Native Object", true},
        {"new zq.Sequence().initWithTwoActions(zq.Show.create())",
         "js_talvik2dx_Sequence_initWithTwoActions : wrong number of arguments: 1, was expecting 2", false},
        {"new zq.Sequence().init(zq.Show.create())", "js_talvik2dx_Sequence_init : Error processing arguments", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("new zq.Sequence().init([])"), "false");
}

// Every constructible action class, made bare by `new`, survives being driven directly and by the manager.
TEST_F(ActionBindings, BareActionsOfEveryClassCanBeDrivenWithoutCrashing) {
    std::string manifest = readText(TALVIK_CORE_MANIFEST);
    JS::RootedValue text(cx(), std_string_to_jsval(cx(), manifest));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "manifestText", text));
    std::string result;
    captureLog([&] {
        result = evalToString(R"JS(
(function () {
    var m = JSON.parse(manifestText), driven = 0, problems = [];
    m.classes.forEach(function (c) {
        var ctor = zq[c.script];
        if (!(ctor && ctor.prototype instanceof zq.Action) && c.script !== 'Action') return;
        // Refusing constructors stop the script without an exception.
        if (c.variant === 'refusing' || c.variant === 'unavailable') return;
        var a = new ctor();
        [['startWithTarget', node], ['step', 0.5], ['update', 0.5], ['isDone'], ['clone'], ['reverse'], ['stop'],
         ['step', 0.5]].forEach(function (call) {
            try { a[call[0]].apply(a, call.slice(1)); }
            catch (e) { problems.push(c.script + '.' + call[0] + ': ' + e.message); }
        });
        try { manager.addAction(new ctor(), node, false); } catch (e) { problems.push(c.script + ' add: ' + e.message); }
        driven++;
    });
    return problems.length ? problems.join('\n') : 'driven ' + (driven > 60);
})())JS");
    });
    EXPECT_EQ(result, "driven true");
    frames(3); // a bare RemoveSelf takes the node away
    director->getActionManager()->removeAllActions();
    drainPool();
}

// A manager of the script's own: paused entries are not stepped, tags find the script's own object, and a
// pause of everything hands back exactly the targets it paused.
TEST_F(ActionBindings, ScriptOwnedActionManagerPausesResumesAndFinds) {
    ASSERT_TRUE(core()->evalString(
        "var own = new zq.ActionManager(); var other = zq.Node.create(); other.retain();"
        "var slide = zq.MoveBy.create(1, {x: 100, y: 0}); slide.setTag(7); own.addAction(slide, node, true);"
        "own.addAction(zq.MoveBy.create(2, {x: 0, y: 80}), other, false);"
        "own.addAction(zq.Show.create(), node, false);"));
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"own.update(0); own.update(0.5); node.getPositionX() + ' ' + other.getPositionY()", "0 20"},
        {"(own.getActionByTag(7, node) === slide) + ' ' + own.getActionByTag(8, node) + ' ' +"
         " own.getActionByTag(7, null)",
         "true null null"},
        {"own.getNumberOfRunningActionsInTarget(zq.Node.create()) + ' ' + own.getNumberOfRunningActionsInTarget(node)",
         "0 2"},
        {"own.removeActionsByFlags(0, node); own.getNumberOfRunningActionsInTarget(node)", "2"},
        {"own.resumeTarget(node); own.update(0); own.update(0.5); node.getPositionX()", "50"},
        {"var paused = own.pauseAllRunningActions(); paused.length + ' ' + (paused.indexOf(other) >= 0) + ' ' +"
         " own.pauseAllRunningActions().length",
         "2 true 0"},
        // What is no live node is skipped; the nodes around it still resume.
        {"own.resumeTargets([5, {}, null, slide, other]); own.update(0.5); node.getPositionX() + ' ' + "
         "other.getPositionY()",
         "50 60"},
        // The paused node's instant Show ran on its first step after the resume: only the slide is left.
        {"own.removeAllActionsByTag(7, node); own.getNumberOfRunningActionsInTarget(node)", "0"},
    };
    for (const auto& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    const FailureCase failures[] = {
        {"own.getActionByTag(7, 5)", "js_talvik2dx_ActionManager_getActionByTag : Error processing arguments", true},
        {"own.getActionByTag(7)",
         "js_talvik2dx_ActionManager_getActionByTag : wrong number of arguments: 1, was expecting 2", false},
        {"own.resumeTargets(null)", "js_talvik2dx_ActionManager_resumeTargets : Error processing arguments", true},
        {"own.resumeTargets({})", "js_talvik2dx_ActionManager_resumeTargets : Error processing arguments", true},
        {"own.removeAction({})", "Invalid Native Object", true},
    };
    expectFailures(failures);
    ASSERT_TRUE(core()->evalString("own.removeAllActions(); other.release();"));
}

// The Bezier ease takes its four control values in order; the polynomial eases need their one action.
TEST_F(ActionBindings, BezierAndPolynomialEases) {
    ASSERT_TRUE(core()->evalString("var bezier = zq.EaseBezierAction.create(zq.MoveBy.create(1, {x: 100, y: 0}));"));
    EXPECT_EQ(evalToString("bezier.setBezierParamer('0', '1', 2, 3) + ' ' + bezier.setBezierParamer(0, 0.5, 0.5, 1)"),
              "undefined undefined");
    // Eased with control values 0, 0.5, 0.5, 1 the curve is symmetric: half way in time is half way.
    EXPECT_EQ(evalToString("bezier.startWithTarget(node); bezier.update(0.5); node.getPositionX()"), "50");
    EXPECT_EQ(evalToString("new zq.EaseQuadraticActionIn().getInnerAction()"), "null");
    const FailureCase failures[] = {
        {"bezier.setBezierParamer(0, 0.5, 0.5)",
         "js_talvik2dx_EaseBezierAction_setBezierParamer : wrong number of arguments: 3, was expecting 4", false},
        {"bezier.setBezierParamer(0, 'a', 0.5, 1)",
         "js_talvik2dx_EaseBezierAction_setBezierParamer : Error processing arguments", true},
        {"zq.EaseQuinticActionInOut.create(bezier, 2)",
         "js_talvik2dx_EaseQuinticActionInOut_create : wrong number of arguments", false},
        {"zq.EaseCircleActionIn.create(3)", "js_talvik2dx_EaseCircleActionIn_create : Error processing arguments",
         true},
    };
    expectFailures(failures);
    // The failed call left the values of the successful one.
    EXPECT_EQ(evalToString("bezier.update(0.5); node.getPositionX()"), "50");
}

} // namespace
} // namespace scripttest
