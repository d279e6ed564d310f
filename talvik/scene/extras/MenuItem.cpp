#include "scene/extras/MenuItem.h"

#include "runtime/KeptCallback.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/StringUtils.h"
#include "scene/actions/Action.h"

namespace talvik2d {

MenuItem* MenuItem::create() { return create(MenuCallback()); }

MenuItem* MenuItem::create(const MenuCallback& callback) {
    return createAutoreleased<MenuItem>([&](MenuItem* item) { return item->initWithCallback(callback); });
}

MenuItem::~MenuItem() = default;

void MenuItem::initItemState(const MenuCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _selected = false;
    _enabled = true;
}

bool MenuItem::initWithCallback(const MenuCallback& callback) {
    initItemState(callback);
    return true;
}

void MenuItem::activate() {
    if (!_enabled) return;
    // Held: the callback may remove the item, or set another callback.
    retain();
    callKeptCallback(_callback, this);
    if (_scriptType == static_cast<int>(ScriptKind::OTHER)) {
        if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine()) {
            BasicScriptData data(this);
            ScriptEvent event(kMenuClickedEvent, &data);
            engine->sendEvent(&event);
        }
    }
    release();
}

Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

std::string MenuItem::getDescription() const { return StringUtils::format("<MenuItem | tag = %d>", _tag); }

} // namespace talvik2d
