#include "PUDynamicAttribute.h"

#include <algorithm>
#include <cmath>

#include "runtime/RandomSource.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

PUHermiteSpline::PUHermiteSpline() {
    const float m[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
    basis.set(m);
}

void PUHermiteSpline::addPoint(const Vec3& point) {
    points.push_back(point);
    if (autoTangents) recalculateTangents();
}

void PUHermiteSpline::clear() {
    points.clear();
    tangents.clear();
}

void PUHermiteSpline::recalculateTangents() {
    const size_t n = points.size();
    if (n < 2) return;
    const bool closed =
        points[0].x == points[n - 1].x && points[0].y == points[n - 1].y && points[0].z == points[n - 1].z;
    tangents.resize(n);
    auto half = [](const Vec3& a, const Vec3& b) {
        return Vec3((a.x - b.x) * 0.5f, (a.y - b.y) * 0.5f, (a.z - b.z) * 0.5f);
    };
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            tangents[i] = closed ? half(points[1], points[n - 2]) : half(points[1], points[0]);
        } else if (i == n - 1) {
            tangents[i] = closed ? tangents[0] : half(points[n - 1], points[n - 2]);
        } else {
            tangents[i] = half(points[i + 1], points[i - 1]);
        }
    }
}

Vec3 PUHermiteSpline::interpolate(float t) const {
    if (points.empty()) return Vec3();
    const float f = static_cast<float>(points.size() - 1) * t;
    const auto i = saturated<unsigned>(f);
    return interpolateSegment(i, f - static_cast<float>(i));
}

Vec3 PUHermiteSpline::interpolateSegment(unsigned int index, float t) const {
    if (index >= points.size()) return points.empty() ? Vec3() : points.back();
    if (index + 1 == points.size()) return points[index];
    if (t == 0.0f) return points[index];
    if (t == 1.0f) return points[index + 1];
    if (tangents.size() < points.size()) return points[index];
    const Vec3& p0 = points[index];
    const Vec3& p1 = points[index + 1];
    const Vec3& t0 = tangents[index];
    const Vec3& t1 = tangents[index + 1];
    const float m[16] = {p0.x, p0.y, p0.z, 1, p1.x, p1.y, p1.z, 1, t0.x, t0.y, t0.z, 1, t1.x, t1.y, t1.z, 1};
    Mat4 pt;
    pt.set(m);
    const Mat4 product = pt * basis;
    const Vec4 r = product * Vec4(t * t * t, t * t, t, 1.0f);
    return Vec3(r.x, r.y, r.z);
}

void PUDynamicAttributeFixed::copyAttributesTo(PUDynamicAttribute* target) const {
    if (!target || target->attributeType() != FIXED) return;
    static_cast<PUDynamicAttributeFixed*>(target)->_value = _value;
}

PUDynamicAttribute* PUDynamicAttributeFixed::clone() const {
    auto* copy = new PUDynamicAttributeFixed();
    copyAttributesTo(copy);
    return copy;
}

float PUDynamicAttributeRandom::valueAt(float) {
    const float r = static_cast<float>(RandomSource::getEngine()()) * (1.0f / 4294967296.0f);
    return _min + (_max - _min) * r;
}

void PUDynamicAttributeRandom::copyAttributesTo(PUDynamicAttribute* target) const {
    if (!target || target->attributeType() != RANDOM) return;
    auto* other = static_cast<PUDynamicAttributeRandom*>(target);
    other->_min = _min;
    other->_max = _max;
}

PUDynamicAttribute* PUDynamicAttributeRandom::clone() const {
    auto* copy = new PUDynamicAttributeRandom();
    copyAttributesTo(copy);
    return copy;
}

float PUDynamicAttributeCurved::valueAt(float x) {
    if (_interpolation == SPLINE) {
        if (_spline.points.empty()) return 0.0f;
        float t = x / _range;
        if (std::isnan(t) || t > 1.0f) t = 1.0f;
        return _spline.interpolate(t).y;
    }
    if (_controlPoints.empty()) return 0.0f;
    size_t start = _controlPoints.size() - 1;
    for (size_t i = 0; i < _controlPoints.size(); ++i) {
        if (_controlPoints[i].x > x) {
            start = i == 0 ? 0 : i - 1;
            break;
        }
    }
    if (start + 1 >= _controlPoints.size()) return _controlPoints[start].y;
    const Vec2& a = _controlPoints[start];
    const Vec2& b = _controlPoints[start + 1];
    // Equal key times would divide by zero: the nearer key gives the value.
    if (b.x == a.x) return std::fabs(x - a.x) <= std::fabs(x - b.x) ? a.y : b.y;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

void PUDynamicAttributeCurved::prepareCurve() {
    if (_controlPoints.empty()) return;
    std::stable_sort(_controlPoints.begin(), _controlPoints.end(),
                     [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    _range = _controlPoints.back().x - _controlPoints.front().x;
    if (_interpolation == SPLINE) {
        _spline.clear();
        for (const Vec2& point : _controlPoints) _spline.addPoint(Vec3(point.x, point.y, 0.0f));
    }
}

void PUDynamicAttributeCurved::copyAttributesTo(PUDynamicAttribute* target) const {
    if (!target || target->attributeType() != CURVED) return;
    auto* other = static_cast<PUDynamicAttributeCurved*>(target);
    other->_interpolation = _interpolation;
    other->_spline = _spline;
    other->_range = _range;
    other->_controlPoints.insert(other->_controlPoints.end(), _controlPoints.begin(), _controlPoints.end());
    other->prepareCurve();
}

PUDynamicAttribute* PUDynamicAttributeCurved::clone() const {
    auto* copy = new PUDynamicAttributeCurved();
    copyAttributesTo(copy);
    return copy;
}

float PUDynamicAttributeOscillate::valueAt(float x) {
    const double angle = static_cast<double>(_frequency * x) * M_PI * 2.0 + _phase;
    switch (_waveform) {
    case SINE:
        return static_cast<float>(_base + _amplitude * std::sin(angle));
    case SQUARE: {
        float s = static_cast<float>(std::sin(angle));
        if (std::fabs(s) < 0.00001f) s = s > 0.0f ? 1.0f : -1.0f;
        return _base + _amplitude * s;
    }
    default:
        return 0.0f;
    }
}

void PUDynamicAttributeOscillate::copyAttributesTo(PUDynamicAttribute* target) const {
    if (!target || target->attributeType() != OSCILLATE) return;
    auto* other = static_cast<PUDynamicAttributeOscillate*>(target);
    other->_waveform = _waveform;
    other->_frequency = _frequency;
    other->_phase = _phase;
    other->_base = _base;
    other->_amplitude = _amplitude;
}

PUDynamicAttribute* PUDynamicAttributeOscillate::clone() const {
    auto* copy = new PUDynamicAttributeOscillate();
    copyAttributesTo(copy);
    return copy;
}

} // namespace talvik2d
