#include "editor-support/spine/spine.h"

#include <cstring>

spSkeletonData* spSkeletonData_create() { return SP_NEW(spSkeletonData); }

void spSkeletonData_dispose(spSkeletonData* self) {
    if (!self) return;
    for (int i = 0; i < self->bonesCount; ++i) spBoneData_dispose(self->bones[i]);
    SP_FREE(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) spSlotData_dispose(self->slots[i]);
    SP_FREE(self->slots);
    for (int i = 0; i < self->skinsCount; ++i) spSkin_dispose(self->skins[i]);
    SP_FREE(self->skins);
    for (int i = 0; i < self->eventsCount; ++i) spEventData_dispose(self->events[i]);
    SP_FREE(self->events);
    for (int i = 0; i < self->animationsCount; ++i) spAnimation_dispose(self->animations[i]);
    SP_FREE(self->animations);
    for (int i = 0; i < self->ikConstraintsCount; ++i) spIkConstraintData_dispose(self->ikConstraints[i]);
    SP_FREE(self->ikConstraints);
    SP_FREE(self->hash);
    SP_FREE(self->version);
    SP_FREE(self);
}

namespace {

// The first record, in array order, whose name is the one asked for.
template <typename Record> int indexByName(Record* const* records, int count, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(records[i]->name, name) == 0) return i;
    return -1;
}

template <typename Record> Record* byName(Record* const* records, int count, const char* name) {
    const int index = indexByName(records, count, name);
    return index < 0 ? nullptr : records[index];
}

} // namespace

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName) {
    return byName(self->bones, self->bonesCount, boneName);
}
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName) {
    return indexByName(self->bones, self->bonesCount, boneName);
}
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName) {
    return byName(self->slots, self->slotsCount, slotName);
}
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName) {
    return indexByName(self->slots, self->slotsCount, slotName);
}
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName) {
    return byName(self->skins, self->skinsCount, skinName);
}
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName) {
    return byName(self->events, self->eventsCount, eventName);
}
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName) {
    return byName(self->animations, self->animationsCount, animationName);
}
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* ikConstraintName) {
    return byName(self->ikConstraints, self->ikConstraintsCount, ikConstraintName);
}
