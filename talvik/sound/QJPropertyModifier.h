#pragma once

#include <memory>

#include "sound/QJFloatInterpolator.h"

namespace talvik2d {

// Moves one float property of a target from a start value to an end value along an interpolator's
// curve; its owner calls modify() with the elapsed fraction (1.0 or more at the end).
class QJPropertyModifier {
public:
    QJPropertyModifier(int interpolationType, float startVal, float endVal);
    virtual ~QJPropertyModifier() = default;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator->interpolationType(); }
    void setInterpolationType(int type) { _interpolator->setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    const QJFloatInterpolator& interpolator() const { return *_interpolator; }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

private:
    std::unique_ptr<QJFloatInterpolator> _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

} // namespace talvik2d
