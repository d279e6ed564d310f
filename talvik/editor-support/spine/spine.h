// The skeleton animation runtime: plain records made by _create functions and freed by _dispose
// functions; every allocation goes through the hooks below. Failures are error texts kept on the
// reader or loader that failed.
#pragma once

#include <cstddef>

// ---- allocation hooks ----

using spDebugMallocFunction = void* (*)(size_t size, const char* file, int line);
using spMallocFunction = void* (*)(size_t size);
using spFreeFunction = void (*)(void* pointer);

void* spMalloc(size_t size, const char* file, int line);
void* spCalloc(size_t count, size_t size, const char* file, int line);
void spFree(void* pointer);
// Hooks for tests and embedders; none argument restores the default.
void spSetDebugMalloc(spDebugMallocFunction function);
void spSetMalloc(spMallocFunction function);
void spSetFree(spFreeFunction function);

#define SP_NEW(TYPE) static_cast<TYPE*>(spCalloc(1, sizeof(TYPE), __FILE__, __LINE__))
#define SP_CALLOC(TYPE, COUNT)                                                                                         \
    static_cast<TYPE*>(spCalloc(static_cast<size_t>(COUNT), sizeof(TYPE), __FILE__, __LINE__))
#define SP_MALLOC(TYPE, COUNT)                                                                                         \
    static_cast<TYPE*>(spMalloc(sizeof(TYPE) * static_cast<size_t>(COUNT), __FILE__, __LINE__))
#define SP_FREE(P) spFree(const_cast<void*>(static_cast<const void*>(P)))

// An owned copy of a text (none for none).
char* spCopyText(const char* text);
// A float as an int toward zero: NaN is 0, values past the int range are its ends.
int spIntTowardZero(float value);

// ---- setup data ----

struct spBoneData {
    const char* name;
    spBoneData* parent;
    float length;
    float x, y;
    float rotation;
    float scaleX, scaleY;
    int flipX, flipY;
    int inheritScale;
    int inheritRotation;
};
spBoneData* spBoneData_create(const char* name, spBoneData* parent);
void spBoneData_dispose(spBoneData* self);

enum spBlendMode { SP_BLEND_MODE_NORMAL, SP_BLEND_MODE_ADDITIVE, SP_BLEND_MODE_MULTIPLY, SP_BLEND_MODE_SCREEN };

struct spSlotData {
    const char* name;
    const spBoneData* boneData;
    const char* attachmentName;
    float r, g, b, a;
    int blendMode;
};
spSlotData* spSlotData_create(const char* name, spBoneData* boneData);
void spSlotData_dispose(spSlotData* self);
void spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName);

struct spEventData {
    const char* name;
    int intValue;
    float floatValue;
    const char* stringValue;
};
spEventData* spEventData_create(const char* name);
void spEventData_dispose(spEventData* self);

struct spEvent {
    const spEventData* data;
    int intValue;
    float floatValue;
    const char* stringValue;
};
spEvent* spEvent_create(spEventData* data);
void spEvent_dispose(spEvent* self);

struct spIkConstraintData {
    const char* name;
    int bonesCount;
    spBoneData** bones;
    spBoneData* target;
    int bendDirection;
    float mix;
};
spIkConstraintData* spIkConstraintData_create(const char* name);
void spIkConstraintData_dispose(spIkConstraintData* self);

// ---- attachments ----

enum spAttachmentType {
    SP_ATTACHMENT_REGION,
    SP_ATTACHMENT_BOUNDING_BOX,
    SP_ATTACHMENT_MESH,
    SP_ATTACHMENT_SKINNED_MESH
};

struct spAttachment;
struct spAttachmentVtable {
    void (*dispose)(spAttachment* self);
};

struct spAttachment {
    const char* name;
    int type;
    const spAttachmentVtable* vtable;
};
void spAttachment_dispose(spAttachment* self);

struct spRegionAttachment {
    spAttachment super;
    const char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    void* rendererObject;
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
};
spRegionAttachment* spRegionAttachment_create(const char* name);
void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void spRegionAttachment_updateOffset(spRegionAttachment* self);

struct spBoundingBoxAttachment {
    spAttachment super;
    int verticesCount;
    float* vertices;
};
spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name);

struct spMeshAttachment {
    spAttachment super;
    const char* path;
    int verticesCount;
    float* vertices;
    int hullLength;
    float* regionUVs;
    float* uvs;
    int trianglesCount;
    int* triangles;
    float r, g, b, a;
    void* rendererObject;
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};
spMeshAttachment* spMeshAttachment_create(const char* name);
void spMeshAttachment_updateUVs(spMeshAttachment* self);

