#pragma once

#include <functional>

#include "device/linux/views/UILabel.h"

namespace talvik2d {
namespace viewkit {

// One line of editable text fed by the GL view's text input while it is the first responder of its window
// (a tap makes it so). A secure field draws a bullet per character.
class UITextField : public UIView {
public:
    static std::shared_ptr<UITextField> make(const Rect& frame = Rect()) {
        return std::make_shared<UITextField>(frame);
    }
    explicit UITextField(const Rect& frame = Rect());

    const std::string& text() const { return _text; }
    void setText(const std::string& text);
    void setPlaceholder(const std::string& text) { _placeholder = text; }
    const std::string& placeholder() const { return _placeholder; }
    void setSecureTextEntry(bool secure) {
        _secure = secure;
        if (secure) maskInPictures = true;
    }
    // A password field: masked in pictures of the screen even while shown in the clear.
    bool maskInPictures = false;
    bool isSecureTextEntry() const { return _secure; }
    void setFont(const UIFont& font) { _label->setFont(font); }
    void setTextColor(const UIColor& color) { _textColor = color; }
    // What the label shows now (bullets for a secure field).
    std::string displayedText() const;

    bool becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    // Typing: asked before a change with the text it would give (false refuses it), told after.
    std::function<bool(const std::string& proposed)> shouldChange;
    std::function<void(UITextField*)> onChange;
    std::function<void(UITextField*)> onReturn;
    // Told when the field takes the text input.
    std::function<void(UITextField*)> onBeginEditing;
    void insertText(const std::string& utf8);
    void deleteBackward();

    void layoutSubviews() override;
    void touchesBegan(const Vec2&) override {}
    void touchesEnded(const Vec2& point) override;

private:
    void change(const std::string& proposed);
    std::string _text, _placeholder;
    bool _secure = false;
    UIColor _textColor = UIColor::black();
    std::shared_ptr<UILabel> _label;
};

} // namespace viewkit
} // namespace talvik2d
