// The 3D module's animations, cube textures, billboards, sky boxes and terrains (jsb) over a running
// director: the animation of the skinned strip fixture, the sky-box faces and height maps of the terrain
// fixtures, plain terrain descriptions, the failure texts and hostile calls.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "3d_auto.hpp"
#include "DirectorBindingsFixture.h"
#include "mesh3d/Animate3D.h"
#include "mesh3d/Animation3D.h"
#include "mesh3d/Sprite3DCache.h"
#include "mesh3d/Terrain.h"
#include "renderer/TextureCube.h"
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace scenery3d_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class Scenery3DBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_3d_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_3d_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        setString("models", std::string(TALVIK_FIXTURES_DIR) + "/models");
        setString("terrain", std::string(TALVIK_FIXTURES_DIR) + "/terrain");
        ASSERT_EQ(evalToString(R"JS(
            var strip = models + '/strip_v07.z3b';
            var faces = ['px', 'nx', 'py', 'ny', 'pz', 'nz'].map(function (f) { return terrain + '/sky_' + f + '.png'; });
            function describe(extra) {
                var d = {heightMap: terrain + '/ramp_33_grey.png', alphaMap: '', chunkSize: {width: 16, height: 16},
                         mapHeight: 255, mapScale: 1, detailMap: [{file: terrain + '/detail_red.png', size: 8}]};
                for (var k in extra) d[k] = extra[k];
                return d;
            }
            'ready')JS"),
                  "ready");
    }
    void TearDown() override {
        talvik2d::Sprite3DCache::destroyInstance();
        talvik2d::Animate3D::setTransitionTime(0.1f);
        DirectorBindings::TearDown();
    }
    void setString(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), text));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }
    // The native behind a global script variable.
    template <class T> T* nativeOf(const char* name) {
        JS::RootedValue value(cx());
        if (!JS_GetProperty(cx(), global(), name, &value) || !value.isObject()) return nullptr;
        return talvik2d::jsb::nativeAs<T>(talvik2d::jsb_proxy_for_js(&value.toObject()));
    }
};

TEST_F(Scenery3DBindings, ClassesTheirParentsAndTheHandWrittenAdditions) {
    const ResultCase cases[] = {
        {"[Object.getPrototypeOf(jsb.Animate3D.prototype) === zq.ActionInterval.prototype,"
         " Object.getPrototypeOf(jsb.TextureCube.prototype) === zq.Texture2D.prototype,"
         " Object.getPrototypeOf(jsb.BillBoard.prototype) === zq.Sprite.prototype,"
         " Object.getPrototypeOf(jsb.Skybox.prototype) === zq.Node.prototype,"
         " Object.getPrototypeOf(jsb.Terrain.prototype) === zq.Node.prototype,"
         " Object.getPrototypeOf(jsb.Animation3D.prototype) === Object.prototype].join()",
         "true,true,true,true,true,true"},
        {"[jsb.Animate3D, jsb.TextureCube, jsb.BillBoard, jsb.Skybox, jsb.Terrain, jsb.Animation3D]"
         ".map(function (c) { return c.prototype._className + ':' + c.prototype.__nativeObj; }).join()",
         "Animate3D:true,TextureCube:true,BillBoard:true,Skybox:true,Terrain:true,Animation3D:true"},
        {"[[jsb.Terrain, 'create'], [jsb.Animation3D, 'create'], [jsb.TextureCube.prototype, 'setTexParameters'],"
         " [jsb.Terrain.prototype, 'getHeightData']].map(function (p) {"
         "   var d = Object.getOwnPropertyDescriptor(p[0], p[1]); return [d.value.length, d.writable, d.configurable];"
         " }).join(' ')",
         "2,false,false 2,false,false 4,false,false 0,false,false"},
        {"[new jsb.Animate3D() instanceof zq.Action, new jsb.Terrain().getChildrenCount(),"
         " new jsb.Skybox() instanceof zq.Node, new jsb.BillBoard().getMode(), new jsb.Animation3D().getDuration(),"
         " new jsb.TextureCube() instanceof zq.Texture2D].join()",
         "true,0,true,0,0,true"},
    };
    expectResults(cases);
}

