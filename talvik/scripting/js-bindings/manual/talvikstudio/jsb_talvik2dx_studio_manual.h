#pragma once

// The scene-editor module's hand-written half: the named frame ranges of a timeline action as plain script
// objects, and the bindings whose argument or result has no generated conversion.
#include <jsapi.h>

#include "editor-support/scene-editor/timeline/ActionTimeline.h"

namespace talvik2d {

// {name, startIndex, endIndex}, each enumerable and permanent; null when the object cannot be made.
JS::Value animationInfo_to_jsval(JSContext* cx, const timeline::AnimationInfo& info);
// An object whose "name" converts by the string rule and whose indices are numbers (after the engine's number
// conversion); the indices truncate and saturate to 32 bits. `info` changes only on success.
bool jsval_to_animationInfo(JSContext* cx, JS::HandleValue v, timeline::AnimationInfo* info);

namespace timeline {
// The table's record argument: the same reading, found beside the record's own type.
bool fromScript(JSContext* cx, JS::HandleValue v, AnimationInfo* info);
} // namespace timeline

namespace studio_manual {
// Enumerable and permanent.
bool defineFixed(JSContext* cx, JS::HandleObject obj, const char* name, JS::HandleValue value);
} // namespace studio_manual

} // namespace talvik2d
