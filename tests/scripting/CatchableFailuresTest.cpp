// A binding that fails raises an error the script can catch: a native that gave up with nothing pending ended
// the calling script without a word (its catch never ran, the rest of the function was skipped) and left an
// async function that met it unsettled.
#include "CoreModuleFixture.h"

#include <string>

#include "app/BindingModules.h"
#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/timeline/SkeletonNode.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using namespace talvik2d;

namespace {

// The host as the player boots it: every module in its order, then the boot script.
class CatchableFailures : public scripttest::GeneratedBindings {
protected:
    void registerModules() override {
        for (RegistrationCallback callback : bindingModules()) core()->addRegistrationCallback(callback);
    }
    // Natives whose names came from a file that is no UTF-8: md (a movement), ad (an animation with such a
    // movement name) and sk (a skeleton with such a bone).
    void SetUp() override {
        scripttest::GeneratedBindings::SetUp();
        const std::string bad = "walk\xff";
        nativeOf<talvikstudio::MovementData>("var md = zqs.MovementData.create(); md")->name = bad;
        auto* movement = nativeOf<talvikstudio::MovementData>("zqs.MovementData.create()");
        nativeOf<talvikstudio::AnimationData>("var ad = zqs.AnimationData.create(); ad")
            ->movementDataDic.insert(bad, movement);
        nativeOf<timeline::BoneNode>("var sk = zqs.SkeletonNode.create(); sk.retain(); var bone ="
                                     " zqs.BoneNode.create(); sk.addChild(bone); bone")
            ->setName(bad);
    }
    void TearDown() override {
        core()->evalString("sk.release();");
        scripttest::GeneratedBindings::TearDown();
    }
    template <class T> T* nativeOf(const std::string& expression) {
        JS::RootedValue value(cx());
        if (!core()->evalString(expression.c_str(), &value) || !value.isObject()) return nullptr;
        JSBProxy* proxy = jsb_proxy_for_js(&value.toObject());
        T* native = proxy ? dynamic_cast<T*>(static_cast<Ref*>(proxy->native)) : nullptr;
        EXPECT_NE(native, nullptr) << expression;
        return native;
    }
};

struct Case {
    const char* statement;
    const char* caught; // the error's name and message
};

const Case kCases[] = {
    {"new XMLHttpRequest().send(5)", "TypeError: XMLHttpRequest.send : argument 1 is not a text or a byte view"},
    {"new XMLHttpRequest().send({})", "TypeError: XMLHttpRequest.send : argument 1 is not a text or a byte view"},
    {"new XMLHttpRequest().setRequestHeader('Accept')", "Error: invalid call: setRequestHeader"},
    {"new XMLHttpRequest().getResponseHeader()", "Error: invalid call: getResponseHeader"},
    {"new XMLHttpRequest().getResponseHeader(5)",
     "TypeError: XMLHttpRequest.getResponseHeader : argument 1 is not a text"},
    {"new JavaScriptObjCBridge().callStaticMethod('Probe')",
     "Error: js_talvik2dx_JSObjCBridge : wrong number of arguments: 1, was expecting 2"},
    {"zq._Reader.create().getAnimationManager().setCompletedAnimationCallback()",
     "Error: js_talvik2dx_ZQBAnimationManager_setCompletedAnimationCallback : wrong number of arguments: 0, was "
     "expecting 1"},
    {"zqs.PositionFrame.create().setEasingParams(5)",
     "Error: js_talvik2dx_studio_Frame_setEasingParams : Error processing arguments"},
    {"zqs.PositionFrame.create().setEasingParams({length: 1, 0: 2})",
     "Error: js_talvik2dx_studio_Frame_setEasingParams : Error processing arguments"},
    {"zqs.ContourData.create().vertextList = 5", "Error: js_set_ContourData_vertexList : Error processing arguments"},
    {"zqs.TextureData.create().contourDataList = {}",
     "Error: js_set_TextureData_contourDataList : Error processing arguments"},
    {"zq.Label.createWithTTF({fontFilePath: 'res/none.ttf'})",
     "Error: js_talvik2dx_Label_createWithTTF : wrong number of arguments"},
    {"new zq.EventTouch().setTouches(5)", "Error: js_talvik2dx_EventTouch_setTouches : Error processing arguments"},
    {"cp.recenterPoly([0, 0, 1, 0, 1, 1])", "Error: cp.recenterPoly is not available"},
    {"zq.PhysicsSprite.create()", "Error: JSPROXY_ZQPhysicsSprite_spriteWithFile_rect__static : wrong number of "
                                  "arguments"},
    {"zq.PhysicsSprite.createWithSpriteFrameName({})", "Error: Error processing arguments"},
    {"new zq.Configuration()", "Error: Configuration : the class has no constructor"},
    {"new jsb.AudioEngine()", "Error: AudioEngine : the class has no constructor"},
    {"md.name", "Error: js_get_MovementData_name : a text is not valid UTF-8"},
    {"ad.movementDataDic", "Error: js_get_AnimationData_movementDataDic : a text is not valid UTF-8"},
    {"sk.getAllSubBonesMap()", "Error: js_talvik2dx_studio_SkeletonNode_getAllSubBonesMap : a text is not valid UTF-8"},
};

// Each row inside try/catch in a function: the catch sees the error and the function goes on to its end.
TEST_F(CatchableFailures, EachFailureIsCaughtAndTheFunctionGoesOn) {
    for (const Case& c : kCases) {
        std::string result;
        captureLog([&] {
            result = evalToString(std::string("(function () { var seen = 'no error';"
                                              " try { ") +
                                  c.statement +
                                  "; } catch (e) { seen = 'caught ' + e.name + ': ' + e.message; }"
                                  " return seen + ' / went on'; })()");
        });
        EXPECT_EQ(result, std::string("caught ") + c.caught + " / went on") << c.statement;
        EXPECT_EQ(takeError(), "<none>") << c.statement;
    }
}

// After an await the failure rejects the async function's promise, which settles with the error.
TEST_F(CatchableFailures, AnAsyncFunctionThatFailsAfterAnAwaitRejects) {
    captureLog([&] {
        ASSERT_TRUE(core()->evalString("var settled = 'pending';"
                                       "(async function () { await null; new XMLHttpRequest().send(5); })()"
                                       ".then(function () { settled = 'fulfilled'; },"
                                       " function (e) { settled = 'rejected ' + e.name + ': ' + e.message; });"));
    });
    EXPECT_EQ(evalToString("settled"),
              "rejected TypeError: XMLHttpRequest.send : argument 1 is not a text or a byte view");
}

} // namespace
