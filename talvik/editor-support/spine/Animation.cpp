#include "editor-support/spine/spine.h"

#include <cmath>
#include <cstring>

// ---- event lists ----

void spEventList_add(spEventList* self, spEvent* event) {
    if (self->count == self->capacity) {
        const int capacity = self->capacity ? self->capacity * 2 : 64;
        auto* grown = SP_CALLOC(spEvent*, capacity);
        if (!grown) return;
        if (self->count) std::memcpy(grown, self->events, sizeof(spEvent*) * size_t(self->count));
        SP_FREE(self->events);
        self->events = grown;
        self->capacity = capacity;
    }
    self->events[self->count++] = event;
}

void spEventList_clear(spEventList* self) { self->count = 0; }

void spEventList_dispose(spEventList* self) {
    SP_FREE(self->events);
    self->events = nullptr;
    self->count = self->capacity = 0;
}

// ---- animations ----

spAnimation* spAnimation_create(const char* name, int timelinesCount) {
    auto* self = SP_NEW(spAnimation);
    self->name = spCopyText(name ? name : "");
    self->timelinesCount = timelinesCount > 0 ? timelinesCount : 0;
    self->timelines = SP_CALLOC(spTimeline*, self->timelinesCount);
    return self;
}

void spAnimation_dispose(spAnimation* self) {
    if (!self) return;
    for (int i = 0; i < self->timelinesCount; ++i) spTimeline_dispose(self->timelines[i]);
    SP_FREE(self->timelines);
    SP_FREE(self->name);
    SP_FREE(self);
}

void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEventList* events) {
    spAnimation_mix(self, skeleton, lastTime, time, loop, events, 1);
}

void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEventList* events, float alpha) {
    if (loop && self->duration != 0) {
        time = std::fmod(time, self->duration);
        lastTime = std::fmod(lastTime, self->duration);
    }
    for (int i = 0; i < self->timelinesCount; ++i)
        if (self->timelines[i]) spTimeline_apply(self->timelines[i], skeleton, lastTime, time, events, alpha);
}

// ---- timeline helpers ----

namespace {

constexpr float kPastEveryFrame = 2147483648.0f;
constexpr int kCurveStride = 19;
constexpr int kLinear = 0, kStepped = 1, kBezier = 2;

// The float index of the first frame whose time is past the target; frames hold step floats each.
int searchFrames(const float* frames, int count, float target, int step) {
    int low = 0, high = count / step - 2;
    if (high <= 0) return step;
    int current = high / 2;
    while (true) {
        if (frames[(current + 1) * step] <= target)
            low = current + 1;
        else
            high = current;
        if (low == high) return (low + 1) * step;
        current = (low + high) / 2;
    }
}

float framePercent(float time, float before, float after) {
    const float span = before - after;
    if (span == 0) return 1; // only frames out of order reach this
    float percent = 1 - (time - after) / span;
    if (!(percent >= 0)) percent = 0;
    if (percent > 1) percent = 1;
    return percent;
}

float wrapDegrees(float degrees) {
    // Huge keys would make the loops below run for ever (360 is below their precision).
    if (std::fabs(degrees) > 36000) degrees = std::fmod(degrees, 360.0f);
    while (degrees > 180) degrees -= 360;
    while (degrees < -180) degrees += 360;
    return degrees;
}

int frameCount(const spTimeline* timeline, int step) { return timeline->framesCount / step; }

void timelineInit(spTimeline* self, int type, const spTimelineVtable* vtable, int frames, int step) {
    self->type = type;
    self->vtable = vtable;
    self->framesCount = frames > 0 ? frames * step : 0;
    self->frames = SP_CALLOC(float, self->framesCount);
}

void curveInit(spCurveTimeline* self, int type, const spTimelineVtable* vtable, int frames, int step) {
    timelineInit(&self->super, type, vtable, frames, step);
    self->curves = SP_CALLOC(float, frames > 1 ? (frames - 1) * kCurveStride : 0);
}

void disposeBase(spTimeline* self) {
    SP_FREE(self->frames);
    SP_FREE(self);
}

void disposeCurve(spTimeline* self) {
    SP_FREE(reinterpret_cast<spCurveTimeline*>(self)->curves);
    disposeBase(self);
}

bool validFrame(const spTimeline* self, int frameIndex, int step) {
    return frameIndex >= 0 && frameIndex < frameCount(self, step);
}

// ---- rotate, translate, scale ----

void applyRotate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float alpha) {
    auto* self = reinterpret_cast<const spBaseTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 2 || time < frames[0]) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    if (time >= frames[count - 2]) {
        const float amount = wrapDegrees(bone->data->rotation + frames[count - 1] - bone->rotation);
        bone->rotation += amount * alpha;
        return;
    }
    const int frame = searchFrames(frames, count, time, 2);
    const float previous = frames[frame - 1];
    float percent = framePercent(time, frames[frame - 2], frames[frame]);
    percent = spCurveTimeline_getCurvePercent(&self->super, frame / 2 - 1, percent);
    float amount = wrapDegrees(frames[frame + 1] - previous);
    amount = wrapDegrees(bone->data->rotation + (previous + amount * percent) - bone->rotation);
    bone->rotation += amount * alpha;
}

