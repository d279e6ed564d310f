#include "editor-support/spine/spine.h"

namespace {

void disposeBoundingBox(spAttachment* attachment) {
    auto* self = reinterpret_cast<spBoundingBoxAttachment*>(attachment);
    SP_FREE(self->super.name);
    SP_FREE(self->vertices);
    SP_FREE(self);
}

const spAttachmentVtable boundingBoxVtable = {disposeBoundingBox};

} // namespace

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name) {
    auto* self = SP_NEW(spBoundingBoxAttachment);
    self->super.name = spCopyText(name ? name : "");
    self->super.type = SP_ATTACHMENT_BOUNDING_BOX;
    self->super.vtable = &boundingBoxVtable;
    return self;
}