TEST_F(Scenery3DBindings, AnimationsTheirCurvesAndTheCache) {
    const ResultCase cases[] = {
        {"var bend = jsb.Animation3D.create(strip, 'bend'); [bend instanceof jsb.Animation3D, bend.getDuration(),"
         " jsb.Animation3D.create(strip, 'bend') === bend].join()",
         "true,1,true"},
        {"[String(jsb.Animation3D.create(strip, 'run')), String(jsb.Animation3D.create(models + '/missing.z3b')),"
         " String(jsb.Animation3D.create(models + '/cube_v07.z3b'))].join()",
         "null,null,null"},
        // The keys of the fixture: the tip turns a quarter about z, its translation and scale stay.
        {"var c = bend.getBoneCurveByName('bone_tip'); [c.rotCurve.length, c.rotCurve[1].time,"
         " c.rotCurve[1].value.map(function (v) { return v.toFixed(4); }).join(' '),"
         " c.translateCurve[0].value.join(' '), c.scaleCurve[1].value.join(' ')].join()",
         "2,1,0.0000 0.0000 0.7071 0.7071,1 0 0,1 1 1"},
        // Each call is a fresh copy: changing one changes neither the next nor the cache.
        {"c.rotCurve[1].value[3] = 99; c.rotCurve.length = 0; var again = bend.getBoneCurveByName('bone_tip');"
         " [again !== c, again.rotCurve.length, again.rotCurve[1].value[3].toFixed(4)].join()",
         "true,2,0.7071"},
        {"[String(bend.getBoneCurveByName('bone_root')), String(bend.getBoneCurveByName(''))].join()", "null,null"},
        {"var own = new jsb.Animation3D(); [own.initWithFile(strip, 'bend'), own.getDuration(),"
         " own.initWithFile(strip, 'run'), new jsb.Animation3D().initWithFile(models + '/missing.z3b', 'bend')].join()",
         "true,1,false,false"},
        {"jsb.Animate3D.getTransitionTime()", "0.10000000149011612"},
        {"jsb.Animate3D.setTransitionTime(-1); var kept = jsb.Animate3D.getTransitionTime();"
         " jsb.Animate3D.setTransitionTime(0.25); [kept, jsb.Animate3D.getTransitionTime()].join()",
         "0.10000000149011612,0.25"},
        // The quality is the configuration's, low unless set.
        {"var a = jsb.Animate3D.create(bend); [a instanceof jsb.Animate3D, a.getDuration(), a.getSpeed(),"
         " a.getWeight(), a.getQuality()].join()",
         "true,1,1,1,1"},
        {"var part = jsb.Animate3D.create(bend, 0.25, 0.5); part.setSpeed(-2); part.setWeight(-0.5); "
         "part.setQuality(1);"
         " [part.getDuration(), part.getSpeed(), part.getOriginInterval(), part.getWeight(), part.getQuality()].join()",
         "0.25,-2,0.5,0.5,1"},
        // Frames divided by the rate, 30 frames a second by default.
        {"[jsb.Animate3D.createWithFrames(bend, 0, 15).getDuration(),"
         " jsb.Animate3D.createWithFrames(bend, 0, 15, 60).getDuration()].join()",
         "0.5,0.25"},
        {"var fresh = new jsb.Animate3D(); [fresh.init(bend), fresh.getDuration(), fresh.init(bend, 0, 0.5),"
         " fresh.getDuration(), fresh.initWithFrames(bend, 3, 9, 30), fresh.getDuration().toFixed(3)].join()",
         "true,1,true,0.5,true,0.200"},
        {"a.setOriginInterval(3); a.setKeyFrameUserInfo(0, {name: 'start'}); a.removeFromMap(); a.getOriginInterval()",
         "3"},
        // Played on the strip it ends with its duration; the action took the animation's bones.
        {"var s = jsb.Sprite3D.create(strip); scene.addChild(s); director.runWithScene(scene);"
         " var play = jsb.Animate3D.create(bend); play.retain(); s.runAction(play); play.isDone()",
         "false"},
    };
    expectResults(cases);
    auto* play = nativeOf<talvik2d::Animate3D>("play");
    ASSERT_NE(play, nullptr);
    frames(2);
    EXPECT_EQ(play->getBoundBoneCount(), 1u);
    frames(6);
    EXPECT_EQ(evalToString("var done = play.isDone(); play.release(); done"), "true");
}

