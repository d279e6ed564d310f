// What a script can do to the objects a binding call uses: release them from an argument's conversion, remove
// them from their parent, give back references it never took; and the collector stress mode that runs a full,
// compacting collection after binding calls. Each case plays a whole script over a running director and
// checks that it reaches its last line with the sound result.
#include <gtest/gtest.h>

#include <string>

#include "DirectorBindingsFixture.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

using scripttest::DirectorBindings;

namespace {

class BindingLifetime : public DirectorBindings {
protected:
    void TearDown() override {
        talvik2d::jsb::setCollectorStress(0);
        DirectorBindings::TearDown();
    }
    // Runs the script, then the frames; gives what the script noted (note(text), one line each) and then the
    // engine's log. The script must not throw.
    std::string play(const std::string& script, int frameCount) {
        std::string log = captureLog([&] {
            EXPECT_TRUE(
                core()->evalString(("var notes = []; function note(t) { notes.push(String(t)); };" + script).c_str()))
                << script;
            EXPECT_EQ(takeError(), "<none>");
            frames(frameCount);
        });
        return evalToString("notes.join('\\n')") + "\n" + log;
    }
};

// A schedule that runs the body once, on the second frame: the autorelease pool no longer holds what the
// script made before it.
std::string onSecondFrame(const std::string& body) {
    static int key = 0;
    return "(function () { var frames = 0; zq.Director.getInstance().getScheduler().schedule(function () {"
           " if (++frames !== 2) return; " +
           body + " }, {}, 0, 4294967294, 0, false, 'k" + std::to_string(++key) + "'); })();";
}

TEST_F(BindingLifetime, ThisReleasedWhileAnArgumentConverts) {
    std::string log = play("var node = new zq.LayerGradient(); node.retain();" +
                               onSecondFrame("node.setStartOpacity({ valueOf: function () { node.release(); return 1; "
                                             "} }); note('survived ' + __isObjectValid(node));"),
                           4);
    // The call held the node; the script's release frees it once no engine frame is under the script (here the
    // frame's end): whole for the rest of the callback, gone after.
    EXPECT_NE(log.find("survived true"), std::string::npos) << log;
    EXPECT_EQ(evalToString("__isObjectValid(node)"), "false");
}

TEST_F(BindingLifetime, ArgumentReleasedWhileALaterArgumentConverts) {
    std::string log = play("var parent = new zq.Node(), child = new zq.Node(); parent.retain(); child.retain();" +
                               onSecondFrame("parent.addChild(child, { valueOf: function () { child.release(); "
                                             "return 0; } }); note('survived ' + parent.getChildrenCount() + ' ' + "
                                             "(child.getParent() === parent)); parent.release();"),
                           4);
    // The child was added: the parent holds it now.
    EXPECT_NE(log.find("survived 1 true"), std::string::npos) << log;
}

TEST_F(BindingLifetime, ThisRemovedFromItsOnlyOwnerWhileAnArgumentConverts) {
    std::string log =
        play("var D = zq.Director.getInstance(); var stage = new zq.Scene(); D.runWithScene(stage);"
             "var node = new zq.Node(); stage.addChild(node); var before = stage.getChildrenCount();" +
                 onSecondFrame("node.setGlobalZOrder({ valueOf: function () { node.removeFromParent(true); return 1; "
                               "} }); note('survived ' + __isObjectValid(node) + ' ' + "
                               "(before - stage.getChildrenCount()));"),
             4);
    // Removed at once, and freed at the frame's end.
    EXPECT_NE(log.find("survived true 1"), std::string::npos) << log;
    EXPECT_EQ(evalToString("__isObjectValid(node)"), "false");
}

// Every form of binding holds what it reads: generated and hand-written methods, structure and array arguments,
// with the script's last reference dropped inside a conversion. The node is freed at the frame's end.
TEST_F(BindingLifetime, EveryKindOfBindingHoldsWhatItUses) {
    struct Case {
        const char* prelude;
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        // hand-written two-number setter
        {"", "n.setPosition({ valueOf: function () { n.release(); return 3; } }, 4);", "ok"},
        // hand-written setter with a structure whose getter releases this
        {"", "n.setContentSize({ get width() { n.release(); return 2; }, height: 3 });", "ok"},
        // generated setter with a structure
        {"", "n.setColor({ get r() { n.release(); return 2; }, g: 3, b: 4 });", "ok"},
        // hand-written scheduling call whose numbers release this
        {"", "n.schedule(function () {}, { valueOf: function () { n.release(); return 1; } });", "ok"},
        // an array whose later element's getter releases an earlier one: the list already holds it
        {"var a = zq.MoveBy.create(1, {x: 1, y: 1}), b = zq.MoveBy.create(1, {x: 2, y: 2}); a.retain(); b.retain();",
         "var list = [a]; Object.defineProperty(list, 1, { get: function () { a.release(); return b; } });"
         "var seq = zq.Sequence.create(list); n.release(); note('seq ' + seq.getDuration() + ' ' + "
         "__isObjectValid(a)); b.release();",
         "seq 2 true"},
        // a static creator's object argument released by a later argument
        {"var t = new zq.Texture2D(); t.retain();",
         "var s = zq.Sprite.createWithTexture(t, { get x() { t.release(); return 0; }, y: 0, width: 1, height: 1 });"
         "n.release(); note('sprite ' + (s.getTexture() === t) + ' ' + __isObjectValid(t));",
         "sprite true true"},
    };
    for (const Case& row : cases) {
        std::string log = play(std::string("var n = new zq.Node(); n.retain();") + row.prelude +
                                   onSecondFrame(std::string(row.body) + " note('ok ' + __isObjectValid(n));"),
                               4);
        EXPECT_NE(log.find(row.expected), std::string::npos) << row.body << "\n" << log;
        EXPECT_NE(log.find("ok true"), std::string::npos) << row.body << "\n" << log;
        EXPECT_EQ(evalToString("__isObjectValid(n)"), "false") << row.body;
    }
}

// A call whose arguments are numbers, whose native runs script code that gives back the last reference to
// `this` (the sequence's first action): the call holds it until it returns.
TEST_F(BindingLifetime, ThisReleasedByScriptItsNativeCallRuns) {
    std::string log =
        play("var n = new zq.Node(); n.retain(); var s = zq.Sequence.create(zq.CallFunc.create(function () {"
             " s.release(); }), zq.DelayTime.create(1)); s.retain();" +
                 onSecondFrame("s.startWithTarget(n); s.update(0.5); note('ran ' + __isObjectValid(s));"),
             4);
    EXPECT_NE(log.find("ran true"), std::string::npos) << log;
    EXPECT_EQ(evalToString("__isObjectValid(s)"), "false");
}

TEST_F(BindingLifetime, ReleaseWithoutRetainIsRefused) {
    const char* const makers[] = {"new zq.Sprite()", "new zq.Node()", "new zq.Scene()", "zq.Sprite.create()"};
    for (const char* maker : makers) {
        std::string log =
            play(std::string("var s = ") + maker + "; s.release(); note('released ' + __isObjectValid(s));", 2);
        EXPECT_NE(log.find("released true"), std::string::npos) << maker << "\n" << log;
        EXPECT_NE(log.find("release() without a matching retain() is ignored"), std::string::npos) << log;
        // The frame's pool let it go: nothing holds it any more.
        EXPECT_EQ(evalToString("__isObjectValid(s)"), "false") << maker;
    }
}

TEST_F(BindingLifetime, ReleaseGivesBackOnlyWhatTheScriptTook) {
    ASSERT_TRUE(core()->evalString("var n = new zq.Node(); n.retain(); n.retain();"));
    frames(1);
    // Two references taken, three given back: the third is refused, the second frees the node when the call
    // returns.
    std::string log = captureLog([&] {
        EXPECT_EQ(evalToString("n.release(); __isObjectValid(n)"), "true");
        EXPECT_EQ(evalToString("n.release(); __isObjectValid(n)"), "true");
        EXPECT_EQ(evalToString("__isObjectValid(n)"), "false");
    });
    EXPECT_EQ(log.find("without a matching retain"), std::string::npos) << log;
    EXPECT_EQ(thrownMessage("n.getTag()"), "js_talvik2dx_Node_getTag : Invalid Native Object");
    EXPECT_EQ(thrownMessage("n.release()"), "js_talvik2dx_release : Invalid Native Object");
    // An object held by its parent: the script's unbalanced release leaves it in place.
    ASSERT_TRUE(core()->evalString("var p = new zq.Node(); p.retain(); var c = new zq.Node(); p.addChild(c);"));
    frames(1);
    captureLog([&] { EXPECT_EQ(evalToString("c.release(); c.release(); p.getChildrenCount()"), "1"); });
    frames(1);
    EXPECT_EQ(evalToString("c.getParent() === p"), "true");
    evalToString("p.release()");
    EXPECT_EQ(evalToString("__isObjectValid(c) + ' ' + __isObjectValid(p)"), "false false");
}

// The script's references move with the object when a call makes it stand for a new native (easing).
TEST_F(BindingLifetime, ScriptReferencesFollowARebind) {
    ASSERT_TRUE(core()->evalString("var m = new zq.MoveBy(1, {x: 1, y: 0}); m.retain();"
                                   "m.easing({tag: 0, param: 2});"));
    frames(2);
    EXPECT_EQ(evalToString("__isObjectValid(m) + ' ' + m.isDone()"), "true false");
    evalToString("m.release()");
    EXPECT_EQ(evalToString("__isObjectValid(m)"), "false");
}

// ctor run again on an object that has a native (a subclass's constructor called on it, or ctor itself) keeps the
// native: the script's reference, its state and its place in the scene stay, and the refused new one is freed.
TEST_F(BindingLifetime, CtorOnAnObjectWithANativeIsRefused) {
    struct Case {
        const char* make;
        const char* again;
    };
    const Case cases[] = {
        {"new zq.Node()", "zq.Node.prototype.ctor.call(n)"},
        {"new zq.Sprite()", "n.ctor()"},
        {"zq.Sprite.create()", "zq.Node.prototype.ctor.call(n)"},
        {"new (zq.Layer.extend({}))()", "n.constructor.call(n)"},
        {"new (zq.Node.extend({ ctor: function () { this._super(); this.setName('made'); } }))()",
         "n.constructor.call(n, 1)"},
    };
    for (const Case& row : cases) {
        std::string script = std::string("var stage = zq.Director.getInstance().getRunningScene(); var n = ") +
                             row.make +
                             "; n.retain(); n.setTag(42); stage.addChild(n); var before = stage.getChildrenCount();"
                             "var message = 'no error'; try { " +
                             row.again +
                             "; } catch (e) { message = e.message; }"
                             "note('kept ' + n.getTag() + ' ' + (n.getParent() === stage) + ' ' + "
                             "stage.getChildrenCount() + '/' + before); note(message);";
        std::string log = play(script, 2);
        EXPECT_NE(log.find("kept 42 true"), std::string::npos) << row.again << "\n" << log;
        EXPECT_NE(log.find("_ctor : the object already has a native object"), std::string::npos) << row.again << "\n"
                                                                                                 << log;
        // The script's own reference still belongs to the first native: giving it back and removing the node
        // frees it (no leak, no second owner).
        evalToString("n.removeFromParent(); n.release()");
        EXPECT_EQ(evalToString("__isObjectValid(n)"), "false") << row.again;
    }
}

// References the script took and never gave back are given back when the host drops its proxies (no script is
// left to give them back); the engine's own references stay.
TEST_F(BindingLifetime, TheScriptsOutstandingReferencesGoWithTheHost) {
    talvik2d::Node* node = talvik2d::Node::create();
    node->retain();
    JS::RootedValue value(cx(), talvik2d::jsb::objectValue(cx(), node));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "kept", value));
    ASSERT_TRUE(core()->evalString("kept.retain(); kept.retain(); kept.release(); kept.retain();"));
    drainPool();
    EXPECT_EQ(node->getReferenceCount(), 3u);
    talvik2d::ScriptingCore::removeAllRootsAndProxies(cx());
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

