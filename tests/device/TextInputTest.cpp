#include <gtest/gtest.h>

#include "ViewTestSupport.h"

using talvik2d::GLViewImpl;
using talvik2d::IMEDelegateDispatcher;
using talvik2d::Rect;
using talvik2d::ZQEAGLView;
using Name = talvik2d::ZQEAGLView::KeyboardNotification::Name;

namespace {

class TextInputTest : public testkit::PlatformTest {
protected:
    // A 320 x 568 point portrait view at scale 2 (640 x 1136 pixels), design = frame.
    void SetUp() override {
        testkit::PlatformTest::SetUp();
        ZQEAGLView::setMainScreenScale(2.0f);
        view = installView(Rect(0, 0, 320, 568));
        ASSERT_NE(view, nullptr);
        eagl = view->getZQEAGLView();
        field = std::make_unique<testkit::RecordingIMEDelegate>();
        ASSERT_TRUE(field->attachWithIME());
    }
    void TearDown() override {
        field.reset();
        testkit::PlatformTest::TearDown();
    }
    static ZQEAGLView::KeyboardNotification keyboard(Name name, const Rect& begin, const Rect& end, double duration) {
        ZQEAGLView::KeyboardNotification n;
        n.name = name;
        n.beginFrame = begin;
        n.endFrame = end;
        n.duration = duration;
        return n;
    }
    static void expectRect(const Rect& r, float x, float y, float w, float h) {
        EXPECT_NEAR(r.origin.x, x, 0.01f);
        EXPECT_NEAR(r.origin.y, y, 0.01f);
        EXPECT_NEAR(r.size.width, w, 0.01f);
        EXPECT_NEAR(r.size.height, h, 0.01f);
    }

    GLViewImpl* view = nullptr;
    ZQEAGLView* eagl = nullptr;
    std::unique_ptr<testkit::RecordingIMEDelegate> field;
};

TEST_F(TextInputTest, TypedTextAndDeletionsReachTheAttachedDelegate) {
    eagl->insertText("héllo");
    eagl->deleteBackward();
    eagl->insertText(""); // reaches the dispatcher with length 0, which drops it
    EXPECT_EQ(field->texts, (std::vector<std::string>{"héllo"}));
    EXPECT_EQ(field->deletions, 1);
}

TEST_F(TextInputTest, MarkedTextIsDroppedByTypingAndCommittedByUnmarking) {
    eagl->setMarkedText("ni");
    ASSERT_TRUE(eagl->hasMarkedText());
    eagl->insertText("你");
    EXPECT_FALSE(eagl->hasMarkedText());
    EXPECT_EQ(field->texts, (std::vector<std::string>{"你"}));

    eagl->setMarkedText("hao");
    eagl->unmarkText();
    EXPECT_EQ(field->texts, (std::vector<std::string>{"你", "hao"}));
    eagl->unmarkText(); // nothing marked any more
    EXPECT_EQ(field->texts.size(), 2u);

    eagl->setMarkedText("x");
    eagl->deleteBackward();
    EXPECT_FALSE(eagl->hasMarkedText());
    eagl->setMarkedText("y");
    EXPECT_FALSE(eagl->canBecomeFirstResponder()); // also drops the marked text
    EXPECT_FALSE(eagl->hasMarkedText());

    // Taking the keyboard asks the view too: a composition from before is not committed later.
    eagl->setMarkedText("old");
    view->setIMEKeyboardState(true);
    EXPECT_FALSE(eagl->hasMarkedText());
    eagl->unmarkText();
    EXPECT_EQ(field->texts.size(), 2u);
}

TEST_F(TextInputTest, KeyboardStateMakesTheViewFirstResponderAndPostsTheKeyboard) {
    EXPECT_TRUE(eagl->isUseUITextField());
    EXPECT_FALSE(eagl->canBecomeFirstResponder());
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(eagl->isFirstResponder());
    EXPECT_TRUE(eagl->canBecomeFirstResponder());
    EXPECT_TRUE(eagl->isKeyboardShown());
    view->setIMEKeyboardState(true); // already shown
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(eagl->isFirstResponder());
    EXPECT_TRUE(eagl->isUseUITextField());
    EXPECT_FALSE(eagl->isKeyboardShown());
    EXPECT_EQ(field->notifications, (std::vector<std::string>{"willShow", "didShow", "willHide", "didHide"}));
    // The desktop keyboard has no height: a line along the bottom of the design.
    expectRect(field->infos[1].end, 0, 0, 640, 0);
}

TEST_F(TextInputTest, KeyboardFramesBecomeDesignUnits) {
    // A keyboard ending at y 352 with a height of 216 points: y = 568 - 352 - 216 = 0, then pixels.
    eagl->onUIKeyboardNotification(keyboard(Name::WILL_SHOW, Rect(0, 568, 320, 216), Rect(0, 352, 320, 216), 0.25));
    eagl->onUIKeyboardNotification(keyboard(Name::DID_SHOW, Rect(0, 568, 320, 216), Rect(0, 352, 320, 216), 0.25));
    ASSERT_EQ(field->infos.size(), 2u);
    expectRect(field->infos[0].begin, 0, -432, 640, 432);
    expectRect(field->infos[0].end, 0, 0, 640, 432);
    EXPECT_FLOAT_EQ(field->infos[0].duration, 0.25f);
    EXPECT_TRUE(eagl->isKeyboardShown());
    // The caret sits a small system font above the keyboard's top.
    expectRect(eagl->caretRectForPosition(), 0, 568 - (0 + 432 + 12), 640, 0);

    eagl->onUIKeyboardNotification(keyboard(Name::WILL_HIDE, Rect(0, 352, 320, 216), Rect(0, 568, 320, 216), 0.25));
    eagl->onUIKeyboardNotification(keyboard(Name::DID_HIDE, Rect(0, 352, 320, 216), Rect(0, 568, 320, 216), 0.25));
    EXPECT_FALSE(eagl->isKeyboardShown());
    expectRect(eagl->caretRectForPosition(), 0, 0, 0, 0);
    EXPECT_EQ(field->notifications, (std::vector<std::string>{"willShow", "didShow", "willHide", "didHide"}));
}

TEST_F(TextInputTest, ANegativeViewportOriginStretchesTheFramesBeforeDesignScaling) {
    // 1136 x 640 pixels showing 960 x 640 without borders: viewport y -58.67, scale 1.1833.
    ZQEAGLView::setMainScreenScale(2.0f);
    GLViewImpl* wide = installView(Rect(0, 0, 568, 320));
    ASSERT_NE(wide, nullptr);
    wide->setDesignResolutionSize(960, 640, talvik2d::ResolutionPolicy::NO_BORDER);
    const float offset = wide->getViewPortRect().origin.y;
    ASSERT_NEAR(offset, -58.67f, 0.01f);
    const float s = 1136.0f / 960;

    wide->getZQEAGLView()->onUIKeyboardNotification(
        keyboard(Name::WILL_SHOW, Rect(10, 200, 300, 100), Rect(0, 220, 568, 100), 0.3));
    ASSERT_EQ(field->infos.size(), 1u);
    // begin: y = 320 - 200 - 100 = 20 -> 40 px; y += offset, height -= offset; then / scale.
    expectRect(field->infos[0].begin, 20 / s, (40 + offset) / s, 600 / s, (200 - offset) / s);
    // end: y = 0; only its height grows.
    expectRect(field->infos[0].end, 0, 0, 1136 / s, (200 - offset) / s);
}

TEST_F(TextInputTest, KeyboardShiftMovesTheViewAndComesBack) {
    const Rect original = eagl->getFrame();
    eagl->doAnimationWhenKeyboardMoveWithDuration(0.25f, 100);
    // 100 design units at design scale 1 and content scale 2: 50 points up.
    EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, original.origin.y - 50);
    EXPECT_FLOAT_EQ(eagl->getFrame().size.height, original.size.height);
    eagl->doAnimationWhenKeyboardMoveWithDuration(0.25f, -30);
    EXPECT_TRUE(eagl->getFrame().equals(original));
}

