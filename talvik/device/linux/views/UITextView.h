#pragma once

#include <functional>
#include <string>

#include "device/linux/views/UILabel.h"

namespace talvik2d {
namespace viewkit {

// Several lines of editable text with a placeholder, fed by the GL view's text input while it is the first
// responder of its window (a tap makes it so), and by the keyboard it shows. Positions and lengths count
// UTF-16 units, as the platform's text views do, and never fall inside a character.
class UITextView : public UIView {
public:
    struct Range {
        size_t location = 0, length = 0;
        bool operator==(const Range& o) const { return location == o.location && length == o.length; }
    };
    static std::shared_ptr<UITextView> make(const Rect& frame = Rect()) { return std::make_shared<UITextView>(frame); }
    explicit UITextView(const Rect& frame = Rect());

    const std::string& text() const { return _text; }
    // The cursor goes to the end.
    void setText(const std::string& text);
    size_t length() const;
    void setPlaceholder(const std::string& text) { _placeholder = text; }
    const std::string& placeholder() const { return _placeholder; }
    void setPlaceholderColor(const UIColor& color) { _placeholderColor = color; }
    UIFont font() const { return _font; }
    void setFont(const UIFont& font) { _font = font; }
    void setTextColor(const UIColor& color) { _textColor = color; }
    UIColor textColor() const { return _textColor; }
    // Space between lines.
    void setLineSpacing(float spacing) { _lineSpacing = spacing; }
    float lineSpacing() const { return _lineSpacing; }

    Range selectedRange() const { return _selection; }
    void setSelectedRange(const Range& range);
    // Replaces the range (clamped to the text) without asking anyone; the cursor ends after the new text.
    void replaceRange(const Range& range, const std::string& utf8);
    // The text of a range.
    std::string textInRange(const Range& range) const;

    // Input-method text being composed at the cursor; not part of the text until committed.
    void setMarkedText(const std::string& utf8) { _marked = utf8; }
    void unmarkText();
    bool hasMarkedText() const { return !_marked.empty(); }

    // Shown in place of the system keyboard while editing (none: the system keyboard); a reload shows the
    // one set now.
    ViewPtr inputView;
    void reloadInputViews();

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // The delegate: asked before editing begins and before each change (range, replacement), told after a
    // change and when editing ends.
    std::function<bool(UITextView*)> shouldBeginEditing;
    std::function<bool(UITextView*, const Range&, const std::string&)> shouldChangeText;
    std::function<void(UITextView*)> didChange;
    std::function<void(UITextView*)> didEndEditing;

    // Typed input: replaces the selection when the delegate agrees.
    void insertText(const std::string& utf8);
    // The selection, else the character before the cursor.
    void deleteBackward();

    // Height of the laid-out text at the view's width (one line when empty).
    float usedTextHeight() const;
    // Scrolls so that the cursor's line shows; the offset is the bounds origin.
    void scrollRangeToVisible();

    void layoutSubviews() override;
    void touchesBegan(const Vec2&) override {}
    void touchesEnded(const Vec2& point) override;

private:
    size_t byteOffset(size_t units) const;
    void change(const Range& range, const std::string& replacement);
    std::string _text, _placeholder, _marked;
    UIFont _font = UIFont::system(12);
    UIColor _textColor = UIColor::black(), _placeholderColor = UIColor::rgb(199, 199, 205);
    float _lineSpacing = 0;
    Range _selection;
    std::shared_ptr<UILabel> _label;
};

} // namespace viewkit
} // namespace talvik2d
