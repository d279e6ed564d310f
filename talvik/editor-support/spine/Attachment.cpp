#include "editor-support/spine/spine.h"

void spAttachment_dispose(spAttachment* self) {
    if (self) self->vtable->dispose(self);
}
