#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/IMEDispatcher.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/ObjectFactory.h"
#include "widgets/TextField.h"
#include "widgets/UIZQTextField.h"

using namespace talvik2d;
using namespace talvik2d::ui;

namespace {

const char* eventName(TextField::EventType type) {
    static const char* const names[] = {"ATTACH", "DETACH", "INSERT", "DELETE"};
    return names[static_cast<int>(type)];
}

// A 100 x 40 text field at (100..200, 100..140) in the running scene, its events recorded per frame.
class TextFieldTest : public widgetkit::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        field = makeField();
        scene->addChild(field);
        frame();
    }
    void TearDown() override {
        if (IMEDelegate* attached = IMEDelegateDispatcher::getInstance()->getAttachedDelegate())
            attached->detachWithIME();
        WidgetTest::TearDown();
    }
    TextField* makeField() {
        TextField* f = TextField::create("name", "Courier-Bold", 20);
        f->ignoreContentAdaptWithSize(false);
        f->setContentSize(Size(100, 40));
        f->setAnchorPoint(Vec2());
        f->setPosition(Vec2(100, 100));
        f->addEventListener([this](Ref*, TextField::EventType type) { events.push_back(eventName(type)); });
        return f;
    }
    void type(const std::string& text) {
        IMEDelegateDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
    }
    void backspace() { IMEDelegateDispatcher::getInstance()->dispatchDeleteBackward(); }
    // The events of one frame.
    std::vector<std::string> step() {
        events.clear();
        frame();
        return events;
    }
    std::string shown() const { return field->getTextFieldRenderer()->Label::getString(); }

    TextField* field = nullptr;
    std::vector<std::string> events;
};