struct spSkinnedMeshAttachment {
    spAttachment super;
    const char* path;
    int bonesCount;
    int* bones;
    int weightsCount;
    float* weights;
    int trianglesCount;
    int* triangles;
    int uvsCount;
    float* regionUVs;
    float* uvs;
    int hullLength;
    float r, g, b, a;
    void* rendererObject;
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};
spSkinnedMeshAttachment* spSkinnedMeshAttachment_create(const char* name);
void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* self);

// ---- skins and skeleton data ----

struct spSkinEntry {
    int slotIndex;
    const char* name;
    spAttachment* attachment;
    spSkinEntry* next;
};

struct spSkin {
    const char* name;
    spSkinEntry* entries;
};
spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* self);
// The skin takes the attachment over.
void spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name);

struct spAnimation;

struct spSkeletonData {
    const char* version;
    const char* hash;
    float width, height;
    int bonesCount;
    spBoneData** bones;
    int slotsCount;
    spSlotData** slots;
    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin;
    int eventsCount;
    spEventData** events;
    int animationsCount;
    spAnimation** animations;
    int ikConstraintsCount;
    spIkConstraintData** ikConstraints;
};
spSkeletonData* spSkeletonData_create();
void spSkeletonData_dispose(spSkeletonData* self);
spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName);
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* ikConstraintName);

// ---- atlas ----

enum spAtlasFormat {
    SP_ATLAS_ALPHA,
    SP_ATLAS_INTENSITY,
    SP_ATLAS_LUMINANCE_ALPHA,
    SP_ATLAS_RGB565,
    SP_ATLAS_RGBA4444,
    SP_ATLAS_RGB888,
    SP_ATLAS_RGBA8888
};
enum spAtlasFilter {
    SP_ATLAS_NEAREST,
    SP_ATLAS_LINEAR,
    SP_ATLAS_MIPMAP,
    SP_ATLAS_MIPMAP_NEAREST_NEAREST,
    SP_ATLAS_MIPMAP_LINEAR_NEAREST,
    SP_ATLAS_MIPMAP_NEAREST_LINEAR,
    SP_ATLAS_MIPMAP_LINEAR_LINEAR
};
enum spAtlasWrap { SP_ATLAS_MIRROREDREPEAT, SP_ATLAS_CLAMPTOEDGE, SP_ATLAS_REPEAT };

struct spAtlas;

struct spAtlasPage {
    const spAtlas* atlas;
    const char* name;
    int format;
    int minFilter, magFilter;
    int uWrap, vWrap;
    void* rendererObject;
    int width, height;
    spAtlasPage* next;
};
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
void spAtlasPage_dispose(spAtlasPage* self);

struct spAtlasRegion {
    const char* name;
    int x, y, width, height;
    float u, v, u2, v2;
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;
    int flip;
    int* splits;
    int* pads;
    spAtlasPage* page;
    spAtlasRegion* next;
};
spAtlasRegion* spAtlasRegion_create();
void spAtlasRegion_dispose(spAtlasRegion* self);

struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
    void* rendererObject;
};
spAtlas* spAtlas_create(const char* data, int length, const char* dir, void* rendererObject);
spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject);
void spAtlas_dispose(spAtlas* self);
spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name);

// The engine's side: page textures and whole-file reads. A page whose texture cannot be made keeps
// rendererObject none and fails the atlas.
void _spAtlasPage_createTexture(spAtlasPage* self, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* self);
char* _spUtil_readFile(const char* path, int* length);
#define spAtlasPage_createTexture _spAtlasPage_createTexture
#define spAtlasPage_disposeTexture _spAtlasPage_disposeTexture
#define spUtil_readFile _spUtil_readFile

// ---- attachment loaders ----

struct spAttachmentLoader;
struct spAttachmentLoaderVtable {
    spAttachment* (*newAttachment)(spAttachmentLoader* self, spSkin* skin, int type, const char* name,
                                   const char* path);
    void (*dispose)(spAttachmentLoader* self);
};

struct spAttachmentLoader {
    const char* error1;
    const char* error2;
    const spAttachmentLoaderVtable* vtable;
};
void spAttachmentLoader_init(spAttachmentLoader* self, const spAttachmentLoaderVtable* vtable);
void spAttachmentLoader_deinit(spAttachmentLoader* self);
void spAttachmentLoader_dispose(spAttachmentLoader* self);
spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* self, spSkin* skin, int type, const char* name,
                                               const char* path);
void spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2);
void spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, int type);

struct spAtlasAttachmentLoader {
    spAttachmentLoader super;
    spAtlas* atlas;
};
spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);

// ---- instances ----

struct spSkeleton;

