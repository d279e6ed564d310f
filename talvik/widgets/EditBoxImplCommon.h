#pragma once

#include <string>

#include "runtime/RefPtr.h"
#include "widgets/EditBoxImpl.h"

namespace talvik2d {

class Label;

namespace ui {

// The shared half of every edit-box implementation: the two idle labels (text or its mask, and the
// placeholder), the settings and the hand-off of native events to the box's delegate. The platform class
// supplies the native control through the platform operations.
class EditBoxImplCommon : public EditBoxImpl {
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithSize(const Size& size) override;
    void setFont(const std::string& name, int size) override;
    void setFontColor(const Rgba8Color& color) override;
    void setPlaceholderFont(const std::string& name, int size) override;
    void setPlaceholderFontColor(const Rgba8Color& color) override;
    void setInputMode(EditBox::InputMode mode) override { setPlatformInputMode(mode); }
    void setInputFlag(EditBox::InputFlag flag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setReturnType(EditBox::KeyboardReturnType type) override { setPlatformReturnType(type); }
    void setText(const std::string& text) override;
    std::string getText() const override { return _text; }
    void setPlaceHolder(const std::string& text) override;
    void doAnimationWhenKeyboardMove(float /*duration*/, float /*distance*/) override {}
    void openKeyboard() override;
    void closeKeyboard() override { closePlatformKeyboard(); }
    void setPosition(const Vec2& /*pos*/) override {}
    void setVisible(bool visible) override { setPlatformVisible(visible); }
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& /*anchorPoint*/) override {}
    void refreshPosition(float /*dt*/) override {}
    void draw(Renderer* renderer, const Mat4& transform, bool transformChanged) override;
    void onEnter() override;

    // The native control's events. Each keeps the box alive for the whole call, as a delegate may remove
    // and release it; the delegate is read from the box at the moment of the call.
    void notifyEditingDidBegin();
    void notifyTextChanged(const std::string& text);
    void notifyEditingDidEnd(const std::string& text);

    Label* getIdleLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _placeholderLabel; }
    EditBox::InputFlag getInputFlag() const { return _inputFlag; }
    const Size& getContentSize() const { return _contentSize; }

    // The idle mask: one "●" per UTF-8 byte of the text (what callers have always seen).
    static std::string idleMask(const std::string& text);

protected:
    // Two thirds of the box's height, the size a font starts with; 0 for a height that gives no int.
    static int defaultFontSize(float height);

    virtual void refreshIdleText();
    virtual void finishEditing(const std::string& text);
    void setIdleText(const std::string& text);
    void initIdleLabels(const Size& size);

    virtual bool createPlatformControl(const Rect& frame) = 0;
    virtual void setPlatformFont(const std::string& name, int size) = 0;
    virtual void setPlatformFontColor(const Rgba8Color& color) = 0;
    virtual void setPlatformPlaceholderFont(const std::string& name, int size) = 0;
    virtual void setPlatformPlaceholderFontColor(const Rgba8Color& color) = 0;
    virtual void setPlatformInputMode(EditBox::InputMode mode) = 0;
    virtual void setPlatformInputFlag(EditBox::InputFlag flag) = 0;
    virtual void setPlatformReturnType(EditBox::KeyboardReturnType type) = 0;
    virtual void setPlatformText(const std::string& text) = 0;
    virtual void setPlatformPlaceHolder(const std::string& text) = 0;
    virtual void setPlatformVisible(bool visible) = 0;
    virtual void updatePlatformFrame(const Rect& rect) = 0;
    virtual std::string getPlatformDefaultFontName() = 0;
    virtual void openPlatformKeyboard() = 0;
    virtual void closePlatformKeyboard() = 0;
    virtual void setPlatformMaxLength(int /*maxLength*/) {}

    // Children of the box, held apart from that: the box's children may be removed by anyone.
    RefPtr<Label> _label;
    RefPtr<Label> _placeholderLabel;
    EditBox::InputFlag _inputFlag = EditBox::InputFlag::CAPITALIZE_ALL;
    std::string _text;
    std::string _placeHolder;
    int _maxLength = -1;
    Size _contentSize;
};

} // namespace ui
} // namespace talvik2d
