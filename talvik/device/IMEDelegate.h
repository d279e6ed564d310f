#pragma once

#include <cstdint>
#include <string>

#include "runtime/Rect.h"

namespace talvik2d {

// What the platform view reports with every keyboard show and hide: the keyboard's frames before and
// after, in design units, and how long the keyboard animates.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// Anything that can take text input. It registers with the input-method dispatcher for as long as it
// lives; at most one delegate at a time is attached and receives the typed text.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDelegateDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // UTF-8 bytes and their count.
    virtual void insertText(const char* /*text*/, size_t /*length*/) {}
    virtual void deleteBackward() {}
    // A key code of the engine's keyboard events; no dispatcher operation calls it.
    virtual void onControlKey(int32_t /*keyCode*/) {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(KeyboardNotificationInfo& /*info*/) {}
};

} // namespace talvik2d
