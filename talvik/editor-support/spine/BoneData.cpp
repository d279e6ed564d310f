#include "editor-support/spine/spine.h"

spBoneData* spBoneData_create(const char* name, spBoneData* parent) {
    auto* self = SP_NEW(spBoneData);
    self->name = spCopyText(name ? name : "");
    self->parent = parent;
    self->scaleX = 1;
    self->scaleY = 1;
    self->inheritScale = 1;
    self->inheritRotation = 1;
    return self;
}

void spBoneData_dispose(spBoneData* self) {
    if (!self) return;
    SP_FREE(self->name);
    SP_FREE(self);
}
