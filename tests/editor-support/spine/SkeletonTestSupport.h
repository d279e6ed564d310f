#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor-support/spine/spine.h"

namespace skeletontest {

// An attachment loader without an atlas: every drawable attachment shows the whole of a 64 x 64 page,
// and a path starting with "missing" is not found.
struct PlainLoader {
    spAttachmentLoader super;
};

inline spAttachment* plainNewAttachment(spAttachmentLoader* loader, spSkin*, int type, const char* name,
                                        const char* path) {
    if (path && std::string(path).rfind("missing", 0) == 0) {
        spAttachmentLoader_setError(loader, "Region not found: ", path);
        return nullptr;
    }
    if (path && std::string(path) == "skip") return nullptr;
    switch (type) {
    case SP_ATTACHMENT_REGION: {
        spRegionAttachment* region = spRegionAttachment_create(name);
        spRegionAttachment_setUVs(region, 0, 0, 1, 1, 0);
        region->regionWidth = region->regionHeight = 64;
        region->regionOriginalWidth = region->regionOriginalHeight = 64;
        return &region->super;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
        return &spBoundingBoxAttachment_create(name)->super;
    case SP_ATTACHMENT_MESH: {
        spMeshAttachment* mesh = spMeshAttachment_create(name);
        mesh->regionU2 = mesh->regionV2 = 1;
        return &mesh->super;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
        spSkinnedMeshAttachment* mesh = spSkinnedMeshAttachment_create(name);
        mesh->regionU2 = mesh->regionV2 = 1;
        return &mesh->super;
    }
    default:
        spAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
}

inline void plainDispose(spAttachmentLoader* loader) {
    spAttachmentLoader_deinit(loader);
    spFree(loader);
}

inline const spAttachmentLoaderVtable kPlainLoaderVtable = {plainNewAttachment, plainDispose};

inline spAttachmentLoader* newPlainLoader() {
    auto* loader = SP_NEW(PlainLoader);
    spAttachmentLoader_init(&loader->super, &kPlainLoaderVtable);
    return &loader->super;
}

struct DataDeleter {
    void operator()(spSkeletonData* data) const { spSkeletonData_dispose(data); }
};
using DataPtr = std::unique_ptr<spSkeletonData, DataDeleter>;

struct SkeletonDeleter {
    void operator()(spSkeleton* skeleton) const { spSkeleton_dispose(skeleton); }
};
using SkeletonPtr = std::unique_ptr<spSkeleton, SkeletonDeleter>;

// Reads a skeleton text through the plain loader; the error text (empty when none) goes to *error.
inline DataPtr readSkeleton(const std::string& json, std::string* error = nullptr, float scale = 1) {
    spSkeletonJson* reader = spSkeletonJson_createWithLoader(newPlainLoader());
    reader->ownsLoader = 1;
    reader->scale = scale;
    spSkeletonData* data = spSkeletonJson_readSkeletonDataWithLength(reader, json.data(), json.size());
    if (error) *error = reader->error ? reader->error : "";
    spSkeletonJson_dispose(reader);
    return DataPtr(data);
}

} // namespace skeletontest
