#include "editor-support/spine/spine.h"
#include "runtime/SaturatedInt.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMaxErrorLength = 255;

void setError(spSkeletonJson* self, const char* message, const char* value) {
    char text[kMaxErrorLength + 1];
    std::snprintf(text, sizeof text, "%s%s", message ? message : "", value ? value : "");
    SP_FREE(self->error);
    self->error = spCopyText(text);
}

// A read that stops: the data built so far goes, the message stays.
spSkeletonData* failRead(spSkeletonJson* self, spSkeletonData* data, spJson* root, const char* message,
                         const char* value) {
    setError(self, message, value);
    spSkeletonData_dispose(data);
    spJson_dispose(root);
    return nullptr;
}

float channel(const char* color, int index) {
    if (!color || std::strlen(color) != 8) return -1;
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = color[index * 2 + i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return float(value) / 255.0f;
}

void readColor(const char* color, float* r, float* g, float* b, float* a) {
    *r = channel(color, 0);
    *g = channel(color, 1);
    *b = channel(color, 2);
    *a = channel(color, 3);
}

bool isArray(const spJson* json) { return json && json->type == SP_JSON_ARRAY; }

int countOf(const spJson* json) {
    int count = 0;
    for (const spJson* child = json ? json->child : nullptr; child; child = child->next) ++count;
    return count;
}

// The numbers of an array, scaled; none when the member is not an array.
float* readFloats(spJson* array, float scale, int* count) {
    *count = countOf(array);
    float* values = SP_CALLOC(float, *count);
    int i = 0;
    for (spJson* v = array->child; v; v = v->next) values[i++] = v->valueFloat * scale;
    return values;
}

int* readInts(spJson* array, int* count) {
    *count = countOf(array);
    int* values = SP_CALLOC(int, *count);
    int i = 0;
    for (spJson* v = array->child; v; v = v->next) values[i++] = v->valueInt;
    return values;
}

bool trianglesFit(const int* triangles, int count, int vertices) {
    if (count % 3) return false;
    for (int i = 0; i < count; ++i)
        if (triangles[i] < 0 || triangles[i] >= vertices) return false;
    return true;
}

// false when the curve is an array of fewer than four numbers.
bool readCurve(spCurveTimeline* timeline, int frameIndex, spJson* frame) {
    spJson* curve = spJson_getItem(frame, "curve");
    if (!curve) return true;
    if (curve->type == SP_JSON_STRING && std::strcmp(curve->valueString, "stepped") == 0) {
        spCurveTimeline_setStepped(timeline, frameIndex);
    } else if (curve->type == SP_JSON_ARRAY) {
        float values[4];
        int i = 0;
        for (spJson* v = curve->child; v && i < 4; v = v->next) values[i++] = v->valueFloat;
        if (i < 4) return false;
        spCurveTimeline_setCurve(timeline, frameIndex, values[0], values[1], values[2], values[3]);
    }
    return true;
}

struct AnimationBuilder {
    spSkeletonJson* reader;
    spSkeletonData* data;
    spAnimation* animation;
    int filled = 0;
    float duration = 0;

    void add(spTimeline* timeline) {
        const float last = spTimeline_lastTime(timeline);
        if (last > duration) duration = last;
        animation->timelines[filled++] = timeline;
    }

    // Drops the animation with the message; reading goes on with the next one.
    spAnimation* fail(spTimeline* pending, const char* message, const char* value) {
        spTimeline_dispose(pending);
        animation->timelinesCount = filled;
        spAnimation_dispose(animation);
        setError(reader, message, value);
        return nullptr;
    }
};

spAnimation* readAnimation(spSkeletonJson* self, spJson* root, spSkeletonData* data) {
    const float scale = self->scale;
    spJson* slots = spJson_getItem(root, "slots");
    spJson* bones = spJson_getItem(root, "bones");
    spJson* ik = spJson_getItem(root, "ik");
    spJson* ffd = spJson_getItem(root, "ffd");
    spJson* drawOrder = spJson_getItem(root, "drawOrder");
    spJson* events = spJson_getItem(root, "events");

    int capacity = 0;
    for (spJson* m = slots ? slots->child : nullptr; m; m = m->next) capacity += countOf(m);
    for (spJson* m = bones ? bones->child : nullptr; m; m = m->next) capacity += countOf(m);
    capacity += countOf(ik);
    for (spJson* skin = ffd ? ffd->child : nullptr; skin; skin = skin->next)
        for (spJson* slot = skin->child; slot; slot = slot->next) capacity += countOf(slot);
    if (drawOrder) ++capacity;
    if (events) ++capacity;

    AnimationBuilder build{self, data, spAnimation_create(root->name, capacity)};

    for (spJson* slotMap = slots ? slots->child : nullptr; slotMap; slotMap = slotMap->next) {
        const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
        if (slotIndex == -1) return build.fail(nullptr, "Slot not found: ", slotMap->name);
        for (spJson* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
            const int frames = countOf(timelineMap);
            const char* name = timelineMap->name ? timelineMap->name : "";
            if (std::strcmp(name, "color") == 0) {
                spColorTimeline* timeline = spColorTimeline_create(frames);
                timeline->slotIndex = slotIndex;
                int i = 0;
                for (spJson* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    const char* color = spJson_getString(frame, "color", nullptr);
                    if (!color) return build.fail(&timeline->super.super, "Missing member: ", "color");
                    float r, g, b, a;
                    readColor(color, &r, &g, &b, &a);
                    spColorTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0), r, g, b, a);
                    if (!readCurve(&timeline->super, i, frame))
                        return build.fail(&timeline->super.super, "Invalid curve: ", name);
                }
                build.add(&timeline->super.super);
            } else if (std::strcmp(name, "attachment") == 0) {
                spAttachmentTimeline* timeline = spAttachmentTimeline_create(frames);
                timeline->slotIndex = slotIndex;
                int i = 0;
                for (spJson* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    spJson* attachment = spJson_getItem(frame, "name");
                    spAttachmentTimeline_setFrame(
                        timeline, i, spJson_getFloat(frame, "time", 0),
                        attachment && attachment->type == SP_JSON_STRING ? attachment->valueString : nullptr);
                }
                build.add(&timeline->super);
            } else {
                return build.fail(nullptr, "Invalid timeline type for a slot: ", name);
            }
        }
    }

    for (spJson* boneMap = bones ? bones->child : nullptr; boneMap; boneMap = boneMap->next) {
        const int boneIndex = spSkeletonData_findBoneIndex(data, boneMap->name);
        if (boneIndex == -1) return build.fail(nullptr, "Bone not found: ", boneMap->name);
        for (spJson* timelineMap = boneMap->child; timelineMap; timelineMap = timelineMap->next) {
            const int frames = countOf(timelineMap);
            const char* name = timelineMap->name ? timelineMap->name : "";
            if (std::strcmp(name, "rotate") == 0) {
                spRotateTimeline* timeline = spRotateTimeline_create(frames);
                timeline->boneIndex = boneIndex;
                int i = 0;
                for (spJson* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    spRotateTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0),
                                              spJson_getFloat(frame, "angle", 0));
                    if (!readCurve(&timeline->super, i, frame))
                        return build.fail(&timeline->super.super, "Invalid curve: ", name);
                }
                build.add(&timeline->super.super);
            } else if (std::strcmp(name, "translate") == 0 || std::strcmp(name, "scale") == 0) {
                const bool isScale = name[0] == 's';
                spBaseTimeline* timeline =
                    isScale ? spScaleTimeline_create(frames) : spTranslateTimeline_create(frames);
                const float factor = isScale ? 1 : scale;
                timeline->boneIndex = boneIndex;
                int i = 0;
                for (spJson* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    spTranslateTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0),
                                                 spJson_getFloat(frame, "x", 0) * factor,
                                                 spJson_getFloat(frame, "y", 0) * factor);
                    if (!readCurve(&timeline->super, i, frame))
                        return build.fail(&timeline->super.super, "Invalid curve: ", name);
                }
                build.add(&timeline->super.super);
            } else if (std::strcmp(name, "flipX") == 0 || std::strcmp(name, "flipY") == 0) {
                const int x = name[4] == 'X';
                spFlipTimeline* timeline = spFlipTimeline_create(frames, x);
                timeline->boneIndex = boneIndex;
                int i = 0;
                for (spJson* frame = timelineMap->child; frame; frame = frame->next, ++i)
                    spFlipTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0),
                                            spJson_getInt(frame, x ? "x" : "y", 0));
                build.add(&timeline->super);
            } else {
                return build.fail(nullptr, "Invalid timeline type for a bone: ", name);
            }
        }
    }

    for (spJson* ikMap = ik ? ik->child : nullptr; ikMap; ikMap = ikMap->next) {
        spIkConstraintData* constraint = spSkeletonData_findIkConstraint(data, ikMap->name);
        if (!constraint && data->ikConstraintsCount > 0) constraint = data->ikConstraints[0];
        // With no constraint at all there is nothing the keys could move.
        if (!constraint) return build.fail(nullptr, "IK constraint not found: ", ikMap->name);
        int index = 0;
        while (data->ikConstraints[index] != constraint) ++index;
        spIkConstraintTimeline* timeline = spIkConstraintTimeline_create(countOf(ikMap));
        timeline->ikConstraintIndex = index;
        int i = 0;
        for (spJson* frame = ikMap->child; frame; frame = frame->next, ++i) {
            spIkConstraintTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0),
                                            spJson_getFloat(frame, "mix", 0),
                                            spJson_getInt(frame, "bendPositive", 1) ? 1 : -1);
            if (!readCurve(&timeline->super, i, frame))
                return build.fail(&timeline->super.super, "Invalid curve: ", ikMap->name);
        }
        build.add(&timeline->super.super);
    }

    for (spJson* ffdMap = ffd ? ffd->child : nullptr; ffdMap; ffdMap = ffdMap->next) {
        spSkin* skin = spSkeletonData_findSkin(data, ffdMap->name);
        for (spJson* slotMap = ffdMap->child; slotMap; slotMap = slotMap->next) {
            const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
            for (spJson* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
                spAttachment* attachment =
                    skin && slotIndex != -1 ? spSkin_getAttachment(skin, slotIndex, timelineMap->name) : nullptr;
                if (!attachment) return build.fail(nullptr, "Attachment not found: ", timelineMap->name);
                const spMeshAttachment* mesh = attachment->type == SP_ATTACHMENT_MESH
                                                   ? reinterpret_cast<const spMeshAttachment*>(attachment)
                                                   : nullptr;
                int vertexCount = 0;
                if (mesh)
                    vertexCount = mesh->verticesCount;
                else if (attachment->type == SP_ATTACHMENT_SKINNED_MESH)
                    vertexCount = reinterpret_cast<const spSkinnedMeshAttachment*>(attachment)->weightsCount / 3 * 2;

                spFFDTimeline* timeline = spFFDTimeline_create(countOf(timelineMap), vertexCount);
                timeline->slotIndex = slotIndex;
                timeline->attachment = attachment;
                float* frameVertices = SP_CALLOC(float, vertexCount);
                int i = 0;
                for (spJson* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    if (vertexCount) std::memset(frameVertices, 0, sizeof(float) * size_t(vertexCount));
                    spJson* vertices = spJson_getItem(frame, "vertices");
                    if (vertices) {
                        const int start = spJson_getInt(frame, "offset", 0);
                        if (start < 0 || start > vertexCount) {
                            SP_FREE(frameVertices);
                            return build.fail(&timeline->super.super, "Invalid FFD offset: ", timelineMap->name);
                        }
                        int v = start;
                        for (spJson* n = vertices->child; n && v < vertexCount; n = n->next)
                            frameVertices[v++] = n->valueFloat * scale;
                    }
                    if (mesh && mesh->vertices)
                        for (int v = 0; v < vertexCount; ++v) frameVertices[v] += mesh->vertices[v];
                    spFFDTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0), frameVertices);
                    if (!readCurve(&timeline->super, i, frame)) {
                        SP_FREE(frameVertices);
                        return build.fail(&timeline->super.super, "Invalid curve: ", timelineMap->name);
                    }
                }
                SP_FREE(frameVertices);
                build.add(&timeline->super.super);
            }
        }
    }

    if (drawOrder) {
        const int slotCount = data->slotsCount;
        spDrawOrderTimeline* timeline = spDrawOrderTimeline_create(countOf(drawOrder), slotCount);
        int* order = SP_CALLOC(int, slotCount);
        int* unchanged = SP_CALLOC(int, slotCount);
        auto failOrder = [&](const char* message, const char* value) {
            SP_FREE(order);
            SP_FREE(unchanged);
            return build.fail(&timeline->super, message, value);
        };
        int i = 0;
        for (spJson* frame = drawOrder->child; frame; frame = frame->next, ++i) {
            spJson* offsets = spJson_getItem(frame, "offsets");
            if (!offsets) {
                spDrawOrderTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0), nullptr);
                continue;
            }
            for (int s = 0; s < slotCount; ++s) order[s] = -1;
            int original = 0, unchangedCount = 0;
            for (spJson* entry = offsets->child; entry; entry = entry->next) {
                const char* slotName = spJson_getString(entry, "slot", nullptr);
                const int slotIndex = spSkeletonData_findSlotIndex(data, slotName);
                if (slotIndex == -1) return failOrder("Slot not found: ", slotName);
                // Entries come in slot order, each moved to a free place inside the order.
                if (slotIndex < original) return failOrder("Invalid draw order offset: ", slotName);
                while (original != slotIndex) unchanged[unchangedCount++] = original++;
                const long long place = (long long)original + spJson_getInt(entry, "offset", 0);
                if (place < 0 || place >= slotCount || order[place] != -1)
                    return failOrder("Invalid draw order offset: ", slotName);
                order[place] = original++;
            }
            while (original < slotCount) unchanged[unchangedCount++] = original++;
            for (int s = slotCount - 1; s >= 0; --s)
                if (order[s] == -1) order[s] = unchanged[--unchangedCount];
            spDrawOrderTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0), order);
        }
        SP_FREE(order);
        SP_FREE(unchanged);
        build.add(&timeline->super);
    }

    if (events) {
        spEventTimeline* timeline = spEventTimeline_create(countOf(events));
        int i = 0;
        for (spJson* frame = events->child; frame; frame = frame->next, ++i) {
            const char* eventName = spJson_getString(frame, "name", nullptr);
            spEventData* eventData = spSkeletonData_findEvent(data, eventName);
            if (!eventData) return build.fail(&timeline->super, "Event not found: ", eventName);
            spEvent* event = spEvent_create(eventData);
            event->intValue = spJson_getInt(frame, "int", eventData->intValue);
            event->floatValue = spJson_getFloat(frame, "float", eventData->floatValue);
            event->stringValue = spCopyText(spJson_getString(frame, "string", eventData->stringValue));
            spEventTimeline_setFrame(timeline, i, spJson_getFloat(frame, "time", 0), event);
        }
        build.add(&timeline->super);
    }

    build.animation->timelinesCount = build.filled;
    build.animation->duration = build.duration;
    return build.animation;
}

