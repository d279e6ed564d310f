#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Mat4.h"
#include "runtime/Ref.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"

namespace talvik2d {

// Cubic Hermite spline with automatic tangents.
class PUHermiteSpline {
public:
    PUHermiteSpline();
    void addPoint(const Vec3& point);
    void clear();
    uint16_t pointCount() const { return static_cast<uint16_t>(points.size()); }
    const Vec3& pointAt(unsigned int index) const { return points[index]; }
    void recalculateTangents();
    Vec3 interpolate(float t) const;
    Vec3 interpolateSegment(unsigned int index, float t) const;

    bool autoTangents = true;
    std::vector<Vec3> points;
    std::vector<Vec3> tangents;
    Mat4 basis;
};

// A float that is a function of one parameter (time since start, life fraction ...).
class PUDynamicAttribute : public Ref {
public:
    enum Type : int32_t { FIXED = 0, RANDOM = 1, CURVED = 2, OSCILLATE = 3 };
    explicit PUDynamicAttribute(Type type) : _type(type) {}
    virtual float valueAt(float x) = 0;
    virtual void copyAttributesTo(PUDynamicAttribute* target) const = 0;
    // A new attribute of the same class, reference count 1, not autoreleased.
    virtual PUDynamicAttribute* clone() const = 0;
    Type attributeType() const { return _type; }

private:
    Type _type;
};

class PUDynamicAttributeFixed final : public PUDynamicAttribute {
public:
    PUDynamicAttributeFixed() : PUDynamicAttribute(FIXED) {}
    explicit PUDynamicAttributeFixed(float value) : PUDynamicAttribute(FIXED), _value(value) {}
    float valueAt(float) override { return _value; }
    void copyAttributesTo(PUDynamicAttribute* target) const override;
    PUDynamicAttribute* clone() const override;
    virtual void setFixedValue(float value) { _value = value; }

private:
    float _value = 0.0f;
};

class PUDynamicAttributeRandom : public PUDynamicAttribute {
public:
    PUDynamicAttributeRandom() : PUDynamicAttribute(RANDOM) {}
    float valueAt(float x) override;
    void copyAttributesTo(PUDynamicAttribute* target) const override;
    PUDynamicAttribute* clone() const override;
    void setMinimum(float minimum) { _min = minimum; }
    void setMaximum(float maximum) { _max = maximum; }
    float getMinimum() const { return _min; }
    float getMaximum() const { return _max; }

private:
    float _min = 0.0f;
    float _max = 0.0f;
};

class PUDynamicAttributeCurved : public PUDynamicAttribute {
public:
    enum CurveInterpolation : int32_t { LINEAR = 0, SPLINE = 1 };
    PUDynamicAttributeCurved() : PUDynamicAttribute(CURVED) {}
    float valueAt(float x) override;
    void copyAttributesTo(PUDynamicAttribute* target) const override;
    PUDynamicAttribute* clone() const override;
    virtual void addCurvePoint(float x, float y) { _controlPoints.emplace_back(x, y); }
    void prepareCurve();
    void setInterpolation(CurveInterpolation interpolation) { _interpolation = interpolation; }
    const std::vector<Vec2>& controlPoints() const { return _controlPoints; }
    float range() const { return _range; }

private:
    float _range = 0.0f;
    PUHermiteSpline _spline;
    CurveInterpolation _interpolation = LINEAR;
    std::vector<Vec2> _controlPoints;
};

class PUDynamicAttributeOscillate : public PUDynamicAttribute {
public:
    enum Waveform : int32_t { SINE = 0, SQUARE = 1 };
    PUDynamicAttributeOscillate() : PUDynamicAttribute(OSCILLATE) {}
    float valueAt(float x) override;
    void copyAttributesTo(PUDynamicAttribute* target) const override;
    PUDynamicAttribute* clone() const override;
    void setWaveform(Waveform waveform) { _waveform = waveform; }
    void setFrequency(float frequency) { _frequency = frequency; }
    void setPhase(float phase) { _phase = phase; }
    void setBase(float base) { _base = base; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }

private:
    int32_t _waveform = SINE;
    float _frequency = 1.0f;
    float _phase = 0.0f;
    float _base = 0.0f;
    float _amplitude = 1.0f;
};

// The attribute's value at x, or the fallback when there is no attribute.
inline float evaluateOrDefault(PUDynamicAttribute* attribute, float x, float fallback) {
    return attribute ? attribute->valueAt(x) : fallback;
}

// Owners hold attributes outright: replace deletes the old one and keeps the new one as it is.
inline void replaceAttribute(PUDynamicAttribute*& slot, PUDynamicAttribute* value) {
    if (slot == value) return;
    if (slot) slot->release();
    slot = value;
}

} // namespace talvik2d