TEST_F(TextInputTest, AnotherEditBoxRepostsTheStoredWillShow) {
    eagl->doAnimationWhenAnotherEditBeClicked(); // nothing stored yet
    EXPECT_TRUE(field->notifications.empty());
    eagl->onUIKeyboardNotification(keyboard(Name::WILL_SHOW, Rect(0, 568, 320, 216), Rect(0, 352, 320, 216), 0.25));
    eagl->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(field->notifications, (std::vector<std::string>{"willShow", "willShow"}));
    expectRect(field->infos[1].end, 0, 0, 640, 432);
}

class FakeTextField : public ZQEAGLView::TextSubview {
public:
    bool isFirstResponder() const override { return firstResponder; }
    void resignFirstResponder() override {
        firstResponder = false;
        ++resigned;
    }
    bool firstResponder = false;
    int resigned = 0;
};

TEST_F(TextInputTest, ATouchWhileTheKeyboardIsShownResignsTheFirstTextField) {
    FakeTextField a, b, c;
    b.firstResponder = c.firstResponder = true;
    eagl->addTextSubview(&a);
    eagl->addTextSubview(&b);
    eagl->addTextSubview(&c);
    ZQEAGLView::PlatformTouch touch;
    touch.identifier = 42;
    eagl->touchesBegan({touch}); // keyboard hidden: nothing resigns
    eagl->touchesEnded({touch});
    EXPECT_EQ(b.resigned, 0);

    view->setIMEKeyboardState(true);
    eagl->touchesBegan({touch});
    eagl->touchesEnded({touch});
    EXPECT_EQ(a.resigned, 0);
    EXPECT_EQ(b.resigned, 1);
    EXPECT_EQ(c.resigned, 0); // the walk stops at the first
    eagl->removeTextSubview(&a);
    eagl->removeTextSubview(&b);
    eagl->removeTextSubview(&c);
}

TEST_F(TextInputTest, NothingIsTypedIntoADetachedField) {
    ASSERT_TRUE(field->detachWithIME());
    eagl->insertText("lost");
    eagl->deleteBackward();
    EXPECT_TRUE(field->texts.empty());
    EXPECT_EQ(field->deletions, 0);
}

} // namespace