TEST_F(Scenery3DBindings, AnimationFailures) {
    ASSERT_EQ(evalToString("var bend = jsb.Animation3D.create(strip, 'bend'); var a = jsb.Animate3D.create(bend);"
                           " String(bend)"),
              "[object Object]");
    const FailureCase cases[] = {
        {"jsb.Animation3D.create()", "js_talvik2dx_3d_Animation3D_create : wrong number of arguments", false},
        {"jsb.Animation3D.create(strip, 'bend', 3)", "js_talvik2dx_3d_Animation3D_create : wrong number of arguments",
         false},
        {"jsb.Animation3D.create({})", "js_talvik2dx_3d_Animation3D_create : Error processing arguments", true},
        {"bend.init({})", "js_talvik2dx_3d_Animation3D_init : Error processing arguments", true},
        {"bend.init()", "js_talvik2dx_3d_Animation3D_init : wrong number of arguments: 0, was expecting 1", false},
        {"bend.getBoneCurveByName({})", "js_talvik2dx_3d_Animation3D_getBoneCurveByName : Error processing arguments",
         true},
        {"bend.getBoneCurveByName()",
         "js_talvik2dx_3d_Animation3D_getBoneCurveByName : wrong number of arguments: 0, was expecting 1", false},
        {"jsb.Animation3D.prototype.getBoneCurveByName.call(zq.Node.create(), 'x')",
         "js_talvik2dx_3d_Animation3D_getBoneCurveByName : Invalid Native Object", true},
        // The action needs an animation.
        {"jsb.Animate3D.create(null)", "js_talvik2dx_3d_Animate3D_create : Error processing arguments", true},
        {"jsb.Animate3D.create(null, 0, 1)", "js_talvik2dx_3d_Animate3D_create : Error processing arguments", true},
        {"jsb.Animate3D.createWithFrames(null, 0, 30)",
         "js_talvik2dx_3d_Animate3D_createWithFrames : Error processing arguments", true},
        {"new jsb.Animate3D().init(null)", "js_talvik2dx_3d_Animate3D_init : Error processing arguments", true},
        {"new jsb.Animate3D().initWithFrames(null, 0, 1, 30)",
         "js_talvik2dx_3d_Animate3D_initWithFrames : Error processing arguments", true},
        {"jsb.Animate3D.create(5)", "js_talvik2dx_3d_Animate3D_create : wrong number of arguments", false},
        {"jsb.Animate3D.create(bend, 1)", "js_talvik2dx_3d_Animate3D_create : wrong number of arguments", false},
        {"jsb.Animate3D.create(bend, NaN, 1)", "js_talvik2dx_3d_Animate3D_create : wrong number of arguments", false},
        {"jsb.Animate3D.create({})", "Invalid Native Object", true},
        {"jsb.Animate3D.create(zq.Node.create())", "js_talvik2dx_3d_Animate3D_create : wrong number of arguments",
         false},
        {"a.init(bend, 1)", "js_talvik2dx_3d_Animate3D_init : wrong number of arguments", false},
        {"jsb.Animate3D.createWithFrames(bend, 0)",
         "js_talvik2dx_3d_Animate3D_createWithFrames : wrong number of arguments", false},
        {"jsb.Animate3D.createWithFrames(bend, 0, NaN)",
         "js_talvik2dx_3d_Animate3D_createWithFrames : Error processing arguments", true},
        {"jsb.Animate3D.setTransitionTime()", "js_talvik2dx_3d_Animate3D_setTransitionTime : wrong number of arguments",
         false},
        {"jsb.Animate3D.getTransitionTime(1)",
         "js_talvik2dx_3d_Animate3D_getTransitionTime : wrong number of arguments", false},
        {"a.setWeight(NaN)", "js_talvik2dx_3d_Animate3D_setWeight : Error processing arguments", true},
        {"a.setKeyFrameUserInfo(NaN, {})", "js_talvik2dx_3d_Animate3D_setKeyFrameUserInfo : Error processing arguments",
         true},
        {"a.getSpeed(1)", "js_talvik2dx_3d_Animate3D_getSpeed : wrong number of arguments: 1, was expecting 0", false},
    };
    expectFailures(cases);
}

