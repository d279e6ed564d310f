#include "editor-support/spine/spine.h"

spEventData* spEventData_create(const char* name) {
    auto* self = SP_NEW(spEventData);
    self->name = spCopyText(name ? name : "");
    return self;
}

void spEventData_dispose(spEventData* self) {
    if (!self) return;
    SP_FREE(self->stringValue);
    SP_FREE(self->name);
    SP_FREE(self);
}
