// The generated node, scene, view, director, focus-event and singleton bindings on a director with a
// headless view: results, refusals, and singletons whose script objects outlive destroyInstance.
#include <gtest/gtest.h>

#include <string>

#include "CoreModuleFixture.h"
#include "kit/DirectorKit.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

class NodeSceneViewBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        GeneratedBindings::SetUp();
        talvik2d::Director* director = testkit::directorOverGLSurface(480, 320);
        ASSERT_NE(director, nullptr);
        ASSERT_TRUE(core()->evalString("var dir = zq.Director.getInstance(); var view = dir.getOpenGLView();"));
    }
    void TearDown() override {
        talvik2d::Director* current = talvik2d::Director::getInstance();
        current->end();
        current->mainLoop();
        drainPool();
        GeneratedBindings::TearDown();
    }
};

TEST_F(NodeSceneViewBindings, NodeClassesAndNodeAccessors) {
    EXPECT_EQ(evalToString("var rgba = new zq.NodeRGBA(); var Sub = zq.NodeRGBA.extend({"
                           " ctor: function () { this._super(); this.setTag(9); } }); var sub = new Sub();"
                           "[rgba instanceof zq.Node, zq.NodeRGBA.prototype._className, sub.getTag(),"
                           " sub instanceof zq.NodeRGBA, typeof zq.NodeRGBA.create].join()"),
              "true,__NodeRGBA,9,true,undefined");
    // A quarter turn about z goes in and comes back; children sort by z-order on request.
    EXPECT_EQ(evalToString("var n = new zq.Node(); var h = Math.SQRT1_2; var body = new zq.Component();"
                           "body.setName('body');"
                           "n.setRotationQuat({x: 0, y: 0, z: h, w: h}); var q = n.getRotationQuat();"
                           "var a = new zq.Node(), b = new zq.Node(); n.addChild(a, 5); n.addChild(b, 1);"
                           "n.sortAllChildren(); var c = new zq.Node(); a.addChild(c); c.removeFromParent(false);"
                           "var kids = a.getChildrenCount(); a.addChild(c); a.removeAllChildren(true);"
                           "[q.z.toFixed(4), q.w.toFixed(4), n.getChildren()[0] === b, kids, a.getChildrenCount(), "
                           "n.getShaderProgram(),"
                           " n.getGLProgramState(), n.setShaderProgram(null), n.getGLProgramState(),"
                           " n.getPhysicsBody(), n.setPhysicsBody(body), n.getComponent('body') === body].join()"),
              "0.7071,0.7071,true,0,0,,,,,,,true");
}

// A call remembers the type its `this` last matched: objects of another class, each after a call that matched,
// are still refused, and the remembered types do not leak between the classes the bindings take.
TEST_F(NodeSceneViewBindings, ThisOfAnotherClassIsRefusedAfterMatchingCalls) {
    ASSERT_TRUE(
        core()->evalString("var node = new zq.Node(); var sprite = new zq.Sprite(); var tex = new zq.Texture2D();"));
    const FailureCase cases[] = {
        {"sprite.setRotation(1); zq.Node.prototype.setRotation.call(tex, 2)",
         "js_talvik2dx_Node_setRotation : Invalid Native Object", true},
        {"node.setRotation(1); sprite.setRotation(2); zq.Node.prototype.setRotation.call(tex, 3)",
         "js_talvik2dx_Node_setRotation : Invalid Native Object", true},
        {"sprite.setFlippedX(true); zq.Sprite.prototype.setFlippedX.call(node, true)",
         "js_talvik2dx_Sprite_setFlippedX : Invalid Native Object", true},
        {"sprite.setPosition(1, 2); zq.Node.prototype.setPosition.call(tex, 1, 2)", "Invalid Native Object", false},
    };
    expectFailures(cases);
    EXPECT_EQ(
        evalToString("node.setRotation(4); sprite.setRotation(5); sprite.setPosition(6, 7);"
                     "[node.getRotation(), sprite.getRotation(), sprite.getPositionX(), sprite.isFlippedX()].join()"),
        "4,5,6,true");
}

