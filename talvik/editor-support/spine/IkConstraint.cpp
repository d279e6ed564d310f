#include "editor-support/spine/spine.h"

#include <cmath>

namespace {

constexpr float kRadiansToDegrees = 57.295776f;

float wrapHalfTurn(float degrees) {
    if (degrees > 180)
        degrees -= 360;
    else if (degrees < -180)
        degrees += 360;
    return degrees;
}

} // namespace

spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton) {
    auto* self = SP_NEW(spIkConstraint);
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    self->bones = SP_CALLOC(spBone*, data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i)
        self->bones[i] = data->bones[i] ? spSkeleton_findBone(skeleton, data->bones[i]->name) : nullptr;
    self->target = data->target ? spSkeleton_findBone(skeleton, data->target->name) : nullptr;
    return self;
}

void spIkConstraint_dispose(spIkConstraint* self) {
    if (!self) return;
    SP_FREE(self->bones);
    SP_FREE(self);
}

void spIkConstraint_apply(spIkConstraint* self) {
    if (!self->target) return;
    switch (self->bonesCount) {
    case 1:
        if (self->bones[0])
            spIkConstraint_apply1(self->bones[0], self->target->worldX, self->target->worldY, self->mix);
        break;
    case 2:
        if (self->bones[0] && self->bones[1])
            spIkConstraint_apply2(self->bones[0], self->bones[1], self->target->worldX, self->target->worldY,
                                  self->bendDirection, self->mix);
        break;
    default:
        break;
    }
}

void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha) {
    const float parentRotation = bone->data->inheritRotation && bone->parent ? bone->parent->worldRotation : 0;
    float angle = std::atan2(targetY - bone->worldY, targetX - bone->worldX) * kRadiansToDegrees;
    if ((bone->worldFlipX != 0) != ((bone->worldFlipY != 0) != (spBone_isYDown() != 0))) angle = -angle;
    angle -= parentRotation;
    bone->rotationIK = bone->rotation + (angle - bone->rotation) * alpha;
}

void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection,
                           float alpha) {
    const float childRotation = child->rotation, parentRotation = parent->rotation;
    if (alpha == 0) {
        child->rotationIK = childRotation;
        parent->rotationIK = parentRotation;
        return;
    }
    float positionX, positionY;
    spBone* parentParent = parent->parent;
    if (parentParent) {
        spBone_worldToLocal(parentParent, targetX, targetY, &positionX, &positionY);
        targetX = (positionX - parent->x) * parentParent->worldScaleX;
        targetY = (positionY - parent->y) * parentParent->worldScaleY;
    } else {
        targetX -= parent->x;
        targetY -= parent->y;
    }
    if (child->parent == parent) {
        positionX = child->x;
        positionY = child->y;
    } else if (child->parent) {
        spBone_localToWorld(child->parent, child->x, child->y, &positionX, &positionY);
        spBone_worldToLocal(parent, positionX, positionY, &positionX, &positionY);
    } else {
        positionX = child->x;
        positionY = child->y;
    }
    const float childX = positionX * parent->worldScaleX, childY = positionY * parent->worldScaleY;
    const float offset = std::atan2(childY, childX);
    const float len1 = std::sqrt(childX * childX + childY * childY);
    const float len2 = child->data->length * child->worldScaleX;
    const float cosDenom = 2 * len1 * len2;
    if (cosDenom < 0.0001f) {
        child->rotationIK =
            childRotation + (std::atan2(targetY, targetX) * kRadiansToDegrees - parentRotation - childRotation) * alpha;
        return;
    }
    float cosine = (targetX * targetX + targetY * targetY - len1 * len1 - len2 * len2) / cosDenom;
    if (cosine < -1)
        cosine = -1;
    else if (cosine > 1)
        cosine = 1;
    const float childAngle = std::acos(cosine) * float(bendDirection);
    const float adjacent = len1 + len2 * cosine, opposite = len2 * std::sin(childAngle);
    const float parentAngle =
        std::atan2(targetY * adjacent - targetX * opposite, targetX * adjacent + targetY * opposite);
    float rotation = wrapHalfTurn((parentAngle - offset) * kRadiansToDegrees - parentRotation);
    parent->rotationIK = parentRotation + rotation * alpha;
    rotation = wrapHalfTurn((childAngle + offset) * kRadiansToDegrees - childRotation);
    const float childParentRotation = child->parent ? child->parent->worldRotation : 0;
    child->rotationIK = childRotation + (rotation + parent->worldRotation - childParentRotation) * alpha;
}
