#include "editor-support/spine/spine.h"

spSlotData* spSlotData_create(const char* name, spBoneData* boneData) {
    auto* self = SP_NEW(spSlotData);
    self->name = spCopyText(name ? name : "");
    self->boneData = boneData;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void spSlotData_dispose(spSlotData* self) {
    if (!self) return;
    SP_FREE(self->name);
    SP_FREE(self->attachmentName);
    SP_FREE(self);
}

void spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName) {
    SP_FREE(self->attachmentName);
    self->attachmentName = spCopyText(attachmentName);
}
