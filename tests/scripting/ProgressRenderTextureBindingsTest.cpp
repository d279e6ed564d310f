// The generated progress, protected-node, render-texture, camera and spline bindings on real engine
// objects, the hand-written saveToFile, and actions run on targets of the wrong kind.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DirectorBindingsFixture.h"
#include "device/Image.h"
#include "device/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using scripttest::FailureCase;
using scripttest::ResultCase;

namespace {

class ProgressRenderTextureBindings : public scripttest::DirectorBindings {
protected:
    void SetUp() override {
        scripttest::DirectorBindings::SetUp();
        ASSERT_TRUE(core()->evalString("var node = zq.Node.create(); director.getRunningScene().addChild(node);"));
    }
    template <class T> T* nativeOf(const char* expression) {
        JS::RootedValue value(cx());
        if (!core()->evalString(expression, &value) || !value.isObject()) return nullptr;
        talvik2d::JSBProxy* proxy = talvik2d::jsb_proxy_for_js(&value.toObject());
        return proxy ? dynamic_cast<T*>(static_cast<talvik2d::Ref*>(proxy->native)) : nullptr;
    }
};

TEST_F(ProgressRenderTextureBindings, ProgressTimerAndItsActions) {
    const ResultCase cases[] = {
        {"zq.ProgressTo.create('2', 100)._className", "ProgressTo"},
        {"new zq.ProgressFromTo().initWithDuration(1, 0, 100)", "true"},
        {"var p = new zq.ProgressTo(); p._className + ' ' + p.initWithDuration(2, 50)", "ProgressTo true"},
        {"zq.ActionTween.create(1, 5, 0, 200)._className", "ActionTween"},
        {"var t = zq.ProgressTimer.create(null); t.setBarChangeRate({x: 2, y: 0}); t.setMidpoint({x: 2, y: 0});"
         " var r = t.getBarChangeRate(), m = t.getMidpoint(); [r.x, r.y, m.x, m.y].join()",
         "2,0,1,0"},
        {"var t = zq.ProgressTimer.create(null); t.setPercentage(150); t.getPercentage()", "100"},
        {"var t = zq.ProgressTimer.create(null); t.setReverseDirection('a'); var a = t.isReverseDirection();"
         " t.setReverseDirection(0); a + ' ' + t.isReverseDirection()",
         "true false"},
        {"var t = zq.ProgressTimer.create(null); t.setType(1); t.getType() + ' ' + t.getSprite()", "1 null"},
        {"var X = zq.ProgressTimer.extend({}); var x = new X(); x.initWithSprite(null) + ' ' + x._className",
         "true ProgressTimer"},
    };
    expectResults(cases);

    // On a timer the actions run its percentage; on any other node they do nothing.
    ASSERT_TRUE(core()->evalString(
        "var timer = zq.ProgressTimer.create(null); director.getRunningScene().addChild(timer);"
        "timer.runAction(zq.ProgressFromTo.create(1, 0, 80));"
        "node.runAction(zq.ProgressTo.create(1, 50)); node.runAction(zq.ProgressFromTo.create(1, 10, 90));"
        "node.runAction(zq.ActionTween.create(1, 'width', 0, 10)); gridNode.runAction(zq.ProgressTo.create(1, 5));"));
    frames(8);
    EXPECT_EQ(evalToString("timer.getPercentage() + ' ' + node.getNumberOfRunningActions() + ' ' +"
                           " node.getContentSize().width"),
              "80 0 0");

    const FailureCase failures[] = {
        {"zq.ProgressTo.create(1)", "js_talvik2dx_ProgressTo_create : wrong number of arguments", false},
        {"new zq.ProgressFromTo().initWithDuration(1, 0)",
         "js_talvik2dx_ProgressFromTo_initWithDuration : wrong number of arguments: 2, was expecting 3", false},
        {"zq.ActionTween.create(1, 'k', 'x', 1)", "js_talvik2dx_ActionTween_create : Error processing arguments", true},
        {"zq.ActionTween.create(1, null, 0, 1)", "js_talvik2dx_ActionTween_create : Error processing arguments", true},
        {"new zq.ActionTween()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"zq.ProgressTimer.create(3)", "js_talvik2dx_ProgressTimer_create : Error processing arguments", true},
        {"zq.ProgressTimer.create(null).setReverseDirection()",
         "js_talvik2dx_ProgressTimer_setReverseDirection : wrong number of arguments", false},
        {"zq.ProgressTimer.create(null).setPercentage(NaN)",
         "js_talvik2dx_ProgressTimer_setPercentage : Error processing arguments", true},
        {"zq.ProgressTimer.create({})", "Invalid Native Object", true},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("typeof zq.ActionTween.extend"), "function");
}

TEST_F(ProgressRenderTextureBindings, ProtectedChildrenStayOutOfTheOrdinaryList) {
    ASSERT_TRUE(
        core()->evalString("var holder = zq.ProtectedNode.create(); director.getRunningScene().addChild(holder);"
                           "function child(tag) { var c = zq.Node.create();"
                           " c.runAction(zq.MoveBy.create(10, {x: 1, y: 0})); holder.addProtectedChild(c, 0, tag);"
                           " return c; }"
                           "var kept = child(7), dropped = child(8);"));
    const ResultCase cases[] = {
        {"(holder.getProtectedChildByTag(7) === kept) + ' ' + holder.getChildrenCount()", "true 0"},
        {"holder.getProtectedChildByTag(9)", "null"},
        // The tag alone removes with cleanup (the child's actions stop); false keeps them.
        {"holder.removeProtectedChildByTag(7, false); holder.removeProtectedChildByTag(8);"
         " kept.getNumberOfRunningActions() + ' ' + dropped.getNumberOfRunningActions() + ' ' +"
         " holder.getProtectedChildByTag(7)",
         "1 0 null"},
        {"var s = new zq.Sprite(); holder.addProtectedChild(s, 1); holder.reorderProtectedChild(s, 3);"
         " holder.getProtectedChildByTag(-1) === s",
         "true"},
        {"holder.removeAllProtectedChildrenWithCleanup(true); holder.getProtectedChildByTag(-1)", "null"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"holder.addProtectedChild(kept, 'x')",
         "js_talvik2dx_ProtectedNode_addProtectedChild : wrong number of arguments", false},
        {"holder.addProtectedChild(kept, 1, 2, 3)",
         "js_talvik2dx_ProtectedNode_addProtectedChild : wrong number of arguments", false},
        {"holder.addProtectedChild({})", "Invalid Native Object", true},
        {"holder.removeProtectedChildByTag()",
         "js_talvik2dx_ProtectedNode_removeProtectedChildByTag : wrong number of arguments: 0, was expecting 1", false},
        {"holder.reorderProtectedChild(5, 'x')",
         "js_talvik2dx_ProtectedNode_reorderProtectedChild : Error processing arguments", true},
        {"zq.ProtectedNode.create(1)", "js_talvik2dx_ProtectedNode_create : wrong number of arguments", false},
    };
    expectFailures(failures);
    // Removed without cleanup, the child still runs its move (and the manager holds it) until stopped.
    ASSERT_TRUE(core()->evalString("kept.stopAllActions();"));
}

TEST_F(ProgressRenderTextureBindings, RenderTextureClearsReadsBackAndSaves) {
    const ResultCase cases[] = {
        {"var rt = zq.RenderTexture.create(16, 8); var s = rt.getSprite(); (s === rt.getSprite()) + ' ' +"
         " s.getContentSize().width + 'x' + s.getContentSize().height",
         "true 16x8"},
        {"var rt = zq.RenderTexture.create(4, 4, 2); rt.setClearColor({r: 255, g: 0, b: 0, a: 255});"
         " var c = rt.getClearColor(); [c.r, c.g, c.b, c.a].join()",
         "255,0,0,255"},
        {"var rt = zq.RenderTexture.create(4, 4); rt.setClearDepth(0.5); try { rt.setClearDepth(NaN); } catch (e) {}"
         " rt.getClearDepth()",
         "0.5"},
        {"var rt = zq.RenderTexture.create(4, 4); rt.setClearFlags(0xFFFFFFFF); rt.setClearStencil(-3);"
         " rt.getClearFlags() + ' ' + rt.getClearStencil()",
         "4294967295 -3"},
        {"new zq.RenderTexture().initWithWidthAndHeight(8, 8, 2)", "true"},
        // The fourth argument is the depth-stencil buffer's format; unknown formats are refused.
        {"zq.RenderTexture.create(4, 4, 2, 0x88F0)._className", "RenderTexture"},
        {"zq.RenderTexture.create(4, 4, 2, 12345) + ' ' + zq.RenderTexture.create(4, 4, 99)", "null null"},
    };
    expectResults(cases);

    // Without initWithWidthAndHeight there is no frame buffer: nothing is drawn or cleared, not even the screen.
    ASSERT_TRUE(core()->evalString("var bare = new zq.RenderTexture(); director.getRunningScene().addChild(bare);"
                                   "bare.setAutoDraw(true); bare.begin(); bare.end(); bare.beginWithClear(1, 0, 0, 1);"
                                   "bare.end(); bare.clear(1, 0, 0, 1); bare.clearDepth(1); bare.clearStencil(0);"));
    frames(1);
    EXPECT_EQ(evalToString("bare.newImage()"), "null");
    const testkit::RgbaImage screen = target->read();
    EXPECT_EQ(screen.pixels[0], 0) << "the screen was cleared through a render texture without frame buffer";

    // Cleared red in one frame, read back after it.
    ASSERT_TRUE(core()->evalString("var red = zq.RenderTexture.create(8, 8); red.retain();"
                                   "red.beginWithClear(1, 0, 0, 1); red.end();"));
    frames(1);
    auto* image = nativeOf<talvik2d::Image>("var image = red.newImage(); image");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 8);
    const unsigned char* px = image->getData();
    EXPECT_EQ(std::vector<int>({px[0], px[1], px[2], px[3]}), std::vector<int>({255, 0, 0, 255}));
    // The image is the pool's like a creator's result: it dies with the frame unless retained.
    drainPool();
    EXPECT_EQ(thrownMessage("image.getWidth()"), "js_talvik2dx_Image_getWidth : Invalid Native Object");

    // saveToFile writes after the frame's drawing and then calls back with the render texture and the path.
    const std::string previousWritable = talvik2d::FileUtils::getInstance()->getWritablePath();
    talvik2d::FileUtils::getInstance()->setWritablePath(path(""));
    // Hard links to a file of the user's at the name and at the name a save once wrote first: replaced, never
    // written through.
    const std::string users("\0the user's own file", 20);
    { std::ofstream(path("users-file"), std::ios::binary) << users; }
    for (const char* name : {"shot.png", "shot.png.saving"})
        ASSERT_EQ(::link(path("users-file").c_str(), path(name).c_str()), 0) << name;
    ASSERT_TRUE(core()->evalString("var saved = []; red.saveToFile('shot.png', 'no', function (t, p) {"
                                   " saved.push(t === red, p.slice(-8)); });"));
    frames(1);
    talvik2d::FileUtils::getInstance()->setWritablePath(previousWritable);
    EXPECT_EQ(evalToString("saved.join()"), "true,shot.png");
    struct stat info {};
    EXPECT_EQ(stat(path("shot.png").c_str(), &info), 0);
    EXPECT_GT(info.st_size, 0);
    EXPECT_EQ(info.st_nlink, 1u);
    std::ifstream usersFile(path("users-file"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(usersFile), {}), users);

    const FailureCase failures[] = {
        {"red.saveToFile()", "js_talvik2dx_RenderTexture_saveToFile : wrong number of arguments", false},
        {"red.saveToFile('a.png', undefined, true, function () {})",
         "js_talvik2dx_RenderTexture_saveToFile : wrong number of arguments", false},
        {"zq.RenderTexture.prototype.saveToFile.call(node, 'a.png')",
         "js_talvik2dx_RenderTexture_saveToFile : Invalid Native Object", true},
        {"zq.RenderTexture.create(1)", "js_talvik2dx_RenderTexture_create : wrong number of arguments", false},
        {"zq.RenderTexture.create(NaN, 4)", "js_talvik2dx_RenderTexture_create : wrong number of arguments", false},
        {"zq.RenderTexture.create(1, 2, 3, 4, 5)", "js_talvik2dx_RenderTexture_create : wrong number of arguments",
         false},
        {"red.beginWithClear(1, 0, 0)", "js_talvik2dx_RenderTexture_beginWithClear : wrong number of arguments", false},
        {"red.beginWithClear(1, 0, 0, NaN)", "js_talvik2dx_RenderTexture_beginWithClear : wrong number of arguments",
         false},
        {"red.newImage(true, 1)", "js_talvik2dx_RenderTexture_newImage : wrong number of arguments: 2, was expecting 0",
         false},
        {"red.setSprite({})", "Invalid Native Object", true},
        {"red.setSprite(4)", "js_talvik2dx_RenderTexture_setSprite : Error processing arguments", true},
    };
    expectFailures(failures);
    ASSERT_TRUE(core()->evalString("red.release();"));
}

// A clipping node drawn into a render texture clips only when the texture has a stencil: its format names give
// one (zq.RenderTexture.DEPTH24_STENCIL8), create(w, h) has none and draws the content whole.
TEST_F(ProgressRenderTextureBindings, AClipDrawnIntoATextureWithAStencilClips) {
    EXPECT_EQ(evalToString("[zq.RenderTexture.RGBA8888, zq.RenderTexture.NO_DEPTH_STENCIL,"
                           " zq.RenderTexture.DEPTH24_STENCIL8].join()"),
              std::to_string(static_cast<int>(talvik2d::Texture2D::PixelFormat::RGBA8888)) + ",0," +
                  std::to_string(GL_DEPTH24_STENCIL8_OES));
    // The left half of a 16 x 16 red square passes the stencil.
    const std::string drawClip =
        "function drawClip(rt) {"
        "  var stencil = zq.DrawNode.create();"
        "  stencil.drawSolidRect({x: 0, y: 0}, {x: 8, y: 16}, {r: 1, g: 1, b: 1, a: 1});"
        "  var clip = zq.ClippingNode.create(stencil);"
        "  clip.addChild(zq.LayerColor.create({r: 255, g: 0, b: 0, a: 255}, 16, 16));"
        "  rt.retain(); rt.beginWithClear(0, 0, 0, 0); clip.visit(); rt.end(); return rt;"
        "}"
        "var withStencil = drawClip(zq.RenderTexture.create(16, 16, zq.RenderTexture.RGBA8888,"
        "                                                   zq.RenderTexture.DEPTH24_STENCIL8));"
        "var without = drawClip(zq.RenderTexture.create(16, 16));";
    ASSERT_TRUE(core()->evalString(drawClip.c_str()));
    frames(1);
    for (const auto& [texture, rightHalf] : {std::pair{"withStencil", 0}, std::pair{"without", 255}}) {
        SCOPED_TRACE(texture);
        const std::string read = std::string("var image = ") + texture + ".newImage(); image";
        auto* image = nativeOf<talvik2d::Image>(read.c_str());
        ASSERT_NE(image, nullptr);
        const unsigned char* row = image->getData() + 8 * 16 * 4; // a middle row
        EXPECT_EQ(row[2 * 4], 255) << "left half";
        EXPECT_EQ(row[13 * 4], rightHalf) << "right half";
    }
    ASSERT_TRUE(core()->evalString("withStencil.release(); without.release();"));
}

TEST_F(ProgressRenderTextureBindings, CameraAndSplineActionsBeforeTheyStart) {
    const ResultCase cases[] = {
        {"var u = new zq.ActionCamera().getUp(); [u.x, u.y, u.z].join()", "0,1,0"},
        {"new zq.ActionCamera().getEye().z", "1.1920928955078125e-7"},
        // Without a target the setters only store.
        {"var c = new zq.ActionCamera(); c.setEye({x: 0, y: 0, z: 10}); var a = c.getEye().z; c.setEye(0, 0, 12);"
         " c.setCenter({x: 1, y: 2, z: 3}); c.setUp({x: 0, y: 0, z: 1}); a + ' ' + c.getEye().z + ' ' +"
         " c.getCenter().y",
         "10 12 2"},
        {"var o = zq.OrbitCamera.create(2, 1, 0, 0, 180, 0, 0); o.update(0.5); o.getDuration()", "2"},
        {"var s = new zq.CardinalSplineTo(); s.updatePosition({x: 1, y: 1}); s.getPoints()", "null"},
        {"var hit = 0; var f = zq.CallFunc.create(function (n) { hit++; }); f.execute(); hit", "0"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"new zq.ActionCamera().setEye(0, 0)", "js_talvik2dx_ActionCamera_setEye : wrong number of arguments", false},
        {"new zq.ActionCamera().setEye(1, 2, 'a')", "js_talvik2dx_ActionCamera_setEye : wrong number of arguments",
         false},
        {"new zq.ActionCamera().setCenter()",
         "js_talvik2dx_ActionCamera_setCenter : wrong number of arguments: 0, was expecting 1", false},
        {"zq.OrbitCamera.create(2, 1, 0, 0, 180, 0)", "js_talvik2dx_OrbitCamera_create : wrong number of arguments",
         false},
        {"zq.OrbitCamera.create(2, 1, 0, 0, 180, 0, 0).sphericalRadius({}, {}, {})",
         "js_talvik2dx_OrbitCamera_sphericalRadius : Error processing arguments", true},
        {"zq.OrbitCamera.create(2, 1, 0, 0, 180, 0, 0).sphericalRadius()",
         "js_talvik2dx_OrbitCamera_sphericalRadius : wrong number of arguments: 0, was expecting 3", false},
        {"new zq.CatmullRomBy()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
    };
    expectFailures(failures);
}

} // namespace
