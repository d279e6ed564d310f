#pragma once

#include <string>

#include "device/IMEDelegate.h"
#include "scene/text/Label.h"
#include "scene/text/TextFieldDelegate.h"

namespace talvik2d {

class Camera;

// A label that takes keyboard input through the input-method dispatcher, with a placeholder, secure entry and a
// blinking cursor.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    bool attachWithIME() override;
    bool detachWithIME() override;
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return _delegate; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    const std::string& getContentText() override { return _inputText; }
    int getCharCount() const { return _charCount; }
    void appendString(const std::string& text) { insertText(text.c_str(), text.size()); }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setTextColor(const Rgba8Color& color) override;
    void setColorSpaceHolder(const Rgb8Color& color);
    void setColorSpaceHolder(const Rgba8Color& color);
    const Rgba8Color& getColorSpaceHolder() const { return _colorSpaceHolder; }
    void setSecureTextEntry(bool value);
    bool isSecureTextEntry() const { return _secureTextEntry; }
    void setPasswordTextStyle(const std::string& text);
    std::string getPasswordTextStyle() const { return _passwordStyleText; }

    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return _cursorEnabled; }
    void setCursorPosition(size_t cursorPosition);
    size_t getCursorPosition() const { return _cursorPosition; }
    void setCursorChar(char cursor);
    void setCursorFromPoint(const Vec2& point, const Camera* camera);
    float getCursorShowingTime() const { return _cursorShowingTime; }
    bool isAttachedWithIME() const { return _isAttachWithIME; }

    void update(float delta) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    void onControlKey(int32_t keyCode) override;

private:
    void showKeyboard(bool open);
    void makeStringSupportCursor(std::string& displayText);

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Rgba8Color _colorSpaceHolder{127, 127, 127, 255};
    Rgba8Color _colorText{255, 255, 255, 255};
    bool _secureTextEntry = false;
    std::string _passwordStyleText = "\xe2\x97\x8f";
    bool _cursorEnabled = false;
    size_t _cursorPosition = 0;
    char _cursorChar = '|';
    float _cursorShowingTime = 0;
    bool _isAttachWithIME = false;
};

} // namespace talvik2d
