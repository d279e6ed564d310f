// Text input in a headless run: the offscreen view is the platform view a window falls back to, so a tap
// on an edit box or a text field takes the keyboard there, and keys typed into that view reach the control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OffscreenGLView.h"
#include "device/linux/ZQEAGLView.h"
#include "kit/GLTestContext.h"
#include "kit/KeyboardRecorder.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/graph/Scene.h"
#include "widgets/EditBox.h"
#include "widgets/EditBoxImpl.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/TextField.h"

using namespace talvik2d;
using Calls = std::vector<std::string>;

namespace {

class HeadlessBoxDelegate : public ui::EditBoxDelegate {
public:
    explicit HeadlessBoxDelegate(Calls* calls) : _calls(calls) {}
    void editBoxEditingDidBegin(ui::EditBox*) override { _calls->push_back("begin"); }
    void editBoxEditingDidEnd(ui::EditBox* box) override { _calls->push_back("end:" + box->getText()); }
    void editBoxTextChanged(ui::EditBox*, const std::string& text) override { _calls->push_back("changed:" + text); }
    void editBoxReturn(ui::EditBox*) override { _calls->push_back("return"); }

private:
    Calls* _calls;
};

// The director on a 480 x 320 offscreen view, as the player sets it up without a window.
class OffscreenTextInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testkit::sharedGLContext()) GTEST_SKIP() << "no offscreen GL context";
        view = OffscreenGLView::create("text input", 480, 320);
        ASSERT_NE(view, nullptr);
        director = Director::getInstance();
        director->setOpenGLView(view);
        scene = Scene::create();
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        if (!director) return;
        director->end();
        director->mainLoop();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        testkit::sharedGLContext(); // the suite's context is current again
    }
    void frame() { director->mainLoop(1.0f / 60.0f); }
    ZQEAGLView* platform() const { return static_cast<ZQEAGLView*>(view->getEAGLView()); }
    // A finger down and up at a GL point (origin bottom left), through the director's dispatcher.
    void tap(const Vec2& gl) {
        Touch finger;
        finger.setTouchInfo(0, gl.x, 320 - gl.y);
        EventTouch event;
        event.setTouches({&finger});
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            event.setEventCode(code);
            director->getEventDispatcher()->dispatchEvent(&event);
        }
    }

    OffscreenGLView* view = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
    Calls calls;
};

TEST_F(OffscreenTextInput, ATapBeginsTheEditAndTypedKeysChangeEndAndReturnIt) {
    ASSERT_NE(platform(), nullptr);
    struct Case {
        const char* name;
        ui::EditBox::InputMode mode;
        bool returnEnds; // a multi-line box types a line break instead
        std::vector<std::string> calls;
        std::string text;
    } cases[] = {
        {"single line",
         ui::EditBox::InputMode::SINGLE_LINE,
         true,
         {"begin", "willShow", "didShow", "changed:h", "changed:hé", "changed:h", "changed:hi", "end:hi", "return",
          "willHide", "didHide"},
         "hi"},
        {"multi-line",
         ui::EditBox::InputMode::MULTI_LINE,
         false,
         {"begin", "willShow", "didShow", "changed:h", "changed:hé", "changed:h", "changed:hi", "changed:hi\n",
          "end:hi\n", "return", "willHide", "didHide"},
         "hi\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        HeadlessBoxDelegate delegate(&calls);
        testkit::KeyboardRecorder keyboard(&calls);
        ui::EditBox* box = ui::EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
        box->setInputMode(c.mode);
        box->setAnchorPoint(Vec2());
        box->setPosition(Vec2(140, 140));
        box->setDelegate(&delegate);
        scene->addChild(box);
        frame();

        platform()->typeText("x"); // nothing holds the keyboard yet: the key types nothing
        EXPECT_FALSE(platform()->holdsKeyboard());
        tap(Vec2(240, 160));
        EXPECT_TRUE(platform()->holdsKeyboard());
        EXPECT_TRUE(box->getImpl()->isEditing());
        EXPECT_TRUE(platform()->isKeyboardShown());
        for (const char* key : {"h", "é"}) platform()->typeText(key);
        platform()->typeBackspace();
        platform()->typeText("i");
        frame();
        platform()->typeReturn();
        if (!c.returnEnds) {
            EXPECT_TRUE(box->getImpl()->isEditing());
            box->closeKeyboard();
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(box->getText(), c.text);
        EXPECT_FALSE(box->getImpl()->isEditing());
        EXPECT_FALSE(platform()->holdsKeyboard());
        EXPECT_FALSE(platform()->isKeyboardShown());
        box->setDelegate(nullptr);
        box->removeFromParent();
        frame();
    }
}

// The text field asks the view for the keyboard itself; typed keys go through the input-method dispatcher.
TEST_F(OffscreenTextInput, ATextFieldTakesTheKeyboardAndTypedKeysReachIt) {
    ASSERT_NE(platform(), nullptr);
    ui::TextField* field = ui::TextField::create("Name", "Arial", 20);
    field->setPosition(Vec2(240, 160));
    field->addEventListener([this](Ref*, ui::TextField::EventType type) {
        static const char* const names[] = {"attach", "detach", "insert", "delete"};
        calls.push_back(names[static_cast<int>(type)]);
    });
    scene->addChild(field);
    frame();

    tap(Vec2(240, 160));
    ASSERT_TRUE(platform()->holdsKeyboard());
    EXPECT_TRUE(platform()->isKeyboardShown());
    frame(); // the field reports its events once a frame
    platform()->typeText("o");
    frame();
    platform()->typeText("k");
    frame();
    platform()->typeBackspace();
    frame();
    EXPECT_EQ(field->getString(), "o");
    field->didNotSelectSelf(); // detaches: the view gives the keyboard up
    frame();
    EXPECT_FALSE(platform()->holdsKeyboard());
    EXPECT_FALSE(platform()->isKeyboardShown());
    EXPECT_EQ(calls, (Calls{"attach", "insert", "insert", "delete", "detach"}));
}

} // namespace
