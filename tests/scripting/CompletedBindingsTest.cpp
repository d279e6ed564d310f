// Bindings the function lists asked for: the director's blending and depth switches, the sprite's rotation
// skews and child removal, the listeners' and the sprite-frame cache's init, the sprite frame's five-argument
// forms, and the count messages that report no counts.
#include <GLES2/gl2.h>

#include "DirectorBindingsFixture.h"
#include "scene/graph/SpriteFrameCache.h"

using scripttest::DirectorBindings;
using scripttest::FailureCase;
using scripttest::ResultCase;

namespace {

class CompletedBindings : public DirectorBindings {
protected:
    void TearDown() override {
        talvik2d::SpriteFrameCache::getInstance()->removeSpriteFrames();
        DirectorBindings::TearDown();
    }
    GLint blendState() {
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        return glIsEnabled(GL_BLEND) ? (src == GL_ONE && dst == GL_ONE_MINUS_SRC_ALPHA ? 2 : 1) : 0;
    }
};

TEST_F(CompletedBindings, DirectorSwitchesBlendingAndTheDepthTestInGL) {
    ASSERT_TRUE(core()->evalString("director.setDepthTest(1);"));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    ASSERT_TRUE(core()->evalString("director.setDepthTest(0);"));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    ASSERT_TRUE(core()->evalString("director.setAlphaBlending(false);"));
    EXPECT_EQ(blendState(), 0);
    ASSERT_TRUE(core()->evalString("director.setAlphaBlending({});"));
    EXPECT_EQ(blendState(), 2);
    const FailureCase cases[] = {
        {"director.setAlphaBlending()",
         "js_talvik2dx_Director_setAlphaBlending : wrong number of arguments: 0, was expecting 1", false},
        {"director.setDepthTest(1, 2)",
         "js_talvik2dx_Director_setDepthTest : wrong number of arguments: 2, was expecting 1", false},
    };
    expectFailures(cases);
}

TEST_F(CompletedBindings, SpritesListenersAndTheFrameCache) {
    const std::string sheet = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res/sheet.png";
    ASSERT_TRUE(core()->evalString(("var IMAGE = '" + sheet + "';").c_str()));
    const ResultCase results[] = {
        {"var s = new zq.Sprite(); s.init(); s.setRotationSkewX(30); [s.getRotationX(), s.getRotationY()].join()",
         "30,0"},
        {"s.setRotationSkewY(-15); [s.getRotationX(), s.getRotationY()].join()", "30,-15"},
        {"var kid = new zq.Node(); s.addChild(kid); s.addChild(new zq.Node()); s.removeAllChildrenWithCleanup(true);"
         "[s.getChildrenCount(), kid.getParent()].join()",
         "0,"},
        // A listener made with new is filed under its kind once init ran; without callbacks only the mouse's is available.
        {"['Keyboard', 'Mouse', 'Focus', 'TouchAllAtOnce', 'TouchOneByOne'].map(function (kind) {"
         " var l = new zq['EventListener' + kind](); return l.init() + '/' + l.checkAvailable(); }).join()",
         "true/false,true/true,true/false,true/false,true/false"},
        {"zq.SpriteFrameCache.getInstance().init()", "true"},
        // The five-argument forms: a rectangle in pixels, the rotated flag, the offset and the untrimmed size.
        {"var tex = director.getTextureCache().addImage(IMAGE); var r = {x: 0, y: 0, width: 8, height: 6};"
         "var f = zq.SpriteFrame.createWithTexture(tex, r, true, {x: 1, y: 2}, {width: 10, height: 12});"
         "[f.isRotated(), JSON.stringify(f.getOffsetInPixels()), JSON.stringify(f.getOriginalSizeInPixels())].join()",
         R"(true,{"x":1,"y":2},{"width":10,"height":12})"},
        {"var g = zq.SpriteFrame.create(IMAGE, r, false, {x: 3, y: 0}, {width: 8, height: 6});"
         "[g.isRotated(), g.getOffsetInPixels().x, g.getTexture() === tex].join()",
         "false,3,true"},
        {"var h = new zq.SpriteFrame(); [h.initWithTexture(tex, r, true, {x: 0, y: 4}, {width: 8, height: 6}),"
         " h.getOffsetInPixels().y, new zq.SpriteFrame().initWithTextureFilename(IMAGE, r, true, {x: 0, y: 0},"
         " {width: 8, height: 6})].join()",
         "true,4,true"},
    };
    expectResults(results);
    const FailureCase failures[] = {
        {"new zq.EventListenerMouse().init(1)",
         "js_talvik2dx_EventListenerMouse_init : wrong number of arguments: 1, was expecting 0", false},
        {"s.setRotationSkewX(NaN)", "js_talvik2dx_Sprite_setRotationSkewX : Error processing arguments", true},
        {"s.removeAllChildrenWithCleanup()",
         "js_talvik2dx_Sprite_removeAllChildrenWithCleanup : wrong number of arguments: 0, was expecting 1", false},
        // Two forms (two or five arguments): other counts and failed conversions report no counts.
        {"zq.SpriteFrame.create(IMAGE, r, false, {x: 0, y: 0})",
         "js_talvik2dx_SpriteFrame_create : wrong number of arguments", false},
        {"new zq.SpriteFrame().initWithTexture(tex, r, true, 5, {width: 1, height: 1})",
         "js_talvik2dx_SpriteFrame_initWithTexture : wrong number of arguments", false},
    };
    expectFailures(failures);
}

TEST_F(CompletedBindings, GettersThatReportWrongCountsWithoutCounts) {
    ASSERT_TRUE(core()->evalString("var n = new zq.Node();"
                                   "var anim = zq.Animate.create(zq.Animation.createWithAnimationFrames());"
                                   "var aim = zq.TargetedAction.create(n, zq.DelayTime.create(1));"));
    const FailureCase cases[] = {
        {"n.getChildren(1)", "js_talvik2dx_Node_getChildren : wrong number of arguments", false},
        {"n.getParent(1)", "js_talvik2dx_Node_getParent : wrong number of arguments", false},
        {"n.getScheduler(1)", "js_talvik2dx_Node_getScheduler : wrong number of arguments", false},
        {"n.getPosition(1)", "js_talvik2dx_Node_getPosition : wrong number of arguments", false},
        {"anim.getAnimation(1)", "js_talvik2dx_Animate_getAnimation : wrong number of arguments", false},
        {"aim.getForcedTarget(1)", "js_talvik2dx_TargetedAction_getForcedTarget : wrong number of arguments", false},
        // Their neighbours keep the counted form.
        {"n.getChildrenCount(1)", "js_talvik2dx_Node_getChildrenCount : wrong number of arguments: 1, was expecting 0",
         false},
    };
    expectFailures(cases);
}

} // namespace
