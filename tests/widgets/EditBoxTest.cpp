#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/linux/TextInputUnits.h"
#include "device/linux/ZQEAGLView.h"
#include "device/linux/ZQUITextInput.h"
#include "kit/GLTestContext.h"
#include "kit/KeyboardRecorder.h"
#include "scene/graph/LayerColor.h"
#include "scene/text/Label.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/EditBox.h"
#include "widgets/EditBoxImplCommon.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/platform/EditBoxImplLinux.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using Calls = std::vector<std::string>;

namespace {

// Records what an edit box tells its delegate, and can act on the box from inside a call.
class RecordingDelegate : public EditBoxDelegate {
public:
    explicit RecordingDelegate(Calls* calls, std::string name = "") : _calls(calls), _name(std::move(name)) {}
    void editBoxEditingDidBegin(EditBox* box) override { note("begin", box, onBegin); }
    void editBoxEditingDidEnd(EditBox* box) override { note("end", box, onEnd); }
    void editBoxTextChanged(EditBox* box, const std::string& text) override { note("changed:" + text, box, nullptr); }
    void editBoxReturn(EditBox* box) override { note("return", box, onReturn); }

    std::function<void(EditBox*)> onBegin, onEnd, onReturn;

private:
    void note(const std::string& what, EditBox* box, const std::function<void(EditBox*)>& then) {
        _calls->push_back(_name + what);
        if (then) then(box);
    }
    Calls* _calls;
    std::string _name;
};

// The director's view with a platform view behind it, as the edit box finds the native input's host.
class ViewWithPlatformView : public testkit::HeadlessView {
public:
    ViewWithPlatformView(float w, float h, ZQEAGLView* platform) : HeadlessView(w, h), _platform(platform) {}
    void* getEAGLView() const override { return _platform; }

private:
    ZQEAGLView* _platform;
};

// A 480 x 320 scene whose GL view has a platform view of the same frame (points = design units), so
// typed text, touches on the view and keyboard notifications go through the native input.
class EditBoxTest : public widgetkit::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        eagl = ZQEAGLView::viewWithFrame(Rect(0, 0, 480, 320));
        ASSERT_NE(eagl, nullptr);
        eagl->retain();
        // The platform view made its own context current; the scene keeps drawing into the test's target.
        testkit::sharedGLContext();
        target->bind();
        auto* withPlatform = new ViewWithPlatformView(480, 320, eagl);
        withPlatform->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
        director->setOpenGLView(withPlatform);
        withPlatform->release();
        delegate = std::make_unique<RecordingDelegate>(&calls);
        box = makeBox(Vec2(140, 20));
        frame();
    }
    void TearDown() override {
        scene = nullptr;
        WidgetTest::TearDown();
        ZQEAGLView::resetKeyboardFrame();
        if (eagl) eagl->release();
        eagl = nullptr;
    }
    // A 200 x 40 box with its origin at the point, in the scene, heard by the recording delegate.
    EditBox* makeBox(const Vec2& origin) {
        EditBox* b = EditBox::create(Size(200, 40), Scale9Sprite::create());
        b->setAnchorPoint(Vec2());
        b->setPosition(origin);
        b->setDelegate(delegate.get());
        scene->addChild(b);
        return b;
    }
    EditBoxImplLinux* impl(EditBox* b = nullptr) const {
        return dynamic_cast<EditBoxImplLinux*>((b ? b : box)->getImpl());
    }
    ZQUITextInput* input(EditBox* b = nullptr) const { return impl(b)->getTextInput(); }

public:
    void tapBox(EditBox* b = nullptr) {
        const Vec2 o = (b ? b : box)->getPosition();
        tap(o + Vec2(100, 20));
    }
    void touchViewAt(float x, float y) {
        ZQEAGLView::PlatformTouch t;
        t.identifier = 7;
        t.location = Vec2(x, y);
        eagl->touchesBegan({t});
        eagl->touchesEnded({t});
    }

    ZQEAGLView* eagl = nullptr;
    std::unique_ptr<RecordingDelegate> delegate;
    EditBox* box = nullptr;
    Calls calls;
};