TEST_F(Scenery3DBindings, CubeTexturesBillboardsAndSkyBoxes) {
    talvik2d::TextureCube* made =
        talvik2d::TextureCube::create(std::string(TALVIK_FIXTURES_DIR) + "/terrain/sky_px.png",
                                      std::string(TALVIK_FIXTURES_DIR) + "/terrain/sky_nx.png",
                                      std::string(TALVIK_FIXTURES_DIR) + "/terrain/sky_py.png",
                                      std::string(TALVIK_FIXTURES_DIR) + "/terrain/sky_ny.png",
                                      std::string(TALVIK_FIXTURES_DIR) + "/terrain/sky_pz.png",
                                      std::string(TALVIK_FIXTURES_DIR) + "/terrain/sky_nz.png");
    ASSERT_NE(made, nullptr);
    // Kept past the frames, which empty the autorelease pool.
    made->retain();
    const ResultCase cases[] = {
        {"var cube = jsb.TextureCube.create.apply(null, faces); [cube instanceof jsb.TextureCube, cube.reloadTexture(),"
         " String(cube.setTexParameters(0x2600, 0x2600, 0x812F, 0x812F))].join()",
         "true,true,undefined"},
        {"String(jsb.TextureCube.create(faces[0], faces[1], faces[2], faces[3], faces[4], models + '/missing.png'))",
         "null"},
        // A face of another size makes no cube.
        {"String(jsb.TextureCube.create(faces[0], faces[1], faces[2], faces[3], faces[4], terrain + "
         "'/hill_65_grey.png'))",
         "null"},
        {"var sky = jsb.Skybox.create(); sky.setTexture(cube); scene.addChild(sky); sky.reload(); sky instanceof "
         "jsb.Skybox",
         "true"},
        {"var sky6 = jsb.Skybox.create.apply(null, faces); [sky6 instanceof jsb.Skybox,"
         " sky6.init.apply(sky6, faces), new jsb.Skybox().init(1, 2, 3, 4, 5, 6)].join()",
         "true,true,false"},
        // A sky box whose cube cannot be made is kept and draws nothing.
        {"var blind = jsb.Skybox.create(1, 2, 3, 4, 5, 6); scene.addChild(blind); blind instanceof jsb.Skybox", "true"},
        {"var bb = jsb.BillBoard.create(); [bb.getMode(), jsb.BillBoard.create(models + '/red.png').getMode(),"
         " jsb.BillBoard.create(models + '/red.png', 1).getMode(),"
         " jsb.BillBoard.create(models + '/red.png', {x: 0, y: 0, width: 2, height: 2}).getMode(),"
         " jsb.BillBoard.create(models + '/red.png', {x: 0, y: 0, width: 2, height: 2}, 1).getMode()].join()",
         "0,0,1,0,1"},
        // One argument is a file name first (a number is its text); a mode only when it is no text.
        {"[String(jsb.BillBoard.create(1)), jsb.BillBoard.create(true).getMode()].join()", "null,1"},
        {"var tex = jsb.BillBoard.create(models + '/red.png').getTexture();"
         " [jsb.BillBoard.createWithTexture(tex).getMode(), jsb.BillBoard.createWithTexture(tex, 1).getMode()].join()",
         "0,1"},
        {"bb.setMode(1); var m = bb.getMode(); bb.setMode(0); scene.addChild(bb); [m, bb.getMode()].join()", "1,0"},
    };
    expectResults(cases);
    frames(2);
    // The hand-written sampling setter reaches GL in its order: minification, magnification, wrap S, wrap T.
    JS::RootedValue value(cx(), talvik2d::jsb::objectValue(cx(), static_cast<talvik2d::Texture2D*>(made)));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "nativeCube", value));
    ASSERT_EQ(evalToString("String(nativeCube.setTexParameters(0x2601, 0x2600, 0x812F, 0x2901))"), "undefined");
    glBindTexture(GL_TEXTURE_CUBE_MAP, made->getName());
    GLint parameters[4] = {};
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &parameters[0]);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &parameters[1]);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &parameters[2]);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, &parameters[3]);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(parameters[0], 0x2601);
    EXPECT_EQ(parameters[1], 0x2600);
    EXPECT_EQ(parameters[2], 0x812F);
    EXPECT_EQ(parameters[3], 0x2901);

    const FailureCase failures[] = {
        {"jsb.TextureCube.create(1, 2, 3, 4, 5)", "js_talvik2dx_3d_TextureCube_create : wrong number of arguments",
         false},
        {"jsb.TextureCube.create({}, 2, 3, 4, 5, 6)", "js_talvik2dx_3d_TextureCube_create : Error processing arguments",
         true},
        {"cube.setTexParameters(1, 2, 3)", "wrong number of arguments: 3, was expecting 4", false},
        {"cube.setTexParameters(NaN, 2, 3, 4)", "Error processing arguments", true},
        {"jsb.TextureCube.prototype.setTexParameters.call({}, 1, 2, 3, 4)", "Invalid Native Object", false},
        {"jsb.TextureCube.prototype.setTexParameters.call(zq.Node.create(), 1, 2, 3, 4)", "Invalid Native Object",
         false},
        {"cube.reloadTexture(1)",
         "js_talvik2dx_3d_TextureCube_reloadTexture : wrong number of arguments: 1, was expecting 0", false},
        {"jsb.Skybox.create(1, 2, 3)", "js_talvik2dx_3d_Skybox_create : wrong number of arguments", false},
        {"sky.setTexture(null)", "js_talvik2dx_3d_Skybox_setTexture : Error processing arguments", true},
        {"sky.setTexture(zq.Node.create())", "js_talvik2dx_3d_Skybox_setTexture : Error processing arguments", true},
        {"sky.setTexture({})", "Invalid Native Object", true},
        {"sky.init(1, 2, 3, 4, 5, {})", "js_talvik2dx_3d_Skybox_init : Error processing arguments", true},
        {"jsb.BillBoard.create(1, 2, 3, 4)", "js_talvik2dx_3d_BillBoard_create : wrong number of arguments", false},
        {"jsb.BillBoard.create({})", "js_talvik2dx_3d_BillBoard_create : wrong number of arguments", false},
        {"jsb.BillBoard.createWithTexture(null)",
         "js_talvik2dx_3d_BillBoard_createWithTexture : Error processing arguments", true},
        {"jsb.BillBoard.createWithTexture(tex, NaN)",
         "js_talvik2dx_3d_BillBoard_createWithTexture : Error processing arguments", true},
        {"jsb.BillBoard.createWithTexture()", "js_talvik2dx_3d_BillBoard_createWithTexture : wrong number of arguments",
         false},
        {"bb.setMode(NaN)", "js_talvik2dx_3d_BillBoard_setMode : Error processing arguments", true},
    };
    expectFailures(failures);
    frames(1);
    made->release();
}

