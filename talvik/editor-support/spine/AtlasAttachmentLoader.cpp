#include "editor-support/spine/spine.h"

namespace {

template <typename Mesh> void bindMeshRegion(Mesh* mesh, const spAtlasRegion* region) {
    mesh->rendererObject = const_cast<spAtlasRegion*>(region);
    mesh->regionU = region->u;
    mesh->regionV = region->v;
    mesh->regionU2 = region->u2;
    mesh->regionV2 = region->v2;
    mesh->regionRotate = region->rotate;
    mesh->regionOffsetX = region->offsetX;
    mesh->regionOffsetY = region->offsetY;
    mesh->regionWidth = region->width;
    mesh->regionHeight = region->height;
    mesh->regionOriginalWidth = region->originalWidth;
    mesh->regionOriginalHeight = region->originalHeight;
}

spAttachment* newAtlasAttachment(spAttachmentLoader* loader, spSkin*, int type, const char* name, const char* path) {
    auto* self = reinterpret_cast<spAtlasAttachmentLoader*>(loader);
    if (type == SP_ATTACHMENT_BOUNDING_BOX) return &spBoundingBoxAttachment_create(name)->super;
    if (type != SP_ATTACHMENT_REGION && type != SP_ATTACHMENT_MESH && type != SP_ATTACHMENT_SKINNED_MESH) {
        spAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
    spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
    if (!region) {
        spAttachmentLoader_setError(loader, "Region not found: ", path);
        return nullptr;
    }
    switch (type) {
    case SP_ATTACHMENT_REGION: {
        spRegionAttachment* attachment = spRegionAttachment_create(name);
        attachment->rendererObject = region;
        spRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
        attachment->regionOffsetX = region->offsetX;
        attachment->regionOffsetY = region->offsetY;
        attachment->regionWidth = region->width;
        attachment->regionHeight = region->height;
        attachment->regionOriginalWidth = region->originalWidth;
        attachment->regionOriginalHeight = region->originalHeight;
        return &attachment->super;
    }
    case SP_ATTACHMENT_MESH: {
        spMeshAttachment* attachment = spMeshAttachment_create(name);
        bindMeshRegion(attachment, region);
        return &attachment->super;
    }
    default: {
        spSkinnedMeshAttachment* attachment = spSkinnedMeshAttachment_create(name);
        bindMeshRegion(attachment, region);
        return &attachment->super;
    }
    }
}

void disposeAtlasLoader(spAttachmentLoader* loader) {
    spAttachmentLoader_deinit(loader);
    SP_FREE(loader);
}

const spAttachmentLoaderVtable atlasLoaderVtable = {newAtlasAttachment, disposeAtlasLoader};

} // namespace

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas) {
    auto* self = SP_NEW(spAtlasAttachmentLoader);
    spAttachmentLoader_init(&self->super, &atlasLoaderVtable);
    self->atlas = atlas;
    return self;
}
