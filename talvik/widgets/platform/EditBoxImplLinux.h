#pragma once

#include <string>

#include "device/linux/ZQUITextInputDelegate.h"
#include "widgets/EditBoxImplCommon.h"

namespace talvik2d {

class LayerColor;
class Label;
class ZQEAGLView;
class ZQUITextInput;

namespace ui {

class Layout;

// The edit box on Linux: a native text input of our own (single-line field or multi-line view) over the GL
// view at the box's screen rectangle. It owns the input, is its delegate, enforces the maximum length in
// UTF-16 units and, while editing, draws the input's text (or its mask), placeholder and caret in the box.
class EditBoxImplLinux : public EditBoxImplCommon, public ZQUITextInputDelegate {
public:
    explicit EditBoxImplLinux(EditBox* editBox);
    ~EditBoxImplLinux() override;

    bool isEditing() override { return _editState; }
    std::string getText() const override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void draw(Renderer* renderer, const Mat4& transform, bool transformChanged) override;

    ZQUITextInput* getTextInput() const { return _textInput; }
    const Rect& getFrameRect() const { return _frameRect; }
    // What the player sees while editing (null before the control exists).
    Label* getEditingLabel() const { return _editingLabel; }
    LayerColor* getCaret() const { return _caret; }

    // The native font for a font name and size: false when the platform has no such font. A size of -1
    // (never set) is two thirds of the control's height.
    bool nativeFont(const std::string& name, int size, std::string& fontName, float& points) const;

    // ZQUITextInputDelegate
    bool textInputShouldBeginEditing(ZQUITextInput* input) override;
    bool textInputShouldEndEditing(ZQUITextInput* input) override;
    void textInputShouldReturn(ZQUITextInput* input) override;
    bool textInputShouldChangeText(ZQUITextInput* input, size_t location, size_t length,
                                   const std::string& replacement) override;
    void textInputDidChange(ZQUITextInput* input) override;

protected:
    bool createPlatformControl(const Rect& frame) override;
    void setPlatformFont(const std::string& name, int size) override;
    void setPlatformFontColor(const Rgba8Color& color) override;
    void setPlatformPlaceholderFont(const std::string& /*name*/, int /*size*/) override {}
    void setPlatformPlaceholderFontColor(const Rgba8Color& /*color*/) override {}
    void setPlatformInputMode(EditBox::InputMode mode) override;
    void setPlatformInputFlag(EditBox::InputFlag flag) override;
    void setPlatformReturnType(EditBox::KeyboardReturnType type) override;
    void setPlatformText(const std::string& text) override;
    void setPlatformPlaceHolder(const std::string& text) override;
    void setPlatformVisible(bool visible) override;
    void updatePlatformFrame(const Rect& rect) override;
    std::string getPlatformDefaultFontName() override;
    void openPlatformKeyboard() override;
    void closePlatformKeyboard() override;

private:
    void setTextInput(ZQUITextInput* input);
    void createSingleLineTextField();
    void createMultiLineTextField();
    void applyInputMode(int mode);
    void applyInputFlag(int flag);
    void applyReturnType(int type);
    void refreshEditingDisplay();
    void layoutSingleLine(const std::string& shown, float width);
    static ZQEAGLView* platformView();

    ZQUITextInput* _textInput = nullptr; // retained
    bool _editState = false;
    int _dataInputMode = 4;
    int _keyboardReturnType = 0;
    Rect _frameRect;
    // A child of the edit box and its children, held apart from that (see the idle labels).
    RefPtr<Layout> _editingNode;
    std::string _shownKey;
    RefPtr<Label> _editingLabel;
    RefPtr<Label> _editingPlaceholder;
    RefPtr<LayerColor> _caret;
};

} // namespace ui
} // namespace talvik2d
