// The sprite flips: instant actions that only act on sprites.
#include "runtime/Log.h"
#include "scene/actions/ActionInstant.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

namespace {
// The target as a sprite, or null (logged) when it is none.
Sprite* flipTargetSprite(Node* target, const char* action) {
    if (!target) return nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) log("%s: the target is not a sprite; nothing flipped", action);
    return sprite;
}
} // namespace

FlipX* FlipX::create(bool x) {
    return createAutoreleased<FlipX>([&](FlipX* a) { return a->initWithFlipX(x); });
}

bool FlipX::initWithFlipX(bool x) {
    _flipped = x;
    return true;
}

FlipX* FlipX::clone() const { return FlipX::create(_flipped); }

FlipX* FlipX::reverse() const { return FlipX::create(!_flipped); }

void FlipX::update(float /*t*/) {
    if (Sprite* sprite = flipTargetSprite(_target, "FlipX")) sprite->setFlippedX(_flipped);
}

FlipY* FlipY::create(bool y) {
    return createAutoreleased<FlipY>([&](FlipY* a) { return a->initWithFlipY(y); });
}

bool FlipY::initWithFlipY(bool y) {
    _flipped = y;
    return true;
}

FlipY* FlipY::clone() const { return FlipY::create(_flipped); }

FlipY* FlipY::reverse() const { return FlipY::create(!_flipped); }

void FlipY::update(float /*t*/) {
    if (Sprite* sprite = flipTargetSprite(_target, "FlipY")) sprite->setFlippedY(_flipped);
}

} // namespace talvik2d