// A constructor called with some other object as `this` makes its own object and runs "_ctor" on that one.
TEST_F(BindingLifetime, ConstructorCalledOnAnotherObjectLeavesItAlone) {
    std::string log = play("var other = new zq.Node(); other.setTag(9); var ran = [];"
                           "other._ctor = function () { ran.push('other'); };"
                           "zq.Node.prototype._ctor = function () { ran.push(this === other ? 'other' : 'made'); };"
                           "var made = zq.Node.call(other); delete zq.Node.prototype._ctor;"
                           "note('made ' + (made !== other) + ' ' + (made instanceof zq.Node) + ' ' + "
                           "other.getTag() + ' ' + ran.join(','));",
                           1);
    EXPECT_NE(log.find("made true true 9 made"), std::string::npos) << log;
}

// A finalize hook that dies before its owner unbinds the owner in the middle of a collection; the owner lives on,
// later collections move it, and binding it again (ctor) must reach it where it is now, not where it was.
TEST_F(BindingLifetime, RecordUnboundInACollectionFollowsItsObject) {
    // Objects of the bound class and of its script subclasses keep their record in a slot; a plain object (made
    // by a game's own class maker) keeps it in the map of other objects.
    const char* const makers[] = {"new zq.Node()", "new (zq.Node.extend({}))()",
                                  "(function () { function Own() { this.ctor(); } Own.prototype = zq.Node.prototype;"
                                  " return new Own(); })()"};
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(core()->evalString((std::string("var owner = ") + makers[round % 3] +
                                        "; (function () { new jsb.FinalizeHook(owner); })();"
                                        "var junk = []; for (var i = 0; i < 20000; i++) junk.push({a: i});")
                                           .c_str()));
        compactingGC();
        EXPECT_EQ(evalToString("__isObjectValid(owner)"), "false");
        ASSERT_TRUE(core()->evalString("junk = null;"));
        compactingGC();
        compactingGC();
        ASSERT_TRUE(core()->evalString("var others = []; for (var i = 0; i < 3000; i++) {"
                                       " var o = new zq.Node(); o.setTag(i); others.push(o); }"
                                       "owner.ctor(); owner.setTag(-1);"));
        EXPECT_EQ(evalToString("owner.getTag() + ' ' + others.filter(function (o, i) {"
                               " return !__isObjectValid(o) || o.getTag() !== i; }).length"),
                  "-1 0")
            << "round " << round;
        drainPool();
        ASSERT_TRUE(core()->evalString("others = null; owner = null;"));
    }
}

