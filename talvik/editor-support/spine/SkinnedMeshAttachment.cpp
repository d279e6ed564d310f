#include "editor-support/spine/spine.h"

void spComputePageUVs(const float* regionUVs, float* uvs, int count, float u, float v, float u2, float v2, int rotate);

namespace {

void disposeSkinnedMesh(spAttachment* attachment) {
    auto* self = reinterpret_cast<spSkinnedMeshAttachment*>(attachment);
    SP_FREE(self->super.name);
    SP_FREE(self->path);
    SP_FREE(self->bones);
    SP_FREE(self->weights);
    SP_FREE(self->regionUVs);
    SP_FREE(self->uvs);
    SP_FREE(self->triangles);
    SP_FREE(self->edges);
    SP_FREE(self);
}

const spAttachmentVtable skinnedMeshVtable = {disposeSkinnedMesh};

} // namespace

spSkinnedMeshAttachment* spSkinnedMeshAttachment_create(const char* name) {
    auto* self = SP_NEW(spSkinnedMeshAttachment);
    self->super.name = spCopyText(name ? name : "");
    self->super.type = SP_ATTACHMENT_SKINNED_MESH;
    self->super.vtable = &skinnedMeshVtable;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* self) {
    SP_FREE(self->uvs);
    self->uvs = SP_CALLOC(float, self->uvsCount);
    if (self->regionUVs)
        spComputePageUVs(self->regionUVs, self->uvs, self->uvsCount, self->regionU, self->regionV, self->regionU2,
                         self->regionV2, self->regionRotate);
}

void spSkinnedMeshAttachment_computeWorldVertices(spSkinnedMeshAttachment* self, spSlot* slot, float* worldVertices) {
    const spSkeleton* skeleton = slot->bone->skeleton;
    const float x = skeleton->x, y = skeleton->y;
    // Deform offsets count only when they are one pair per (vertex, bone) pair of this mesh.
    const float* ffd = slot->attachmentVerticesCount && slot->attachmentVerticesCount == self->weightsCount / 3 * 2
                           ? slot->attachmentVertices
                           : nullptr;
    int w = 0, b = 0, f = 0;
    for (int v = 0; v + 1 < self->uvsCount && b < self->bonesCount; v += 2) {
        float wx = 0, wy = 0;
        const int count = self->bones[b++];
        for (int i = 0; i < count && b < self->bonesCount && w + 2 < self->weightsCount; ++i, w += 3) {
            const int index = self->bones[b++];
            if (index < 0 || index >= skeleton->bonesCount) continue; // the reader refuses these
            const spBone* bone = skeleton->bones[index];
            float vx = self->weights[w], vy = self->weights[w + 1];
            const float weight = self->weights[w + 2];
            if (ffd) {
                vx += ffd[f];
                vy += ffd[f + 1];
                f += 2;
            }
            wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        worldVertices[v] = wx + x;
        worldVertices[v + 1] = wy + y;
    }
}