TEST_F(Scenery3DBindings, TerrainsFromPlainDescriptions) {
    const ResultCase cases[] = {
        {"var t = jsb.Terrain.create(describe({})); scene.addChild(t); director.runWithScene(scene);"
         " [t instanceof jsb.Terrain, t.getTerrainSize().width, t.getTerrainSize().height, t.getMinHeight(),"
         " t.getMaxHeight()].join()",
         "true,33,33,-127.5,127.5"},
        // Heights are the samples' bytes: v - 127.5 with a map height of 255.
        {"[t.getImageHeight(0, 0), t.getImageHeight(16, 5), t.getImageHeight(32, 32), t.getImageHeight(-9, "
         "1e9)].join()",
         "-127.5,0.5,127.5,-127.5"},
        {"var hd = t.getHeightData(); [hd.length, hd[0], hd[16], hd[32], hd[33 * 33 - 1], t.getHeightData() !== "
         "hd].join()",
         "1089,-127.5,0.5,127.5,127.5,true"},
        {"var n = t.getNormal(4, 4); var far = t.getNormal(-100, 1e9);"
         " [n.y > 0, Math.abs(Math.hypot(n.x, n.y, n.z) - 1) < 1e-6, isFinite(far.x + far.y + far.z)].join()",
         "true,true,true"},
        {"[t.getHeight({x: 2.5, y: 1}) === t.getHeight(2.5, 1), t.getHeight(2.5, 1, null) === t.getHeight(2.5, 1),"
         " t.getHeight({x: 2.5, y: 1}, null) === t.getHeight(2.5, 1), t.getHeight(1e9, 0), t.getHeight(0, "
         "-1e9)].join()",
         "true,true,true,0,0"},
        // The normal goes to the binding's own value: a bound object given as its destination stays as it was.
        {"var dest = zq.Node.create(); dest.setPosition(5, 6); var h = t.getHeight(2.5, 1, dest);"
         " [h === t.getHeight(2.5, 1), dest.getPositionX(), dest.getPositionY()].join()",
         "true,5,6"},
        // Straight down onto the ramp's triangles: between the columns at x 0 (0.5) and x 1 (7.5).
        {"var down = {origin: {x: 0.5, y: 500, z: 0.5}, direction: {x: 0, y: -1, z: 0}};"
         " var hit = t.getIntersectionPoint(down); [hit.x, hit.y.toFixed(3), hit.z,"
         " t.getIntersectionPoint(down, {x: 0, y: 0, z: 0}),"
         " t.getIntersectionPoint({origin: down.origin, direction: {x: 0, y: 1, z: 0}}, hit)].join()",
         "0.5,4.000,0.5,true,false"},
        // The height query reads the triangles the ray hit: the map's centre sample is at the origin.
        {"t.getHeight(0.5, 0.5).toFixed(3)", "4.000"},
        {"var p = t.convertToTerrainSpace({x: 0, y: 0}); [p.x, p.y].join()", "16,16"},
        {"t.setLightDir({x: 0, y: -1, z: 0}); t.setDrawWire(1); t.setDrawWire(''); t.setIsEnableFrustumCull(0);"
         " t.setLODDistance(8, 16, 32); t.setSkirtHeightRatio(2); t.setMaxDetailMapAmount(2); t.setAlphaMap(null);"
         " t.setLightMap(terrain + '/light_rows.png'); [t.initProperties(), t.initTextures()].join()",
         "true,true"},
        {"t.resetHeightMap(terrain + '/hill_65_grey.png'); t.reload(); [t.getTerrainSize().width, "
         "t.getHeightData().length].join()",
         "65,4225"},
        // Skirts instead of stitching, an alpha map with four detail maps, and the generated initialiser.
        {"var four = ['red', 'green', 'blue', 'white'].map(function (c) { return {file: terrain + '/detail_' + c + "
         "'.png', size: 4}; });"
         " var skirted = jsb.Terrain.create(describe({alphaMap: terrain + '/alpha_halves.png', detailMap: four}), 0);"
         " scene.addChild(skirted); var own = new jsb.Terrain(); scene.addChild(own);"
         " [skirted instanceof jsb.Terrain, own.initWithTerrainData(describe({}), 1), "
         "own.getTerrainSize().width].join()",
         "true,true,33"},
        // Refused maps give no terrain; a second init with a refused map answers false.
        {"[String(jsb.Terrain.create(describe({heightMap: terrain + '/refused_30_grey.png'}))),"
         " String(jsb.Terrain.create(describe({heightMap: terrain + '/refused_33_grey_alpha.png'}))),"
         " String(jsb.Terrain.create(describe({heightMap: models + '/missing.png'}))),"
         " new jsb.Terrain().initWithTerrainData(describe({chunkSize: {width: 3, height: 3}}), 1)].join()",
         "null,null,null,false"},
        // No alpha map when the description leaves it out, or gives undefined or null.
        {"var plain = describe({}); delete plain.alphaMap;"
         " [plain, describe({alphaMap: undefined}), describe({alphaMap: null})].map(function (d) {"
         " var made = jsb.Terrain.create(d); return made instanceof jsb.Terrain && made.getTerrainSize().width;"
         " }).join()",
         "33,33,33"},
        // A terrain without a map answers its empty values.
        {"var bare = new jsb.Terrain(); [bare.getHeight(0, 0), bare.getImageHeight(3, 3), bare.getHeightData().length,"
         " bare.getNormal(0, 0).y, bare.initHeightMap(models + '/missing.png')].join()",
         "0,0,0,0,false"},
    };
    expectResults(cases);
    auto* terrain = nativeOf<talvik2d::Terrain>("t");
    ASSERT_NE(terrain, nullptr);
    // The script's number is the native answer at that point.
    const float native = terrain->getHeight(3.25f, -2.5f);
    EXPECT_NE(native, 0.0f);
    EXPECT_EQ(std::stod(evalToString("t.getHeight(3.25, -2.5)")), static_cast<double>(native));
    frames(3);
}

