#pragma once

#include <string>

#include "device/linux/ZQEAGLView.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Rgba8Color.h"

namespace talvik2d {

class ZQUITextInputDelegate;

// A native text control of our own, laid over the GL view at a frame in points: a single-line field or a
// multi-line text view. It holds the text (UTF-8, measured in UTF-16 units), a placeholder, a font, a text
// colour, secure entry, the keyboard, return-key, capitalisation and correction traits and a composition
// (marked text, kept inside the text while it lasts). While it is first responder in a view, the view's typed
// text, deletions and composition come here and the view posts the keyboard notifications. The program's own
// changes (setText) ask no delegate; the user's go through the delegate's change test.
class ZQUITextInput : public Ref, public ZQEAGLView::TextSubview {
public:
    enum class Kind { SINGLE_LINE, MULTI_LINE };

    // Autoreleased; hidden, not in any view.
    static ZQUITextInput* create(Kind kind, const Rect& frame);
    ~ZQUITextInput() override;

    Kind getKind() const { return _kind; }
    bool isSingleLine() const { return _kind == Kind::SINGLE_LINE; }
    // Not owned; the owner clears it before it goes.
    void setDelegate(ZQUITextInputDelegate* delegate) { _delegate = delegate; }
    ZQUITextInputDelegate* getDelegate() const { return _delegate; }

    // The text as the user sees it, a composition included. Invalid UTF-8 is ignored; a single-line field
    // keeps one line (line breaks become spaces). Ends a composition.
    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    size_t getTextLength() const;
    void setPlaceholder(const std::string& text);
    const std::string& getPlaceholder() const { return _placeholder; }
    // A font by system name and size in points; hasFont() is false until one is set.
    void setFont(const std::string& name, float size);
    bool hasFont() const { return _hasFont; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    void setTextColor(const Rgba8Color& color);
    bool hasTextColor() const { return _hasTextColor; }
    const Rgba8Color& getTextColor() const { return _textColor; }
    void setSecureTextEntry(bool secure) { _secureTextEntry = secure; }
    bool isSecureTextEntry() const { return _secureTextEntry; }
    // Trait values as the platform numbers them (keyboard type 0 default, 7 e-mail, ...).
    void setKeyboardType(int type) { _keyboardType = type; }
    int getKeyboardType() const { return _keyboardType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int getReturnKeyType() const { return _returnKeyType; }
    void setAutocapitalizationType(int type) { _autocapitalizationType = type; }
    int getAutocapitalizationType() const { return _autocapitalizationType; }
    void setAutocorrectionType(int type) { _autocorrectionType = type; }
    int getAutocorrectionType() const { return _autocorrectionType; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setFrame(const Rect& frame) { _frame = frame; }
    const Rect& getFrame() const { return _frame; }
    // A shown control takes the touches on its frame.
    bool containsPoint(const Vec2& point) const override { return !_hidden && _frame.containsPoint(point); }
    // The frame inset by that many points on every side: where the text goes.
    Rect textRect(float inset) const;

    // The view hierarchy: added again it stays once; removing it resigns first.
    void addToView(ZQEAGLView* view);
    void removeFromSuperview();
    ZQEAGLView* getSuperview() const { return _superview; }
    // Only in a view, and only when the delegate lets it begin.
    bool becomeFirstResponder();
    bool isFirstResponder() const override { return _firstResponder; }
    // Commits a composition, asks the delegate, and gives the keyboard up.
    void resignFirstResponder() override;

    // The user's input while first responder: typed or pasted text (a lone "\n" is the return key), a
    // deletion of the character before the end, and composition steps.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    bool hasMarkedText() const { return _hasMarkedText; }
    const std::string& getMarkedText() const { return _markedText; }

    // The multi-line view's placeholder label: shown (alpha 1) while the text is empty, faded out over
    // kPlaceholderFade seconds once there is text; advance it with the frame time.
    float getPlaceholderAlpha() const { return _placeholderAlpha; }
    float getPlaceholderTargetAlpha() const { return _placeholderTarget; }
    void advancePlaceholderFade(float dt);
    static constexpr float kPlaceholderFade = 0.25f;

private:
    ZQUITextInput(Kind kind, const Rect& frame) : _kind(kind), _frame(frame) {}
    std::string oneLine(const std::string& text) const;
    void replaceTail(size_t bytes, const std::string& with);
    void placeholderTextChanged();
    void didChange();

    Kind _kind;
    Rect _frame;
    ZQUITextInputDelegate* _delegate = nullptr;
    ZQEAGLView* _superview = nullptr; // retained while in it
    std::string _text;
    std::string _placeholder;
    std::string _fontName;
    float _fontSize = 0.0f;
    bool _hasFont = false;
    Rgba8Color _textColor;
    bool _hasTextColor = false;
    bool _secureTextEntry = false;
    int _keyboardType = 0;
    int _returnKeyType = 0;
    int _autocapitalizationType = 0;
    int _autocorrectionType = 0;
    bool _hidden = true;
    bool _firstResponder = false;
    bool _resigning = false;
    bool _hasMarkedText = false;
    std::string _markedText;
    float _placeholderAlpha = 0.0f;
    float _placeholderTarget = 0.0f;
};

} // namespace talvik2d
