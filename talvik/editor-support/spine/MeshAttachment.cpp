#include "editor-support/spine/spine.h"

namespace {

void disposeMesh(spAttachment* attachment) {
    auto* self = reinterpret_cast<spMeshAttachment*>(attachment);
    SP_FREE(self->super.name);
    SP_FREE(self->path);
    SP_FREE(self->vertices);
    SP_FREE(self->regionUVs);
    SP_FREE(self->uvs);
    SP_FREE(self->triangles);
    SP_FREE(self->edges);
    SP_FREE(self);
}

const spAttachmentVtable meshVtable = {disposeMesh};

} // namespace

spMeshAttachment* spMeshAttachment_create(const char* name) {
    auto* self = SP_NEW(spMeshAttachment);
    self->super.name = spCopyText(name ? name : "");
    self->super.type = SP_ATTACHMENT_MESH;
    self->super.vtable = &meshVtable;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

// Page coordinates of region coordinates; shared with the skinned mesh.
void spComputePageUVs(const float* regionUVs, float* uvs, int count, float u, float v, float u2, float v2, int rotate) {
    const float width = u2 - u, height = v2 - v;
    for (int i = 0; i + 1 < count; i += 2) {
        if (rotate) {
            uvs[i] = u + regionUVs[i + 1] * width;
            uvs[i + 1] = v + height - regionUVs[i] * height;
        } else {
            uvs[i] = u + regionUVs[i] * width;
            uvs[i + 1] = v + regionUVs[i + 1] * height;
        }
    }
}

void spMeshAttachment_updateUVs(spMeshAttachment* self) {
    SP_FREE(self->uvs);
    self->uvs = SP_CALLOC(float, self->verticesCount);
    if (self->regionUVs)
        spComputePageUVs(self->regionUVs, self->uvs, self->verticesCount, self->regionU, self->regionV, self->regionU2,
                         self->regionV2, self->regionRotate);
}

void spMeshAttachment_computeWorldVertices(spMeshAttachment* self, spSlot* slot, float* worldVertices) {
    const spBone* bone = slot->bone;
    const float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
    const float* vertices =
        slot->attachmentVerticesCount == self->verticesCount ? slot->attachmentVertices : self->vertices;
    for (int i = 0; i + 1 < self->verticesCount; i += 2) {
        const float vx = vertices[i], vy = vertices[i + 1];
        worldVertices[i] = vx * bone->m00 + vy * bone->m01 + x;
        worldVertices[i + 1] = vx * bone->m10 + vy * bone->m11 + y;
    }
}
