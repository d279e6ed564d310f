#pragma once

#include <string>

#include "runtime/Mat4.h"
#include "runtime/Rect.h"
#include "widgets/EditBox.h"

namespace talvik2d {

class Renderer;

namespace ui {

// What an edit box asks of its implementation; EditBoxImplCommon does the shared part and leaves the
// native control to the platform's class.
class EditBoxImpl {
public:
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const std::string& name, int size) = 0;
    virtual void setFontColor(const Rgba8Color& color) = 0;
    virtual void setPlaceholderFont(const std::string& name, int size) = 0;
    virtual void setPlaceholderFontColor(const Rgba8Color& color) = 0;
    virtual void setInputMode(EditBox::InputMode mode) = 0;
    virtual void setInputFlag(EditBox::InputFlag flag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType type) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const std::string& text) = 0;
    virtual std::string getText() const = 0;
    virtual void setPlaceHolder(const std::string& text) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void refreshPosition(float dt) = 0;
    virtual void draw(Renderer* renderer, const Mat4& transform, bool transformChanged) = 0;
    virtual void onEnter() = 0;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}

    EditBoxDelegate* _delegate = nullptr; // the box's, kept in step by EditBox::setDelegate
    EditBox* _editBox;                    // the owner
};

// The platform's implementation for an edit box (a new object the box owns).
EditBoxImpl* createEditBoxImpl(EditBox* editBox);

} // namespace ui
} // namespace talvik2d
