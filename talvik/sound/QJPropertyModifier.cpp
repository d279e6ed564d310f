#include "sound/QJPropertyModifier.h"

namespace talvik2d {

QJPropertyModifier::QJPropertyModifier(int interpolationType, float startVal, float endVal)
    : _interpolator(std::make_unique<QJFloatInterpolator>(interpolationType, startVal, endVal)), _startValue(startVal),
      _endValue(endVal) {}

void QJPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

void QJPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator->setStart(value);
}

void QJPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator->setEnd(value);
}

} // namespace talvik2d
