#include "extensions/assets-manager/EventListenerAssetsManagerEx.h"

#include <cstdio>
#include <new>

#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {
namespace extension {

std::string EventListenerAssetsManagerEx::nameFor(const AssetsManagerEx* manager) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(manager));
    return std::string("__zq_assets_manager_") + address;
}

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx() = default;

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(AssetsManagerEx* manager, const Callback& callback) {
    auto* listener = new (std::nothrow) EventListenerAssetsManagerEx();
    if (!listener) return nullptr;
    if (!listener->init(manager, callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager, const Callback& callback) {
    _assetsManagerEx = manager;
    _onAssetsManagerExEvent = callback;
    return EventListenerCustom::init(nameFor(manager), [this](EventCustom* event) {
        callKeptCallback(_onAssetsManagerExEvent, dynamic_cast<EventAssetsManagerEx*>(event));
    });
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    return EventListenerCustom::checkAvailable() && _assetsManagerEx != nullptr && _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    return create(const_cast<AssetsManagerEx*>(_assetsManagerEx), _onAssetsManagerExEvent);
}

} // namespace extension
} // namespace talvik2d
