#include "editor-support/spine/spine.h"

#include <cmath>

namespace {

void disposeRegion(spAttachment* attachment) {
    auto* self = reinterpret_cast<spRegionAttachment*>(attachment);
    SP_FREE(self->super.name);
    SP_FREE(self->path);
    SP_FREE(self);
}

const spAttachmentVtable regionVtable = {disposeRegion};

} // namespace

spRegionAttachment* spRegionAttachment_create(const char* name) {
    auto* self = SP_NEW(spRegionAttachment);
    self->super.name = spCopyText(name ? name : "");
    self->super.type = SP_ATTACHMENT_REGION;
    self->super.vtable = &regionVtable;
    self->scaleX = self->scaleY = 1;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    float* uvs = self->uvs;
    if (rotate) {
        uvs[0] = u2, uvs[1] = v2;
        uvs[2] = u, uvs[3] = v2;
        uvs[4] = u, uvs[5] = v;
        uvs[6] = u2, uvs[7] = v;
    } else {
        uvs[0] = u, uvs[1] = v2;
        uvs[2] = u, uvs[3] = v;
        uvs[4] = u2, uvs[5] = v;
        uvs[6] = u2, uvs[7] = v2;
    }
}

void spRegionAttachment_updateOffset(spRegionAttachment* self) {
    // A region without an original size (an empty page entry) would divide by zero: place it unscaled.
    const float ow = self->regionOriginalWidth ? float(self->regionOriginalWidth) : self->width;
    const float oh = self->regionOriginalHeight ? float(self->regionOriginalHeight) : self->height;
    const float regionScaleX = ow != 0 ? self->width / ow * self->scaleX : 0;
    const float regionScaleY = oh != 0 ? self->height / oh * self->scaleY : 0;
    const float localX = -self->width / 2 * self->scaleX + float(self->regionOffsetX) * regionScaleX;
    const float localY = -self->height / 2 * self->scaleY + float(self->regionOffsetY) * regionScaleY;
    const float localX2 = localX + float(self->regionWidth) * regionScaleX;
    const float localY2 = localY + float(self->regionHeight) * regionScaleY;
    const float radians = self->rotation * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float x = self->x, y = self->y;
    float* o = self->offset;
    o[0] = localX * c - localY * s + x, o[1] = localY * c + localX * s + y;
    o[2] = localX * c - localY2 * s + x, o[3] = localY2 * c + localX * s + y;
    o[4] = localX2 * c - localY2 * s + x, o[5] = localY2 * c + localX2 * s + y;
    o[6] = localX2 * c - localY * s + x, o[7] = localY * c + localX2 * s + y;
}

void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* vertices) {
    const float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
    const float* o = self->offset;
    for (int i = 0; i < 8; i += 2) {
        vertices[i] = o[i] * bone->m00 + o[i + 1] * bone->m01 + x;
        vertices[i + 1] = o[i] * bone->m10 + o[i + 1] * bone->m11 + y;
    }
}
