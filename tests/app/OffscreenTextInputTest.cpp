// Text input in a headless run: the offscreen view is the platform view a window falls back to, so a tap
// on an edit box or a text field takes the keyboard there, and keys typed into that view reach the control.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OffscreenGLView.h"
#include "device/linux/ZQEAGLView.h"
#include "kit/GLTestContext.h"
#include "kit/KeyEventRecorder.h"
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

// The window's key callback drives the view's key entry: every key the engine numbers reaches the game's keyboard
// listeners, pressed (a held key's repeats press again) and released, in order; keys it does not number, none.
TEST_F(OffscreenTextInput, AWindowsKeysReachKeyboardListenersUnderTheEngineKeyCodes) {
    ASSERT_NE(platform(), nullptr);
    struct Key {
        int key;
        std::vector<std::string> heard; // press, repeat, release
    };
    const Key keys[] = {
        {GLFW_KEY_A, {"down 65", "down 65", "up 65"}},
        {GLFW_KEY_Z, {"down 90", "down 90", "up 90"}},
        {GLFW_KEY_1, {"down 49", "down 49", "up 49"}},
        {GLFW_KEY_SPACE, {"down 32", "down 32", "up 32"}},
        {GLFW_KEY_PERIOD, {"down 46", "down 46", "up 46"}},
        {GLFW_KEY_ESCAPE, {"down 6", "down 6", "up 6"}},
        {GLFW_KEY_HOME, {"down 21", "down 21", "up 21"}},
        {GLFW_KEY_DELETE, {"down 23", "down 23", "up 23"}},
        {GLFW_KEY_END, {"down 24", "down 24", "up 24"}},
        {GLFW_KEY_LEFT, {"down 26", "down 26", "up 26"}},
        {GLFW_KEY_RIGHT, {"down 27", "down 27", "up 27"}},
        {GLFW_KEY_UP, {"down 28", "down 28", "up 28"}},
        {GLFW_KEY_DOWN, {"down 29", "down 29", "up 29"}},
        {GLFW_KEY_LEFT_SHIFT, {"down 12", "down 12", "up 12"}},
        {GLFW_KEY_RIGHT_CONTROL, {"down 15", "down 15", "up 15"}},
        {GLFW_KEY_TAB, {"down 9", "down 9", "up 9"}},
        {GLFW_KEY_KP_5, {"down 53", "down 53", "up 53"}},
        {GLFW_KEY_KP_ADD, {"down 43", "down 43", "up 43"}},
        {GLFW_KEY_F1, {"down 128", "down 128", "up 128"}},
        {GLFW_KEY_F12, {"down 139", "down 139", "up 139"}},
        {GLFW_KEY_WORLD_1, {}},
        {GLFW_KEY_UNKNOWN, {}},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        testkit::KeyEventRecorder recorder;
        for (int action : {GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE}) platform()->onKey(k.key, action, 0);
        EXPECT_EQ(recorder.keys, k.heard);
    }

    // While an edit box holds the keyboard the listeners still hear the keys, and backspace and return type.
    ui::EditBox* box = ui::EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    box->setAnchorPoint(Vec2());
    box->setPosition(Vec2(140, 140));
    box->setInputMode(ui::EditBox::InputMode::SINGLE_LINE);
    scene->addChild(box);
    frame();
    tap(Vec2(240, 160));
    ASSERT_TRUE(platform()->holdsKeyboard());
    testkit::KeyEventRecorder recorder;
    const int typed[][2] = {{GLFW_KEY_H, 'h'}, {GLFW_KEY_I, 'i'}, {GLFW_KEY_BACKSPACE, 0}, {GLFW_KEY_ENTER, 0}};
    for (const auto& key : typed) {
        platform()->onKey(key[0], GLFW_PRESS, 0);
        if (key[1]) platform()->typeText(std::string(1, static_cast<char>(key[1])));
        platform()->onKey(key[0], GLFW_RELEASE, 0);
    }
    EXPECT_EQ(recorder.keys, (Calls{"down 72", "up 72", "down 73", "up 73", "down 8", "up 8", "down 10", "up 10"}));
    EXPECT_EQ(box->getText(), "h");
    EXPECT_FALSE(platform()->holdsKeyboard()) << "return ends a one-line edit";
    box->removeFromParent();
    frame();
}

} // namespace