// Translate and scale share their frames' shape; scale keys multiply the setup scale.
void applyPair(const spTimeline* timeline, spSkeleton* skeleton, float time, float alpha, bool scale) {
    auto* self = reinterpret_cast<const spBaseTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 3 || time < frames[0]) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    float x, y;
    if (time >= frames[count - 3]) {
        x = frames[count - 2];
        y = frames[count - 1];
    } else {
        const int frame = searchFrames(frames, count, time, 3);
        const float previousX = frames[frame - 2], previousY = frames[frame - 1];
        float percent = framePercent(time, frames[frame - 3], frames[frame]);
        percent = spCurveTimeline_getCurvePercent(&self->super, frame / 3 - 1, percent);
        x = previousX + (frames[frame + 1] - previousX) * percent;
        y = previousY + (frames[frame + 2] - previousY) * percent;
    }
    if (scale) {
        bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
        bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
    } else {
        bone->x += (bone->data->x + x - bone->x) * alpha;
        bone->y += (bone->data->y + y - bone->y) * alpha;
    }
}

void applyTranslate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float alpha) {
    applyPair(timeline, skeleton, time, alpha, false);
}

void applyScale(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float alpha) {
    applyPair(timeline, skeleton, time, alpha, true);
}

const spTimelineVtable rotateVtable = {applyRotate, disposeCurve};
const spTimelineVtable translateVtable = {applyTranslate, disposeCurve};
const spTimelineVtable scaleVtable = {applyScale, disposeCurve};

spBaseTimeline* createBase(int frames, int type, const spTimelineVtable* vtable, int step) {
    auto* self = SP_NEW(spBaseTimeline);
    curveInit(&self->super, type, vtable, frames, step);
    return self;
}

// ---- colour ----

void applyColor(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float alpha) {
    auto* self = reinterpret_cast<const spColorTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 5 || time < frames[0]) return;
    float r, g, b, a;
    if (time >= frames[count - 5]) {
        r = frames[count - 4], g = frames[count - 3], b = frames[count - 2], a = frames[count - 1];
    } else {
        const int frame = searchFrames(frames, count, time, 5);
        float percent = framePercent(time, frames[frame - 5], frames[frame]);
        percent = spCurveTimeline_getCurvePercent(&self->super, frame / 5 - 1, percent);
        r = frames[frame - 4], g = frames[frame - 3], b = frames[frame - 2], a = frames[frame - 1];
        r += (frames[frame + 1] - r) * percent;
        g += (frames[frame + 2] - g) * percent;
        b += (frames[frame + 3] - b) * percent;
        a += (frames[frame + 4] - a) * percent;
    }
    spSlot* slot = skeleton->slots[self->slotIndex];
    if (alpha < 1) {
        slot->r += (r - slot->r) * alpha;
        slot->g += (g - slot->g) * alpha;
        slot->b += (b - slot->b) * alpha;
        slot->a += (a - slot->a) * alpha;
    } else {
        slot->r = r, slot->g = g, slot->b = b, slot->a = a;
    }
}

const spTimelineVtable colorVtable = {applyColor, disposeCurve};

// ---- attachment ----