// The owner unbound in the middle of a collection lives on without a native: calls on it and calls that take it
// say so, before and after what held the native lets it go.
TEST_F(BindingLifetime, ObjectUnboundInACollectionAnswersWithoutANative) {
    ASSERT_TRUE(core()->evalString("var owner = new zq.Node(); owner.setTag(5); owner.setRotation(2);"
                                   "(function () { new jsb.FinalizeHook(owner); })();"));
    compactingGC();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(thrownMessage("owner.getTag()"), "js_talvik2dx_Node_getTag : Invalid Native Object") << round;
        EXPECT_EQ(thrownMessage("owner.setRotation(3)"), "js_talvik2dx_Node_setRotation : Invalid Native Object")
            << round;
        EXPECT_NE(thrownMessage("new zq.Node().addChild(owner)").find("Invalid Native Object"), std::string::npos)
            << round;
        drainPool();
    }
}

// Under the stress mode every binding call is followed by a full compacting collection: script objects move,
// and whatever the host keeps of them must follow. Large array arguments, callbacks and objects made in
// between exercise the tables the host keeps.
TEST_F(BindingLifetime, CollectorStressAfterEveryCall) {
    talvik2d::jsb::setCollectorStress(1);
    std::string log = play(
        "var running = zq.Director.getInstance().getRunningScene(); var big = []; big[1000000] = 1; var nodes = [];"
        "for (var i = 0; i < 10; i++) { var n = new zq.Node(); n.setTag(i); n.setName('n' + i);"
        "  running.addChild(n); nodes.push(n); }"
        "try { zq.Sequence.create(big); } catch (e) {}"
        "try { nodes[0].setPosition(big, big); } catch (e) {}"
        "nodes[3].runAction(zq.Sequence.create(zq.DelayTime.create(0.1), zq.CallFunc.create(function (t) {"
        "  note('called ' + t.getTag()); })));" +
            onSecondFrame("var sum = 0; nodes.forEach(function (n) { sum += n.getTag(); n.removeFromParent(); });"
                          "note('stress ' + sum + ' ' + running.getChildByName('n7'));"),
        4);
    EXPECT_NE(log.find("stress 45 null"), std::string::npos) << log;
    EXPECT_NE(log.find("called 3"), std::string::npos) << log;
}

// Calls whose arguments are all numbers collect under the stress mode as every other call does.
TEST_F(BindingLifetime, CollectorStressAfterNumberCalls) {
    ASSERT_TRUE(core()->evalString("var n = new zq.Node(); n.retain(); n.setRotation(1); n.setPosition(1, 1);"));
    talvik2d::jsb::setCollectorStress(1);
    const uint32_t before = JS_GetGCParameter(cx(), JSGC_MAJOR_GC_NUMBER);
    ASSERT_TRUE(core()->evalString("for (var i = 0; i < 5; i++) { n.setRotation(i); n.setPosition(i, i); }"));
    EXPECT_GE(JS_GetGCParameter(cx(), JSGC_MAJOR_GC_NUMBER) - before, 10u);
    talvik2d::jsb::setCollectorStress(0);
    EXPECT_EQ(evalToString("var r = n.getRotation() + ' ' + n.getPosition().x; n.release(); r"), "4 4");
}

} // namespace
