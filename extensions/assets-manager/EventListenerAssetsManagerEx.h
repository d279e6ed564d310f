#pragma once

#include <functional>
#include <string>

#include "runtime/EventListenerCustom.h"

namespace talvik2d {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

// Hears the events of one assets manager (its listener id is the manager's event name).
class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    using Callback = std::function<void(EventAssetsManagerEx*)>;

    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager, const Callback& callback);
    // The event and listener name of a manager: a fixed prefix and the manager's address.
    static std::string nameFor(const AssetsManagerEx* manager);

    EventListenerAssetsManagerEx();
    bool init(const AssetsManagerEx* manager, const Callback& callback);
    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

private:
    Callback _onAssetsManagerExEvent;
    const AssetsManagerEx* _assetsManagerEx = nullptr;
};

} // namespace extension
} // namespace talvik2d
