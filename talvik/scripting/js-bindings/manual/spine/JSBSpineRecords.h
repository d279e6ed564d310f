#pragma once

// Plain script snapshots of skeleton-runtime records: a new object per call, whose properties are copies;
// writing to it changes nothing in the runtime. Null when an object or one of its properties cannot be made.
#include <jsapi.h>

#include "editor-support/spine/spine.h"

namespace talvik2d {

JS::Value spEventData_to_jsval(JSContext* cx, const spEventData* data);
JS::Value spEvent_to_jsval(JSContext* cx, const spEvent* event);
JS::Value spBoneData_to_jsval(JSContext* cx, const spBoneData* data);
JS::Value spBone_to_jsval(JSContext* cx, const spBone* bone);
JS::Value spSkeleton_to_jsval(JSContext* cx, const spSkeleton* skeleton);
JS::Value spAttachment_to_jsval(JSContext* cx, const spAttachment* attachment);
JS::Value spSlotData_to_jsval(JSContext* cx, const spSlotData* data);
JS::Value spSlot_to_jsval(JSContext* cx, const spSlot* slot);
JS::Value spTimeline_to_jsval(JSContext* cx, const spTimeline* timeline);
JS::Value spAnimationState_to_jsval(JSContext* cx, const spAnimationState* state);
JS::Value spAnimation_to_jsval(JSContext* cx, const spAnimation* animation);
JS::Value spTrackEntry_to_jsval(JSContext* cx, const spTrackEntry* entry);

} // namespace talvik2d

// The event listener's record reaches scripts through the bindings' callback conversion (found by argument
// lookup: the record and the context are outside the engine's namespace).
inline JS::Value toScript(JSContext* cx, spEvent* event) { return talvik2d::spEvent_to_jsval(cx, event); }