TEST_F(TextFieldTest, MaximumLengthCountsCharactersAndCutsOnlyOnThem) {
    struct Case {
        const char* name;
        int max;
        const char* before;
        const char* typed;
        const char* after;
    } cases[] = {
        {"typing past the limit keeps what fits", 5, "abc", "defg", "abcde"},
        {"two-byte characters count once", 3, "", "héllo", "hél"},
        {"four-byte characters count once", 2, "", "😀😁😂", "😀😁"},
        {"CJK characters count once", 4, "中文", "输入法", "中文输入"},
        {"nothing fits at the limit", 2, "ab", "c", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setMaxLengthEnabled(false);
        field->setString(c.before);
        field->setMaxLengthEnabled(true);
        field->setMaxLength(c.max);
        field->attachWithIME();
        type(c.typed);
        EXPECT_EQ(field->getString(), c.after);
        field->didNotSelectSelf();
        step();
    }
}

TEST_F(TextFieldTest, SetStringAndSetMaxLengthCutButEnablingAloneDoesNot) {
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->setString("héllo");
    EXPECT_EQ(field->getString(), "hél");

    field->setMaxLengthEnabled(false);
    field->setString("abcd");
    field->setMaxLengthEnabled(true);
    EXPECT_EQ(field->getString(), "abcd"); // enabling alone does not cut
    field->setMaxLength(2);
    EXPECT_EQ(field->getString(), "ab");

    // A negative maximum keeps nothing rather than everything.
    field->setMaxLength(-4);
    EXPECT_EQ(field->getString(), "");
}

TEST_F(TextFieldTest, PasswordMaskRepeatsPerCharacterWithinTheMaximum) {
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("*");
    field->setString("abc");
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(shown(), "***");
    EXPECT_EQ(field->getPasswordStyleText(), "*");

    field->setString("héé"); // characters, not bytes
    EXPECT_EQ(shown(), "***");

    UIZQTextField* renderer = field->getTextFieldRenderer();
    renderer->setMaxLengthEnabled(true);
    renderer->setMaxLength(2);
    renderer->setPasswordText("abc");
    EXPECT_EQ(shown(), "**");
    renderer->setMaxLength(-3);
    renderer->setPasswordText("abc");
    EXPECT_EQ(shown(), ""); // no negative repeat

    // The default mask is a black circle per character.
    TextField* plain = makeField();
    plain->setPasswordEnabled(true);
    plain->setString("ab");
    EXPECT_EQ(plain->getTextFieldRenderer()->Label::getString(), "\xe2\x97\x8f\xe2\x97\x8f");
}

TEST_F(TextFieldTest, EventsArriveOncePerKindAFrameInTheirFixedOrder) {
    tap(Vec2(150, 120));
    EXPECT_EQ(step(), (std::vector<std::string>{"ATTACH"}));

    type("a");
    type("b");
    type("c");
    backspace();
    backspace();
    EXPECT_EQ(step(), (std::vector<std::string>{"DELETE", "INSERT"}));
    EXPECT_EQ(field->getString(), "a");
    EXPECT_TRUE(step().empty());

    // A lone line feed ends the input: no insertion, one detach.
    type("\n");
    EXPECT_EQ(step(), (std::vector<std::string>{"DETACH"}));
    EXPECT_EQ(field->getString(), "a");

    // Attached and detached in one frame: the detach is reported first.
    tap(Vec2(150, 120));
    tap(Vec2(10, 10));
    EXPECT_EQ(step(), (std::vector<std::string>{"DETACH", "ATTACH"}));
}

TEST_F(TextFieldTest, TypingAtTheLimitRaisesNoEvent) {
    field->setMaxLengthEnabled(true);
    field->setMaxLength(2);
    tap(Vec2(150, 120));
    type("ab");
    step();
    type("c");
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(field->getString(), "ab");
}

TEST_F(TextFieldTest, InputThatIsNoUtf8IsDroppedWhole) {
    tap(Vec2(150, 120));
    step();
    type("\xff\xfe");
    const std::string e = "é";
    IMEDelegateDispatcher::getInstance()->dispatchInsertText(e.data(), 1); // ends inside the character
    type("ok\xc3");
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(field->getString(), "");
    field->setString("bad\x80");
    EXPECT_EQ(field->getString(), "");
    type("fine");
    EXPECT_EQ(field->getString(), "fine");
}

TEST_F(TextFieldTest, CustomTouchAreaIsCentredByTheAnchor) {
    field->setAnchorPoint(Vec2(0.5f, 0.5f));
    field->setPosition(Vec2(150, 120)); // node (0, 0) at (100, 100)
    field->setTouchSize(Size(20, 20));
    field->setTouchAreaEnabled(true);
    frame();
    struct Case {
        Vec2 at;
        bool hits;
    } cases[] = {{{150, 120}, true},  {{141, 111}, true},  {{159, 129}, true},
                 {{120, 120}, false}, {{150, 135}, false}, {{138, 120}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        tap(c.at);
        EXPECT_EQ(IMEDelegateDispatcher::getInstance()->getAttachedDelegate() == field->getTextFieldRenderer(), c.hits);
        field->didNotSelectSelf();
    }
}

TEST_F(TextFieldTest, DefaultsPlaceholderLengthCloneAndFactory) {
    TextField* fresh = TextField::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getPlaceHolder(), "input words here");
    EXPECT_EQ(fresh->getFontName(), "Courier-Bold");
    EXPECT_EQ(fresh->getFontSize(), 10);
    EXPECT_EQ(fresh->getTextFieldRenderer()->getSystemFontName(), "Thonburi");
    EXPECT_EQ(fresh->getTextFieldRenderer()->getSystemFontSize(), 20.0f);
    // With no input the renderer shows the placeholder, and that is what is counted.
    EXPECT_EQ(fresh->getString(), "");
    EXPECT_EQ(fresh->getStringLength(), 16);

    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("#");
    field->setString("secret");
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "secr");
    EXPECT_EQ(copy->getPlaceHolder(), "name");
    EXPECT_EQ(copy->getFontSize(), 20);
    EXPECT_EQ(copy->getFontName(), "Courier-Bold");
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getTextFieldRenderer()->Label::getString(), "####");
    scene->addChild(copy);
    frame();
    copy->attachWithIME();
    events.clear();
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"ATTACH"})); // the callback came along

    Ref* made = ObjectFactory::getInstance()->createObject("TextField");
    EXPECT_NE(dynamic_cast<TextField*>(made), nullptr);
}

TEST_F(TextFieldTest, CallbacksThatRemoveTheFieldEndCleanly) {
    // The field's only owner is the scene: each callback below drops its last reference.
    field->addEventListener([this](Ref* sender, TextField::EventType type) {
        events.push_back(eventName(type));
        static_cast<Node*>(sender)->removeFromParent();
    });
    const auto before = scene->getChildrenCount();
    tap(Vec2(150, 120));
    type("x");
    backspace();
    frame(); // ATTACH removes it while DELETE and INSERT are still pending: they still arrive
    EXPECT_EQ(events, (std::vector<std::string>{"ATTACH", "DELETE", "INSERT"}));
    EXPECT_EQ(scene->getChildrenCount(), before - 1);

    TextField* second = makeField();
    scene->addChild(second);
    second->addTouchEventListener(
        [](Ref* sender, Widget::TouchEventType) { static_cast<Node*>(sender)->removeFromParent(); });
    frame();
    press(Vec2(150, 120)); // the began callback removes it inside its own touch handler
    EXPECT_EQ(scene->getChildrenCount(), before - 1);
    frame();
}

} // namespace