// Reads one skin entry's attachment; false stops the read (the message is set).
bool readAttachment(spSkeletonJson* self, spSkeletonData* data, spSkin* skin, int slotIndex, spJson* map) {
    const float scale = self->scale;
    const char* name = spJson_getString(map, "name", map->name);
    if (!name) name = map->name ? map->name : "";
    const char* path = spJson_getString(map, "path", name);
    if (!path) path = name;
    const char* typeName = spJson_getString(map, "type", "region");
    if (!typeName) typeName = "";
    int type;
    if (std::strcmp(typeName, "region") == 0)
        type = SP_ATTACHMENT_REGION;
    else if (std::strcmp(typeName, "mesh") == 0)
        type = SP_ATTACHMENT_MESH;
    else if (std::strcmp(typeName, "skinnedmesh") == 0)
        type = SP_ATTACHMENT_SKINNED_MESH;
    else if (std::strcmp(typeName, "boundingbox") == 0)
        type = SP_ATTACHMENT_BOUNDING_BOX;
    else {
        setError(self, "Unknown attachment type: ", typeName);
        return false;
    }

    spAttachment* attachment = spAttachmentLoader_newAttachment(self->attachmentLoader, skin, type, name, path);
    if (!attachment) {
        if (self->attachmentLoader->error1) {
            setError(self, self->attachmentLoader->error1, self->attachmentLoader->error2);
            return false;
        }
        return true;
    }
    auto invalid = [&](const char* message, const char* value) {
        spAttachment_dispose(attachment);
        setError(self, message, value);
        return false;
    };
    const char* color = spJson_getString(map, "color", nullptr);

    switch (type) {
    case SP_ATTACHMENT_REGION: {
        auto* region = reinterpret_cast<spRegionAttachment*>(attachment);
        region->path = spCopyText(path);
        region->x = spJson_getFloat(map, "x", 0) * scale;
        region->y = spJson_getFloat(map, "y", 0) * scale;
        region->scaleX = spJson_getFloat(map, "scaleX", 1);
        region->scaleY = spJson_getFloat(map, "scaleY", 1);
        region->rotation = spJson_getFloat(map, "rotation", 0);
        region->width = spJson_getFloat(map, "width", 32) * scale;
        region->height = spJson_getFloat(map, "height", 32) * scale;
        if (color) readColor(color, &region->r, &region->g, &region->b, &region->a);
        spRegionAttachment_updateOffset(region);
        break;
    }
    case SP_ATTACHMENT_BOUNDING_BOX: {
        auto* box = reinterpret_cast<spBoundingBoxAttachment*>(attachment);
        spJson* vertices = spJson_getItem(map, "vertices");
        if (!isArray(vertices)) return invalid("Missing member: ", "vertices");
        box->vertices = readFloats(vertices, scale, &box->verticesCount);
        if (box->verticesCount % 2) return invalid("Invalid bounding box: ", name);
        break;
    }
    case SP_ATTACHMENT_MESH: {
        auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
        mesh->path = spCopyText(path);
        spJson* vertices = spJson_getItem(map, "vertices");
        spJson* triangles = spJson_getItem(map, "triangles");
        spJson* uvs = spJson_getItem(map, "uvs");
        if (!isArray(vertices)) return invalid("Missing member: ", "vertices");
        if (!isArray(triangles)) return invalid("Missing member: ", "triangles");
        if (!isArray(uvs)) return invalid("Missing member: ", "uvs");
        mesh->vertices = readFloats(vertices, scale, &mesh->verticesCount);
        mesh->triangles = readInts(triangles, &mesh->trianglesCount);
        int uvCount = 0;
        mesh->regionUVs = readFloats(uvs, 1, &uvCount);
        if (mesh->verticesCount % 2 || uvCount != mesh->verticesCount ||
            !trianglesFit(mesh->triangles, mesh->trianglesCount, mesh->verticesCount / 2))
            return invalid("Invalid mesh: ", name);
        spMeshAttachment_updateUVs(mesh);
        if (color) readColor(color, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
        mesh->hullLength = spJson_getInt(map, "hull", 0);
        if (spJson* edges = spJson_getItem(map, "edges"); isArray(edges))
            mesh->edges = readInts(edges, &mesh->edgesCount);
        mesh->width = spJson_getFloat(map, "width", 32) * scale;
        mesh->height = spJson_getFloat(map, "height", 32) * scale;
        break;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
        auto* mesh = reinterpret_cast<spSkinnedMeshAttachment*>(attachment);
        mesh->path = spCopyText(path);
        spJson* uvs = spJson_getItem(map, "uvs");
        spJson* vertices = spJson_getItem(map, "vertices");
        spJson* triangles = spJson_getItem(map, "triangles");
        if (!isArray(uvs)) return invalid("Missing member: ", "uvs");
        if (!isArray(vertices)) return invalid("Missing member: ", "vertices");
        if (!isArray(triangles)) return invalid("Missing member: ", "triangles");
        mesh->regionUVs = readFloats(uvs, 1, &mesh->uvsCount);
        int count = 0;
        float* weighted = readFloats(vertices, 1, &count);
        // First pass: the layout must hold whole groups with bone indices of this skeleton, one
        // group list per vertex of the texture coordinates.
        int bonesCount = 0, weightsCount = 0, vertexCount = 0;
        bool fits = mesh->uvsCount % 2 == 0;
        for (int i = 0; fits && i < count;) {
            const float boneCountValue = weighted[i++];
            const int boneCount =
                talvik2d::saturatedInt(boneCountValue >= 0 && boneCountValue <= float(count) ? boneCountValue : -1);
            if (boneCount < 0 || count - i < boneCount * 4) {
                fits = false;
                break;
            }
            for (int b = 0; b < boneCount; ++b, i += 4) {
                const float index = weighted[i];
                if (!(index >= 0 && index < float(data->bonesCount))) fits = false;
            }
            bonesCount += boneCount + 1;
            weightsCount += boneCount * 3;
            ++vertexCount;
        }
        if (fits && vertexCount != mesh->uvsCount / 2) fits = false;
        if (!fits) {
            SP_FREE(weighted);
            return invalid("Invalid mesh: ", name);
        }
        mesh->bonesCount = bonesCount;
        mesh->weightsCount = weightsCount;
        mesh->bones = SP_CALLOC(int, bonesCount);
        mesh->weights = SP_CALLOC(float, weightsCount);
        for (int i = 0, b = 0, w = 0; i < count;) {
            const int boneCount = talvik2d::saturatedInt(weighted[i++]);
            mesh->bones[b++] = boneCount;
            for (int k = 0; k < boneCount; ++k, i += 4) {
                mesh->bones[b++] = talvik2d::saturatedInt(weighted[i]);
                mesh->weights[w++] = weighted[i + 1] * scale;
                mesh->weights[w++] = weighted[i + 2] * scale;
                mesh->weights[w++] = weighted[i + 3];
            }
        }
        SP_FREE(weighted);
        mesh->triangles = readInts(triangles, &mesh->trianglesCount);
        if (!trianglesFit(mesh->triangles, mesh->trianglesCount, mesh->uvsCount / 2))
            return invalid("Invalid mesh: ", name);
        spSkinnedMeshAttachment_updateUVs(mesh);
        if (color) readColor(color, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
        mesh->hullLength = spJson_getInt(map, "hull", 0);
        if (spJson* edges = spJson_getItem(map, "edges"); isArray(edges))
            mesh->edges = readInts(edges, &mesh->edgesCount);
        mesh->width = spJson_getFloat(map, "width", 32) * scale;
        mesh->height = spJson_getFloat(map, "height", 32) * scale;
        break;
    }
    default:
        break;
    }
    spSkin_addAttachment(skin, slotIndex, map->name ? map->name : name, attachment);
    return true;
}

} // namespace

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader) {
    auto* self = SP_NEW(spSkeletonJson);
    self->scale = 1;
    self->attachmentLoader = attachmentLoader;
    return self;
}

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    spSkeletonJson* self = spSkeletonJson_createWithLoader(&spAtlasAttachmentLoader_create(atlas)->super);
    self->ownsLoader = 1;
    return self;
}

