#include "extensions/controls/Invocation.h"

#include <new>

namespace talvik2d {
namespace extension {

Invocation* Invocation::create(Ref* target, Handler action, int controlEvent) {
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation) invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, Handler action, int controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent) {}

void Invocation::invoke(Ref* sender) {
    if (_target && _action) (_target->*_action)(sender, _controlEvent);
}

} // namespace extension
} // namespace talvik2d