TEST_F(EditBoxTest, DelegateHearsBeginChangesThenEndAndReturnWhateverEndsTheEdit) {
    struct Case {
        const char* name;
        std::function<void(EditBoxTest*)> end;
    } cases[] = {
        {"return key of a single-line field", [](EditBoxTest* t) { t->eagl->insertText("\n"); }},
        {"a touch on the GL view", [](EditBoxTest* t) { t->touchViewAt(10, 10); }},
        {"closeKeyboard", [](EditBoxTest* t) { t->box->closeKeyboard(); }},
        {"the box leaves the scene", [](EditBoxTest* t) { t->box->removeFromParent(); }},
    };
    testkit::KeyboardRecorder keyboard(&calls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        box->retain(); // the last case takes it out of the scene
        box->setInputMode(EditBox::InputMode::SINGLE_LINE);
        tapBox();
        ASSERT_TRUE(box->isEditing());
        eagl->insertText("h");
        eagl->insertText("i");
        c.end(this);
        EXPECT_EQ(calls, (Calls{"begin", "willShow", "didShow", "changed:h", "changed:hi", "end", "return", "willHide",
                                "didHide"}));
        EXPECT_FALSE(box->isEditing());
        EXPECT_TRUE(input()->isHidden());
        EXPECT_EQ(box->getText(), "hi");
        // The idle label shows the final text again.
        EXPECT_TRUE(impl()->getIdleLabel()->isVisible());
        EXPECT_EQ(impl()->getIdleLabel()->getString(), "hi");
        if (!box->getParent()) scene->addChild(box);
        box->release();
        box->setText("");
        frame();
    }
}