void applyAttachment(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time, spEventList* events,
                     float alpha) {
    auto* self = reinterpret_cast<const spAttachmentTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 1) return;
    if (time < frames[0]) {
        if (lastTime > time) applyAttachment(timeline, skeleton, lastTime, kPastEveryFrame, events, alpha);
        return;
    }
    if (lastTime > time) lastTime = -1;
    const int frame = time >= frames[count - 1] ? count - 1 : searchFrames(frames, count, time, 1) - 1;
    if (frames[frame] < lastTime) return;
    const char* name = self->attachmentNames[frame];
    spSlot_setAttachment(skeleton->slots[self->slotIndex],
                         name ? spSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

void disposeAttachment(spTimeline* timeline) {
    auto* self = reinterpret_cast<spAttachmentTimeline*>(timeline);
    for (int i = 0; i < timeline->framesCount; ++i) SP_FREE(self->attachmentNames[i]);
    SP_FREE(self->attachmentNames);
    disposeBase(timeline);
}

const spTimelineVtable attachmentVtable = {applyAttachment, disposeAttachment};

// ---- events ----

void applyEvent(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time, spEventList* events,
                float alpha) {
    auto* self = reinterpret_cast<const spEventTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (!events || count < 1) return;
    if (lastTime > time) {
        applyEvent(timeline, skeleton, lastTime, kPastEveryFrame, events, alpha);
        lastTime = -1;
    } else if (lastTime >= frames[count - 1]) {
        return;
    }
    if (time < frames[0]) return;
    int frame;
    if (lastTime < frames[0]) {
        frame = 0;
    } else {
        frame = searchFrames(frames, count, lastTime, 1);
        const float frameTime = frames[frame];
        while (frame > 0 && frames[frame - 1] == frameTime) --frame;
    }
    for (; frame < count && time >= frames[frame]; ++frame)
        if (self->events[frame]) spEventList_add(events, self->events[frame]);
}

void disposeEvent(spTimeline* timeline) {
    auto* self = reinterpret_cast<spEventTimeline*>(timeline);
    for (int i = 0; i < timeline->framesCount; ++i) spEvent_dispose(self->events[i]);
    SP_FREE(self->events);
    disposeBase(timeline);
}

const spTimelineVtable eventVtable = {applyEvent, disposeEvent};

// ---- draw order ----

void applyDrawOrder(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float) {
    auto* self = reinterpret_cast<const spDrawOrderTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 1 || time < frames[0]) return;
    const int frame = time >= frames[count - 1] ? count - 1 : searchFrames(frames, count, time, 1) - 1;
    const int* order = self->drawOrders[frame];
    if (!order) {
        std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * size_t(skeleton->slotsCount));
        return;
    }
    for (int i = 0; i < self->slotsCount && i < skeleton->slotsCount; ++i)
        skeleton->drawOrder[i] = skeleton->slots[order[i]];
}

void disposeDrawOrder(spTimeline* timeline) {
    auto* self = reinterpret_cast<spDrawOrderTimeline*>(timeline);
    for (int i = 0; i < timeline->framesCount; ++i) SP_FREE(self->drawOrders[i]);
    SP_FREE(self->drawOrders);
    disposeBase(timeline);
}

const spTimelineVtable drawOrderVtable = {applyDrawOrder, disposeDrawOrder};

// ---- FFD ----

