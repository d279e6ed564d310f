// The generated bindings of the vertex and tile effects, the tile and split transitions and the atlas-font
// menu item, on real engine objects.
#include <string>

#include "DirectorBindingsFixture.h"

using scripttest::FailureCase;
using scripttest::ResultCase;

namespace {

using GridEffectBindings = scripttest::DirectorBindings;

TEST_F(GridEffectBindings, VertexEffectsTakeTheirParameters) {
    const ResultCase cases[] = {
        {"var l = zq.Lens3D.create(1, {width: 15, height: 10}, {x: 100, y: 80}, 50); var p = l.getPosition();"
         " [l.getLensEffect(), p.x, p.y].join()",
         "0.699999988079071,100,80"},
        {"var l = new zq.Lens3D(); l.initWithDuration(1, size, {x: 1, y: 2}, 5) + ' ' + l.getLensEffect()",
         "true 0.699999988079071"},
        {"var l = zq.Lens3D.create(1, size, {x: 1, y: 2}, 5); l.setLensEffect(2); l.setConcave('yes');"
         " l.setPosition({x: 3, y: 4}); l.getLensEffect() + ' ' + l.getPosition().y",
         "2 4"},
        {"new zq.FlipX3D().initWithSize({width: 1, height: 1}, 2)", "true"},
        {"new zq.FlipX3D().initWithSize({width: 2, height: 1}, 2)", "false"},
        {"new zq.FlipY3D().initWithDuration(1)", "true"},
        {"var f = zq.FlipY3D.create(1); (f instanceof zq.FlipX3D) + ' ' + (f instanceof zq.Grid3DAction) + ' ' +"
         " f._className",
         "true true FlipY3D"},
        {"var F = zq.FlipX3D.extend({}); var f = new F(); f.initWithDuration(2) + ' ' + f.getDuration()", "true 2"},
        {"var r = zq.Ripple3D.create(1, size, {x: 5, y: 6}, 10, 2, 3); r.setAmplitudeRate(0.5);"
         " r.setPosition({x: 7, y: 8}); [r.getAmplitude(), r.getAmplitudeRate(), r.getPosition().x].join()",
         "3,0.5,7"},
        {"var q = zq.Liquid.create(1, size, 2, 4); q.setAmplitude(0.1); q.getAmplitude() + ' ' + q.getAmplitudeRate()",
         "0.10000000149011612 1"},
        {"var w = zq.Waves.create(1, size, 2, 4, true, 0); w.getAmplitude() + ' ' + (w instanceof zq.Grid3DAction)",
         "4 true"},
        {"var t = zq.Twirl.create(1, size, {x: 9, y: 9}, 1, 2); t.setAmplitude(5); t.getAmplitude() + ' ' +"
         " t.getPosition().x",
         "5 9"},
        {"new zq.Twirl().initWithDuration(1, size, {x: 0, y: 0}, 1, 2)", "true"},
    };
    expectResults(cases);
    // Running on the grid node each effect builds its vertex grid.
    ASSERT_TRUE(core()->evalString("var twirl = zq.Twirl.create(2, size, {x: 48, y: 48}, 1, 2);"
                                   " gridNode.runAction(twirl);"));
    frames(2);
    // The installed grid covers at least the 96 x 96 window.
    EXPECT_EQ(evalToString("twirl.getGrid()._className + ' ' + (twirl.getGridRect().width >= 96)"), "Grid3D true");

    const FailureCase failures[] = {
        {"zq.Lens3D.create(1, size, {x: 1, y: NaN}, 5)", "js_talvik2dx_Lens3D_create : Error processing arguments",
         true},
        {"zq.Lens3D.create(1, size, 3, 5)", "js_talvik2dx_Lens3D_create : Error processing arguments", true},
        {"zq.Ripple3D.create(1, size, {x: 1, y: 1}, 5, 2)", "js_talvik2dx_Ripple3D_create : wrong number of arguments",
         false},
        {"new zq.FlipX3D().initWithSize({width: 1, height: 1})",
         "js_talvik2dx_FlipX3D_initWithSize : wrong number of arguments: 1, was expecting 2", false},
        {"new zq.Liquid().initWithDuration(1, size)",
         "js_talvik2dx_Liquid_initWithDuration : wrong number of arguments: 2, was expecting 4", false},
        {"zq.Liquid.create(1, size, 2, 4).setAmplitudeRate('fast')",
         "js_talvik2dx_Liquid_setAmplitudeRate : Error processing arguments", true},
        {"zq.Waves.prototype.getAmplitude.call(zq.Liquid.create(1, size, 2, 4))",
         "js_talvik2dx_Waves_getAmplitude : Invalid Native Object", true},
        {"zq.Twirl.create(1, size, {x: 0, y: 0}, NaN, 2)", "js_talvik2dx_Twirl_create : Error processing arguments",
         true},
    };
    expectFailures(failures);
}

TEST_F(GridEffectBindings, TileEffectsTakeTheirParametersAndTheShufflesArraysHaveNoScriptForm) {
    const ResultCase cases[] = {
        {"zq.ShakyTiles3D.create(2, {width: 16, height: 12}, 5, '') instanceof zq.TiledGrid3DAction", "true"},
        {"new zq.ShatteredTiles3D().initWithDuration(1, size, 3, {})", "true"},
        {"var t = zq.TurnOffTiles.create(1, size); var u = zq.TurnOffTiles.create(1, size); (t !== u) + ' ' +"
         " t._className",
         "true TurnOffTiles"},
        {"zq.TurnOffTiles.create(1, size, 7).getDuration()", "1"},
        {"new zq.TurnOffTiles().initWithDuration(1, size, 2)", "true"},
        {"var w = zq.WavesTiles3D.create(1, size, 2, 4); w.setAmplitude(0.1); w.setAmplitudeRate('2');"
         " w.getAmplitude() + ' ' + w.getAmplitudeRate()",
         "0.10000000149011612 2"},
        {"var j = zq.JumpTiles3D.create(1, size, 2, 4); j.setAmplitudeRate(3); j.getAmplitudeRate()", "3"},
        {"var J = zq.JumpTiles3D.extend({}); var j = new J(); j.initWithDuration(1, size, 2, 4) + ' ' +"
         " j.getAmplitude()",
         "true 4"},
        {"new zq.SplitCols().initWithDuration(1, 3)", "true"},
        {"zq.SplitCols.create(1, 3) instanceof zq.TiledGrid3DAction", "true"},
        // The subclasses' own tests answer through the base class's binding.
        {"zq.FadeOutBLTiles.create(1, size).testFunc({width: 0, height: 0}, 0.5)", "1"},
        {"zq.FadeOutUpTiles.create(1, size).testFunc({width: 2, height: 3}, 1)", "1"},
        // Row 0 counts as 0.1: (0.1 x 3 / 0.1)^6.
        {"Math.round(zq.FadeOutDownTiles.create(1, size).testFunc({width: 1, height: 0}, 0.9))", "729"},
        {"var d = zq.FadeOutDownTiles.create(1, size); (d instanceof zq.FadeOutUpTiles) + ' ' +"
         " (d instanceof zq.FadeOutTRTiles)",
         "true true"},
        {"var B = zq.FadeOutBLTiles.extend({}); new B()._className", "FadeOutBLTiles"},
        // Before a start there is no order: no shift.
        {"var d = zq.ShuffleTiles.create(1, size, 3).getDelta({width: 1, height: 1}); d.width + ',' + d.height", "0,0"},
        {"var s = new zq.ShuffleTiles(); s.initWithDuration(1, size, 3)", "true"},
    };
    expectResults(cases);
    // Started on the grid node, a shuffle's shifts point inside the 4 x 3 grid.
    ASSERT_TRUE(core()->evalString("var shuffle = zq.ShuffleTiles.create(2, size, 5); gridNode.runAction(shuffle);"));
    frames(2);
    EXPECT_EQ(evalToString("var ok = true; for (var i = 0; i < 4; i++) for (var j = 0; j < 3; j++) {"
                           " var d = shuffle.getDelta({width: i, height: j});"
                           " ok = ok && i + d.width >= 0 && i + d.width < 4 && j + d.height >= 0 && j + d.height < 3; }"
                           " ok + ' ' + shuffle.getGrid()._className"),
              "true TiledGrid3D");

    const FailureCase failures[] = {
        {"zq.ShakyTiles3D.create(2, {width: 16, height: 12}, 5)",
         "js_talvik2dx_ShakyTiles3D_create : wrong number of arguments", false},
        {"new zq.ShakyTiles3D().initWithDuration(1, size)",
         "js_talvik2dx_ShakyTiles3D_initWithDuration : wrong number of arguments: 2, was expecting 4", false},
        {"zq.TurnOffTiles.create(1, size, 'x')", "js_talvik2dx_TurnOffTiles_create : wrong number of arguments", false},
        {"zq.TurnOffTiles.create(1)", "js_talvik2dx_TurnOffTiles_create : wrong number of arguments", false},
        {"zq.ShuffleTiles.create(1, size, 3).placeTile({x: 0, y: 0}, null)",
         "js_talvik2dx_ShuffleTiles_placeTile : Error processing arguments", true},
        {"zq.ShuffleTiles.create(1, size, 3).placeTile({x: 0, y: 0})",
         "js_talvik2dx_ShuffleTiles_placeTile : wrong number of arguments: 1, was expecting 2", false},
        {"zq.ShuffleTiles.create(1, size, 3).shuffle([0, 1], 2)",
         "js_talvik2dx_ShuffleTiles_shuffle : Error processing arguments", true},
        {"zq.TurnOffTiles.create(1, size).shuffle([0, 1], 2)",
         "js_talvik2dx_TurnOffTiles_shuffle : Error processing arguments", true},
        {"zq.WavesTiles3D.create(1, size, 2, 4).setAmplitudeRate('x')",
         "js_talvik2dx_WavesTiles3D_setAmplitudeRate : Error processing arguments", true},
        {"zq.JumpTiles3D.prototype.getAmplitude.call(zq.WavesTiles3D.create(1, size, 2, 4))",
         "js_talvik2dx_JumpTiles3D_getAmplitude : Invalid Native Object", true},
        {"zq.SplitCols.create(1, 'three')", "js_talvik2dx_SplitCols_create : Error processing arguments", true},
        {"zq.FadeOutUpTiles.create(1)", "js_talvik2dx_FadeOutUpTiles_create : wrong number of arguments", false},
    };
    expectFailures(failures);
    // The shake range is kept as given: a bad range is not the script's failure but no shake (no division).
    ASSERT_TRUE(core()->evalString("var still = zq.ShakyTiles3D.create(1, size, 0, true); gridNode.runAction(still);"));
    frames(2);
    EXPECT_EQ(evalToString("still.getGrid()._className"), "TiledGrid3D");
}

TEST_F(GridEffectBindings, TileAndSplitTransitionsGiveTheirActions) {
    ASSERT_TRUE(core()->evalString("var move = zq.MoveBy.create(1, {x: 1, y: 0});"));
    const ResultCase cases[] = {
        {"zq.TransitionTurnOffTiles.create(1, scene).easeActionWithAction(move) === move", "true"},
        {"zq.TransitionSplitCols.create(1, scene).action()._className", "SplitCols"},
        {"zq.TransitionSplitRows.create(1, scene).action()._className", "SplitRows"},
        {"zq.TransitionSplitRows.create(2, scene).action().getDuration()", "1"},
        {"zq.TransitionSplitRows.create(1, scene).easeActionWithAction(move)._className", "EaseInOut"},
        {"zq.TransitionEaseScene.prototype.easeActionWithAction.call(zq.TransitionSplitCols.create(1, scene),"
         " move)._className",
         "EaseInOut"},
        {"zq.TransitionFadeBL.create(1, scene).actionWithSize({width: 4, height: 4})._className", "FadeOutBLTiles"},
        {"zq.TransitionFadeUp.create(1, scene).actionWithSize({width: 4, height: 4})._className", "FadeOutUpTiles"},
        {"zq.TransitionFadeDown.create(1, scene).actionWithSize({width: 4, height: 4})._className", "FadeOutDownTiles"},
        {"var t = zq.TransitionFadeDown.create(1, scene); (t instanceof zq.TransitionFadeTR) + ' ' +"
         " (t.getInScene() === scene) + ' ' + (t.easeActionWithAction(move) === move)",
         "true true true"},
        {"var T = zq.TransitionSplitRows.extend({}); var t = new T(); t.initWithDuration(1, scene) + ' ' +"
         " (t instanceof zq.TransitionSplitCols)",
         "true true"},
        {"zq.TransitionTurnOffTiles.create(1, null)", "null"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"zq.TransitionTurnOffTiles.create(1)",
         "js_talvik2dx_TransitionTurnOffTiles_create : wrong number of arguments", false},
        {"zq.TransitionSplitCols.create(1, scene).action(1)",
         "js_talvik2dx_TransitionSplitCols_action : wrong number of arguments: 1, was expecting 0", false},
        {"zq.TransitionSplitCols.prototype.action.call(zq.TransitionFadeUp.create(1, scene))",
         "js_talvik2dx_TransitionSplitCols_action : Invalid Native Object", true},
        {"zq.TransitionFadeUp.create(1, {})", "Invalid Native Object", true},
    };
    expectFailures(failures);
    // A split run by the director ends in its scene.
    ASSERT_TRUE(core()->evalString("var next = zq.Scene.create(); director.replaceScene("
                                   "zq.TransitionSplitRows.create(1, next));"));
    frames(10);
    EXPECT_EQ(evalToString("director.getRunningScene() === next"), "true");
}

TEST_F(GridEffectBindings, AnAtlasFontItemIsMadeFromItsCharMap) {
    const std::string image = std::string(TALVIK_FIXTURES_DIR) + "/materials/red.png";
    ASSERT_TRUE(core()->evalString(("var charMap = '" + image + "';").c_str()));
    const ResultCase cases[] = {
        // 304 is taken by its low 8 bits: '0'.
        {"var calls = []; var item = new zq.MenuItemAtlasFont();"
         " var ok = item.initWithString('12', charMap, 2, 2, 304, function (sender) { calls.push(sender === item); });"
         " item.activate(); [ok, item.getString(), item.getContentSize().width, calls.join()].join()",
         "true,12,4,true"},
        {"var item = new zq.MenuItemAtlasFont(); item.initWithString('3', charMap, 2, 2, 48, null);"
         " item.setString('0123'); item.getContentSize().width + ' ' + (item instanceof zq.MenuItemLabel)",
         "8 true"},
        {"var A = zq.MenuItemAtlasFont.extend({}); var a = new A(); a.initWithString('1', charMap, 2, 2, 48, null) +"
         " ' ' + a._className",
         "true MenuItemAtlasFont"},
        {"var item = new zq.MenuItemAtlasFont(); item.initWithString('1', '/no/such.png', 2, 2, 48, null) + ' ' +"
         " item.isEnabled()",
         "true true"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"new zq.MenuItemAtlasFont().initWithString('1', charMap, 2, 2, 48)",
         "js_talvik2dx_MenuItemAtlasFont_initWithString : wrong number of arguments: 5, was expecting 6", false},
        {"new zq.MenuItemAtlasFont().initWithString('1', charMap, 'wide', 2, 48, null)",
         "js_talvik2dx_MenuItemAtlasFont_initWithString : Error processing arguments", true},
        {"zq.MenuItemAtlasFont.prototype.initWithString.call(new zq.MenuItemFont(), '1', charMap, 2, 2, 48, null)",
         "js_talvik2dx_MenuItemAtlasFont_initWithString : Invalid Native Object", true},
    };
    expectFailures(failures);
}

} // namespace