void spSkeletonJson_dispose(spSkeletonJson* self) {
    if (!self) return;
    if (self->ownsLoader) spAttachmentLoader_dispose(self->attachmentLoader);
    SP_FREE(self->error);
    SP_FREE(self);
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path) {
    int length = 0;
    char* json = spUtil_readFile(path, &length);
    if (!json || length == 0) {
        SP_FREE(json);
        setError(self, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonDataWithLength(self, json, size_t(length));
    SP_FREE(json);
    return data;
}

namespace {

spSkeletonData* readTree(spSkeletonJson* self, spJson* root) {
    const float scale = self->scale;
    spSkeletonData* data = spSkeletonData_create();

    if (spJson* skeleton = spJson_getItem(root, "skeleton")) {
        data->hash = spCopyText(spJson_getString(skeleton, "hash", nullptr));
        data->version = spCopyText(spJson_getString(skeleton, "spine", nullptr));
        data->width = spJson_getFloat(skeleton, "width", 0);
        data->height = spJson_getFloat(skeleton, "height", 0);
    }

    spJson* bones = spJson_getItem(root, "bones");
    if (!isArray(bones)) return failRead(self, data, root, "Missing member: ", "bones");
    if (!bones->child) return failRead(self, data, root, "Skeleton has no bones", nullptr);
    data->bones = SP_CALLOC(spBoneData*, countOf(bones));
    for (spJson* boneMap = bones->child; boneMap; boneMap = boneMap->next) {
        const char* name = spJson_getString(boneMap, "name", nullptr);
        if (!name) return failRead(self, data, root, "Missing member: ", "name");
        spBoneData* parent = nullptr;
        if (spJson* parentItem = spJson_getItem(boneMap, "parent")) {
            const char* parentName = parentItem->valueString;
            parent = spSkeletonData_findBone(data, parentName);
            if (!parent) return failRead(self, data, root, "Parent bone not found: ", parentName);
        }
        spBoneData* bone = spBoneData_create(name, parent);
        bone->length = spJson_getFloat(boneMap, "length", 0) * scale;
        bone->x = spJson_getFloat(boneMap, "x", 0) * scale;
        bone->y = spJson_getFloat(boneMap, "y", 0) * scale;
        bone->rotation = spJson_getFloat(boneMap, "rotation", 0);
        bone->scaleX = spJson_getFloat(boneMap, "scaleX", 1);
        bone->scaleY = spJson_getFloat(boneMap, "scaleY", 1);
        bone->inheritScale = spJson_getInt(boneMap, "inheritScale", 1);
        bone->inheritRotation = spJson_getInt(boneMap, "inheritRotation", 1);
        bone->flipX = spJson_getInt(boneMap, "flipX", 0);
        bone->flipY = spJson_getInt(boneMap, "flipY", 0);
        data->bones[data->bonesCount++] = bone;
    }

    if (spJson* ik = spJson_getItem(root, "ik")) {
        data->ikConstraints = SP_CALLOC(spIkConstraintData*, countOf(ik));
        for (spJson* ikMap = ik->child; ikMap; ikMap = ikMap->next) {
            const char* name = spJson_getString(ikMap, "name", nullptr);
            spJson* boneNames = spJson_getItem(ikMap, "bones");
            if (!name) return failRead(self, data, root, "Missing member: ", "name");
            if (!isArray(boneNames) || !boneNames->child)
                return failRead(self, data, root, "Missing member: ", "bones");
            spIkConstraintData* constraint = spIkConstraintData_create(name);
            data->ikConstraints[data->ikConstraintsCount++] = constraint;
            constraint->bones = SP_CALLOC(spBoneData*, countOf(boneNames));
            for (spJson* boneName = boneNames->child; boneName; boneName = boneName->next) {
                spBoneData* bone = spSkeletonData_findBone(data, boneName->valueString);
                if (!bone) return failRead(self, data, root, "IK bone not found: ", boneName->valueString);
                constraint->bones[constraint->bonesCount++] = bone;
            }
            const char* targetName = spJson_getString(ikMap, "target", nullptr);
            constraint->target = spSkeletonData_findBone(data, targetName);
            if (!constraint->target) return failRead(self, data, root, "Target bone not found: ", targetName);
            constraint->bendDirection = spJson_getInt(ikMap, "bendPositive", 1) ? 1 : -1;
            constraint->mix = spJson_getFloat(ikMap, "mix", 1);
        }
    }

    if (spJson* slots = spJson_getItem(root, "slots")) {
        data->slots = SP_CALLOC(spSlotData*, countOf(slots));
        for (spJson* slotMap = slots->child; slotMap; slotMap = slotMap->next) {
            const char* boneName = spJson_getString(slotMap, "bone", nullptr);
            spBoneData* bone = spSkeletonData_findBone(data, boneName);
            if (!bone) return failRead(self, data, root, "Slot bone not found: ", boneName);
            const char* name = spJson_getString(slotMap, "name", nullptr);
            if (!name) return failRead(self, data, root, "Missing member: ", "name");
            spSlotData* slot = spSlotData_create(name, bone);
            data->slots[data->slotsCount++] = slot;
            if (const char* color = spJson_getString(slotMap, "color", nullptr))
                readColor(color, &slot->r, &slot->g, &slot->b, &slot->a);
            if (spJson* attachment = spJson_getItem(slotMap, "attachment"))
                spSlotData_setAttachmentName(slot, attachment->valueString);
            if (const char* blend = spJson_getString(slotMap, "blend", nullptr)) {
                if (std::strcmp(blend, "additive") == 0)
                    slot->blendMode = SP_BLEND_MODE_ADDITIVE;
                else if (std::strcmp(blend, "multiply") == 0)
                    slot->blendMode = SP_BLEND_MODE_MULTIPLY;
                else if (std::strcmp(blend, "screen") == 0)
                    slot->blendMode = SP_BLEND_MODE_SCREEN;
            }
        }
    }

    if (spJson* skins = spJson_getItem(root, "skins")) {
        data->skins = SP_CALLOC(spSkin*, countOf(skins));
        for (spJson* skinMap = skins->child; skinMap; skinMap = skinMap->next) {
            spSkin* skin = spSkin_create(skinMap->name);
            data->skins[data->skinsCount++] = skin;
            if (skinMap->name && std::strcmp(skinMap->name, "default") == 0) data->defaultSkin = skin;
            for (spJson* slotEntry = skinMap->child; slotEntry; slotEntry = slotEntry->next) {
                const int slotIndex = spSkeletonData_findSlotIndex(data, slotEntry->name);
                for (spJson* attachmentMap = slotEntry->child; attachmentMap; attachmentMap = attachmentMap->next) {
                    if (!readAttachment(self, data, skin, slotIndex, attachmentMap)) {
                        spSkeletonData_dispose(data);
                        spJson_dispose(root);
                        return nullptr;
                    }
                }
            }
        }
    }

    if (spJson* events = spJson_getItem(root, "events")) {
        data->events = SP_CALLOC(spEventData*, countOf(events));
        for (spJson* eventMap = events->child; eventMap; eventMap = eventMap->next) {
            spEventData* event = spEventData_create(eventMap->name);
            event->intValue = spJson_getInt(eventMap, "int", 0);
            event->floatValue = spJson_getFloat(eventMap, "float", 0);
            event->stringValue = spCopyText(spJson_getString(eventMap, "string", nullptr));
            data->events[data->eventsCount++] = event;
        }
    }

    if (spJson* animations = spJson_getItem(root, "animations")) {
        data->animations = SP_CALLOC(spAnimation*, countOf(animations));
        for (spJson* animationMap = animations->child; animationMap; animationMap = animationMap->next)
            if (spAnimation* animation = readAnimation(self, animationMap, data))
                data->animations[data->animationsCount++] = animation;
    }

    spJson_dispose(root);
    return data;
}

} // namespace

spSkeletonData* spSkeletonJson_readSkeletonDataWithLength(spSkeletonJson* self, const char* json, size_t length) {
    SP_FREE(self->error);
    self->error = nullptr;
    spJson* root = spJson_createWithLength(json, length);
    if (!root) {
        setError(self, "Invalid skeleton JSON: ", spJson_getError());
        return nullptr;
    }
    return readTree(self, root);
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json) {
    SP_FREE(self->error);
    self->error = nullptr;
    spJson* root = spJson_create(json);
    if (!root) {
        setError(self, "Invalid skeleton JSON: ", spJson_getError());
        return nullptr;
    }
    return readTree(self, root);
}