TEST_F(Scenery3DBindings, TerrainFailures) {
    ASSERT_EQ(evalToString("var t = jsb.Terrain.create(describe({})); t instanceof jsb.Terrain"), "true");
    const FailureCase cases[] = {
        {"jsb.Terrain.create()", "wrong number of arguments", false},
        {"jsb.Terrain.create(describe({}), 1, 2)", "wrong number of arguments", false},
        {"jsb.Terrain.create(describe({}), NaN)", "Error processing arguments", true},
        {"jsb.Terrain.create(5)", "Error processing arguments", true},
        {"jsb.Terrain.create(describe({mapHeight: NaN}))", "Error processing arguments", true},
        {"jsb.Terrain.create(describe({chunkSize: 16}))", "Error processing arguments", true},
        // A getter's exception reaches the script; the conversion's lines are still logged.
        {"jsb.Terrain.create({get heightMap() { throw new Error('from the getter'); }})", "from the getter", true},
        {"t.initWithTerrainData(describe({}))",
         "js_talvik2dx_3d_Terrain_initWithTerrainData : wrong number of arguments: 1, was expecting 2", false},
        {"t.initWithTerrainData(describe({mapScale: 'x'}), 1)", "Error processing arguments", true},
        {"t.initWithTerrainData(describe({}), NaN)",
         "js_talvik2dx_3d_Terrain_initWithTerrainData : Error processing arguments", true},
        {"t.setDetailMap(0, {file: 'a', size: 1})", "js_talvik2dx_3d_Terrain_setDetailMap : Error processing arguments",
         true},
        {"t.getHeight()", "js_talvik2dx_3d_Terrain_getHeight : wrong number of arguments", false},
        {"t.getHeight(1, 2, 5)", "js_talvik2dx_3d_Terrain_getHeight : wrong number of arguments", false},
        {"t.getHeight(1, 2, {})", "Invalid Native Object", true},
        {"t.getHeight(NaN, 0)", "js_talvik2dx_3d_Terrain_getHeight : wrong number of arguments", false},
        {"t.getHeight(1, 2, 3, 4)", "js_talvik2dx_3d_Terrain_getHeight : wrong number of arguments", false},
        {"t.getIntersectionPoint()", "js_talvik2dx_3d_Terrain_getIntersectionPoint : wrong number of arguments", false},
        {"t.getIntersectionPoint({origin: 1})",
         "js_talvik2dx_3d_Terrain_getIntersectionPoint : wrong number of arguments", false},
        {"t.getNormal(NaN, 0)", "js_talvik2dx_3d_Terrain_getNormal : Error processing arguments", true},
        {"t.setLightDir(1)", "js_talvik2dx_3d_Terrain_setLightDir : Error processing arguments", true},
        {"t.setAlphaMap(zq.Node.create())", "js_talvik2dx_3d_Terrain_setAlphaMap : Error processing arguments", true},
        {"t.getHeightData(1)", "wrong number of arguments", false},
        {"jsb.Terrain.prototype.getHeightData.call(zq.Node.create())",
         "js_talvik2dx_Terrain_getHeightData : Invalid Native Object", true},
        {"jsb.Terrain.prototype.getHeightData.call({})", "js_talvik2dx_Terrain_getHeightData : Invalid Native Object",
         true},
    };
    expectFailures(cases);
}

