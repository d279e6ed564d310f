// The opacity and colour interval actions (FadeTo, FadeIn, FadeOut, TintTo, TintBy).
#include <cmath>

#include "scene/actions/ActionInterval.h"
#include "runtime/Log.h"
#include "scene/graph/Node.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createAutoreleased<FadeTo>([&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _toOpacity); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    const float from = static_cast<float>(_fromOpacity);
    _target->setOpacity(lowByteOf(from + (static_cast<float>(_toOpacity) - from) * t));
}

FadeReversible::~FadeReversible() { safeRelease(_reverseAction); }

void FadeReversible::setReverseAction(FadeTo* action) {
    // A fade held by its own reverse, directly or along a chain of reverses, is never freed.
    for (FadeTo* held = action; held;) {
        if (held == this) {
            log("FadeReversible::setReverseAction: the action leads back to the fade; refused");
            return;
        }
        auto* reversible = dynamic_cast<FadeReversible*>(held);
        held = reversible ? reversible->_reverseAction : nullptr;
    }
    replaceRetained(_reverseAction, action);
}

void FadeReversible::startWithTarget(Node* target) {
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : _defaultOpacity;
    FadeTo::startWithTarget(target);
}

namespace {
// A fade of the given class and duration that returns to where source started.
template <class Fade> Fade* fadeUndoing(float duration, const FadeTo* source) {
    Fade* fade = Fade::create(duration);
    if (fade) fade->setReverseAction(const_cast<FadeTo*>(source));
    return fade;
}
} // namespace

FadeIn* FadeIn::create(float duration) {
    return createAutoreleased<FadeIn>([&](FadeIn* a) { return a->initWithDuration(duration, 255); });
}

FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

FadeTo* FadeIn::reverse() const { return fadeUndoing<FadeOut>(_duration, this); }

FadeOut* FadeOut::create(float duration) {
    return createAutoreleased<FadeOut>([&](FadeOut* a) { return a->initWithDuration(duration, 0); });
}

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

FadeTo* FadeOut::reverse() const { return fadeUndoing<FadeIn>(_duration, this); }

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return createAutoreleased<TintTo>([&](TintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

TintTo* TintTo::create(float duration, const Rgb8Color& color) { return create(duration, color.r, color.g, color.b); }

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _to = Rgb8Color(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return TintTo::create(_duration, _to); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getColor();
}

namespace {
uint8_t tintChannelAt(float from, float delta, float t) { return lowByteOf(from + delta * t); }
} // namespace

void TintTo::update(float t) {
    if (!_target) return;
    _target->setColor(Rgb8Color(tintChannelAt(_from.r, static_cast<float>(_to.r) - _from.r, t),
                                tintChannelAt(_from.g, static_cast<float>(_to.g) - _from.g, t),
                                tintChannelAt(_from.b, static_cast<float>(_to.b) - _from.b, t)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    return createAutoreleased<TintBy>(
        [&](TintBy* a) { return a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return TintBy::create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const {
    return TintBy::create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                          static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Rgb8Color& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float t) {
    if (!_target) return;
    _target->setColor(Rgb8Color(tintChannelAt(_fromR, _deltaR, t), tintChannelAt(_fromG, _deltaG, t),
                                tintChannelAt(_fromB, _deltaB, t)));
}

} // namespace talvik2d
