#include "editor-support/spine/spine.h"

spEvent* spEvent_create(spEventData* data) {
    auto* self = SP_NEW(spEvent);
    self->data = data;
    return self;
}

void spEvent_dispose(spEvent* self) {
    if (!self) return;
    SP_FREE(self->stringValue);
    SP_FREE(self);
}