TEST_F(NodeSceneViewBindings, ViewAndDirectorReachScripts) {
    EXPECT_EQ(evalToString("view.setDesignResolutionSize(240, 160, 2);"
                           "[view instanceof zq.GLView, view === dir.getOpenGLView(), view.getResolutionPolicy(),"
                           " view.getScaleX(), view.getScaleY(), JSON.stringify(view.getViewPortRect()),"
                           " view.setContentScaleFactor(2), view.windowShouldClose(), view.getFrameZoomFactor(),"
                           " zq.GLView.getGLContextAttrs()].join()"),
              "true,true,2,2,2,{\"x\":0,\"y\":0,\"width\":480,\"height\":320},false,false,1,");
    EXPECT_EQ(evalToString("view.setViewName('main'); view.getViewName()"), "main");
    // Matrix stacks: a pushed copy takes a loaded matrix and pops back to the one before.
    EXPECT_EQ(evalToString("var m = [1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1]; dir.pushMatrix(0); dir.loadMatrix(0, m);"
                           "var top = dir.getMatrix(0); dir.popMatrix(0);"
                           "[top[12], top[13], top[14], dir.getMatrix(0)[12] !== 7,"
                           " dir.convertToUI(dir.convertToGL({x: 10, y: 20})).y.toFixed(3)].join()"),
              "7,8,9,true,20.000");
    EXPECT_EQ(evalToString("dir.setAnimationInterval(0.5); dir.getAnimationInterval()"), "0.5");
    EXPECT_EQ(evalToString("JSON.stringify(dir.getVisibleOrigin()) === JSON.stringify(view.getVisibleOrigin())"),
              "true");
}

TEST_F(NodeSceneViewBindings, ScenesFocusEventsAndContainers) {
    EXPECT_EQ(evalToString("var s = zq.Scene.create(); s.onProjectionChanged(null);"
                           "var f = new zq.EventFocus(null, null);"
                           "[f instanceof zq.Event, f.getType(), s.getDefaultCamera() !== null].join()"),
              "true," + std::to_string(static_cast<int>(talvik2d::Event::Type::FOCUS)) + ",true");
    const FailureCase cases[] = {
        {"s.render(null)", "js_talvik2dx_Scene_render : Error processing arguments", true},
        {"new zq.EventFocus(null)", "js_talvik2dx_EventFocus_constructor : Error processing arguments", true},
        // No widget class exists, so a bound object of another class is no widget.
        {"new zq.EventFocus(s, null)", "js_talvik2dx_EventFocus_constructor : Error processing arguments", true},
        {"new zq.EventFocus({}, null)", "Invalid Native Object", true},
        {"s.visit(1)", "js_talvik2dx_Node_visit : wrong number of arguments", false},
        {"s.removeAllChildren(1, 2)", "js_talvik2dx_Node_removeAllChildrenWithCleanup : wrong number of arguments",
         false},
        {"s.removeFromParent(1, 2)", "js_talvik2dx_Node_removeFromParentAndCleanup : wrong number of arguments", false},
        {"s.draw(null, [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], 0)", "js_talvik2dx_Node_draw : wrong number of arguments",
         false},
        {"s.setRotationQuat(5)", "js_talvik2dx_Node_setRotationQuat : Error processing arguments", true},
        {"dir.setActionManager(null)", "js_talvik2dx_Director_setActionManager : Error processing arguments", true},
        {"dir.setProjection(3)", "js_talvik2dx_Director_setProjection : Error processing arguments", true},
        // The matrix conversion raises its own error; the binding only logs.
        {"dir.loadMatrix(0, [1, 2])", "array length error: 2, was expecting 16", true},
        {"zq.GLView.setGLContextAttrs({})", "js_talvik2dx_GLView_setGLContextAttrs : Error processing arguments", true},
        {"zq.ComponentContainer.prototype.isEmpty.call(s)",
         "js_talvik2dx_ComponentContainer_isEmpty : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(thrownMessage("new zq.ComponentContainer()"), "ComponentContainer : the class has no constructor");
}

TEST_F(NodeSceneViewBindings, DestroyedSingletonsLeaveNoLiveScriptObject) {
    EXPECT_EQ(evalToString("var pool = zq.AsyncTaskPool.getInstance(); zq.AsyncTaskPool.destroyInstance();"
                           "var fresh = zq.AsyncTaskPool.getInstance(); fresh.stopTasks(1);"
                           "[fresh !== pool, __isObjectValid(pool)].join()"),
              "true,false");
    EXPECT_EQ(thrownMessage("pool.stopTasks(0)"), "js_talvik2dx_AsyncTaskPool_stopTasks : Invalid Native Object");
}

} // namespace
