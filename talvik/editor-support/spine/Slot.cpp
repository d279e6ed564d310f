#include "editor-support/spine/spine.h"

spSlot* spSlot_create(spSlotData* data, spBone* bone) {
    auto* self = SP_NEW(spSlot);
    self->data = data;
    self->bone = bone;
    spSlot_setToSetupPose(self);
    return self;
}

void spSlot_dispose(spSlot* self) {
    if (!self) return;
    SP_FREE(self->attachmentVertices);
    SP_FREE(self);
}

void spSlot_setAttachment(spSlot* self, spAttachment* attachment) {
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
    self->attachmentVerticesCount = 0;
}

void spSlot_setAttachmentTime(spSlot* self, float time) { self->attachmentTime = self->bone->skeleton->time - time; }

float spSlot_getAttachmentTime(const spSlot* self) { return self->bone->skeleton->time - self->attachmentTime; }

void spSlot_setToSetupPose(spSlot* self) {
    self->r = self->data->r;
    self->g = self->data->g;
    self->b = self->data->b;
    self->a = self->data->a;
    if (!self->data->attachmentName) {
        spSlot_setAttachment(self, nullptr);
        return;
    }
    const spSkeleton* skeleton = self->bone->skeleton;
    int index = -1;
    for (int i = 0; i < skeleton->data->slotsCount; ++i)
        if (skeleton->data->slots[i] == self->data) {
            index = i;
            break;
        }
    spSlot_setAttachment(self, spSkeleton_getAttachmentForSlotIndex(skeleton, index, self->data->attachmentName));
}
