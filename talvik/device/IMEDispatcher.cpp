#include "device/IMEDispatcher.h"

#include <algorithm>
#include <vector>

namespace talvik2d {

IMEDelegateDispatcher* IMEDelegateDispatcher::getInstance() {
    static IMEDelegateDispatcher instance;
    return &instance;
}

bool IMEDelegateDispatcher::isRegistered(const IMEDelegate* delegate) const {
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDelegateDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || isRegistered(delegate)) return;
    _delegates.push_front(delegate);
}

void IMEDelegateDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    auto it = std::find(_delegates.begin(), _delegates.end(), delegate);
    if (it == _delegates.end()) return;
    if (_attached == delegate) _attached = nullptr;
    _delegates.erase(it);
}

bool IMEDelegateDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || !isRegistered(delegate)) return false;
    if (_attached) {
        if (_attached == delegate) return true;
        if (!_attached->canDetachWithIME() || !delegate->canAttachWithIME()) return false;
        IMEDelegate* old = _attached;
        _attached = nullptr; // handlers see the new state
        old->didDetachWithIME();
        _attached = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME()) return false;
    _attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDelegateDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || _attached != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    _attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDelegateDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (!text || length == 0 || !_attached) return;
    _attached->insertText(text, length);
}

void IMEDelegateDispatcher::dispatchDeleteBackward() {
    if (_attached) _attached->deleteBackward();
}

template <class Call> void IMEDelegateDispatcher::notifyAll(Call call) {
    // A handler may register or remove delegates: walk a copy and skip those that left meanwhile.
    const std::vector<IMEDelegate*> snapshot(_delegates.begin(), _delegates.end());
    for (IMEDelegate* delegate : snapshot)
        if (isRegistered(delegate)) call(delegate);
}

void IMEDelegateDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDelegateDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDelegateDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDelegateDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardDidHide(info); });
}

} // namespace talvik2d