struct spBone {
    const spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    float x, y;
    float rotation, rotationIK;
    float scaleX, scaleY;
    int flipX, flipY;
    float m00, m01, worldX;
    float m10, m11, worldY;
    float worldRotation;
    float worldScaleX, worldScaleY;
    int worldFlipX, worldFlipY;
};
void spBone_setYDown(int yDown);
int spBone_isYDown();
spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent);
void spBone_dispose(spBone* self);
void spBone_setToSetupPose(spBone* self);
void spBone_updateWorldTransform(spBone* self);
void spBone_worldToLocal(spBone* self, float worldX, float worldY, float* localX, float* localY);
void spBone_localToWorld(spBone* self, float localX, float localY, float* worldX, float* worldY);

struct spSlot {
    const spSlotData* data;
    spBone* bone;
    float r, g, b, a;
    spAttachment* attachment;
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices;
    float attachmentTime;
};
spSlot* spSlot_create(spSlotData* data, spBone* bone);
void spSlot_dispose(spSlot* self);
void spSlot_setAttachment(spSlot* self, spAttachment* attachment);
void spSlot_setAttachmentTime(spSlot* self, float time);
float spSlot_getAttachmentTime(const spSlot* self);
void spSlot_setToSetupPose(spSlot* self);

struct spIkConstraint {
    spIkConstraintData* data;
    int bonesCount;
    spBone** bones;
    spBone* target;
    int bendDirection;
    float mix;
};
spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton);
void spIkConstraint_dispose(spIkConstraint* self);
void spIkConstraint_apply(spIkConstraint* self);
void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha);
void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection, float alpha);

struct spSkeleton {
    spSkeletonData* data;
    int bonesCount;
    spBone** bones;
    spBone* root;
    int slotsCount;
    spSlot** slots;
    spSlot** drawOrder;
    int ikConstraintsCount;
    spIkConstraint** ikConstraints;
    spSkin* skin;
    float r, g, b, a;
    float time;
    int flipX, flipY;
    float x, y;
    // The update cache: ikConstraintsCount + 1 lists of bones.
    int boneCacheCount;
    int* boneCacheCounts;
    spBone*** boneCache;
};
// None when the data has no bones.
spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);
void spSkeleton_updateCache(spSkeleton* self);
void spSkeleton_updateWorldTransform(const spSkeleton* self);
void spSkeleton_setToSetupPose(const spSkeleton* self);
void spSkeleton_setBonesToSetupPose(const spSkeleton* self);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* self);
spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName);
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* boneName);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName);
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* slotName);
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin);
int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName);
spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName);
int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName);
spIkConstraint* spSkeleton_findIkConstraint(const spSkeleton* self, const char* ikConstraintName);
void spSkeleton_update(spSkeleton* self, float deltaTime);
void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin);

void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* vertices);
void spMeshAttachment_computeWorldVertices(spMeshAttachment* self, spSlot* slot, float* worldVertices);
void spSkinnedMeshAttachment_computeWorldVertices(spSkinnedMeshAttachment* self, spSlot* slot, float* worldVertices);

// ---- animations ----

// A growing list of the events an apply collected; the events belong to their timelines.
struct spEventList {
    spEvent** events;
    int count;
    int capacity;
};
void spEventList_add(spEventList* self, spEvent* event);
void spEventList_clear(spEventList* self);
void spEventList_dispose(spEventList* self);

enum spTimelineType {
    SP_TIMELINE_SCALE,
    SP_TIMELINE_ROTATE,
    SP_TIMELINE_TRANSLATE,
    SP_TIMELINE_COLOR,
    SP_TIMELINE_ATTACHMENT,
    SP_TIMELINE_EVENT,
    SP_TIMELINE_DRAWORDER,
    SP_TIMELINE_FFD,
    SP_TIMELINE_IKCONSTRAINT,
    SP_TIMELINE_FLIPX,
    SP_TIMELINE_FLIPY
};

struct spTimeline;
struct spTimelineVtable {
    void (*apply)(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEventList* events,
                  float alpha);
    void (*dispose)(spTimeline* self);
};

struct spTimeline {
    int type;
    const spTimelineVtable* vtable;
    int framesCount; // floats in frames
    float* frames;
};
void spTimeline_dispose(spTimeline* self);
void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEventList* events,
                      float alpha);
// The time of the last key, 0 without keys.
float spTimeline_lastTime(const spTimeline* self);

struct spCurveTimeline {
    spTimeline super;
    float* curves; // (frames - 1) * 19
};
void spCurveTimeline_setLinear(spCurveTimeline* self, int frameIndex);
void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex);
void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2);
float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent);

struct spBaseTimeline {
    spCurveTimeline super;
    int boneIndex;
};
using spRotateTimeline = spBaseTimeline;
using spTranslateTimeline = spBaseTimeline;
using spScaleTimeline = spBaseTimeline;
spRotateTimeline* spRotateTimeline_create(int framesCount);
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float angle);
spTranslateTimeline* spTranslateTimeline_create(int framesCount);
void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y);
spScaleTimeline* spScaleTimeline_create(int framesCount);
void spScaleTimeline_setFrame(spScaleTimeline* self, int frameIndex, float time, float x, float y);

