#pragma once

namespace talvik2d {

enum QJInterpolationType { kIT_Linear = 0, kIT_SCurve = 1, kIT_Exponential = 2 };

// A curve from start to end over t in 0..1: linear, S-shaped or exponential; 0.0 for unknown types.
class QJFloatInterpolator {
public:
    QJFloatInterpolator(int type, float startVal, float endVal)
        : _start(startVal), _end(endVal), _interpolationType(type) {}

    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start;
    float _end;
    float _lastValue = 0.0f;
    int _interpolationType;
};

} // namespace talvik2d
