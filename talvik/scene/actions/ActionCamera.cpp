#include "scene/actions/ActionCamera.h"

#include <cmath>

#include "runtime/Mat4.h"
#include "scene/actions/ActionComposite.h"
#include "scene/graph/Node.h"

namespace talvik2d {

namespace {
constexpr float kCameraEpsilon = 1.1920929e-7f; // 2^-23
constexpr float kCameraDegreesToRadians = 0.017453292f;
constexpr float kCameraRadiansToDegrees = 57.29578f;
} // namespace

ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, kCameraEpsilon), _up(0.0f, 1.0f, 0.0f) {}

ActionCamera* ActionCamera::create() {
    return createAutoreleased<ActionCamera>([](ActionCamera*) { return true; });
}

ActionCamera* ActionCamera::clone() const { return ActionCamera::create(); }

ActionInterval* ActionCamera::reverse() const { return ReverseTime::create(const_cast<ActionCamera*>(this)); }

void ActionCamera::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    refreshTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    refreshTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    refreshTransform();
}

void ActionCamera::refreshTransform() {
    if (!_target) return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);
    const Vec2& anchor = _target->getAnchorPointInPoints();
    const bool moved = !(anchor.x == 0.0f && anchor.y == 0.0f);
    Mat4 m = Mat4::IDENTITY;
    Mat4 translation;
    if (moved) {
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &translation);
        m.multiply(translation);
    }
    m.multiply(lookAt);
    if (moved) {
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &translation);
        m.multiply(translation);
    }
    _target->setAdditionalTransform(&m);
}

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    return createAutoreleased<OrbitCamera>([&](OrbitCamera* a) {
        return a->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool OrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    _radDeltaZ = deltaAngleZ * kCameraDegreesToRadians;
    _radDeltaX = deltaAngleX * kCameraDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const {
    return OrbitCamera::create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    const Vec3 d = _eye - _center;
    float s = std::sqrt(d.x * d.x + d.y * d.y);
    if (s == 0.0f) s = kCameraEpsilon;
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len == 0.0f) len = kCameraEpsilon;
    const float z = std::acos(d.z / len);
    float a = std::asin(d.y / s);
    if (d.x < 0.0f) a = 3.1415927f - a;
    if (zenith) *zenith = z;
    if (azimuth) *azimuth = a;
    if (newRadius) *newRadius = len * 8388608.0f;
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    float r = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    if (std::isnan(_radius)) _radius = r;
    if (std::isnan(_angleZ)) _angleZ = zenith * kCameraRadiansToDegrees;
    if (std::isnan(_angleX)) _angleX = azimuth * kCameraRadiansToDegrees;
    _radZ = _angleZ * kCameraDegreesToRadians;
    _radX = _angleX * kCameraDegreesToRadians;
}

void OrbitCamera::update(float t) {
    const float r = (_radius + _deltaRadius * t) * kCameraEpsilon;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;
    _eye.x = _center.x + std::sin(za) * std::cos(xa) * r;
    _eye.y = _center.y + std::sin(za) * std::sin(xa) * r;
    _eye.z = _center.z + std::cos(za) * r;
    refreshTransform();
}

} // namespace talvik2d
