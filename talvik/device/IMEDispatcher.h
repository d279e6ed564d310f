#pragma once

#include <cstddef>
#include <list>

#include "device/IMEDelegate.h"

namespace talvik2d {

// The one way from the platform's text input to the engine: typed text and deletions go to the attached
// delegate only, keyboard show and hide notifications to every registered delegate, newest first.
class IMEDelegateDispatcher {
public:
    // Created on first use, destroyed at program exit.
    static IMEDelegateDispatcher* getInstance();

    IMEDelegateDispatcher(const IMEDelegateDispatcher&) = delete;
    IMEDelegateDispatcher& operator=(const IMEDelegateDispatcher&) = delete;

    void addDelegate(IMEDelegate* delegate);
    // Removing the attached delegate detaches it silently (no didDetachWithIME).
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    // Nothing for a null text, a zero length or no attached delegate.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    IMEDelegate* getAttachedDelegate() const { return _attached; }
    bool isRegistered(const IMEDelegate* delegate) const;

private:
    IMEDelegateDispatcher() = default;

    template <class Call> void notifyAll(Call call);

    std::list<IMEDelegate*> _delegates; // newest first, not owned
    IMEDelegate* _attached = nullptr;
};

} // namespace talvik2d