// The description conversion on its own: every row converts a script value and states what the description
// holds afterwards, whether it converted and whether an exception is left for the script.
TEST_F(Scenery3DBindings, TerrainDescriptionConversion) {
    struct Case {
        const char* value;
        bool converts;
        int detailMaps;
        const char* firstDetail; // file of slot 0 (its size after a colon)
        const char* lastDetail;  // slot 3
        bool logs;
        const char* alphaMap = "";
    } cases[] = {
        {"describe({})", true, 1, "detail_red.png:8", ":35", false},
        {"describe({detailMap: undefined})", true, 0, ":35", ":35", false},
        {"describe({detailMap: null})", true, 0, ":35", ":35", false},
        {"describe({detailMap: []})", true, 0, ":35", ":35", false},
        // Past four maps the first four are taken, with a log line.
        {"describe({detailMap: [1, 2, 3, 4, 5, 6].map(function (i) { return {file: 'd' + i, size: i}; })})", true, 4,
         "d1:1", "d4:4", true},
        // A sparse array of the largest length reads its first four holes, each a default slot.
        {"describe({detailMap: new Array(4294967295)})", true, 4, ":35", ":35", true},
        // A bad element keeps its slot's defaults and leaves nothing pending.
        {"describe({detailMap: [{file: {}, size: 2}, {file: 'b', size: 3}, 7, {file: 'd'}]})", true, 4, ":35", ":35",
         true},
        {"describe({detailMap: [{get file() { throw 1; }, size: 1}, {file: 'b', size: 3}]})", true, 2, ":35", ":35",
         true},
        // An object that is no array counts by its length.
        {"describe({detailMap: {length: 1, 0: {file: 'x', size: 2}}})", true, 1, "x:2", ":35", false},
        {"describe({detailMap: 'text'})", true, 0, ":35", ":35", false},
        {"describe({alphaMap: null})", true, 1, "detail_red.png:8", ":35", false},
        {"describe({alphaMap: undefined})", true, 1, "detail_red.png:8", ":35", false},
        {"(function () { var d = describe({}); delete d.alphaMap; return d; })()", true, 1, "detail_red.png:8", ":35",
         false},
        {"describe({alphaMap: 'halves.png'})", true, 1, "detail_red.png:8", ":35", false, "halves.png"},
        {"describe({alphaMap: {}})", false, 0, "", "", true},
        {"describe({heightMap: {}})", false, 0, "", "", true},
        {"describe({chunkSize: null})", false, 0, "", "", true},
        {"describe({mapScale: undefined})", false, 0, "", "", true},
        {"5", false, 0, "", "", true},
        {"null", false, 0, "", "", true},
    };
    for (const Case& row : cases) {
        JS::RootedValue value(cx());
        ASSERT_TRUE(core()->evalString(row.value, &value)) << row.value;
        talvik2d::TerrainData data;
        bool converted = false;
        const std::string log = captureLog([&] { converted = talvik2d::jsval_to_TerrainData(cx(), value, &data); });
        EXPECT_EQ(converted, row.converts) << row.value;
        EXPECT_EQ(JS_IsExceptionPending(cx()), !row.converts) << row.value;
        JS_ClearPendingException(cx());
        EXPECT_EQ(!log.empty(), row.logs) << row.value << "\n" << log;
        if (!row.converts) continue;
        EXPECT_EQ(data.detailMapAmount, row.detailMaps) << row.value;
        EXPECT_EQ(data.alphaMap, row.alphaMap) << row.value;
        auto slot = [&](int i) {
            const std::string& file = data.detailMaps[i].file;
            const size_t slash = file.rfind('/');
            char size[32];
            std::snprintf(size, sizeof size, "%g", data.detailMaps[i].size);
            return (slash == std::string::npos ? file : file.substr(slash + 1)) + ":" + size;
        };
        EXPECT_EQ(slot(0), row.firstDetail) << row.value;
        EXPECT_EQ(slot(3), row.lastDetail) << row.value;
        EXPECT_EQ(data.skirtHeightRatio, 1.0f);
        EXPECT_EQ(data.mapHeight, 255.0f);
        EXPECT_EQ(data.chunkSize.width, 16.0f);
    }
}

TEST_F(Scenery3DBindings, EveryClassOfTheModuleStillAnswersItsManifest) {
    EXPECT_EQ(manifestSmoke(TALVIK_3D_MANIFEST, 200), "clean true");
}

} // namespace scenery3d_bindings_test
