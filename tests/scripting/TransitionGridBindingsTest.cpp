// The generated transition, grid and grid-action bindings on real engine objects: results, identities, and
// refusals.
#include "DirectorBindingsFixture.h"

using scripttest::FailureCase;
using scripttest::ResultCase;

namespace {

using TransitionGridBindings = scripttest::DirectorBindings;

TEST_F(TransitionGridBindings, TransitionsCarryTheirDurationSceneAndClass) {
    const ResultCase cases[] = {
        {"var t = zq.TransitionScene.create(0.5, scene); t.getDuration() + ' ' + (t.getInScene() === scene)",
         "0.5 true"},
        {"zq.TransitionScene.create(0.3, scene).getDuration()", "0.30000001192092896"},
        // The engine refuses a null scene.
        {"zq.TransitionScene.create(1, null)", "null"},
        {"new zq.TransitionScene().initWithDuration(1, scene)", "true"},
        {"zq.TransitionSceneOriented.create(1, scene, 1.9)._className", "TransitionSceneOriented"},
        {"zq.TransitionFlipX.create(1, scene) instanceof zq.TransitionSceneOriented", "true"},
        {"zq.TransitionZoomFlipAngular.create(1, scene, 0).getInScene() === scene", "true"},
        {"zq.TransitionFade.create(1, scene, {r: 300, g: -1}) instanceof zq.TransitionFade", "true"},
        {"new zq.TransitionFade().initWithDuration(1, scene)", "true"},
        {"zq.TransitionProgressRadialCW.create(0.5, scene)._className", "TransitionProgressRadialCW"},
        {"var p = new zq.TransitionProgressVertical(); p.initWithDuration(0.5, scene) + ' ' + p.getDuration()",
         "true 0.5"},
        {"zq.TransitionPageTurn.create(1, scene, 'no').getInScene() === scene", "true"},
        {"var P = zq.TransitionProgressInOut.extend({}); var s = new P(); s.initWithDuration(1, scene) + ' ' +"
         " s._className + ' ' + (s instanceof zq.TransitionProgress)",
         "true TransitionProgressInOut true"},
        {"var e = zq.TransitionEaseScene.prototype; e._className + ' ' + e.__nativeObj + ' ' + e.__is_ref + ' ' +"
         " (zq.TransitionEaseScene.extend === undefined)",
         "TransitionEaseScene true false true"},
    };
    expectResults(cases);
}

TEST_F(TransitionGridBindings, TransitionActionsComeFromTheObjectsOwnClass) {
    ASSERT_TRUE(core()->evalString("var move = zq.MoveBy.create(1, {x: 1, y: 0});"));
    const ResultCase cases[] = {
        {"zq.TransitionMoveInL.create(1, scene).easeActionWithAction(move)._className", "EaseOut"},
        // The interface's own function reaches the same virtual operation through the second base.
        {"zq.TransitionEaseScene.prototype.easeActionWithAction.call(zq.TransitionMoveInR.create(1, scene),"
         " move)._className",
         "EaseOut"},
        {"zq.TransitionFadeTR.create(1, scene).easeActionWithAction(move) === move", "true"},
        {"zq.TransitionEaseScene.prototype.easeActionWithAction.call(zq.TransitionShrinkGrow.create(1, scene),"
         " null)",
         "null"},
        {"zq.TransitionMoveInR.create(1, scene).action()._className", "MoveTo"},
        {"zq.TransitionFadeTR.create(1, scene).actionWithSize({width: 4, height: 4})._className", "FadeOutTRTiles"},
        {"zq.TransitionPageTurn.create(1, scene, false).actionWithSize(size)._className", "PageTurn3D"},
        {"zq.TransitionPageTurn.create(1, scene, 1).actionWithSize(size)._className", "ReverseTime"},
    };
    expectResults(cases);
    // SlideInR has its own engine action, reached through SlideInL's binding: a move to the left.
    EXPECT_EQ(evalToString("var a = zq.TransitionSlideInR.create(1, scene).action(); a.startWithTarget(gridNode);"
                           " a.update(1); gridNode.getPositionX() < 0"),
              "true");
}

TEST_F(TransitionGridBindings, TransitionRefusals) {
    const FailureCase cases[] = {
        {"zq.TransitionScene.create(1)", "js_talvik2dx_TransitionScene_create : wrong number of arguments", false},
        {"zq.TransitionScene.create('word', scene)", "js_talvik2dx_TransitionScene_create : Error processing arguments",
         true},
        {"zq.TransitionScene.create(1, 3)", "js_talvik2dx_TransitionScene_create : Error processing arguments", true},
        {"zq.TransitionScene.create(1, undefined)", "js_talvik2dx_TransitionScene_create : Error processing arguments",
         true},
        {"zq.TransitionScene.create(1, {})", "Invalid Native Object", true},
        {"new zq.TransitionScene().initWithDuration(1, scene, 2)",
         "js_talvik2dx_TransitionScene_initWithDuration : wrong number of arguments: 3, was expecting 2", false},
        {"zq.TransitionScene.prototype.getInScene.call({})",
         "js_talvik2dx_TransitionScene_getInScene : Invalid Native Object", true},
        {"zq.TransitionSceneOriented.create(1, scene, 'word')",
         "js_talvik2dx_TransitionSceneOriented_create : Error processing arguments", true},
        {"zq.TransitionFlipX.create(1, scene, 'word')",
         "js_talvik2dx_TransitionFlipX_create : wrong number of arguments", false},
        {"zq.TransitionFlipX.create(1, scene, 0, 0)", "js_talvik2dx_TransitionFlipX_create : wrong number of arguments",
         false},
        {"zq.TransitionFade.create(1, scene, null)", "js_talvik2dx_TransitionFade_create : wrong number of arguments",
         false},
        {"zq.TransitionFade.create(1, {}, {r: 0, g: 0, b: 0})", "Invalid Native Object", true},
        {"new zq.TransitionFade().initWithDuration(1)",
         "js_talvik2dx_TransitionFade_initWithDuration : wrong number of arguments", false},
        {"zq.TransitionMoveInR.create(1, scene, 0)",
         "js_talvik2dx_TransitionMoveInR_create : wrong number of arguments", false},
        {"zq.TransitionMoveInL.create(1, scene).action(1)",
         "js_talvik2dx_TransitionMoveInL_action : wrong number of arguments: 1, was expecting 0", false},
        {"zq.TransitionFadeTR.create(1, scene).actionWithSize(4)",
         "js_talvik2dx_TransitionFadeTR_actionWithSize : Error processing arguments", true},
        {"zq.TransitionFadeTR.create(1, scene).actionWithSize(size, size)",
         "js_talvik2dx_TransitionFadeTR_actionWithSize : wrong number of arguments: 2, was expecting 1", false},
        {"zq.TransitionPageTurn.create(1, scene)", "js_talvik2dx_TransitionPageTurn_create : wrong number of arguments",
         false},
        {"zq.TransitionPageTurn.create(1, scene, true).actionWithSize()",
         "js_talvik2dx_TransitionPageTurn_actionWithSize : wrong number of arguments: 0, was expecting 1", false},
        {"zq.TransitionProgressRadialCW.create(0.5, scene, true)",
         "js_talvik2dx_TransitionProgressRadialCW_create : wrong number of arguments", false},
        {"zq.TransitionProgressOutIn.create(0.5, {})", "Invalid Native Object", true},
        // A transition without the ease interface, and a native of another class.
        {"zq.TransitionEaseScene.prototype.easeActionWithAction.call(zq.TransitionFade.create(1, scene), null)",
         "js_talvik2dx_TransitionEaseScene_easeActionWithAction : Invalid Native Object", true},
        {"zq.TransitionEaseScene.prototype.easeActionWithAction.call(scene, null)",
         "js_talvik2dx_TransitionEaseScene_easeActionWithAction : Invalid Native Object", true},
        {"zq.TransitionEaseScene.prototype.easeActionWithAction.call(zq.TransitionFadeTR.create(1, scene))",
         "js_talvik2dx_TransitionEaseScene_easeActionWithAction : wrong number of arguments: 0, was expecting 1",
         false},
    };
    expectFailures(cases);
    expectRefused("new zq.TransitionEaseScene()");

    // A transition made by new has no scenes until initWithDuration: the director does not show it, and its
    // scene functions do nothing.
    std::string log = captureLog([&] {
        ASSERT_TRUE(core()->evalString("var running = director.getRunningScene(); var bare = new zq.TransitionFade();"
                                       "bare.finish(); bare.hideOutShowIn(); director.replaceScene(bare);"
                                       "director.pushScene(new zq.TransitionFlipX());"));
        frames(2);
    });
    EXPECT_NE(log.find("Director::replaceScene: the transition has no scene to show"), std::string::npos) << log;
    EXPECT_NE(log.find("Director::pushScene: the transition has no scene to show"), std::string::npos) << log;
    EXPECT_EQ(evalToString("director.getRunningScene() === running"), "true");
}

TEST_F(TransitionGridBindings, GridsCreateResizeAndStaySafeUninitialised) {
    const ResultCase cases[] = {
        {"zq.Grid3D.create({width: 10, height: 10})._className", "Grid3D"},
        {"zq.TiledGrid3D.create(size, {x: 0, y: 0, width: 40, height: 30}).getStep().x", "10"},
        {"zq.GridBase.create(size) instanceof zq.GridBase", "true"},
        {"var g = zq.Grid3D.create(size); g.setReuseGrid(3); g.getReuseGrid()", "3"},
        // A new size rebuilds the mesh of an initialised grid: the step follows, the rest stays.
        {"var g = zq.Grid3D.create(size, {x: 0, y: 0, width: 40, height: 30}); g.setReuseGrid(2); g.setActive(true);"
         " g.setGridSize({width: 8, height: 6}); var s = g.getGridSize(), st = g.getStep();"
         " [s.width, s.height, st.x, st.y, g.getReuseGrid(), g.isActive()].join()",
         "8,6,5,5,2,true"},
        // A size the mesh cannot hold is refused and the grid stays as it was.
        {"var g = zq.Grid3D.create(size); g.setGridSize({width: 1000, height: 1000}); g.getGridSize().width", "4"},
        // Without initWithSize there is no texture: the drawing functions do nothing.
        {"var g = new zq.Grid3D(); g.setGridSize({width: 1e9, height: NaN}); g.setTextureFlipped(true);"
         " g.calculateVertexPoints(); g.beforeDraw(); g.afterDraw(gridNode); g.blit(); g.reuse();"
         " g.initWithSize(size)",
         "true"},
        {"var t = new zq.TiledGrid3D(); t.setGridSize({width: 5e8, height: 5e8}); t.blit(); t.initWithSize(size, null,"
         " false)",
         "false"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"zq.Grid3D.create({width: 10, height: 10}, 5)", "js_talvik2dx_Grid3D_create : wrong number of arguments",
         false},
        {"zq.Grid3D.create(size, undefined, true)", "js_talvik2dx_Grid3D_create : wrong number of arguments", false},
        {"zq.Grid3D.create(size, {}, true)", "Invalid Native Object", true},
        {"zq.GridBase.create(size, null, false, {x: 0, y: 0, width: 1, height: 1})",
         "js_talvik2dx_GridBase_create : wrong number of arguments", false},
        {"new zq.GridBase()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"zq.Grid3D.create(size).initWithSize()", "js_talvik2dx_GridBase_initWithSize : wrong number of arguments",
         false},
        {"zq.Grid3D.create(size).setGridSize(4)", "js_talvik2dx_GridBase_setGridSize : Error processing arguments",
         true},
    };
    expectFailures(failures);
}

TEST_F(TransitionGridBindings, GridActionsOnAGridNodeAndBeforeTheyStart) {
    const ResultCase cases[] = {
        {"var w = zq.Waves3D.create(2, {width: 15, height: 10}, 5, 40); w.getAmplitude() + ' ' + w.getAmplitudeRate()",
         "40 1"},
        {"var w = zq.Waves3D.create(2, size, 5, 40); w.setAmplitude(0.1); w.getAmplitude()", "0.10000000149011612"},
        // Before an action has started there is no grid to build or read.
        {"zq.Waves3D.create(2, size, 5, 40).getGrid()", "null"},
        {"var r = zq.Shaky3D.create(1, size, 4, 0).getGridRect(); [r.x, r.y, r.width, r.height].join()", "0,0,0,0"},
        {"var f = new zq.FadeOutTRTiles(); f.turnOnTile({x: 0, y: 0}); f.turnOffTile({x: 9, y: 9});"
         " f.transformTile({x: 1, y: 1}, 0.5); f.testFunc({width: 1, height: 1}, 0.5) >= 0",
         "true"},
        {"zq.ReuseGrid.create(2.9) instanceof zq.ActionInstant", "true"},
        {"new zq.SplitRows().initWithDuration(1, 3)", "true"},
        {"zq.FadeOutTRTiles.create(1, size).initWithDuration(1, size)", "true"},
        {"zq.PageTurn3D.create(1, {width: 15, height: 10}) instanceof zq.Grid3DAction", "true"},
        {"var X = zq.FadeOutTRTiles.extend({}); new X()._className", "FadeOutTRTiles"},
    };
    expectResults(cases);
    // Running on the grid node: each getGrid builds a new grid; the rectangle is the installed grid's.
    ASSERT_TRUE(core()->evalString("var waves = zq.Waves3D.create(2, size, 2, 10); gridNode.runAction(waves);"));
    frames(2);
    EXPECT_EQ(evalToString("var a = waves.getGrid(), b = waves.getGrid(); (a !== b) + ' ' + a._className + ' ' +"
                           " (waves.getGridRect().width > 0)"),
              "true Grid3D true");

    const FailureCase failures[] = {
        {"zq.Waves3D.create(2, size, 5)", "js_talvik2dx_Waves3D_create : wrong number of arguments", false},
        {"zq.Waves3D.create(2, 15, 5, 40)", "js_talvik2dx_Waves3D_create : Error processing arguments", true},
        {"new zq.Waves3D().initWithDuration(1, size)",
         "js_talvik2dx_Waves3D_initWithDuration : wrong number of arguments: 2, was expecting 4", false},
        {"zq.ReuseGrid.create('x')", "js_talvik2dx_ReuseGrid_create : Error processing arguments", true},
        {"zq.StopGrid.create(1)", "js_talvik2dx_StopGrid_create : wrong number of arguments", false},
        {"new zq.PageTurn3D()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"zq.GridAction.prototype.getGrid.call(scene)", "js_talvik2dx_GridAction_getGrid : Invalid Native Object",
         true},
    };
    expectFailures(failures);
    for (const char* refused : {"new zq.GridAction()", "new zq.Grid3DAction()", "new zq.TiledGrid3DAction()"}) {
        expectRefused(refused);
    }
}

// A grid node's content through a Waves3D grid, half a second into a one-second effect.
TEST_F(TransitionGridBindings, Waves3DDrawsTheGridNodeWarpedHalfWayThrough) {
    // The grid covers the node's own rectangle: the window, whatever the capture texture's size.
    gridNode->setGridRect(talvik2d::Rect(0, 0, 96, 96));
    ASSERT_TRUE(core()->evalString(
        "gridNode.addChild(zq.LayerColor.create({r: 30, g: 30, b: 70, a: 255}, 96, 96));"
        "for (var i = 0; i < 6; i++) for (var j = 0; j < 6; j++) if ((i + j) % 2 === 0) {"
        "  var cell = zq.LayerColor.create({r: 240, g: 200 - 30 * i, b: 40 * j, a: 255}, 16, 16);"
        "  cell.setPosition(16 * i, 16 * j); gridNode.addChild(cell); }"
        "var waves = zq.Waves3D.create(1, {width: 8, height: 8}, 2, 24); gridNode.runAction(waves);"));
    frames(3);
    ASSERT_EQ(evalToString("waves.getElapsed()"), "0.5");
    EXPECT_TRUE(testkit::matchesGoldenImage("waves3d_half_96", target->read(), 2, 0.002));
}

} // namespace
