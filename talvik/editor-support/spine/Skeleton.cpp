#include "editor-support/spine/spine.h"

#include <cstring>

spSkeleton* spSkeleton_create(spSkeletonData* data) {
    // Everything below hangs on the root: a skeleton without bones is refused.
    if (!data || data->bonesCount <= 0) return nullptr;
    auto* self = SP_NEW(spSkeleton);
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = SP_CALLOC(spBone*, self->bonesCount);
    for (int i = 0; i < self->bonesCount; ++i) {
        spBoneData* boneData = data->bones[i];
        spBone* parent = nullptr;
        if (boneData->parent) {
            // Parents come first in the data, so the parent's bone already exists.
            for (int j = 0; j < i; ++j)
                if (data->bones[j] == boneData->parent) {
                    parent = self->bones[j];
                    break;
                }
        }
        self->bones[i] = spBone_create(boneData, self, parent);
    }
    self->root = self->bones[0];
    self->slotsCount = data->slotsCount;
    self->slots = SP_CALLOC(spSlot*, self->slotsCount);
    self->drawOrder = SP_CALLOC(spSlot*, self->slotsCount);
    self->r = self->g = self->b = self->a = 1;
    for (int i = 0; i < self->slotsCount; ++i) {
        spSlotData* slotData = data->slots[i];
        spBone* bone = self->root;
        for (int j = 0; j < data->bonesCount; ++j)
            if (data->bones[j] == slotData->boneData) {
                bone = self->bones[j];
                break;
            }
        self->slots[i] = spSlot_create(slotData, bone);
    }
    std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * size_t(self->slotsCount));
    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints = SP_CALLOC(spIkConstraint*, self->ikConstraintsCount);
    for (int i = 0; i < self->ikConstraintsCount; ++i)
        self->ikConstraints[i] = spIkConstraint_create(data->ikConstraints[i], self);
    spSkeleton_updateCache(self);
    return self;
}

namespace {

void freeBoneCache(spSkeleton* self) {
    for (int i = 0; i < self->boneCacheCount; ++i) SP_FREE(self->boneCache[i]);
    SP_FREE(self->boneCache);
    SP_FREE(self->boneCacheCounts);
    self->boneCache = nullptr;
    self->boneCacheCounts = nullptr;
    self->boneCacheCount = 0;
}

// The list a bone joins: the first (step up the tree, constraint) whose chain holds the step's bone
// gives lists i and i + 1; none gives list 0 alone (-1).
int constraintOfBone(const spSkeleton* self, const spBone* bone) {
    for (const spBone* step = bone; step; step = step->parent) {
        for (int i = 0; i < self->ikConstraintsCount; ++i) {
            const spIkConstraint* constraint = self->ikConstraints[i];
            if (constraint->bonesCount <= 0) continue;
            const spBone* first = constraint->bones[0];
            const spBone* last = constraint->bones[constraint->bonesCount - 1];
            for (const spBone* chain = last; chain; chain = chain->parent) {
                if (chain == step) return i;
                if (chain == first) break;
            }
        }
    }
    return -1;
}

} // namespace

void spSkeleton_dispose(spSkeleton* self) {
    if (!self) return;
    freeBoneCache(self);
    for (int i = 0; i < self->bonesCount; ++i) spBone_dispose(self->bones[i]);
    SP_FREE(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) spSlot_dispose(self->slots[i]);
    SP_FREE(self->slots);
    for (int i = 0; i < self->ikConstraintsCount; ++i) spIkConstraint_dispose(self->ikConstraints[i]);
    SP_FREE(self->ikConstraints);
    SP_FREE(self->drawOrder);
    SP_FREE(self);
}

void spSkeleton_updateCache(spSkeleton* self) {
    freeBoneCache(self);
    self->boneCacheCount = self->ikConstraintsCount + 1;
    self->boneCacheCounts = SP_CALLOC(int, self->boneCacheCount);
    self->boneCache = SP_CALLOC(spBone**, self->boneCacheCount);
    int* constraints = SP_CALLOC(int, self->bonesCount);
    for (int i = 0; i < self->bonesCount; ++i) {
        constraints[i] = constraintOfBone(self, self->bones[i]);
        if (constraints[i] < 0) {
            ++self->boneCacheCounts[0];
        } else {
            ++self->boneCacheCounts[constraints[i]];
            ++self->boneCacheCounts[constraints[i] + 1];
        }
    }
    for (int i = 0; i < self->boneCacheCount; ++i) self->boneCache[i] = SP_CALLOC(spBone*, self->boneCacheCounts[i]);
    int* filled = SP_CALLOC(int, self->boneCacheCount);
    for (int i = 0; i < self->bonesCount; ++i) {
        const int c = constraints[i];
        if (c < 0) {
            self->boneCache[0][filled[0]++] = self->bones[i];
        } else {
            self->boneCache[c][filled[c]++] = self->bones[i];
            self->boneCache[c + 1][filled[c + 1]++] = self->bones[i];
        }
    }
    SP_FREE(filled);
    SP_FREE(constraints);
}

