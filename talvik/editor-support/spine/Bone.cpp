#include "editor-support/spine/spine.h"

#include <cmath>

namespace {
int yDown = 0;
} // namespace

void spBone_setYDown(int value) { yDown = value; }
int spBone_isYDown() { return yDown; }

spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent) {
    auto* self = SP_NEW(spBone);
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    spBone_setToSetupPose(self);
    return self;
}

void spBone_dispose(spBone* self) { SP_FREE(self); }

void spBone_setToSetupPose(spBone* self) {
    const spBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->rotationIK = self->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->flipX = data->flipX;
    self->flipY = data->flipY;
}

void spBone_updateWorldTransform(spBone* self) {
    const spBone* parent = self->parent;
    if (parent) {
        self->worldX = self->x * parent->m00 + self->y * parent->m01 + parent->worldX;
        self->worldY = self->x * parent->m10 + self->y * parent->m11 + parent->worldY;
        if (self->data->inheritScale) {
            self->worldScaleX = parent->worldScaleX * self->scaleX;
            self->worldScaleY = parent->worldScaleY * self->scaleY;
        } else {
            self->worldScaleX = self->scaleX;
            self->worldScaleY = self->scaleY;
        }
        self->worldRotation = self->data->inheritRotation ? parent->worldRotation + self->rotationIK : self->rotationIK;
        self->worldFlipX = parent->worldFlipX ^ self->flipX;
        self->worldFlipY = parent->worldFlipY ^ self->flipY;
    } else {
        const spSkeleton* skeleton = self->skeleton;
        const int skeletonFlipX = skeleton->flipX != 0, skeletonFlipY = skeleton->flipY != 0;
        self->worldX = skeletonFlipX ? -self->x : self->x;
        self->worldY = skeletonFlipY != (yDown != 0) ? -self->y : self->y;
        self->worldScaleX = self->scaleX;
        self->worldScaleY = self->scaleY;
        self->worldRotation = self->rotationIK;
        self->worldFlipX = skeletonFlipX ^ (self->flipX != 0);
        self->worldFlipY = skeletonFlipY ^ (self->flipY != 0);
    }
    const float radians = self->worldRotation * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians);
    if (self->worldFlipX) {
        self->m00 = -c * self->worldScaleX;
        self->m01 = s * self->worldScaleY;
    } else {
        self->m00 = c * self->worldScaleX;
        self->m01 = -s * self->worldScaleY;
    }
    if ((self->worldFlipY != 0) != (yDown != 0)) {
        self->m10 = -s * self->worldScaleX;
        self->m11 = -c * self->worldScaleY;
    } else {
        self->m10 = s * self->worldScaleX;
        self->m11 = c * self->worldScaleY;
    }
}

void spBone_worldToLocal(spBone* self, float worldX, float worldY, float* localX, float* localY) {
    const float dx = worldX - self->worldX, dy = worldY - self->worldY;
    float a = self->m00, d = self->m11;
    if ((self->worldFlipX != 0) != ((self->worldFlipY != 0) != (yDown != 0))) {
        a = -a;
        d = -d;
    }
    const float determinant = a * d - self->m01 * self->m10;
    // A bone scaled to nothing has no inverse: its origin stands for every point.
    const float inverse = determinant != 0 ? 1 / determinant : 0;
    *localX = dx * a * inverse - dy * self->m01 * inverse;
    *localY = dy * d * inverse - dx * self->m10 * inverse;
}

void spBone_localToWorld(spBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = self->worldX + self->m00 * localX + self->m01 * localY;
    *worldY = self->worldY + self->m10 * localX + self->m11 * localY;
}
