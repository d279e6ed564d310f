// Game scripts that change the scene graph, the actions or the listeners from inside the engine's own
// callbacks, and objects made with `new` and never initialised: each script reaches its last line with the
// sound result, and nothing freed is read (the sanitizer build checks that).
#include "DirectorBindingsFixture.h"
#include "scripting/js-bindings/manual/gl/jsb_opengl_registration.h"

using scripttest::ResultCase;

namespace {

using CallbackSafety = scripttest::DirectorBindings;

// Eight nodes named like the reproducer's enemies under `parent`, in the running scene.
const char* const kEnemies = "var parent = new zq.Node(); director.getRunningScene().addChild(parent);"
                             "for (var i = 0; i < 8; i++) { var c = new zq.Node(); c.setName('enemy');"
                             " parent.addChild(c); if (i % 2) { var g = new zq.Node(); g.setName('enemy');"
                             " c.addChild(g); } }";

TEST_F(CallbackSafety, EnumerationSurvivesWhatItsCallbackRemoves) {
    const ResultCase cases[] = {
        // Every matched child removed with cleanup from inside the callback: all eight are visited once.
        {"var seen = 0; parent.enumerateChildren('enemy', function (c) { seen++; c.removeFromParent(true);"
         " return false; }); seen + ' ' + parent.getChildrenCount()",
         "8 0"},
        // Recursive search: removing a match takes its subtree, which the search then passes over.
        {"var seen = 0; parent.enumerateChildren('//enemy', function (c) { seen++; c.removeFromParent(true);"
         " return false; }); seen + ' ' + parent.getChildrenCount()",
         "8 0"},
        // The callback removes the node being searched, and every sibling after the first.
        {"var seen = 0; parent.enumerateChildren('enemy', function (c) { seen++;"
         " parent.removeAllChildren(); parent.removeFromParent(true); return false; });"
         " seen + ' ' + parent.getChildrenCount() + ' ' + parent.isRunning()",
         "1 0 false"},
        // Children added by the callback are not visited by the walk that was under way.
        {"var seen = 0; parent.enumerateChildren('enemy', function (c) { seen++;"
         " var n = new zq.Node(); n.setName('enemy'); parent.addChild(n); return false; });"
         " seen + ' ' + parent.getChildrenCount()",
         "8 16"},
    };
    for (const ResultCase& row : cases) {
        ASSERT_TRUE(core()->evalString(kEnemies));
        EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
        frames(1);
    }
}

TEST_F(CallbackSafety, TheReproducedEnumerationRunsFromAScheduledCallback) {
    ASSERT_TRUE(core()->evalString(kEnemies));
    ASSERT_TRUE(core()->evalString("var result = ''; var frames = 0;"
                                   "director.getScheduler().schedule(function () {"
                                   " if (++frames !== 2) return;"
                                   " parent.enumerateChildren('enemy', function (child) {"
                                   "  child.removeFromParent(true); return false; });"
                                   " result = 'survived enumerate ' + parent.getChildrenCount();"
                                   "}, parent, 0, 4294967294, 0, false, 'k');"));
    frames(4);
    EXPECT_EQ(evalToString("result"), "survived enumerate 0");
}

TEST_F(CallbackSafety, LifeCycleCallbacksMayRemoveAndAddNodes) {
    const ResultCase cases[] = {
        // Each child removes its next sibling when it exits: the walk goes on over what is left.
        {"var p = new zq.Node(), trail = []; director.getRunningScene().addChild(p);"
         "for (var i = 0; i < 4; i++) (function (i) { var c = new zq.Node(); c.setTag(i); p.addChild(c);"
         " c.setOnExitCallback(function () { trail.push(i); var next = p.getChildByTag(i + 1);"
         " if (next) next.removeFromParent(true); }); })(i);"
         "p.removeFromParent(true); trail.join()",
         // The parent no longer runs while its children exit: the removed siblings get no exit of their own.
         "0,2"},
        // A child that removes itself and a sibling while the parent enters.
        {"var p = new zq.Node(), trail = []; for (var i = 0; i < 3; i++) (function (i) { var c = new zq.Node();"
         " c.setTag(i); p.addChild(c); c.setOnEnterCallback(function () { trail.push(i);"
         " if (i === 0) { c.removeFromParent(true); var s = p.getChildByTag(2); if (s) s.removeFromParent(true); } });"
         "})(i); director.getRunningScene().addChild(p); trail.join() + ' ' + p.getChildrenCount()",
         "0,1 1"},
        // removeAllChildren whose exit callbacks add a child and remove another: the added one stays with
        // this parent, and no child is left pointing at it.
        {"var p = new zq.Node(); director.getRunningScene().addChild(p); var late = new zq.Node();"
         "var a = new zq.Node(), b = new zq.Node(); p.addChild(a); p.addChild(b);"
         "a.setOnExitCallback(function () { p.addChild(late); b.removeFromParent(true); });"
         "p.removeAllChildren(); p.getChildrenCount() + ' ' + (late.getParent() === p) + ' ' +"
         " (a.getParent() === null) + ' ' + late.isRunning()",
         "1 true true true"},
        // A callback that replaces itself while it runs.
        {"var n = new zq.Node(), calls = 0; n.setOnEnterCallback(function () { calls++;"
         " n.setOnEnterCallback(function () { calls += 10; }); });"
         "director.getRunningScene().addChild(n); n.removeFromParent(false);"
         "director.getRunningScene().addChild(n); calls",
         "11"},
    };
    for (const ResultCase& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    frames(2);
}

TEST_F(CallbackSafety, ActionCallbacksMayStopReplaceAndStepAgain) {
    ASSERT_TRUE(
        core()->evalString("var n = new zq.Node(); director.getRunningScene().addChild(n); var trail = [];"
                           // Removes its own node from the scene, with cleanup.
                           "n.runAction(zq.Sequence.create(zq.CallFunc.create(function () { trail.push('gone');"
                           " n.removeFromParent(true); }), zq.DelayTime.create(0.1),"
                           " zq.CallFunc.create(function () { trail.push('never'); })));"
                           "var m = new zq.Node(); director.getRunningScene().addChild(m);"
                           // Initialises its own action again from inside its step, and steps the manager re-entrantly.
                           "var f = zq.CallFunc.create(function () { trail.push('first');"
                           " f.initWithFunction(function () { trail.push('second'); });"
                           " director.getActionManager().update(0.1); });"
                           "m.runAction(f);"));
    frames(3);
    EXPECT_EQ(evalToString("trail.join() + ' ' + m.getNumberOfRunningActions() + ' ' + m.isRunning()"),
              "gone,first 0 true");
}

TEST_F(CallbackSafety, ListenersMayRemoveThemselvesAndTheirNodeAndDispatchAgain) {
    ASSERT_TRUE(core()->evalString(
        "var n = new zq.Node(); director.getRunningScene().addChild(n); var heard = [];"
        "var d = director.getEventDispatcher();"
        "var l = zq.EventListenerCustom.create('ping', function () { heard.push(1);"
        " n.removeFromParent(true); d.removeListener(l); d.dispatchEvent(new zq.EventCustom('ping')); });"
        "d.addEventListenerWithSceneGraphPriority(l, n);"
        "d.dispatchEvent(new zq.EventCustom('ping')); d.dispatchEvent(new zq.EventCustom('ping'));"
        "var after = heard.length + ' ' + n.isRunning() + ' ' + (n.getParent() === null);"));
    frames(1);
    ASSERT_TRUE(core()->evalString("d.dispatchEvent(new zq.EventCustom('ping'));"));
    EXPECT_EQ(evalToString("after + ' ' + heard.length"), "1 false true 1");
}

// init() on a listener the dispatcher holds, from outside and from its own callback, leaves it registered: it
// is heard once a touch, survives the dispatch's clean-up and its node's exit and entry, and is added once only.
TEST_F(CallbackSafety, InitOnARegisteredListenerKeepsItsRegistration) {
    ASSERT_TRUE(core()->evalString(
        "var n = new zq.Node(); director.getRunningScene().addChild(n); var heard = 0;"
        "var d = director.getEventDispatcher();"
        "function touchOnce() { var t = new zq.Touch(); t.setTouchInfo(0, 5, 5); var e = new zq.EventTouch();"
        " e.setEventCode(0); e.setTouches([t]); d.dispatchEvent(e); }"
        "var l = zq.EventListenerTouchOneByOne.create();"
        "l.onTouchBegan = function () { heard++; l.init(); return false; };"
        "d.addEventListenerWithSceneGraphPriority(l, n); l.init();"
        "touchOnce(); touchOnce(); d.addEventListenerWithSceneGraphPriority(l, n);"
        "n.removeFromParent(false); director.getRunningScene().addChild(n); touchOnce();"));
    frames(1);
    EXPECT_EQ(evalToString("heard + ' ' + __isObjectValid(l)"), "3 true");
    // Removed for good, it goes with the dispatcher's reference.
    EXPECT_EQ(evalToString("d.removeListener(l); touchOnce(); heard"), "3");
}

// A node's listeners given to a dispatcher of the script's own go with the node: the dispatcher never keeps
// the freed node under them.
TEST_F(CallbackSafety, ANodesListenersInAnotherDispatcherGoWithIt) {
    ASSERT_TRUE(core()->evalString(
        "var d2 = new zq.EventDispatcher(); d2.setEnabled(true); var holder = new zq.Node(); holder.retain();"
        "holder.setEventDispatcher(d2);"
        "var heard = 0; function ping(d) { d.dispatchEvent(new zq.EventCustom('ping')); }"
        "var l = zq.EventListenerCustom.create('ping', function () { heard++; });"
        "var kept = new zq.Node(); kept.retain(); director.getRunningScene().addChild(kept);"
        "var l2 = zq.EventListenerCustom.create('ping', function () { heard++; });"
        "d2.addEventListenerWithSceneGraphPriority(l, new zq.Node());"
        "d2.addEventListenerWithSceneGraphPriority(l2, kept);"));
    // The first node goes with the frame's pool, and its listener with it; the second stays.
    frames(2);
    EXPECT_EQ(evalToString("ping(d2); ping(d2); __isObjectValid(l) + ' ' + __isObjectValid(l2)"), "false true");
    EXPECT_EQ(evalToString("kept.removeFromParent(); kept.release(); holder.release(); heard"), "2");
}

// A callback of a frame that asks for another frame (mainLoop, drawScene) gets none: the frame under way keeps
// its scene and its render queue.
TEST_F(CallbackSafety, NoFrameInsideAFrame) {
    ASSERT_TRUE(
        core()->evalString("var before = director.getTotalFrames(); var calls = 0;"
                           "director.getScheduler().schedule(function () { if (calls++) return; director.mainLoop();"
                           " director.drawScene(); }, {}, 0, 3, 0, false, 'nested');"));
    frames(4);
    EXPECT_EQ(evalToString("(director.getTotalFrames() - before) + ' ' + (calls > 0)"), "4 true");
}

// A parent set by hand is refused: it would not list the node, and a child made its parent's parent turns the
// tree into a cycle that every walk up the tree follows for ever.
TEST_F(CallbackSafety, AParentComesOnlyWithAddChild) {
    const ResultCase cases[] = {
        {"var a = new zq.Node(), b = new zq.Node(); a.addChild(b); a.setParent(b);"
         "[a.getParent(), b.getParent() === a, JSON.stringify(b.convertToWorldSpace({x: 1, y: 2}))].join()",
         ",true,{\"x\":1,\"y\":2}"},
        {"var c = new zq.Node(), d = new zq.Node(); c.setParent(d); d.setParent(c); c.setParent(c);"
         "[c.getParent(), d.getParent(), d.getChildrenCount()].join()",
         ",,0"},
        {"var e = new zq.Node(), f = new zq.Node(); e.addChild(f); f.setParent(e); [f.getParent() === e].join()",
         "true"},
    };
    for (const ResultCase& row : cases) {
        EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    }
}

// An action is never made to run inside itself, directly or through the actions it holds: the init or setter
// is refused and the action keeps what it had, so running, cloning and reversing it ends.
TEST_F(CallbackSafety, AnActionCannotRunInsideItself) {
    const ResultCase cases[] = {
        {"var e = new zq.EaseQuadraticActionOut(); [e.initWithAction(e), e.reverse(), e.clone()].join()", "false,,"},
        {"var e = zq.EaseSineIn.create(zq.DelayTime.create(1)); var s = zq.Sequence.create(e, zq.DelayTime.create(1));"
         "[e.initWithAction(s), e.getInnerAction() !== s, e.getDuration()].join()",
         "false,true,1"},
        {"var m = zq.MoveBy.create(1, {x: 1, y: 0}); var s = zq.Sequence.create(m, zq.DelayTime.create(1));"
         "var f = zq.RepeatForever.create(s); [s.initWithTwoActions(f, m), s.getDuration()].join()",
         "false,2"},
        {"var m = zq.MoveBy.create(1, {x: 1, y: 0}); var r = zq.Repeat.create(m, 2);"
         "r.setInnerAction(zq.Spawn.create(r, m)); [r.getInnerAction() === m, r.getDuration()].join()",
         "true,2"},
        {"var m = zq.MoveBy.create(1, {x: 1, y: 0}); var t = zq.TargetedAction.create(new zq.Node(), m);"
         " [t.initWithTarget(new zq.Node(), t)].join()",
         "false"},
    };
    for (const ResultCase& row : cases) {
        EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    }
    // What they hold still runs, clones and reverses.
    EXPECT_EQ(evalToString("var n = new zq.Node(); director.getRunningScene().addChild(n); n.runAction(f);"
                           "n.runAction(r.clone()); n.runAction(e.reverse()); n.getNumberOfRunningActions()"),
              "3");
    frames(3);
}

TEST_F(CallbackSafety, MenuItemCallbackMayRemoveItsItemAndMenu) {
    EXPECT_EQ(evalToString("var menu = new zq.Menu(); director.getRunningScene().addChild(menu); var calls = 0;"
                           "var item = new zq.MenuItem(); item.initWithCallback(function () { calls++;"
                           " menu.removeFromParent(true); item.removeFromParent(true);"
                           " item.setCallback(function () { calls += 10; }); });"
                           "menu.addChild(item); item.activate(); item.activate();"
                           "calls + ' ' + menu.getChildrenCount()"),
              "11 0");
    frames(1);
}

// A script's drawing removes the nodes drawn after it: their queued commands still run, on live nodes, and
// the nodes go at the end of the frame.
TEST_F(CallbackSafety, DrawingMayRemoveTheNodesDrawnAfterIt) {
    {
        JSAutoRealm realm(cx(), global());
        talvik2d::jsb_opengl_register(cx(), global());
    }
    ASSERT_TRUE(core()->evalString(
        "var drawn = []; var holder = new zq.Node(); director.getRunningScene().addChild(holder);"
        "var first = new zq.GLNode(), later = [];"
        "var armed = false;"
        "first.draw = function () { if (!armed) return; drawn.push('first'); holder.removeAllChildren(); };"
        "holder.addChild(first);"
        "for (var i = 0; i < 3; i++) (function (i) { var n = new zq.GLNode();"
        " n.draw = function () { if (armed) drawn.push(i); }; holder.addChild(n); later.push(n); })(i);"));
    // A frame first: afterwards only their parent holds the nodes.
    frames(1);
    ASSERT_TRUE(core()->evalString("armed = true;"));
    frames(1);
    EXPECT_EQ(evalToString("drawn.join() + ' ' + holder.getChildrenCount()"), "first,0,1,2 0");
    frames(2);
    EXPECT_EQ(evalToString("drawn.length + ' ' + __isObjectValid(later[0]) + ' ' + __isObjectValid(first)"),
              "4 false false");
}

// A script's drawing that throws, or whose draw property is a getter that throws, is told of in the one report
// line with its place, every frame it fails, and the frames go on drawing it.
TEST_F(CallbackSafety, ADrawingThatFailsIsToldOfAndDrawnAgain) {
    {
        JSAutoRealm realm(cx(), global());
        talvik2d::jsb_opengl_register(cx(), global());
    }
    const struct {
        const char* setup; // on g, a GLNode of the running scene
        const char* report;
    } cases[] = {
        {"g.draw = function () {\n drew++; throw new Error('drawing failed'); };", "draw_fails_0.js:2:Error: drawing failed"},
        {"Object.defineProperty(g, 'draw', {configurable: true,\n get: function () { drew++; throw new "
         "Error('no draw'); }});",
         "draw_fails_1.js:2:Error: no draw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        // A file of its own: the host keeps what it compiled by path.
        const std::string file = "draw_fails_" + std::to_string(&c - cases) + ".js";
        writeFile(file, std::string("var g = new zq.GLNode(), drew = 0; ") + c.setup +
                            "\ndirector.getRunningScene().addChild(g);\n");
        ASSERT_TRUE(core()->runScript(path(file).c_str()));
        const std::string log = captureLog([&] { frames(2); });
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        EXPECT_EQ(evalToInt("drew"), 2);
        EXPECT_FALSE(JS_IsExceptionPending(cx()));
        ASSERT_TRUE(core()->evalString("g.removeFromParent(true);"));
    }
}

// Commands a script queued keep their nodes until the renderer has drawn them, whatever frees the nodes
// meanwhile: a removal from a parent that does not run, a script's drawing, or the scene the director lets go.
TEST_F(CallbackSafety, QueuedCommandsKeepTheirNodesUntilDrawn) {
    {
        JSAutoRealm realm(cx(), global());
        talvik2d::jsb_opengl_register(cx(), global());
    }
    struct Case {
        const char* setup;        // run, then a frame: afterwards only what the setup keeps holds the nodes
        const char* queueAndFree; // between frames; the next frame draws what it queued
        const char* check;
        const char* expected;
    };
    const Case cases[] = {
        // Sprites visited by the script under a parent that is not in the scene, then removed: their
        // commands read the sprites' vertices and transforms at the draw.
        {"var p = new zq.Node(); p.retain(); for (var i = 0; i < 3; i++) { var s = new zq.Sprite();"
         " s.setTextureRect({x: 0, y: 0, width: 8, height: 8}); s.setPosition(10 * i, 10); p.addChild(s); }",
         "var first = p.getChildren()[0]; p.visit(); p.removeAllChildren();",
         "var n = p.getChildrenCount(); p.release(); n + ' ' + __isObjectValid(first)", "0 false"},
        // A drawing among the queued commands removes the sprites queued after it.
        {"var p = new zq.Node(); p.retain(); var g = new zq.GLNode(), drew = 0;"
         "g.draw = function () { drew++; p.removeAllChildren(); }; p.addChild(g);"
         "for (var i = 0; i < 3; i++) { var s = new zq.Sprite(); s.setTextureRect({x: 0, y: 0, width: 8, height: 8});"
         " p.addChild(s); }",
         "var last = p.getChildren()[3]; p.visit();",
         "var n = p.getChildrenCount(); p.release(); n + ' ' + drew + ' ' + __isObjectValid(last) + ' ' + "
         "__isObjectValid(g)",
         "0 1 false false"},
        // A node of the running scene visited by the script, then the scene replaced: the director lets the
        // old scene go before the frame is drawn, and the node's drawing still runs, once.
        {"var g = new zq.GLNode(), drew = 0; g.draw = function () { drew++; };"
         "director.getRunningScene().addChild(g);",
         "drew = 0; g.visit(); director.replaceScene(new zq.Scene());", "drew + ' ' + __isObjectValid(g)", "1 false"},
    };
    for (const Case& row : cases) {
        ASSERT_TRUE(core()->evalString(row.setup)) << row.setup;
        frames(1);
        ASSERT_TRUE(core()->evalString(row.queueAndFree)) << row.queueAndFree;
        frames(2);
        EXPECT_EQ(evalToString(row.check), row.expected) << row.queueAndFree;
    }
}

// A transition holds its in and out scenes: put inside either (or a node of either), it held itself and the
// scene it lay in, and neither was ever freed. It is refused there, and is neither entered nor left; a node of
// the scene is still taken.
TEST_F(CallbackSafety, ATransitionIsRefusedInsideItsOwnScenes) {
    const ResultCase cases[] = {
        // Inside its out scene (the running one).
        {"var sc = director.getRunningScene(), t = zq.TransitionFade.create(1, new zq.Scene()), exits = 0;"
         "t.setOnExitCallback(function () { exits++; }); sc.addChild(t); var parent = t.getParent();"
         "t.removeFromParent(true); [parent === null, t.isRunning(), exits].join()",
         "true,false,0"},
        // Inside its in scene, which then enters and leaves the running scene.
        {"var inner = new zq.Scene(), t = zq.TransitionProgressRadialCW.create(1, inner); inner.addChild(t);"
         "director.getRunningScene().addChild(inner); var running = t.isRunning(); inner.removeFromParent(true);"
         "[t.getParent() === null, running, t.isRunning(), inner.isRunning()].join()",
         "true,false,false,false"},
        // Inside a node of its in scene.
        {"var inner = new zq.Scene(), node = new zq.Node(), t = zq.TransitionFade.create(1, inner);"
         "inner.addChild(node); node.addChild(t); var other = new zq.Node(); inner.addChild(other);"
         "[t.getParent() === null, other.getParent() === inner].join()",
         "true,true"},
    };
    for (const ResultCase& row : cases) {
        // Each on a running scene of its own: leaving its out scene stops that scene.
        ASSERT_TRUE(core()->evalString("director.replaceScene(new zq.Scene());"));
        frames(1);
        EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
        frames(1);
    }
}

// A second init of the running director is refused: it would drop (and leak) the services and the scene
// every node and listener still holds.
TEST_F(CallbackSafety, TheDirectorIsInitialisedOnce) {
    EXPECT_EQ(evalToString("var s = director.getScheduler(), d = director.getEventDispatcher(),"
                           " r = director.getRunningScene();"
                           "[director.init(), zq.Director.prototype.init.call(director), director.getScheduler() === s,"
                           " director.getEventDispatcher() === d, director.getRunningScene() === r].join()"),
              "false,false,true,true,true");
    frames(1);
}

// Every transition class made with `new`, without scenes: added to a running scene as a node, and its
// life-cycle and drawing called directly, it behaves as a plain scene; the director refuses to show it.
TEST_F(CallbackSafety, TransitionsWithoutScenesBehaveAsPlainScenes) {
    ASSERT_TRUE(core()->evalString(
        "var transitions = Object.getOwnPropertyNames(zq).filter(function (k) { var c = zq[k];"
        " return typeof c === 'function' && c.prototype instanceof zq.TransitionScene; })"
        ".concat(['TransitionScene']);"
        "var entered = [];"
        "transitions.forEach(function (k) { var t = new zq[k](); director.getRunningScene().addChild(t);"
        " if (t.isRunning()) entered.push(k); t.visit(); t.draw(); t.onExit(); t.onEnter(); t.cleanup();"
        " t.removeFromParent(true); });"
        "var shown = new zq.TransitionFade(); director.replaceScene(shown);"
        "var t = new zq.TransitionCrossFade(); director.getRunningScene().addChild(t);"));
    EXPECT_GT(evalToInt("transitions.length"), 30);
    EXPECT_EQ(evalToInt("entered.length"), evalToInt("transitions.length"));
    frames(3);
    EXPECT_EQ(evalToString("(director.getRunningScene() !== shown) + ' ' + t.isRunning()"), "true true");
    // Given scenes while it runs inside the running scene, it would hold that scene as its out scene: refused,
    // and it makes no scene exit when it leaves.
    EXPECT_EQ(evalToString("var s2 = new zq.Scene(); var out = director.getRunningScene(); out.setUserObject(s2);"
                           "t.initWithDuration(0.1, s2) + ' ' + (t.getInScene() === null)"),
              "false true");
    frames(2);
    EXPECT_EQ(evalToString("t.removeFromParent(true); s2.isRunning() + ' ' + out.isRunning()"), "false true");
    frames(1);
}

TEST_F(CallbackSafety, ASceneKeepsItsDefaultCameraThroughRemovals) {
    // Made in an earlier frame, so that nothing but the scenes holds their cameras.
    ASSERT_TRUE(core()->evalString(
        "var keep = [new zq.Node(), new zq.Node(), new zq.Node()];"
        "keep.forEach(function (k) { director.getRunningScene().addChild(k); });"
        "var t = zq.TransitionFade.create(1, zq.Scene.create()), s = new zq.Scene(), s3 = new zq.Scene();"
        "keep[0].setUserObject(t); keep[1].setUserObject(s); keep[2].setUserObject(s3);"));
    frames(1);
    const ResultCase cases[] = {
        // The default camera removed, then the scene emptied twice: the camera is back as its only child.
        {"var cam = t.getDefaultCamera(); t.addChild(new zq.Node()); t.removeChild(cam, true);"
         "t.removeAllChildren(); t.removeAllChildren();"
         "t.getChildrenCount() + ' ' + (t.getChildren()[0] === cam) + ' ' + (t.getDefaultCamera() === cam)",
         "1 true true"},
        {"var cam2 = s.getDefaultCamera(); cam2.removeFromParent(true);"
         "s.removeAllChildren(); (s.getChildren()[0] === cam2) + ' ' + s.getChildrenCount()",
         "true 1"},
        // Given another parent, it stays there.
        {"var other = new zq.Node(), cam3 = s3.getDefaultCamera();"
         "cam3.removeFromParent(false); other.addChild(cam3); s3.removeAllChildren();"
         "(cam3.getParent() === other) + ' ' + s3.getChildrenCount()",
         "true 0"},
    };
    for (const ResultCase& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    // The transition holds the running scene as its out scene: the holder lets it go again.
    ASSERT_TRUE(core()->evalString("keep.forEach(function (k) { k.setUserObject(null); });"));
    frames(1);
}

TEST_F(CallbackSafety, BatchNodesAndTileLayersWithoutAnAtlas) {
    const ResultCase cases[] = {
        {"new zq.SpriteBatchNode().increaseAtlasCapacity()", "false"},
        {"new zq.TMXLayer().increaseAtlasCapacity()", "false"},
        {"var l = new zq.TMXLayer(); l.setLayerSize({width: 2, height: 2});"
         "l.setTileGID(1, {x: 0, y: 0}); l.removeTileAt({x: 0, y: 0});"
         "l.getTileGIDAt({x: 0, y: 0}) + ' ' + l.getTileAt({x: 0, y: 0})",
         "0 null"},
        // In a running scene for a few frames, with a sprite added to the batch.
        {"var b = new zq.SpriteBatchNode(), l2 = new zq.TMXLayer(); director.getRunningScene().addChild(b);"
         "director.getRunningScene().addChild(l2); b.addChild(new zq.Sprite()); b.getChildrenCount()",
         "0"},
    };
    for (const ResultCase& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    frames(3);
    EXPECT_EQ(evalToString("b.isRunning() + ' ' + l2.isRunning()"), "true true");
}

// An action a script starts by hand holds the node it was started on, so a later frame still finds it.
TEST_F(CallbackSafety, AnActionStartedByHandKeepsItsTarget) {
    ASSERT_TRUE(core()->evalString("var a = zq.MoveBy.create(1, {x: 1, y: 1}); a.retain();"
                                   "a.startWithTarget(new zq.Node()); var result = ''; var f = 0;"
                                   "director.getScheduler().schedule(function () { if (++f !== 2) return;"
                                   " a.update(0.5); var t = a.getTarget(), o = a.getOriginalTarget();"
                                   " result = t.getPosition().x + ' ' + (t === o); a.stop();"
                                   " result += ' ' + a.getTarget() + ' ' + (a.getOriginalTarget() === o);"
                                   " a.release(); }, {}, 0, 4, 0, false, 'k');"));
    frames(5);
    EXPECT_EQ(evalToString("result"), "0.5 true null true");
}

} // namespace