void spSkeleton_updateWorldTransform(const spSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) self->bones[i]->rotationIK = self->bones[i]->rotation;
    for (int i = 0;; ++i) {
        for (int j = 0; j < self->boneCacheCounts[i]; ++j) spBone_updateWorldTransform(self->boneCache[i][j]);
        if (i == self->boneCacheCount - 1) break;
        spIkConstraint_apply(self->ikConstraints[i]);
    }
}

void spSkeleton_setToSetupPose(const spSkeleton* self) {
    spSkeleton_setBonesToSetupPose(self);
    spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) spBone_setToSetupPose(self->bones[i]);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        spIkConstraint* constraint = self->ikConstraints[i];
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* self) {
    std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * size_t(self->slotsCount));
    for (int i = 0; i < self->slotsCount; ++i) spSlot_setToSetupPose(self->slots[i]);
}

spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName) {
    const int index = spSkeleton_findBoneIndex(self, boneName);
    return index < 0 ? nullptr : self->bones[index];
}

int spSkeleton_findBoneIndex(const spSkeleton* self, const char* boneName) {
    if (!boneName) return -1;
    for (int i = 0; i < self->bonesCount; ++i)
        if (std::strcmp(self->data->bones[i]->name, boneName) == 0) return i;
    return -1;
}

spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName) {
    const int index = spSkeleton_findSlotIndex(self, slotName);
    return index < 0 ? nullptr : self->slots[index];
}

int spSkeleton_findSlotIndex(const spSkeleton* self, const char* slotName) {
    if (!slotName) return -1;
    for (int i = 0; i < self->slotsCount; ++i)
        if (std::strcmp(self->data->slots[i]->name, slotName) == 0) return i;
    return -1;
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName) {
    if (!skinName) {
        spSkeleton_setSkin(self, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(self->data, skinName);
    if (!skin) return 0;
    spSkeleton_setSkin(self, skin);
    return 1;
}

void spSkeleton_setSkin(spSkeleton* self, spSkin* newSkin) {
    if (newSkin) {
        if (self->skin) {
            spSkin_attachAll(newSkin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                spSlot* slot = self->slots[i];
                if (!slot->data->attachmentName) continue;
                if (spAttachment* attachment = spSkin_getAttachment(newSkin, i, slot->data->attachmentName))
                    spSlot_setAttachment(slot, attachment);
            }
        }
    }
    self->skin = newSkin;
}

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName) {
    return spSkeleton_getAttachmentForSlotIndex(self, spSkeletonData_findSlotIndex(self->data, slotName),
                                                attachmentName);
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName) {
    if (slotIndex == -1) return nullptr;
    if (self->skin)
        if (spAttachment* attachment = spSkin_getAttachment(self->skin, slotIndex, attachmentName)) return attachment;
    if (self->data->defaultSkin)
        if (spAttachment* attachment = spSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName))
            return attachment;
    return nullptr;
}

int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName) {
    const int index = spSkeleton_findSlotIndex(self, slotName);
    if (index < 0) return 0;
    spSlot* slot = self->slots[index];
    if (!attachmentName) {
        spSlot_setAttachment(slot, nullptr);
        return 1;
    }
    spAttachment* attachment = spSkeleton_getAttachmentForSlotIndex(self, index, attachmentName);
    if (!attachment) return 0;
    spSlot_setAttachment(slot, attachment);
    return 1;
}

spIkConstraint* spSkeleton_findIkConstraint(const spSkeleton* self, const char* ikConstraintName) {
    if (!ikConstraintName) return nullptr;
    for (int i = 0; i < self->ikConstraintsCount; ++i)
        if (std::strcmp(self->ikConstraints[i]->data->name, ikConstraintName) == 0) return self->ikConstraints[i];
    return nullptr;
}

void spSkeleton_update(spSkeleton* self, float deltaTime) { self->time += deltaTime; }
