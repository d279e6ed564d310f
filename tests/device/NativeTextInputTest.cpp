#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "device/linux/ZQUITextInput.h"
#include "device/linux/ZQUITextInputDelegate.h"

using talvik2d::Rect;
using talvik2d::ZQEAGLView;
using talvik2d::ZQUITextInput;

namespace {

// Records the hooks in order; answers as told.
class RecordingInputDelegate : public talvik2d::ZQUITextInputDelegate {
public:
    bool textInputShouldBeginEditing(ZQUITextInput*) override {
        calls.push_back("begin");
        return allowBegin;
    }
    bool textInputShouldEndEditing(ZQUITextInput*) override {
        calls.push_back("end");
        return true;
    }
    void textInputShouldReturn(ZQUITextInput* input) override {
        calls.push_back("return");
        input->resignFirstResponder();
    }
    bool textInputShouldChangeText(ZQUITextInput*, size_t location, size_t length,
                                   const std::string& replacement) override {
        calls.push_back("change " + std::to_string(location) + "+" + std::to_string(length) + " " + replacement);
        return allowChange;
    }
    void textInputDidChange(ZQUITextInput* input) override {
        calls.push_back(std::string(input->hasMarkedText() ? "composing " : "changed ") + input->getText());
    }
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool allowChange = true;
};

// A 320 x 480 point view at scale 1 (design = frame), two native inputs and an input-method delegate
// that hears the keyboard notifications.
class NativeTextInputTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        testkit::PlatformTest::SetUp();
        view = installView(Rect(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        eagl = view->getZQEAGLView();
        ime = std::make_unique<testkit::RecordingIMEDelegate>();
        single = make(ZQUITextInput::Kind::SINGLE_LINE, &singleDelegate);
        multi = make(ZQUITextInput::Kind::MULTI_LINE, &multiDelegate);
    }
    void TearDown() override {
        for (ZQUITextInput* input : {single, multi}) {
            input->setDelegate(nullptr);
            input->removeFromSuperview();
            input->release();
        }
        ime.reset();
        ZQEAGLView::resetKeyboardFrame();
        testkit::PlatformTest::TearDown();
    }
    ZQUITextInput* make(ZQUITextInput::Kind kind, RecordingInputDelegate* delegate) {
        ZQUITextInput* input = ZQUITextInput::create(kind, Rect(10, 10, 200, 40));
        input->retain();
        input->setDelegate(delegate);
        input->addToView(eagl);
        return input;
    }

    talvik2d::GLViewImpl* view = nullptr;
    ZQEAGLView* eagl = nullptr;
    std::unique_ptr<testkit::RecordingIMEDelegate> ime;
    RecordingInputDelegate singleDelegate, multiDelegate;
    ZQUITextInput* single = nullptr;
    ZQUITextInput* multi = nullptr;
};

TEST_F(NativeTextInputTest, TheFirstResponderTakesTheViewsTextAndTheKeyboard) {
    ASSERT_TRUE(ime->attachWithIME());
    EXPECT_FALSE(ZQUITextInput::create(ZQUITextInput::Kind::SINGLE_LINE, Rect())->becomeFirstResponder()); // no view
    ASSERT_TRUE(single->becomeFirstResponder());
    EXPECT_EQ(eagl->textResponder(), single);
    EXPECT_EQ(ime->notifications, (std::vector<std::string>{"willShow", "didShow"}));
    eagl->insertText("hé");
    eagl->deleteBackward();
    EXPECT_EQ(single->getText(), "h");
    EXPECT_TRUE(ime->texts.empty()); // nothing reached the input-method delegate
    EXPECT_EQ(singleDelegate.calls,
              (std::vector<std::string>{"begin", "change 0+0 hé", "changed hé", "change 1+1 ", "changed h"}));

    // Handing over to another input keeps the keyboard up: the first ends, no hide is posted.
    ASSERT_TRUE(multi->becomeFirstResponder());
    EXPECT_FALSE(single->isFirstResponder());
    EXPECT_EQ(singleDelegate.calls.back(), "end");
    EXPECT_EQ(ime->notifications.size(), 2u);
    eagl->insertText("\n"); // a line break in a text view
    EXPECT_EQ(multi->getText(), "\n");

    multi->resignFirstResponder();
    EXPECT_EQ(ime->notifications, (std::vector<std::string>{"willShow", "didShow", "willHide", "didHide"}));
    EXPECT_EQ(eagl->textResponder(), nullptr);
    eagl->insertText("back");
    EXPECT_EQ(ime->texts, (std::vector<std::string>{"back"})); // the dispatcher has the text again
}

TEST_F(NativeTextInputTest, ReturnRefusalsAndTheBeginVeto) {
    singleDelegate.allowBegin = false;
    EXPECT_FALSE(single->becomeFirstResponder());
    EXPECT_TRUE(ime->notifications.empty());
    singleDelegate.allowBegin = true;
    ASSERT_TRUE(single->becomeFirstResponder());
    singleDelegate.allowChange = false;
    eagl->insertText("no");
    EXPECT_EQ(single->getText(), "");
    singleDelegate.allowChange = true;
    eagl->insertText("two\nlines"); // pasted into one line
    EXPECT_EQ(single->getText(), "two lines");
    singleDelegate.calls.clear();
    eagl->insertText("\n");
    EXPECT_EQ(singleDelegate.calls, (std::vector<std::string>{"return", "end"}));
    EXPECT_FALSE(single->isFirstResponder());
}

TEST_F(NativeTextInputTest, CompositionStaysInTheTextUntilCommittedOrReplaced) {
    ASSERT_TRUE(multi->becomeFirstResponder());
    eagl->insertText("a");
    multiDelegate.calls.clear();
    eagl->setMarkedText("n");
    eagl->setMarkedText("ni");
    EXPECT_EQ(multi->getText(), "ani");
    eagl->deleteBackward(); // shortens the composition
    EXPECT_EQ(multi->getText(), "an");
    eagl->insertText("你"); // the final text replaces the composition
    EXPECT_EQ(multi->getText(), "a你");
    EXPECT_FALSE(multi->hasMarkedText());
    EXPECT_EQ(multiDelegate.calls, (std::vector<std::string>{"composing an", "composing ani", "composing an",
                                                             "change 1+0 你", "changed a你"}));
    // Resigning commits what is composed before it ends.
    eagl->setMarkedText("hao");
    multiDelegate.calls.clear();
    multi->resignFirstResponder();
    EXPECT_EQ(multiDelegate.calls, (std::vector<std::string>{"changed a你hao", "end"}));
}

TEST_F(NativeTextInputTest, KeyboardFrameSettingReachesTheHandlersInDesignUnits) {
    ZQEAGLView::setKeyboardFrame(Rect(0, 380, 320, 100));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZQEAGLView::setKeyboardFrame(Rect(nan, 0, 320, 100)); // ignored
    ASSERT_TRUE(single->becomeFirstResponder());
    ASSERT_EQ(ime->infos.size(), 2u);
    // From below the bottom edge to the bottom 100 points, origin bottom left.
    EXPECT_EQ(ime->infos[0].begin.origin.y, -100.0f);
    EXPECT_EQ(ime->infos[0].end.origin.y, 0.0f);
    EXPECT_EQ(ime->infos[0].end.size.height, 100.0f);
    EXPECT_GT(ime->infos[0].duration, 0.0f);
    single->resignFirstResponder();
    ASSERT_EQ(ime->infos.size(), 4u);
    EXPECT_EQ(ime->infos[2].begin.origin.y, 0.0f);
    EXPECT_EQ(ime->infos[2].end.origin.y, -100.0f);
}

TEST_F(NativeTextInputTest, MultiLinePlaceholderFadesOutOnceThereIsText) {
    multi->setPlaceholder("notes");
    EXPECT_EQ(multi->getPlaceholderAlpha(), 1.0f);
    ASSERT_TRUE(multi->becomeFirstResponder());
    eagl->insertText("x");
    EXPECT_EQ(multi->getPlaceholderTargetAlpha(), 0.0f);
    multi->advancePlaceholderFade(0.125f);
    EXPECT_FLOAT_EQ(multi->getPlaceholderAlpha(), 0.5f);
    multi->advancePlaceholderFade(1.0f);
    EXPECT_EQ(multi->getPlaceholderAlpha(), 0.0f);
    eagl->deleteBackward();
    multi->advancePlaceholderFade(ZQUITextInput::kPlaceholderFade);
    EXPECT_EQ(multi->getPlaceholderAlpha(), 1.0f);
    // A single-line field has no fading label.
    single->setPlaceholder("name");
    EXPECT_EQ(single->getPlaceholderTargetAlpha(), 0.0f);
}

} // namespace

