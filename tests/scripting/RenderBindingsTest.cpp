// Cameras and their background brushes, lights, script-compiled shader programs and the program cache, the
// material classes with their hand-made parent chains, and script-made texture caches with their
// asynchronous loads.
#include "CoreModuleFixture.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <GLES2/gl2.h>

#include "device/FileUtils.h"
#include "kit/GLTestContext.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Pass.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;
using namespace talvik2d;

namespace {

class RenderBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        ASSERT_NE(testkit::sharedGLContext(), nullptr);
        GeneratedBindings::SetUp();
    }
    void setGlobal(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), std_string_to_jsval(cx(), text));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }
    template <class T> T* nativeOf(const char* name) {
        JS::RootedValue value(cx());
        if (!JS_GetProperty(cx(), global(), name, &value) || !value.isObject()) return nullptr;
        JSBProxy* proxy = jsb_proxy_for_js(&value.toObject());
        return proxy ? static_cast<T*>(static_cast<Ref*>(proxy->native)) : nullptr;
    }
    // Frames of the director's scheduler until the script condition holds (the loader thread decodes).
    // The loader thread decodes meanwhile; a loaded machine may keep it waiting for seconds.
    bool framesUntil(const std::string& condition, int* frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (*frames = 1; std::chrono::steady_clock::now() < deadline; ++*frames) {
            Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
            if (evalToBool(condition)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

// A black 32x32 view without blending or depth test.
void clearRenderBindingsView() {
    glViewport(0, 0, 32, 32);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> readRenderBindingsCentre() {
    std::vector<uint8_t> pixel(4);
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// A quad over the whole view in the current program, attribute 0, then the centre pixel.
std::vector<uint8_t> drawQuadAndReadCentre() {
    static const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    clearRenderBindingsView();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return readRenderBindingsCentre();
}

TEST_F(RenderBindings, BrushesComeAsTheirOwnClassesAndCamerasKeepThem) {
    ASSERT_TRUE(core()->evalString("var deadBrush = zq.CameraBackgroundBrush.createNoneBrush();"));
    drainPool();
    EXPECT_EQ(evalToString("var kinds = [zq.CameraBackgroundBrush.createNoneBrush(),"
                           " zq.CameraBackgroundBrush.createDepthBrush(),"
                           " zq.CameraBackgroundBrush.createColorBrush({r: 255, g: 0, b: 0, a: 255}, 0.5),"
                           " zq.CameraBackgroundDepthBrush.create(0.25), zq.CameraBackgroundSkyBoxBrush.create()];"
                           "kinds.map(function (b) { return b._className + ':' + b.getBrushType(); }).join()"),
              "CameraBackgroundBrush:0,CameraBackgroundDepthBrush:1,CameraBackgroundColorBrush:2,"
              "CameraBackgroundDepthBrush:1,CameraBackgroundSkyBoxBrush:3");
    EXPECT_EQ(
        evalToString("var cam = zq.Camera.createPerspective(60, 1, 1, 100); var color = kinds[2];"
                     "var before = [cam.getBackgroundBrush() === null || cam.getBackgroundBrush().getBrushType(),"
                     " color instanceof zq.CameraBackgroundDepthBrush];"
                     "cam.setBackgroundBrush(color); var kept = cam.getBackgroundBrush() === color;"
                     "var sky = kinds[4]; sky.setActived(false); var idle = sky.isActived() + '/' + sky.isValid();"
                     "cam.setBackgroundBrush(null); cam.setFrameBufferObject(null); cam.applyFrameBufferObject();"
                     "[before.join(':'), kept, cam.isBrushValid(), idle, zq.Camera.getDefaultViewport(),"
                     " new zq.CameraBackgroundColorBrush().init(), typeof cam.isViewProjectionUpdated(),"
                     " JSON.stringify(cam.unproject({width: 8, height: 8}, {x: 4, y: 4, z: 0}, 'ignored')) ==="
                     " JSON.stringify(cam.unproject({width: 8, height: 8}, {x: 4, y: 4, z: 0}))].join()"),
        "1:true,true,false,false/false,,true,boolean,true");
    // A colour brush set from the script clears the camera's view to its colour.
    clearRenderBindingsView();
    ASSERT_TRUE(
        core()->evalString("cam.setBackgroundBrush(zq.CameraBackgroundBrush.createColorBrush("
                           "{r: 0, g: 0, b: 255, a: 255}, 1)); cam.clearBackground(); cam.setBackgroundBrush(null);"));
    EXPECT_EQ(readRenderBindingsCentre(), (std::vector<uint8_t>{0, 0, 255, 255}));
    const FailureCase cases[] = {
        {"cam.setBackgroundBrush(zq.Node.create())",
         "js_talvik2dx_Camera_setBackgroundBrush : Error processing arguments", true},
        {"cam.setBackgroundBrush(deadBrush)", "Invalid Native Object", true},
        {"cam.setBackgroundBrush()",
         "js_talvik2dx_Camera_setBackgroundBrush : wrong number of arguments: 0, was expecting 1", false},
        {"cam.setScene(undefined)", "js_talvik2dx_Camera_setScene : Error processing arguments", true},
        {"cam.setScene(cam)", "js_talvik2dx_Camera_setScene : Error processing arguments", true},
        // Frame buffers have no script class: nothing but null passes.
        {"cam.setFrameBufferObject(zq.Scene.create())",
         "js_talvik2dx_Camera_setFrameBufferObject : Error processing arguments", true},
        {"cam.setViewport({})", "js_talvik2dx_Camera_setViewport : Error processing arguments", true},
        {"zq.Camera.setDefaultViewport({})", "js_talvik2dx_Camera_setDefaultViewport : Error processing arguments",
         true},
        {"zq.Camera.setDefaultViewport()", "js_talvik2dx_Camera_setDefaultViewport : wrong number of arguments", false},
        {"cam.unproject()", "js_talvik2dx_Camera_unproject : wrong number of arguments: 0, was expecting 1", false},
        {"cam.unproject({width: 1, height: 1}, 'x')", "js_talvik2dx_Camera_unproject : Error processing arguments",
         true},
        {"cam.lookAt({x: 0, y: 0, z: 0}, {x: 0, y: 1, z: 0}, 3)",
         "js_talvik2dx_Camera_lookAt : wrong number of arguments: 3, was expecting 1", false},
        {"zq.CameraBackgroundBrush.createDepthBrush(1, 2)",
         "js_talvik2dx_CameraBackgroundBrush_createDepthBrush : wrong number of arguments", false},
        {"zq.CameraBackgroundBrush.createDepthBrush('deep')",
         "js_talvik2dx_CameraBackgroundBrush_createDepthBrush : Error processing arguments", true},
        {"zq.CameraBackgroundSkyBoxBrush.create('a', 'b', 'c', 'd', 'e', undefined)",
         "js_talvik2dx_CameraBackgroundSkyBoxBrush_create : wrong number of arguments", false},
        {"zq.CameraBackgroundBrush.createSkyboxBrush('a', 'b', 'c', 'd', 'e', undefined)",
         "js_talvik2dx_CameraBackgroundBrush_createSkyboxBrush : Error processing arguments", true},
        {"kinds[3].setDepth(NaN)", "js_talvik2dx_CameraBackgroundDepthBrush_setDepth : Error processing arguments",
         true},
        {"kinds[4].setTexture(zq.Scene.create())",
         "js_talvik2dx_CameraBackgroundSkyBoxBrush_setTexture : Error processing arguments", true},
        {"zq.CameraBackgroundColorBrush.prototype.setColor.call(kinds[3], {r: 0, g: 0, b: 0, a: 0})",
         "js_talvik2dx_CameraBackgroundColorBrush_setColor : Invalid Native Object", true},
    };
    expectFailures(cases);
}

TEST_F(RenderBindings, LightsAreConstructibleAndKeepTheirAngles) {
    EXPECT_EQ(
        evalToString(
            "var spot = new zq.SpotLight(); spot.setInnerAngle(Math.PI / 3);"
            "var dir = zq.DirectionLight.create({x: 0, y: 0, z: -1}, {r: 255, g: 255, b: 255});"
            "var d = dir.getDirection();"
            "[Math.abs(spot.getCosInnerAngle() - 0.5) < 1e-6, Math.abs(spot.getInnerAngle() - Math.PI / 3) < 1e-6,"
            " spot.getLightType(), new zq.PointLight().getLightType(), new zq.DirectionLight().getLightType(),"
            " new zq.AmbientLight().getIntensity(), Math.round(d.x * 1000), Math.round(d.y * 1000),"
            " Math.round(d.z * 1000)].join()"),
        "true,true,2,1,0,1,0,0,-1000");
    const FailureCase cases[] = {
        {"new zq.BaseLight()", "BaseLight : the class has no constructor", false},
        {"zq.SpotLight.create({x: 0, y: 0, z: -1}, {x: 0, y: 0, z: 0}, {r: 1, g: 1, b: 1}, 0.2, 0.4)",
         "js_talvik2dx_SpotLight_create : wrong number of arguments", false},
        {"zq.PointLight.create({x: 0, y: 0, z: 0}, {r: 1, g: 1, b: 1}, NaN)",
         "js_talvik2dx_PointLight_create : Error processing arguments", true},
        {"spot.setIntensity('x')", "js_talvik2dx_BaseLight_setIntensity : Error processing arguments", true},
    };
    expectFailures(cases);
}

TEST_F(RenderBindings, ScriptCompiledShaderDrawsItsUniformColour) {
    setGlobal("vs", "attribute vec4 a_position; void main() { gl_Position = a_position; }");
    setGlobal("fs", "uniform vec4 u_color;\n"
                    "void main() {\n#ifdef ONLY_RED\n gl_FragColor = vec4(u_color.r, 0.0, 0.0, 1.0);\n"
                    "#else\n gl_FragColor = u_color;\n#endif\n}");
    EXPECT_EQ(evalToString("var prog = new zq.GLProgram(); var compiled = prog.initWithString(vs, fs);"
                           "prog.addAttribute('a_position', 0); var linked = prog.link(); prog.updateUniforms();"
                           "prog.use(); var loc = prog.getUniformLocation('u_color');"
                           "prog.setUniformLocationWith4f(loc, 0.0, 1.0, '0', 1);"
                           "[compiled, linked, loc >= 0, Object.keys(prog.getUniform('u_color')).join(':'),"
                           " prog.getUniform('u_color').name, prog.getUniform('nope'), prog.getUniformFlags(),"
                           " prog.getVertexAttrib('a_position')].join()"),
              "true,true,true,location:size:type:name,u_color,,,");
    auto* program = nativeOf<GLProgram>("prog");
    ASSERT_NE(program, nullptr);
    program->use();
    EXPECT_EQ(drawQuadAndReadCentre(), (std::vector<uint8_t>{0, 255, 0, 255}));

    // The defines form compiles the other branch; a later uniform value reaches the draw.
    EXPECT_EQ(
        evalToString("var red = zq.GLProgram.createWithByteArrays(vs, fs, 'ONLY_RED'); red.use();"
                     "red.setUniformLocationWith4f(red.getUniformLocation('u_color'), 1, 1, 1, 1);"
                     "[red instanceof zq.GLProgram, zq.GLProgram.createWithByteArrays('not a shader', fs)].join()"),
        "true,");
    auto* red = nativeOf<GLProgram>("red");
    ASSERT_NE(red, nullptr);
    red->use();
    EXPECT_EQ(drawQuadAndReadCentre(), (std::vector<uint8_t>{255, 0, 0, 255}));

    const FailureCase cases[] = {
        {"prog.initWithString(vs)", "js_talvik2dx_GLProgram_initWithByteArrays : wrong number of arguments", false},
        {"prog.initWithString(vs, fs, '', 1)", "js_talvik2dx_GLProgram_initWithByteArrays : wrong number of arguments",
         false},
        {"prog.addAttribute('a_position')",
         "js_talvik2dx_GLProgram_bindAttribLocation : wrong number of arguments: 1, was expecting 2", false},
        {"prog.setUniformLocationWith1f(loc, undefined)",
         "js_talvik2dx_GLProgram_setUniformLocationWith1f : Error processing arguments", true},
        {"prog.getUniformFlags(1)",
         "js_talvik2dx_GLProgram_getUniformFlags : wrong number of arguments: 1, was expecting 0", false},
        {"prog.getVertexAttrib(undefined)", "js_talvik2dx_GLProgram_getVertexAttrib : Error processing arguments",
         true},
        {"prog.setUniformsForBuiltins('x')",
         "js_talvik2dx_GLProgram_setUniformsForBuiltins : wrong number of arguments", false},
        {"zq.ShaderCache.getInstance().addProgram(5, 'k')",
         "js_talvik2dx_GLProgramCache_addGLProgram : Error processing arguments", true},
    };
    expectFailures(cases);
}

TEST_F(RenderBindings, SharedAndScriptMadeProgramCaches) {
    setGlobal("builtin", GLProgramCache::getBuiltinKey(0));
    EXPECT_EQ(evalToString("var shared = zq.ShaderCache.getInstance(); var own = new zq.ShaderCache();"
                           "var p = zq.GLProgram.createWithFilenames('" TALVIK_FIXTURES_DIR
                           "/materials/shaders/quad.vert',"
                           " '" TALVIK_FIXTURES_DIR "/materials/shaders/color.frag');"
                           "var before = [shared === zq.ShaderCache.getInstance(), own.getProgram(builtin),"
                           " shared.getProgram(builtin) instanceof zq.GLProgram, p instanceof zq.GLProgram];"
                           "own.addProgram(p, 'mine'); var kept = own.getProgram('mine') === p;"
                           "own.addProgram(null, 'mine');"
                           "[before.join(':'), kept, own.getProgram('mine'), shared.getProgram('mine')].join()"),
              "true::true:true,true,,");
}

TEST_F(RenderBindings, MaterialChainsRefuseCyclesAndIndicesAreBounded) {
    // The material file names its shaders relative to the fixtures.
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(TALVIK_FIXTURES_DIR);
    EXPECT_EQ(evalToString("var mat = zq.Material.createWithFilename('materials/crate.material');"
                           "var t = zq.Technique.create(null); var p = zq.Pass.create(t); var q = zq.Pass.create(t);"
                           "[p instanceof zq.RenderState, p.getTopmost(null) === t, t.getTopmost(t),"
                           " zq.Material.createWithFilename('no/such.material'), typeof p.getHash()].join()"),
              "true,true,,,number");
    // The engine reads a pass's parent as its technique and a technique's as its material: other kinds are
    // not linked, and the pass's hash (which reads up the chain) stays sound.
    EXPECT_EQ(evalToString("t.setParent(q); q.setParent(p); var t2 = zq.Technique.create(null); p.setParent(t2);"
                           "[t.getTopmost(null) === t, q.getTopmost(null) === t, p.getTopmost(null) === t2,"
                           " typeof p.getHash()].join()"),
              "true,true,true,number");
    if (evalToBool("mat !== null")) {
        // A parent that leads back to the child is not linked; a walk up the chain still ends.
        EXPECT_EQ(evalToString("var m2 = mat.clone(); t.setParent(m2); m2.setParent(t); m2.setParent(m2);"
                               "var refused = m2.getTopmost(null) === m2 && t.getTopmost(null) === m2;"
                               "m2.setParent(mat); [refused, t.getTopmost(null) === mat].join()"),
                  "true,true");
        EXPECT_EQ(evalToString("var techs = mat.getTechniques();"
                               "[techs.length === mat.getTechniqueCount(), techs[0] === mat.getTechniques()[0],"
                               " mat.getTechniqueByIndex(99), mat.getTechniqueByIndex(-1),"
                               " techs[0].getPassByIndex(techs[0].getPassCount()), mat.getTechnique().getName(),"
                               " (mat.setTechnique('unknown'), mat.getTechnique().getName()),"
                               " techs[0].getPasses()[0].getTopmost(null) === mat].join()"),
                  "true,true,,,,lit,lit,true");
    } else {
        ADD_FAILURE() << "the fixture material did not load";
    }
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    const FailureCase cases[] = {
        {"new zq.Pass()", "Constructor for the requested class is not available, please refer to the API reference.",
         false},
        {"new zq.Material()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"p.bind('x')", "js_talvik2dx_Pass_bind : wrong number of arguments", false},
        {"zq.Material.createWithGLStateProgram()",
         "js_talvik2dx_Material_createWithGLStateProgram : wrong number of arguments", false},
        {"t.setParent(zq.Node.create())", "js_talvik2dx_RenderState_setParent : Error processing arguments", true},
        {"t.addPass(t)", "js_talvik2dx_Technique_addPass : Error processing arguments", true},
        {"zq.RenderState.prototype.getName.call(zq.Node.create())",
         "js_talvik2dx_RenderState_getName : Invalid Native Object", true},
    };
    expectFailures(cases);
}

// What a script makes and keeps outside the scene lives on through its own retain, and ends with its release.
TEST_F(RenderBindings, ScriptMadeObjectsOutliveTheirFrameWhenRetained) {
    const char* const makers[] = {
        "new zq.TextureCache()",
        "new zq.ShaderCache()",
        "zq.Animation.createWithAnimationFrames()",
        "zq.SpriteFrame.createWithTexture(new zq.Texture2D(), {x: 0, y: 0, width: 1, height: 1})",
    };
    for (const char* maker : makers) {
        ASSERT_TRUE(core()->evalString(
            (std::string("var kept = ") + maker + "; kept.retain(); var dropped = " + maker + ";").c_str()))
            << maker;
        drainPool();
        EXPECT_EQ(evalToString("[__isObjectValid(kept), __isObjectValid(dropped)].join()"), "true,false") << maker;
        evalToString("kept.release()");
        EXPECT_EQ(evalToString("__isObjectValid(kept)"), "false") << maker;
    }
}

// Scripts cannot keep a parent alive: a freed parent unlinks its passes, whichever way they were linked, so
// walking up from them never reaches freed memory.
TEST_F(RenderBindings, AFreedParentLeavesNoLinkBehind) {
    ASSERT_TRUE(core()->evalString("var t = zq.Technique.create(null); var made = zq.Pass.create(t);"
                                   "var linked = zq.Pass.create(null); linked.setParent(t);"));
    // Held from here, as an engine container would hold them.
    auto* made = nativeOf<talvik2d::Pass>("made");
    auto* linked = nativeOf<talvik2d::Pass>("linked");
    ASSERT_TRUE(made && linked);
    made->retain();
    linked->retain();
    EXPECT_EQ(evalToString("[made.getTopmost(null) === t, linked.getTopmost(null) === t].join()"), "true,true");
    drainPool();
    EXPECT_EQ(evalToString("[made.getTopmost(null) === made, linked.getTopmost(null) === linked,"
                           " typeof linked.getHash(), typeof made.getHash()].join()"),
              "true,true,number,number");
    made->release();
    linked->release();
}

TEST_F(RenderBindings, AsyncImageLoadsCallBackLaterOrAtOnce) {
    const std::string red = std::string(TALVIK_FIXTURES_DIR) + "/materials/red.png";
    Director::getInstance()->getTextureCache()->removeTextureForKey(red);
    setGlobal("red", red);
    setGlobal("green", std::string(TALVIK_FIXTURES_DIR) + "/materials/green.png");
    EXPECT_EQ(evalToString("var tc = new zq.TextureCache(), got = [], late = [];"
                           "tc.addImageAsync(red, function (t) { got.push(this === tc, t instanceof zq.Texture2D,"
                           " t && t.getPixelsWide() > 0); });"
                           "tc.addImageAsync(green, function (t) { late.push(t); }); tc.unbindImageAsync(green);"
                           "got.length"),
              "0");
    int frames = 0;
    ASSERT_TRUE(framesUntil("got.length > 0", &frames));
    EXPECT_GE(frames, 1);
    EXPECT_EQ(evalToString("got.join()"), "true,true,true");
    // Cached and missing files call back before the call returns.
    EXPECT_EQ(
        evalToString("var now = []; tc.addImageAsync(red, function (t) { now.push(t === tc.getTextureForKey(red)); });"
                     "tc.addImageAsync('no/such.png', function (t) { now.push(t); });"
                     "var unused = tc.addImageAsync(red, null);"
                     "now.join() + '|' + (tc.addImage(red) === tc.addImage(red)) + '|' + tc.getTextureFilePath(null)"),
        "true,|true|");
    ASSERT_TRUE(framesUntil("tc.getTextureForKey(green) !== null", &frames));
    EXPECT_EQ(evalToInt("late.length"), 0);
    // The script's cache is its own.
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(red), nullptr);
    const FailureCase cases[] = {
        {"tc.addImageAsync(red)",
         "js_talvik2dx_TextureCache_addImageAsync : wrong number of arguments: 1, was expecting 2", false},
        {"tc.addImageAsync(undefined, function () { now.push('called'); })",
         "js_talvik2dx_TextureCache_addImageAsync : Error processing arguments", true},
        {"tc.addImage(5, 'key')", "js_talvik2dx_TextureCache_addImage : wrong number of arguments", false},
        {"tc.addImage()", "js_talvik2dx_TextureCache_addImage : wrong number of arguments", false},
        {"tc.removeTexture(zq.Node.create())", "js_talvik2dx_TextureCache_removeTexture : Error processing arguments",
         true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("tc.waitForQuit(); now.length + ',' + typeof zq.TextureCache.getInstance"), "2,undefined");
}

} // namespace