void applyFFD(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float alpha) {
    auto* self = reinterpret_cast<const spFFDTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    spSlot* slot = skeleton->slots[self->slotIndex];
    if (slot->attachment != self->attachment || count < 1 || time < frames[0]) return;
    const int vertexCount = self->frameVerticesCount;
    if (slot->attachmentVerticesCount < vertexCount && slot->attachmentVerticesCapacity < vertexCount) {
        float* vertices = SP_CALLOC(float, vertexCount);
        if (!vertices) return;
        SP_FREE(slot->attachmentVertices);
        slot->attachmentVertices = vertices;
        slot->attachmentVerticesCapacity = vertexCount;
    }
    if (slot->attachmentVerticesCount != vertexCount) alpha = 1;
    slot->attachmentVerticesCount = vertexCount;
    float* vertices = slot->attachmentVertices;
    if (time >= frames[count - 1]) {
        const float* last = self->frameVertices[count - 1];
        for (int i = 0; i < vertexCount; ++i) {
            const float value = last ? last[i] : 0;
            vertices[i] = alpha < 1 ? vertices[i] + (value - vertices[i]) * alpha : value;
        }
        return;
    }
    const int frame = searchFrames(frames, count, time, 1);
    float percent = framePercent(time, frames[frame - 1], frames[frame]);
    percent = spCurveTimeline_getCurvePercent(&self->super, frame - 1, percent);
    const float* previous = self->frameVertices[frame - 1];
    const float* next = self->frameVertices[frame];
    for (int i = 0; i < vertexCount; ++i) {
        const float from = previous ? previous[i] : 0, to = next ? next[i] : 0;
        const float value = from + (to - from) * percent;
        vertices[i] = alpha < 1 ? vertices[i] + (value - vertices[i]) * alpha : value;
    }
}

void disposeFFD(spTimeline* timeline) {
    auto* self = reinterpret_cast<spFFDTimeline*>(timeline);
    for (int i = 0; i < timeline->framesCount; ++i) SP_FREE(self->frameVertices[i]);
    SP_FREE(self->frameVertices);
    disposeCurve(timeline);
}

const spTimelineVtable ffdVtable = {applyFFD, disposeFFD};

// ---- IK ----

void applyIk(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventList*, float alpha) {
    auto* self = reinterpret_cast<const spIkConstraintTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 3 || time < frames[0]) return;
    spIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    if (time >= frames[count - 3]) {
        constraint->mix += (frames[count - 2] - constraint->mix) * alpha;
        constraint->bendDirection = spIntTowardZero(frames[count - 1]);
        return;
    }
    const int frame = searchFrames(frames, count, time, 3);
    const float previousMix = frames[frame - 2];
    float percent = framePercent(time, frames[frame - 3], frames[frame]);
    percent = spCurveTimeline_getCurvePercent(&self->super, frame / 3 - 1, percent);
    const float mix = previousMix + (frames[frame + 1] - previousMix) * percent;
    constraint->mix += (mix - constraint->mix) * alpha;
    constraint->bendDirection = spIntTowardZero(frames[frame - 1]);
}

const spTimelineVtable ikVtable = {applyIk, disposeCurve};

// ---- flips ----

void applyFlip(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time, spEventList* events,
               float alpha) {
    auto* self = reinterpret_cast<const spFlipTimeline*>(timeline);
    const float* frames = timeline->frames;
    const int count = timeline->framesCount;
    if (count < 2) return;
    if (time < frames[0]) {
        if (lastTime > time) applyFlip(timeline, skeleton, lastTime, kPastEveryFrame, events, alpha);
        return;
    }
    if (lastTime > time) lastTime = -1;
    const int frame = time >= frames[count - 2] ? count - 2 : searchFrames(frames, count, time, 2) - 2;
    if (frames[frame] < lastTime) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    if (self->x)
        bone->flipX = spIntTowardZero(frames[frame + 1]);
    else
        bone->flipY = spIntTowardZero(frames[frame + 1]);
}

const spTimelineVtable flipVtable = {applyFlip, disposeBase};

} // namespace

// ---- timelines ----

void spTimeline_dispose(spTimeline* self) {
    if (self) self->vtable->dispose(self);
}

void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEventList* events,
                      float alpha) {
    self->vtable->apply(self, skeleton, lastTime, time, events, alpha);
}

float spTimeline_lastTime(const spTimeline* self) {
    int step = 1;
    switch (self->type) {
    case SP_TIMELINE_SCALE:
    case SP_TIMELINE_TRANSLATE:
    case SP_TIMELINE_IKCONSTRAINT:
        step = 3;
        break;
    case SP_TIMELINE_ROTATE:
    case SP_TIMELINE_FLIPX:
    case SP_TIMELINE_FLIPY:
        step = 2;
        break;
    case SP_TIMELINE_COLOR:
        step = 5;
        break;
    default:
        break;
    }
    return self->framesCount >= step ? self->frames[self->framesCount - step] : 0;
}

// ---- curves ----

