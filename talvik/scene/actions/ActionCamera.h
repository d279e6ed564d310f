#pragma once

#include "runtime/Vec3.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

// Gives its target an extra look-at transform (eye, centre, up) applied about the target's anchor point.
class ActionCamera : public ActionInterval {
public:
    ActionCamera();
    static ActionCamera* create();

    // A camera with the default vectors: nothing of this one is copied.
    ActionCamera* clone() const override;
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    // Each setter stores the vector and refreshes the target's transform.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

protected:
    void refreshTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Moves the eye on a sphere about the centre. The radius is in units of 2^-23; a NaN radius or start angle
// means "from where the camera is" at start.
class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

protected:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

} // namespace talvik2d
