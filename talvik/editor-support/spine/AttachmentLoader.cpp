#include "editor-support/spine/spine.h"

#include <cstdio>

void spAttachmentLoader_init(spAttachmentLoader* self, const spAttachmentLoaderVtable* vtable) {
    self->vtable = vtable;
}

void spAttachmentLoader_deinit(spAttachmentLoader* self) {
    SP_FREE(self->error1);
    SP_FREE(self->error2);
    self->error1 = self->error2 = nullptr;
}

void spAttachmentLoader_dispose(spAttachmentLoader* self) {
    if (self) self->vtable->dispose(self);
}

spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* self, spSkin* skin, int type, const char* name,
                                               const char* path) {
    spAttachmentLoader_deinit(self);
    return self->vtable->newAttachment(self, skin, type, name, path);
}

void spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2) {
    spAttachmentLoader_deinit(self);
    self->error1 = spCopyText(error1 ? error1 : "");
    self->error2 = spCopyText(error2 ? error2 : "");
}

void spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, int type) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", type);
    spAttachmentLoader_setError(self, "Unknown attachment type: ", number);
}
