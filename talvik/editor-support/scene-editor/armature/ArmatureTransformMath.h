#pragma once

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "runtime/AffineTransform.h"
#include "runtime/Mat4.h"

namespace talvik2d {
class Node;
}

namespace talvikstudio {

// Poses (position, two skews, two scales) to and from transforms. Every value lives on the caller's
// stack, so the loader thread and the main thread may use these at once.
namespace ArmatureTransformMath {

void poseToAffine(const BaseData& pose, talvik2d::AffineTransform& out);
void poseToMatrix(const BaseData& pose, talvik2d::Mat4& out);
void affineToPose(const talvik2d::AffineTransform& affine, BaseData& pose);
void matrixToPose(const talvik2d::Mat4& matrix, BaseData& pose);
void addPose(BaseData& target, const BaseData& source);
void subtractPose(BaseData& target, const BaseData& source);
// A pose's values alone: a temporary of the loader thread must be no record, whose end as a Ref would reach the
// script host there.
struct PoseValues {
    float x = 0, y = 0;
    float skewX = 0, skewY = 0;
    float scaleX = 1, scaleY = 1;
};
// Rewrites pose (in the space of parentPose) as relative to parentPose.
void relativeToParent(BaseData& pose, const PoseValues& parentPose);

} // namespace ArmatureTransformMath

// The world point in the node's space (written to local) inside (0, 0, content size), edges included.
bool spriteContainsPoint(talvik2d::Node* sprite, const talvik2d::Vec2& point, talvik2d::Vec2* local = nullptr);

} // namespace talvikstudio
