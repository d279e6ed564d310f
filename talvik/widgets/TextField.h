#pragma once

#include <functional>
#include <string>

#include "device/TextAlignment.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Rgba8Color.h"
#include "widgets/Text.h"
#include "widgets/Widget.h"

namespace talvik2d {
namespace ui {

class UIZQTextField;

// Single-line text typed through the input method and drawn by the engine, with a placeholder, a maximum
// length in UTF-8 characters, password masking and a custom touch area. What the input method did is
// reported from the per-frame update, at most once per kind a frame.
class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    ~TextField() override = default;

    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    void setTouchAreaEnabled(bool enable) { _touchAreaEnabled = enable; }
    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    const Rgba8Color& getPlaceHolderColor() const;
    void setPlaceHolderColor(const Rgb8Color& color);
    void setPlaceHolderColor(const Rgba8Color& color);
    const Rgba8Color& getTextColor() const;
    void setTextColor(const Rgba8Color& textColor);
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    virtual void didNotSelectSelf();
    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const char* styleText);
    std::string getPasswordStyleText() const;
    void setTextAreaSize(const Size& size) { setContentSize(size); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void attachWithIME();
    bool getAttachWithIME() const;
    void setAttachWithIME(bool attach);
    bool getDetachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getInsertText() const;
    void setInsertText(bool insertText);
    bool getDeleteBackward() const;
    void setDeleteBackward(bool deleteBackward);
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }
    void setCursorEnabled(bool enabled);
    void setCursorChar(char cursor);
    void setCursorPosition(size_t cursorPosition);
    void setCursorFromPoint(const Vec2& point, const Camera* camera);
    virtual Size getAutoRenderSize();
    UIZQTextField* getTextFieldRenderer() const { return _textFieldRenderer; }

    std::string getDescription() const override { return "TextField"; }
    void onEnter() override;
    void update(float dt) override;
    bool init() override;
    bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const override;
    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    TextField() = default;

    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void sendTextFieldEvent(EventType type);
    void textfieldRendererScaleChangedWithSize();
    void updateRendererSize();

    UIZQTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _touchAreaEnabled = false;
    ccTextFieldCallback _eventCallback;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Courier-Bold";
    int _fontSize = 10;
    Text::Type _fontType = Text::Type::SYSTEM;
};

} // namespace ui
} // namespace talvik2d
