#include "editor-support/scene-editor/armature/ArmatureTransformMath.h"

#include <cmath>

#include "runtime/Rect.h"
#include "scene/graph/Node.h"

namespace talvikstudio {

using namespace talvik2d;

namespace ArmatureTransformMath {

namespace {

struct Linear {
    float a, b, c, d;
};

template <class Pose> Linear linearOf(const Pose& pose) {
    if (pose.skewX == -pose.skewY) {
        const float sine = std::sin(pose.skewX), cosine = std::cos(pose.skewX);
        return {pose.scaleX * cosine, -pose.scaleX * sine, pose.scaleY * sine, pose.scaleY * cosine};
    }
    return {pose.scaleX * std::cos(pose.skewY), pose.scaleX * std::sin(pose.skewY), pose.scaleY * std::sin(pose.skewX),
            pose.scaleY * std::cos(pose.skewX)};
}

template <class Pose> AffineTransform affineOf(const Pose& pose) {
    const Linear l = linearOf(pose);
    return makeAffineTransform(l.a, l.b, l.c, l.d, pose.x, pose.y);
}

void poseFrom(const Vec2& yAxis, const Vec2& xAxis, float a, float b, float c, float d, float tx, float ty,
              BaseData& pose) {
    pose.skewX = -(std::atan2(yAxis.y, yAxis.x) - 1.5707964f);
    pose.skewY = std::atan2(xAxis.y, xAxis.x);
    pose.scaleX = std::sqrt(a * a + b * b);
    pose.scaleY = std::sqrt(c * c + d * d);
    pose.x = tx;
    pose.y = ty;
}

} // namespace

void poseToAffine(const BaseData& pose, AffineTransform& out) { out = affineOf(pose); }

void poseToMatrix(const BaseData& pose, Mat4& out) {
    out = Mat4::IDENTITY;
    const Linear l = linearOf(pose);
    out.m[0] = l.a;
    out.m[1] = l.b;
    out.m[4] = l.c;
    out.m[5] = l.d;
    out.m[12] = pose.x;
    out.m[13] = pose.y;
}

void affineToPose(const AffineTransform& t, BaseData& pose) {
    const Vec2 origin(t.tx, t.ty);
    const Vec2 yAxis = applyAffineTransformToPoint(Vec2(0, 1), t) - origin;
    const Vec2 xAxis = applyAffineTransformToPoint(Vec2(1, 0), t) - origin;
    poseFrom(yAxis, xAxis, t.a, t.b, t.c, t.d, t.tx, t.ty, pose);
}

void matrixToPose(const Mat4& m, BaseData& pose) {
    const Vec2 origin(m.m[12], m.m[13]);
    const Vec2 yAxis = applyMatrixToPoint(Vec2(0, 1), m) - origin;
    const Vec2 xAxis = applyMatrixToPoint(Vec2(1, 0), m) - origin;
    poseFrom(yAxis, xAxis, m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13], pose);
}

void addPose(BaseData& target, const BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void subtractPose(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

void relativeToParent(BaseData& pose, const PoseValues& parentPose) {
    affineToPose(concatAffineTransforms(affineOf(pose), invertAffineTransform(affineOf(parentPose))), pose);
}

} // namespace ArmatureTransformMath

bool spriteContainsPoint(Node* sprite, const Vec2& point, Vec2* local) {
    if (!sprite) return false;
    const Vec2 inNode = sprite->convertToNodeSpace(point);
    if (local) *local = inNode;
    const Size& size = sprite->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(inNode);
}

} // namespace talvikstudio
