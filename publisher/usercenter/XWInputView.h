#pragma once

#include <memory>
#include <string>

#include "device/linux/NotificationCenter.h"
#include "device/linux/views/EmojiKeyboard.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UITextView.h"

namespace talvik2d {
namespace publisher {

class XWInputView;

// What the bar asks of its page; each is optional.
struct XWInputViewDelegate {
    virtual ~XWInputViewDelegate() = default;
    virtual bool answersShouldBeginEditing() const { return false; }
    virtual bool inputViewShouldBeginEditing(XWInputView*) { return true; }
    virtual void inputViewDidEndEditing(XWInputView*) {}
    virtual void inputViewDidChange(XWInputView*) {}
    virtual bool answersSendButton() const { return false; }
    virtual void inputViewDidClickSendButton(XWInputView*) {}
};

// UTF-16 units of the emoji that ends exactly at the position, 1 when none does: regional-indicator pairs,
// a base with a skin tone, a base with the emoji presentation selector, or a base alone, matched from the
// start of the text.
size_t emojiUnitsEndingAt(const std::string& text, size_t position);

// The comment pages' input bar: a text area over a grey field, an emoji key switching between the system
// keyboard and the emoji keyboard, and a send button. One 44-point line at rest; while editing it rides on
// the keyboard and grows with the text up to four lines. Sending is the page's: the bar only asks.
class XWInputView : public viewkit::UIView {
public:
    enum KeyboardType : unsigned { kNone = 0, kSystem = 1, kEmoji = 2 };
    static constexpr float kRestingHeight = 44;

    static std::shared_ptr<XWInputView> make(const Rect& frame = Rect());
    explicit XWInputView(const Rect& frame = Rect());
    ~XWInputView() override;

    float heightThatFits();
    float heightWithLine(int lines);
    std::string plainText() const;
    void clearText();
    void changeKeyboardTo(unsigned type);
    using viewkit::UIView::setFrame;
    void setFrame(const Rect& frame, bool animated);
    bool isFirstResponder() const;
    bool resignFirstResponder();

    void toggleKeyboardDidClick(viewkit::UIButton* button);
    void doSendBtnClick();
    // The emoji keyboard's keys.
    void didSelectEmoji(const std::string& emoji);
    void didSelectDelete();

    std::shared_ptr<viewkit::UITextView> textView();
    std::shared_ptr<viewkit::EmojiKeyboard> stickerKeyboard();
    std::shared_ptr<viewkit::UIButton> emojiBtn, sendBtn;
    std::shared_ptr<viewkit::UIView> bgView, bottomBGView;
    bool keepsPreModeTextViewWillEdited = true;
    unsigned keyboardType = kSystem;
    std::weak_ptr<XWInputViewDelegate> delegate;

    void layoutSubviews() override;
    std::shared_ptr<viewkit::UIView> hitTest(const Vec2& point) override;
    void touchesBegan(const Vec2& point) override;
    void touchesEnded(const Vec2&) override {}
    void drawContent(viewkit::ViewPainter& painter, const Rect& rectOnScreen, float alpha) override;

private:
    void setUp();
    void refreshTextUI();
    void textDidChange();
    void keyboardWillShow(const Notification& note);
    void keyboardWillHide(const Notification& note);
    // Keeps the filler under the bar whenever its frame changes.
    void placeBottomBackground();
    float bottomInset() const;
    void sendRequest();
    bool _setUp = false;
    std::shared_ptr<viewkit::UITextView> _textView;
    std::shared_ptr<viewkit::EmojiKeyboard> _sticker;
};

} // namespace publisher
} // namespace talvik2d
