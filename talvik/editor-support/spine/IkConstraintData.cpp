#include "editor-support/spine/spine.h"

spIkConstraintData* spIkConstraintData_create(const char* name) {
    auto* self = SP_NEW(spIkConstraintData);
    self->name = spCopyText(name ? name : "");
    self->bendDirection = 1;
    self->mix = 1;
    return self;
}

void spIkConstraintData_dispose(spIkConstraintData* self) {
    if (!self) return;
    SP_FREE(self->name);
    SP_FREE(self->bones);
    SP_FREE(self);
}
