// Skeleton files from outside, read against a fixed atlas (regions "a" to "d", no textures), then posed
// and played: every animation a few frames on its own track, world vertices of every slot.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor-support/spine/spine.h"

namespace {

spAtlas* fixedAtlas() {
    static spAtlas* atlas = [] {
        auto* made = static_cast<spAtlas*>(spCalloc(1, sizeof(spAtlas), __FILE__, __LINE__));
        made->pages = spAtlasPage_create(made, "page.png");
        made->pages->width = made->pages->height = 64;
        spAtlasRegion** link = &made->regions;
        for (const char* name : {"a", "b", "c", "d"}) {
            spAtlasRegion* region = spAtlasRegion_create();
            region->name = spCopyText(name);
            region->page = made->pages;
            region->width = region->height = region->originalWidth = region->originalHeight = 16;
            region->u2 = region->v2 = 0.25f;
            region->rotate = name[0] == 'b';
            *link = region;
            link = &region->next;
        }
        return made;
    }();
    return atlas;
}

size_t worldFloats(const spSlot* slot) {
    const spAttachment* a = slot->attachment;
    if (!a) return 0;
    if (a->type == SP_ATTACHMENT_REGION) return 8;
    if (a->type == SP_ATTACHMENT_MESH) return size_t(reinterpret_cast<const spMeshAttachment*>(a)->verticesCount);
    if (a->type == SP_ATTACHMENT_SKINNED_MESH)
        return size_t(reinterpret_cast<const spSkinnedMeshAttachment*>(a)->uvsCount);
    return 0;
}

void pose(spSkeleton* skeleton) {
    spSkeleton_updateWorldTransform(skeleton);
    std::vector<float> vertices;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->drawOrder[i];
        vertices.resize(worldFloats(slot) + 8);
        if (!slot->attachment) continue;
        switch (slot->attachment->type) {
        case SP_ATTACHMENT_REGION:
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    vertices.data());
            break;
        case SP_ATTACHMENT_MESH:
            spMeshAttachment_computeWorldVertices(reinterpret_cast<spMeshAttachment*>(slot->attachment), slot,
                                                  vertices.data());
            break;
        case SP_ATTACHMENT_SKINNED_MESH:
            spSkinnedMeshAttachment_computeWorldVertices(reinterpret_cast<spSkinnedMeshAttachment*>(slot->attachment),
                                                         slot, vertices.data());
            break;
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    spSkeletonJson* reader = spSkeletonJson_create(fixedAtlas());
    spSkeletonData* skeletonData =
        spSkeletonJson_readSkeletonDataWithLength(reader, reinterpret_cast<const char*>(data), size);
    spSkeletonJson_dispose(reader);
    if (!skeletonData) return 0;
    if (spSkeleton* skeleton = spSkeleton_create(skeletonData)) {
        for (int s = 0; s < skeletonData->skinsCount; ++s) spSkeleton_setSkin(skeleton, skeletonData->skins[s]);
        spAnimationStateData* mixes = spAnimationStateData_create(skeletonData);
        mixes->defaultMix = 0.1f;
        spAnimationState* state = spAnimationState_create(mixes);
        for (int a = 0; a < skeletonData->animationsCount && a < 8; ++a) {
            spAnimationState_setAnimation(state, a % 3, skeletonData->animations[a], a & 1);
            spAnimationState_addAnimation(state, a % 3, skeletonData->animations[a], 0, 0);
        }
        for (int frame = 0; frame < 12; ++frame) {
            spAnimationState_update(state, 0.125f);
            spAnimationState_apply(state, skeleton);
            pose(skeleton);
        }
        spSkeleton_setToSetupPose(skeleton);
        pose(skeleton);
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(mixes);
        spSkeleton_dispose(skeleton);
    }
    spSkeletonData_dispose(skeletonData);
    return 0;
}
