#pragma once

#include <string>
#include <vector>

#include "runtime/Rgb8Color.h"
#include "runtime/Rgba8Color.h"
#include "device/IMEDelegate.h"
#include "widgets/Widget.h"

namespace talvik2d {
namespace ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

// Hears an edit box's editing. Not reference counted and not owned by the box: a delegate that goes away
// first is dropped by every box that still holds it.
class EditBoxDelegate {
public:
    EditBoxDelegate() = default;
    EditBoxDelegate(const EditBoxDelegate&) {}
    EditBoxDelegate& operator=(const EditBoxDelegate&) { return *this; }
    virtual ~EditBoxDelegate();

    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    // Right after every editBoxEditingDidEnd, whatever ended the editing.
    virtual void editBoxReturn(EditBox* /*editBox*/) {}

private:
    friend class EditBox;
    std::vector<EditBox*> _holders; // boxes whose delegate this is
};

// Text input through the platform's own text control: while idle the box shows its text (or a mask) and
// its placeholder with engine labels; a tap opens the native control over the box, which takes the
// keyboard until editing ends.
class EditBox : public Widget, public IMEDelegate {
public:
    enum class InputMode {
        MULTI_LINE = 0,
        EMAIL_ADDRESS = 1,
        NUMBER = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    enum class InputFlag {
        PASSWORD = 0,
        NO_AUTOCORRECTION = 1,
        CAPITALIZE_WORDS = 2,
        CAPITALIZE_SENTENCES = 3,
        CAPITALIZE_ALL = 4,
    };
    enum class KeyboardReturnType { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4 };

    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::LOCAL);
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite);
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                         TextureResType texType = TextureResType::LOCAL);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // A null text is ignored.
    void setText(const char* text);
    std::string getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Rgb8Color& color);
    void setFontColor(const Rgba8Color& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Rgb8Color& color);
    void setPlaceholderFontColor(const Rgba8Color& color);
    void setPlaceHolder(const char* text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setInputMode(InputMode mode);
    void setInputFlag(InputFlag flag);
    void setReturnType(KeyboardReturnType type);
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }

    // Opens and closes the native control as a tap and the end of editing do.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const;
    EditBoxImpl* getImpl() const { return _editBoxImpl; }
    Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    float getAdjustHeight() const { return _adjustHeight; }

    std::string getDescription() const override { return "EditBox"; }
    using Widget::setPosition;
    void setPosition(const Vec2& pos) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void keyboardWillShow(KeyboardNotificationInfo& info) override;
    void keyboardDidShow(KeyboardNotificationInfo& /*info*/) override {}
    void keyboardWillHide(KeyboardNotificationInfo& info) override;
    void keyboardDidHide(KeyboardNotificationInfo& /*info*/) override {}

protected:
    EditBox() = default;
    // Made and initialised at once, as a script's `new EditBox(size, background)` makes one.
    EditBox(const Size& size, Scale9Sprite* normalSprite);
    EditBox(const Size& size, const std::string& normalImage, TextureResType texType = TextureResType::LOCAL);

    void adaptRenderers() override;
    bool initWithSize(const Size& size, Scale9Sprite* normalSprite);
    void openKeyboardOnTouch(Ref* sender, TouchEventType type);
    void updatePosition(float dt);
    void dropDelegate(EditBoxDelegate* delegate);

    EditBoxImpl* _editBoxImpl = nullptr;
    EditBoxDelegate* _delegate = nullptr;
    Scale9Sprite* _backgroundSprite = nullptr;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    int _maxLength = 0;
    float _adjustHeight = 0.0f;

    friend class EditBoxDelegate;
};

} // namespace ui
} // namespace talvik2d