namespace {

TEST_F(NativeTextInputTest, TouchesOnAShownControlStayItsOwn) {
    testkit::TouchRecorder recorder;
    single->setHidden(false);
    ASSERT_TRUE(single->becomeFirstResponder());
    ZQEAGLView::PlatformTouch on;
    on.identifier = 1;
    on.location = talvik2d::Vec2(50, 30); // inside (10, 10, 200, 40)
    eagl->touchesBegan({on});
    on.location = talvik2d::Vec2(250, 300); // it stays the control's when it leaves the frame
    eagl->touchesMoved({on});
    eagl->touchesEnded({on});
    EXPECT_TRUE(single->isFirstResponder());
    EXPECT_TRUE(recorder.events.empty());

    ZQEAGLView::PlatformTouch off;
    off.identifier = 2;
    off.location = talvik2d::Vec2(300, 400);
    eagl->touchesBegan({off}); // the view's: the keyboard is up, so the control resigns
    eagl->touchesEnded({off});
    EXPECT_FALSE(single->isFirstResponder());
    EXPECT_EQ(recorder.events.size(), 2u);

    single->setHidden(true); // a hidden control takes nothing
    on.identifier = 3;
    on.location = talvik2d::Vec2(50, 30);
    eagl->touchesBegan({on});
    eagl->touchesEnded({on});
    EXPECT_EQ(recorder.events.size(), 4u);
}

} // namespace