namespace {
// Frames of a curve timeline: the curve table has one group per frame but the last.
int curveGroups(const spCurveTimeline* self) {
    int step = 1;
    switch (self->super.type) {
    case SP_TIMELINE_SCALE:
    case SP_TIMELINE_TRANSLATE:
    case SP_TIMELINE_IKCONSTRAINT:
        step = 3;
        break;
    case SP_TIMELINE_ROTATE:
        step = 2;
        break;
    case SP_TIMELINE_COLOR:
        step = 5;
        break;
    default:
        break;
    }
    const int frames = self->super.framesCount / step;
    return frames > 1 ? frames - 1 : 0;
}
} // namespace

void spCurveTimeline_setLinear(spCurveTimeline* self, int frameIndex) {
    if (frameIndex < 0 || frameIndex >= curveGroups(self)) return;
    self->curves[frameIndex * kCurveStride] = kLinear;
}

void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex) {
    if (frameIndex < 0 || frameIndex >= curveGroups(self)) return;
    self->curves[frameIndex * kCurveStride] = kStepped;
}

void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2) {
    if (frameIndex < 0 || frameIndex >= curveGroups(self)) return;
    const float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    const float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    float dfx = cx1 * 0.3f + tmp1x * 0.03f + tmp2x * 0.001f;
    float dfy = cy1 * 0.3f + tmp1y * 0.03f + tmp2y * 0.001f;
    float ddfx = tmp1x * 0.06f + tmp2x * 0.006f, ddfy = tmp1y * 0.06f + tmp2y * 0.006f;
    const float dddfx = tmp2x * 0.006f, dddfy = tmp2y * 0.006f;
    float x = dfx, y = dfy;
    float* curve = self->curves + frameIndex * kCurveStride;
    curve[0] = kBezier;
    for (int i = 1; i < kCurveStride; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent) {
    if (frameIndex < 0 || frameIndex >= curveGroups(self)) return percent;
    const float* curve = self->curves + frameIndex * kCurveStride;
    const float type = curve[0];
    if (type == kLinear) return percent;
    if (type == kStepped) return 0;
    float previousX = 0, previousY = 0;
    for (int i = 1; i < kCurveStride; i += 2) {
        const float x = curve[i];
        if (x >= percent) {
            const float span = x - previousX;
            return span == 0 ? curve[i + 1] : previousY + (curve[i + 1] - previousY) * (percent - previousX) / span;
        }
        previousX = x;
        previousY = curve[i + 1];
    }
    const float span = 1 - previousX;
    return span == 0 ? 1 : previousY + (1 - previousY) * (percent - previousX) / span;
}

// ---- creation and frames ----

spRotateTimeline* spRotateTimeline_create(int framesCount) {
    return createBase(framesCount, SP_TIMELINE_ROTATE, &rotateVtable, 2);
}
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float angle) {
    if (!validFrame(&self->super.super, frameIndex, 2)) return;
    float* frame = self->super.super.frames + frameIndex * 2;
    frame[0] = time;
    frame[1] = angle;
}

spTranslateTimeline* spTranslateTimeline_create(int framesCount) {
    return createBase(framesCount, SP_TIMELINE_TRANSLATE, &translateVtable, 3);
}
void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y) {
    if (!validFrame(&self->super.super, frameIndex, 3)) return;
    float* frame = self->super.super.frames + frameIndex * 3;
    frame[0] = time;
    frame[1] = x;
    frame[2] = y;
}

spScaleTimeline* spScaleTimeline_create(int framesCount) {
    return createBase(framesCount, SP_TIMELINE_SCALE, &scaleVtable, 3);
}
void spScaleTimeline_setFrame(spScaleTimeline* self, int frameIndex, float time, float x, float y) {
    spTranslateTimeline_setFrame(self, frameIndex, time, x, y);
}