struct spColorTimeline {
    spCurveTimeline super;
    int slotIndex;
};
spColorTimeline* spColorTimeline_create(int framesCount);
void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a);

struct spAttachmentTimeline {
    spTimeline super;
    int slotIndex;
    const char** attachmentNames;
};
spAttachmentTimeline* spAttachmentTimeline_create(int framesCount);
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName);

struct spEventTimeline {
    spTimeline super;
    spEvent** events;
};
spEventTimeline* spEventTimeline_create(int framesCount);
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, float time, spEvent* event);

struct spDrawOrderTimeline {
    spTimeline super;
    const int** drawOrders;
    int slotsCount;
};
spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount);
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);

struct spFFDTimeline {
    spCurveTimeline super;
    int slotIndex;
    int frameVerticesCount;
    const float** frameVertices;
    spAttachment* attachment;
};
spFFDTimeline* spFFDTimeline_create(int framesCount, int frameVerticesCount);
void spFFDTimeline_setFrame(spFFDTimeline* self, int frameIndex, float time, const float* vertices);

struct spIkConstraintTimeline {
    spCurveTimeline super;
    int ikConstraintIndex;
};
spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount);
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

struct spFlipTimeline {
    spTimeline super;
    int x;
    int boneIndex;
};
spFlipTimeline* spFlipTimeline_create(int framesCount, int x);
void spFlipTimeline_setFrame(spFlipTimeline* self, int frameIndex, float time, int flip);

struct spAnimation {
    const char* name;
    float duration;
    int timelinesCount;
    spTimeline** timelines;
};
spAnimation* spAnimation_create(const char* name, int timelinesCount);
void spAnimation_dispose(spAnimation* self);
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEventList* events);
void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEventList* events, float alpha);

// ---- animation state ----

struct spAnimationStateData {
    spSkeletonData* skeletonData;
    float defaultMix;
    void* entries; // the from/to table
};
spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to, float duration);
float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to);

enum spEventType { SP_ANIMATION_START, SP_ANIMATION_END, SP_ANIMATION_COMPLETE, SP_ANIMATION_EVENT };

struct spAnimationState;
using spAnimationStateListener = void (*)(spAnimationState* state, int trackIndex, int type, spEvent* event,
                                          int loopCount);

struct spTrackEntry {
    spAnimationState* state;
    spTrackEntry* next;
    spTrackEntry* previous;
    spAnimation* animation;
    int loop;
    float delay, time, lastTime, endTime, timeScale;
    spAnimationStateListener listener;
    float mixTime, mixDuration, mix;
    void* rendererObject;
};

struct spAnimationState {
    spAnimationStateData* data;
    float timeScale;
    spAnimationStateListener listener;
    int tracksCount;
    spTrackEntry** tracks;
    void* rendererObject;
    // Internal.
    spEventList events;
    spTrackEntry* (*createTrackEntry)(spAnimationState* self);
    void (*disposeTrackEntry)(spTrackEntry* entry);
    // Entries the running calls still use, told when a listener drops them.
    void* watches;
};
spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* self);
void spAnimationState_update(spAnimationState* self, float delta);
void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop);
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop);
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop, float delay);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay);
spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex);
// The default entry hooks, for states whose owner replaces them.
spTrackEntry* _spTrackEntry_create(spAnimationState* state);
void _spTrackEntry_dispose(spTrackEntry* entry);

// ---- JSON reader ----

enum { SP_JSON_FALSE, SP_JSON_TRUE, SP_JSON_NULL, SP_JSON_NUMBER, SP_JSON_STRING, SP_JSON_ARRAY, SP_JSON_OBJECT };

struct spJson {
    spJson* next;
    spJson* child;
    int type;
    int size;
    const char* valueString;
    int valueInt;
    float valueFloat;
    const char* name;
};
// Parses a text that ends at its NUL.
spJson* spJson_create(const char* value);
// Parses length bytes (NUL bytes inside end nothing early: they fail where a value is expected).
spJson* spJson_createWithLength(const char* value, size_t length);
void spJson_dispose(spJson* json);
spJson* spJson_getItem(spJson* json, const char* key);
const char* spJson_getString(spJson* json, const char* key, const char* defaultValue);
float spJson_getFloat(spJson* json, const char* key, float defaultValue);
int spJson_getInt(spJson* json, const char* key, int defaultValue);
const char* spJson_getError();

struct spSkeletonJson {
    float scale;
    spAttachmentLoader* attachmentLoader;
    const char* error;
    int ownsLoader;
};
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader);
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* self);
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json);
spSkeletonData* spSkeletonJson_readSkeletonDataWithLength(spSkeletonJson* self, const char* json, size_t length);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);
