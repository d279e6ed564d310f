#pragma once

// The library's small values as plain script objects. Numbers are narrowed to single precision in both
// directions (the library is a double-precision build; scripts see the single-precision values).
#include <jsapi.h>

#include "physics2d/ChipmunkLibrary.h"

namespace talvik2d {

// Where the hand-written rigid-body bindings report from.
extern const char* const kChipmunkManualSource;

inline double cpNarrow(double v) { return static_cast<double>(static_cast<float>(v)); }
// A number read by ToNumber (numbers directly), narrowed; false only when the conversion threw.
bool jsval_to_cpFloat(JSContext* cx, JS::HandleValue v, double* out);
JS::Value cpFloat_to_jsval(double v);

bool jsval_to_cpVect(JSContext* cx, JS::HandleValue v, cpVect* out);
bool jsval_to_cpBB(JSContext* cx, JS::HandleValue v, cpBB* out);
bool jsval_to_cpShapeFilter(JSContext* cx, JS::HandleValue v, cpShapeFilter* out);
bool jsval_to_cpTransform(JSContext* cx, JS::HandleValue v, cpTransform* out);
// A new malloc'ed array the caller frees; count 0 (and no array) for an empty one.
bool jsval_to_array_of_cpvect(JSContext* cx, JS::HandleValue v, cpVect** vertices, int* count);

JS::Value cpVect_to_jsval(JSContext* cx, cpVect v);
JS::Value cpBB_to_jsval(JSContext* cx, cpBB bb);
JS::Value cpShapeFilter_to_jsval(JSContext* cx, cpShapeFilter filter);
JS::Value cpTransform_to_jsval(JSContext* cx, cpTransform t);
// "shape" is the given value (null, or the shape's script object).
JS::Value cpPointQueryInfo_to_jsval(JSContext* cx, const cpPointQueryInfo& info, JS::HandleValue shape);
JS::Value cpSegmentQueryInfo_to_jsval(JSContext* cx, const cpSegmentQueryInfo& info, JS::HandleValue shape);

} // namespace talvik2d
