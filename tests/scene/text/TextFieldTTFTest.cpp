#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/IMEDispatcher.h"
#include "scene/text/TextFieldTTF.h"
#include "scene/text/TextTestSupport.h"

using namespace talvik2d;
using namespace texttest;

namespace {

// Records what the field tells it; may take over insertions.
class RecordingFieldDelegate : public TextFieldDelegate {
public:
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) override {
        inserted.emplace_back(text, length);
        return handleNewline && std::string(text, length) == "\n";
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
        deleted.emplace_back(text, length);
        return false;
    }
    std::vector<std::string> inserted, deleted;
    bool handleNewline = false;
};

class TextFieldTTFTest : public spritetest::SpriteGLTest {
protected:
    TextFieldTTF* field(bool cursor = false) {
        TextFieldTTF* f = TextFieldTTF::textFieldWithPlaceHolder("type here", kDejaVuSans, 16);
        EXPECT_NE(f, nullptr);
        if (cursor) f->setCursorEnabled(true);
        return f;
    }
    // What the label shows, as opposed to the input text.
    static std::string shown(TextFieldTTF* f) { return f->Label::getString(); }
    IMEDelegateDispatcher* ime() { return IMEDelegateDispatcher::getInstance(); }
};

TEST_F(TextFieldTTFTest, InjectedTypingGivesTextCountsAndPlaceholder) {
    TextFieldTTF* f = field();
    EXPECT_EQ(shown(f), "type here");
    EXPECT_EQ(f->getLabelType(), LabelSource::TRUETYPE);
    RecordingFieldDelegate delegate;
    f->setDelegate(&delegate);
    ASSERT_TRUE(f->attachWithIME());
    ime()->dispatchInsertText("ab\ncd", 5);
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_EQ(f->getCharCount(), 2);
    EXPECT_FALSE(f->isAttachedWithIME()); // the newline ended the input
    EXPECT_EQ(delegate.inserted, (std::vector<std::string>{"ab", "\n"}));

    ASSERT_TRUE(f->attachWithIME());
    ime()->dispatchInsertText("\xc3\xa9", 2);
    EXPECT_EQ(f->getCharCount(), 3);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_EQ(delegate.deleted.back(), "\xc3\xa9");
    ime()->dispatchDeleteBackward();
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(f->getCharCount(), 0);
    EXPECT_EQ(shown(f), "type here");

    delegate.handleNewline = true;
    ime()->dispatchInsertText("x\n", 2);
    EXPECT_TRUE(f->isAttachedWithIME()); // the delegate took the newline
    f->detachWithIME();
    f->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, SecureEntryShowsPasswordGlyphs) {
    TextFieldTTF* f = field();
    f->setString("abc");
    f->setSecureTextEntry(true);
    EXPECT_EQ(shown(f), "\xe2\x97\x8f\xe2\x97\x8f\xe2\x97\x8f");
    EXPECT_EQ(f->getString(), "abc");
    f->setPasswordTextStyle("");
    EXPECT_EQ(f->getPasswordTextStyle(), "\xe2\x97\x8f");
    f->setPasswordTextStyle("*");
    EXPECT_EQ(shown(f), "***");
}

TEST_F(TextFieldTTFTest, CursorMovesBlinksAndEditsAtItsPlace) {
    TextFieldTTF* f = field(true);
    ASSERT_TRUE(f->isCursorEnabled());
    ASSERT_TRUE(f->attachWithIME());
    EXPECT_EQ(shown(f), "\b|"); // an empty attached field shows only the cursor
    ime()->dispatchInsertText("abc", 3);
    EXPECT_EQ(f->getCursorPosition(), 3u);
    EXPECT_EQ(shown(f), "abc\b|");
    f->setCursorPosition(10);
    EXPECT_EQ(f->getCursorPosition(), 3u);
    f->setCursorPosition(1);
    f->setString(f->getString());
    EXPECT_EQ(shown(f), "a\b|bc");

    RecordingFieldDelegate delegate;
    f->setDelegate(&delegate);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "bc");
    EXPECT_EQ(delegate.deleted.back(), "c"); // told about the last character
    EXPECT_EQ(f->getCursorPosition(), 0u);
    f->setDelegate(nullptr);

    ime()->dispatchInsertText("x", 1);
    EXPECT_EQ(f->getString(), "xbc");
    EXPECT_EQ(f->getCursorPosition(), 1u);

    f->setCursorPosition(1); // showing time 1.0
    const std::vector<float> expected = {0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, 0.5f, 0.25f};
    for (float value : expected) {
        f->update(0.25f);
        EXPECT_FLOAT_EQ(f->getCursorShowingTime(), value);
    }
    f->onControlKey(24);
    EXPECT_EQ(f->getCursorPosition(), 3u);
    f->onControlKey(6);
    EXPECT_FALSE(f->isAttachedWithIME());
    EXPECT_EQ(shown(f), "xbc");
    f->setString("");
    EXPECT_EQ(shown(f), "type here");
}

} // namespace