spColorTimeline* spColorTimeline_create(int framesCount) {
    auto* self = SP_NEW(spColorTimeline);
    curveInit(&self->super, SP_TIMELINE_COLOR, &colorVtable, framesCount, 5);
    return self;
}
void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a) {
    if (!validFrame(&self->super.super, frameIndex, 5)) return;
    float* frame = self->super.super.frames + frameIndex * 5;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

spAttachmentTimeline* spAttachmentTimeline_create(int framesCount) {
    auto* self = SP_NEW(spAttachmentTimeline);
    timelineInit(&self->super, SP_TIMELINE_ATTACHMENT, &attachmentVtable, framesCount, 1);
    self->attachmentNames = SP_CALLOC(const char*, self->super.framesCount);
    return self;
}
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName) {
    if (!validFrame(&self->super, frameIndex, 1)) return;
    self->super.frames[frameIndex] = time;
    SP_FREE(self->attachmentNames[frameIndex]);
    self->attachmentNames[frameIndex] = spCopyText(attachmentName);
}

spEventTimeline* spEventTimeline_create(int framesCount) {
    auto* self = SP_NEW(spEventTimeline);
    timelineInit(&self->super, SP_TIMELINE_EVENT, &eventVtable, framesCount, 1);
    self->events = SP_CALLOC(spEvent*, self->super.framesCount);
    return self;
}
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, float time, spEvent* event) {
    if (!validFrame(&self->super, frameIndex, 1)) {
        spEvent_dispose(event);
        return;
    }
    self->super.frames[frameIndex] = time;
    spEvent_dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount) {
    auto* self = SP_NEW(spDrawOrderTimeline);
    timelineInit(&self->super, SP_TIMELINE_DRAWORDER, &drawOrderVtable, framesCount, 1);
    self->drawOrders = SP_CALLOC(const int*, self->super.framesCount);
    self->slotsCount = slotsCount > 0 ? slotsCount : 0;
    return self;
}
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder) {
    if (!validFrame(&self->super, frameIndex, 1)) return;
    self->super.frames[frameIndex] = time;
    SP_FREE(self->drawOrders[frameIndex]);
    int* copy = nullptr;
    if (drawOrder) {
        copy = SP_MALLOC(int, self->slotsCount);
        if (copy && self->slotsCount) std::memcpy(copy, drawOrder, sizeof(int) * size_t(self->slotsCount));
    }
    self->drawOrders[frameIndex] = copy;
}

spFFDTimeline* spFFDTimeline_create(int framesCount, int frameVerticesCount) {
    auto* self = SP_NEW(spFFDTimeline);
    curveInit(&self->super, SP_TIMELINE_FFD, &ffdVtable, framesCount, 1);
    self->frameVertices = SP_CALLOC(const float*, self->super.super.framesCount);
    self->frameVerticesCount = frameVerticesCount > 0 ? frameVerticesCount : 0;
    return self;
}
void spFFDTimeline_setFrame(spFFDTimeline* self, int frameIndex, float time, const float* vertices) {
    if (!validFrame(&self->super.super, frameIndex, 1)) return;
    self->super.super.frames[frameIndex] = time;
    SP_FREE(self->frameVertices[frameIndex]);
    float* copy = nullptr;
    if (vertices) {
        copy = SP_MALLOC(float, self->frameVerticesCount);
        if (copy && self->frameVerticesCount)
            std::memcpy(copy, vertices, sizeof(float) * size_t(self->frameVerticesCount));
    }
    self->frameVertices[frameIndex] = copy;
}

spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount) {
    auto* self = SP_NEW(spIkConstraintTimeline);
    curveInit(&self->super, SP_TIMELINE_IKCONSTRAINT, &ikVtable, framesCount, 3);
    return self;
}
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
    if (!validFrame(&self->super.super, frameIndex, 3)) return;
    float* frame = self->super.super.frames + frameIndex * 3;
    frame[0] = time;
    frame[1] = mix;
    frame[2] = float(bendDirection);
}

spFlipTimeline* spFlipTimeline_create(int framesCount, int x) {
    auto* self = SP_NEW(spFlipTimeline);
    timelineInit(&self->super, x ? SP_TIMELINE_FLIPX : SP_TIMELINE_FLIPY, &flipVtable, framesCount, 2);
    self->x = x;
    return self;
}
void spFlipTimeline_setFrame(spFlipTimeline* self, int frameIndex, float time, int flip) {
    if (!validFrame(&self->super, frameIndex, 2)) return;
    float* frame = self->super.frames + frameIndex * 2;
    frame[0] = time;
    frame[1] = float(flip);
}
