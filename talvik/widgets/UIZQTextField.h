#pragma once

#include <string>

#include "scene/text/TextFieldDelegate.h"
#include "scene/text/TextFieldTTF.h"

namespace talvik2d {
namespace ui {

// The text field widget's renderer: a TextFieldTTF that is its own delegate. Its callbacks only record
// what happened (the widget reports it once per frame) and hold the text to a maximum length counted in
// UTF-8 characters.
class UIZQTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    static UIZQTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    ~UIZQTextField() override = default;

    void onEnter() override;
    void openIME() { TextFieldTTF::attachWithIME(); }
    void closeIME() { TextFieldTTF::detachWithIME(); }

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    int getCharCount() const { return TextFieldTTF::getCharCount(); }
    void setPasswordEnabled(bool enable) { setSecureTextEntry(enable); }
    bool isPasswordEnabled() const { return isSecureTextEntry(); }
    void setPasswordStyleText(const std::string& styleText) { setPasswordTextStyle(styleText); }
    // Shows the mask once per character of the text (at most the maximum length when that applies).
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIMEFlag = attach; }
    bool getAttachWithIME() const { return _attachWithIMEFlag; }
    void setDetachWithIME(bool detach) { _detachWithIMEFlag = detach; }
    bool getDetachWithIME() const { return _detachWithIMEFlag; }
    void setInsertText(bool insert) { _insertTextFlag = insert; }
    bool getInsertText() const { return _insertTextFlag; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackwardFlag = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackwardFlag; }

    // The input method's entry points (also setString's way in under secure entry).
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* deletedText, size_t length) override;

protected:
    UIZQTextField() = default;

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _attachWithIMEFlag = false;
    bool _detachWithIMEFlag = false;
    bool _insertTextFlag = false;
    bool _deleteBackwardFlag = false;
};

} // namespace ui
} // namespace talvik2d
