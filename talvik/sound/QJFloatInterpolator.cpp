#include "sound/QJFloatInterpolator.h"

#include <cmath>

namespace talvik2d {

float QJFloatInterpolator::interpolate(float t) const {
    (void)_lastValue;
    if (t >= 1.0f || std::isnan(t)) return _end;
    const float delta = _end - _start;
    switch (_interpolationType) {
    case kIT_Linear:
        return _start + delta * t;
    case kIT_SCurve: {
        const float u = static_cast<float>(static_cast<double>(t) * t * (3.0 - 2.0 * t));
        return _start + delta * u;
    }
    case kIT_Exponential:
        if (_end > _start) {
            const float a = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            return _start + delta * a;
        }
        return _start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}

} // namespace talvik2d