TEST_F(EditBoxTest, MultiLineReturnTypesALineBreakAndKeyboardTraitsFollowTheModes) {
    tapBox(); // a new box is multi-line
    eagl->insertText("a");
    eagl->insertText("\n");
    eagl->insertText("b");
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(box->getText(), "a\nb");
    box->closeKeyboard();

    struct Case {
        int mode;
        bool singleLine;
        int keyboard;
    } cases[] = {{1, true, 7}, {2, true, 8}, {3, true, 5}, {4, true, 3},
                 {5, true, 8}, {6, true, 0}, {9, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        box->setInputMode(static_cast<EditBox::InputMode>(c.mode));
        EXPECT_EQ(input()->isSingleLine(), c.singleLine);
        EXPECT_EQ(input()->getKeyboardType(), c.keyboard);
    }
    struct Ret {
        int type;
        int key;
    } returns[] = {{0, 0}, {1, 9}, {2, 7}, {3, 6}, {4, 1}, {12, 0}};
    for (const Ret& r : returns) {
        box->setReturnType(static_cast<EditBox::KeyboardReturnType>(r.type));
        EXPECT_EQ(input()->getReturnKeyType(), r.key) << r.type;
    }
    box->setInputFlag(EditBox::InputFlag::CAPITALIZE_WORDS);
    EXPECT_EQ(input()->getAutocapitalizationType(), 1);
    box->setInputFlag(EditBox::InputFlag::NO_AUTOCORRECTION);
    EXPECT_EQ(input()->getAutocorrectionType(), 1);
    EXPECT_EQ(input()->getAutocapitalizationType(), 1); // earlier traits stay
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(input()->isSecureTextEntry());
}

TEST_F(EditBoxTest, ModeSwapKeepsTextPlaceholderColourFontAndTraits) {
    box->setText("hello");
    box->setPlaceHolder("name");
    box->setFontColor(Rgb8Color(200, 10, 20));
    box->setFont("DejaVu Sans", 18);
    box->setReturnType(EditBox::KeyboardReturnType::SEND);
    ZQUITextInput* multi = input();
    ASSERT_FALSE(multi->isSingleLine());
    box->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    ZQUITextInput* single = input();
    ASSERT_NE(single, multi);
    for (ZQUITextInput* in : {single}) {
        EXPECT_TRUE(in->isSingleLine());
        EXPECT_EQ(in->getKeyboardType(), 7);
        EXPECT_EQ(in->getText(), "hello");
        EXPECT_EQ(in->getPlaceholder(), "name");
        EXPECT_EQ(in->getTextColor(), Rgba8Color(200, 10, 20, 255));
        EXPECT_EQ(in->getFontName(), "DejaVu Sans");
        EXPECT_EQ(in->getFontSize(), 18.0f);
        EXPECT_EQ(in->getReturnKeyType(), 7);
        EXPECT_TRUE(in->isHidden());
    }
    // Made at the box's size at the origin, the new control is placed over the box at the next draw.
    EXPECT_TRUE(input()->getFrame().equals(Rect(0, 0, 200, 40)));
    frame();
    EXPECT_TRUE(input()->getFrame().equals(Rect(140, 260, 200, 40))); // points, origin top left
    box->setInputMode(EditBox::InputMode::MULTI_LINE);
    EXPECT_FALSE(input()->isSingleLine());
    EXPECT_EQ(input()->getText(), "hello");
    EXPECT_EQ(input()->getFontName(), "DejaVu Sans");

    // A font the platform lacks leaves the control's font; a size never set is two thirds of the height.
    box->setFont("No Such Font Anywhere", 30);
    EXPECT_EQ(input()->getFontName(), "DejaVu Sans");
    std::string name;
    float points = 0;
    ASSERT_TRUE(impl()->nativeFont("", -1, name, points));
    EXPECT_EQ(points, 26.0f);
    // No name given: the system font at that size; the idle label keeps its font.
    EditBox* other = makeBox(Vec2(140, 200));
    const std::string idleFont = impl(other)->getIdleLabel()->getSystemFontName();
    other->setFontSize(30);
    EXPECT_EQ(input(other)->getFontName(), "");
    EXPECT_EQ(input(other)->getFontSize(), 30.0f);
    EXPECT_EQ(impl(other)->getIdleLabel()->getSystemFontName(), idleFont);
}

TEST_F(EditBoxTest, MaximumLengthRefusesWholePastesAndCutsCompositionsOnCharacters) {
    EXPECT_EQ(box->getMaxLength(), 0);     // what the box reports
    EXPECT_EQ(impl()->getMaxLength(), -1); // what applies: nothing
    tapBox();
    const std::string longText(5000, 'x');
    eagl->insertText(longText);
    EXPECT_EQ(box->getText(), longText);
    box->closeKeyboard();
    box->setText("");

    box->setMaxLength(3);
    tapBox();
    calls.clear();
    eagl->insertText("abcde"); // refused whole
    EXPECT_EQ(input()->getText(), "");
    eagl->insertText("ab");
    eagl->insertText("c");
    eagl->insertText("d");
    EXPECT_EQ(input()->getText(), "abc");
    EXPECT_EQ(calls, (Calls{"changed:ab", "changed:abc"}));

    // Composition may grow past the limit; committing it cuts to whole characters in UTF-16 units.
    eagl->deleteBackward();
    eagl->deleteBackward();
    eagl->deleteBackward();
    calls.clear();
    eagl->setMarkedText("😀");
    eagl->setMarkedText("😀😀");
    EXPECT_TRUE(input()->hasMarkedText());
    EXPECT_EQ(input()->getTextLength(), 4u);
    EXPECT_TRUE(calls.empty()); // nothing while composing
    eagl->unmarkText();
    EXPECT_EQ(input()->getText(), "😀"); // three units would split the second pair
    EXPECT_EQ(calls, (Calls{"changed:😀"}));
    eagl->insertText("é");
    EXPECT_EQ(input()->getText(), "😀é");
    eagl->insertText("\xff"); // not UTF-8
    eagl->setMarkedText("\xc3");
    EXPECT_EQ(input()->getText(), "😀é");
    EXPECT_TRUE(textunits::isValidUtf8(box->getText()));

    // Text the program sets is not cut; text that is no UTF-8 is not taken at all.
    box->closeKeyboard();
    box->setText("abcdef");
    EXPECT_EQ(box->getText(), "abcdef");
    box->setText("bad\xe2\x82");
    EXPECT_EQ(box->getText(), "abcdef");
    EXPECT_EQ(impl()->getIdleLabel()->getString(), "abcdef");
    box->setText(nullptr);
    EXPECT_EQ(box->getText(), "abcdef");

    // A background that does not load leaves a box that still edits.
    EditBox* bare = EditBox::create(Size(100, 30), "no/such/background.png");
    ASSERT_NE(bare, nullptr);
    scene->addChild(bare);
    frame();
    bare->openKeyboard();
    eagl->insertText("ok");
    bare->closeKeyboard();
    EXPECT_EQ(bare->getText(), "ok");
}

TEST_F(EditBoxTest, Utf16CutsNeverSplitACharacter) {
    struct Case {
        const char* text;
        size_t units;
        const char* prefix;
    } cases[] = {{"abc", 2, "ab"}, {"a😀b", 2, "a"}, {"a😀b", 3, "a😀"}, {"中文", 1, "中"}, {"😀", 1, ""}, {"", 3, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(textunits::prefixOfUtf16Units(c.text, c.units), c.prefix) << c.text << " " << c.units;
        EXPECT_TRUE(textunits::isValidUtf8(textunits::prefixOfUtf16Units(c.text, c.units)));
    }
    EXPECT_EQ(textunits::utf16Length("a😀中"), 4u);
    for (const char* bad : {"\x80", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ab\xe4\xb8"})
        EXPECT_FALSE(textunits::isValidUtf8(bad)) << bad;
}

TEST_F(EditBoxTest, IdleMaskCountsBytesAndPlaceholderShowsForEmptyText) {
    box->setPlaceHolder("name");
    Label* idle = impl()->getIdleLabel();
    Label* placeholder = impl()->getPlaceholderLabel();
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(idle->isVisible());
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    const std::string dot = "\xe2\x97\x8f";
    box->setText("abc");
    EXPECT_EQ(idle->getString(), dot + dot + dot);
    EXPECT_TRUE(idle->isVisible());
    EXPECT_FALSE(placeholder->isVisible());
    box->setText("é"); // two bytes, two dots
    EXPECT_EQ(idle->getString(), dot + dot);
    box->setText("");
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(idle->isVisible());

    // A text wider than the box gets the box as its dimensions; a short one stays unconstrained.
    box->setInputFlag(EditBox::InputFlag::CAPITALIZE_ALL);
    box->setText("short");
    EXPECT_TRUE(idle->getDimensions().equals(Size(0, 0)));
    box->setText(std::string(200, 'W').c_str());
    EXPECT_TRUE(idle->getDimensions().equals(Size(200, 40)));
}

TEST_F(EditBoxTest, KeyboardMovesTheViewForACoveredBoxAndBackWhenItHides) {
    // A keyboard 100 points tall along the bottom: design y 0 .. 100.
    ZQEAGLView::setKeyboardFrame(Rect(0, 220, 480, 100));
    EditBox* high = makeBox(Vec2(140, 200));
    frame();
    const Rect unshifted = eagl->getFrame();

    tapBox(high); // clear of the keyboard
    EXPECT_EQ(eagl->getFrame().origin.y, unshifted.origin.y);
    EXPECT_EQ(high->getAdjustHeight(), 0.0f);
    // The idle box under the keyboard measures but does not move the view.
    EXPECT_EQ(box->getAdjustHeight(), 84.0f);
    high->closeKeyboard();

    tapBox(); // the box at y 20 .. 60, lowered by 4, is covered: up by 100 - 16
    EXPECT_TRUE(eagl->isKeyboardShown());
    EXPECT_EQ(box->getAdjustHeight(), 84.0f);
    EXPECT_EQ(eagl->getFrame().origin.y, unshifted.origin.y - 84.0f);
    eagl->insertText("\n"); // multi-line: a line break, still editing
    EXPECT_EQ(eagl->getFrame().origin.y, unshifted.origin.y - 84.0f);
    box->closeKeyboard();
    EXPECT_FALSE(eagl->isKeyboardShown());
    EXPECT_EQ(eagl->getFrame().origin.y, unshifted.origin.y);

    // Another box taking the keyboard over keeps it up: no hide, the view re-measured for the new one.
    tapBox();
    tapBox(high);
    EXPECT_TRUE(eagl->isKeyboardShown());
    EXPECT_TRUE(high->isEditing());
    EXPECT_FALSE(box->isEditing());
    frame(); // the re-posted notification runs in the next update
    high->closeKeyboard();
    EXPECT_EQ(eagl->getFrame().origin.y, unshifted.origin.y);
}

TEST_F(EditBoxTest, ReplacedOrDestroyedDelegatesHearNothing) {
    Calls second;
    auto other = std::make_unique<RecordingDelegate>(&second);
    tapBox();
    box->setDelegate(other.get());
    eagl->insertText("x");
    box->closeKeyboard();
    EXPECT_EQ(calls, (Calls{"begin"}));
    EXPECT_EQ(second, (Calls{"changed:x", "end", "return"}));

    other.reset(); // goes first; the box must not call it
    EXPECT_EQ(box->getDelegate(), nullptr);
    tapBox();
    eagl->insertText("y");
    box->closeKeyboard();
    EXPECT_EQ(box->getText(), "xy");

    // A delegate shared by two boxes is dropped by both.
    EditBox* two = makeBox(Vec2(140, 200));
    box->setDelegate(delegate.get());
    delegate.reset();
    EXPECT_EQ(box->getDelegate(), nullptr);
    EXPECT_EQ(two->getDelegate(), nullptr);
}

TEST_F(EditBoxTest, DelegateCallbacksThatRemoveTheBoxEndCleanly) {
    struct Case {
        const char* name;
        void (*arm)(RecordingDelegate*);
        Calls expected;
    } cases[] = {
        // Gone before the control took the keyboard: nothing was edited, so nothing ends.
        {"at begin", [](RecordingDelegate* d) { d->onBegin = [](EditBox* b) { b->removeFromParent(); }; }, {"begin"}},
        {"at end",
         [](RecordingDelegate* d) { d->onEnd = [](EditBox* b) { b->removeFromParent(); }; },
         {"begin", "changed:z", "end", "return"}},
        {"at return",
         [](RecordingDelegate* d) { d->onReturn = [](EditBox* b) { b->removeFromParent(); }; },
         {"begin", "changed:z", "end", "return"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        RecordingDelegate d(&calls);
        c.arm(&d);
        EditBox* b = makeBox(Vec2(140, 120));
        b->setDelegate(&d);
        b->setInputMode(EditBox::InputMode::SINGLE_LINE);
        frame();
        tapBox(b); // the scene holds the only reference
        eagl->insertText("z");
        eagl->insertText("\n");
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(eagl->textResponder(), nullptr);
        frame();
    }
}

// Pixels of the frame inside a rectangle (GL coordinates) brighter than the threshold.
int brightPixels(const testkit::RgbaImage& image, const Rect& r, int threshold = 128) {
    int n = 0;
    for (int y = static_cast<int>(r.getMinY()); y < static_cast<int>(r.getMaxY()); ++y)
        for (int x = static_cast<int>(r.getMinX()); x < static_cast<int>(r.getMaxX()); ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
            if (p[0] > threshold || p[1] > threshold || p[2] > threshold) ++n;
        }
    return n;
}

TEST_F(EditBoxTest, WhileEditingTheBoxDrawsTheTextOrItsMaskAndACaret) {
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setFontColor(Rgb8Color(255, 255, 255));
    const Rect inside(140, 20, 200, 40);
    const Rect whole(0, 0, 480, 320);
    frame();
    EXPECT_EQ(brightPixels(readFrame(), whole), 0);

    tapBox();
    frame();
    const testkit::RgbaImage caretOnly = readFrame();
    const int caret = brightPixels(caretOnly, inside);
    EXPECT_GT(caret, 10);
    EXPECT_EQ(brightPixels(caretOnly, whole), caret); // nothing outside the box
    // The caret sits at the start of the text area.
    EXPECT_GT(brightPixels(caretOnly, Rect(144, 25, 6, 30)), 10);

    eagl->insertText("WWW");
    frame();
    const testkit::RgbaImage typed = readFrame();
    const int text = brightPixels(typed, inside);
    EXPECT_GT(text, caret + 100);
    EXPECT_EQ(brightPixels(typed, whole), text);
    EXPECT_EQ(impl()->getEditingLabel()->getString(), "WWW");

    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    frame();
    const std::string dot = "\xe2\x97\x8f";
    EXPECT_EQ(impl()->getEditingLabel()->getString(), dot + dot + dot); // one per character
    EXPECT_NE(brightPixels(readFrame(), inside), text);

    // A line far wider than the box keeps its end, and the caret, in sight.
    box->setInputFlag(EditBox::InputFlag::CAPITALIZE_ALL);
    input()->setSecureTextEntry(false);
    eagl->insertText(std::string(3000, 'i') + "END");
    frame();
    const std::string shown = impl()->getEditingLabel()->getString();
    EXPECT_LT(shown.size(), 300u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "END");
    EXPECT_LE(impl()->getEditingLabel()->getContentSize().width, 190.0f);
    EXPECT_EQ(brightPixels(readFrame(), whole), brightPixels(readFrame(), inside));

    box->closeKeyboard();
    frame();
    EXPECT_FALSE(impl()->getCaret()->getParent()->isVisible());
    EXPECT_EQ(brightPixels(readFrame(), whole), brightPixels(readFrame(), inside)); // the idle label

    // A multi-line box with very long lines draws its last lines, clipped to the box.
    EditBox* multi = makeBox(Vec2(140, 200));
    multi->setFontColor(Rgb8Color(255, 255, 255));
    box->setText("");
    frame();
    tapBox(multi);
    eagl->insertText(std::string(5000, 'm') + "\n" + std::string(4000, 'w') + " tail");
    frame();
    const Rect multiInside(140, 200, 200, 40);
    const testkit::RgbaImage lines = readFrame();
    EXPECT_GT(brightPixels(lines, multiInside), 500);
    EXPECT_EQ(brightPixels(lines, whole), brightPixels(lines, multiInside));
    const std::string drawn = impl(multi)->getEditingLabel()->getString();
    EXPECT_LT(drawn.size(), 2000u);
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "tail");
    EXPECT_EQ(multi->getText().size(), 9006u);
}

} // namespace
