#include "device/IMEDelegate.h"

#include "device/IMEDispatcher.h"

namespace talvik2d {

IMEDelegate::IMEDelegate() { IMEDelegateDispatcher::getInstance()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDelegateDispatcher::getInstance()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDelegateDispatcher::getInstance()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDelegateDispatcher::getInstance()->detachDelegateWithIME(this); }

const std::string& IMEDelegate::getContentText() {
    static const std::string empty;
    return empty;
}

} // namespace talvik2d
