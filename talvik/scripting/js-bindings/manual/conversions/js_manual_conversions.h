#pragma once

// Conversions between script values and engine types, used by every binding. Conversions from script
// (jsval_to_...) return false on failure and leave the out value unchanged unless noted; conversions to
// script (..._to_jsval) return null when an object or string cannot be made.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include <jsapi.h>
#include <js/ScalarType.h>

#include "device/FontDefinition.h"
#include "mesh3d/MeshVertexAttrib.h"
#include "mesh3d/OBB.h"
#include "mesh3d/Ray.h"
#include "renderer/BlendFunc.h"
#include "renderer/GLProgram.h"
#include "runtime/Acceleration.h"
#include "runtime/AffineTransform.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Rect.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Rgba8Color.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"
#include "scene/text/TTFConfig.h"

// The number records' readers and writers (points, vectors, sizes, rectangles, colours), from
// auto/core/geometry.records.
#include "geometry_records.hpp"

namespace talvik2d {

// The length of a script array the engine is about to walk: false (with a log line) past limits::SCRIPT_ARRAY,
// so a sparse array of 2^32 - 1 holes is no loop of four billion steps.
bool jsb_array_length(JSContext* cx, JS::HandleObject array, uint32_t* length);

// Numbers from script: ToNumber, NaN is a failure, truncation toward zero, clamping to the out range.
bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* out);
bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* out);
bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* out);
bool jsval_to_ushort(JSContext* cx, JS::HandleValue v, unsigned short* out);
bool jsval_to_ssize(JSContext* cx, JS::HandleValue v, ssize_t* out);
// Through the value's text, parsed as a base-10 integer.
bool jsval_to_long(JSContext* cx, JS::HandleValue v, long* out);
bool jsval_to_long_long(JSContext* cx, JS::HandleValue v, long long* out);
bool jsval_to_size_t(JSContext* cx, JS::HandleValue v, size_t* out);

JS::Value int32_to_jsval(JSContext* cx, int32_t number);
JS::Value uint32_to_jsval(JSContext* cx, uint32_t number);
JS::Value ushort_to_jsval(JSContext* cx, unsigned short number);
JS::Value ssize_to_jsval(JSContext* cx, ssize_t number);
// 64-bit numbers cross as decimal text.
JS::Value long_to_jsval(JSContext* cx, long number);
JS::Value ulong_to_jsval(JSContext* cx, unsigned long number);
JS::Value long_long_to_jsval(JSContext* cx, long long number);

// Strings.
bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* out);
// The same, keeping every code unit: a NUL inside the string stays in it, and a lone surrogate (which UTF-8 has
// no form for) becomes the three bytes of its own value; std_string_whole_to_jsval gives the string back.
// With replaceLoneSurrogates a lone surrogate becomes U+FFFD instead, as a browser writes text it sends.
bool jsval_to_std_string_whole(JSContext* cx, JS::HandleValue v, std::string* out, bool replaceLoneSurrogates = false);
// UTF-8 in which a surrogate's three bytes stand for that lone unit; other text that is not UTF-8 gives null.
JS::Value std_string_whole_to_jsval(JSContext* cx, const std::string& text);
// The text lives in an autoreleased engine string until the end of the frame.
bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** out);
// length -1: up to the terminating zero. Text that is not UTF-8 gives null.
JS::Value c_string_to_jsval(JSContext* cx, const char* text, ssize_t length = -1);
JS::Value std_string_to_jsval(JSContext* cx, const std::string& text);

// Typed arrays and array-buffer views. Their storage can move with the collector (small arrays keep it
// inline), so a data pointer is good only until the next thing that can collect: take it after the last
// conversion that may run script code and use it at once.
//
// A typed array of exactly `type`, or a plain array (the sequence form) whose elements are converted to
// `type` (32-bit integers or floats) into `sequence`. On success `count` is the element count and `data`
// points into the typed array or into `sequence`.
bool JSB_jsval_typedarray_to_dataptr(JSContext* cx, JS::HandleValue v, size_t* count, void** data,
                                     JS::Scalar::Type type, std::vector<uint8_t>* sequence);
// Any typed array or data view: its length in bytes and its storage.
bool JSB_get_arraybufferview_dataptr(JSContext* cx, JS::HandleValue v, size_t* count, void** data);
// The checks of the two above without taking the pointer: `array` receives the typed array, or stays null
// when a plain array was converted into `sequence`.
bool jsb_typedarray_argument(JSContext* cx, JS::HandleValue v, JS::Scalar::Type type, JS::MutableHandleObject array,
                             std::vector<uint8_t>* sequence, size_t* count);
bool jsb_arraybufferview_argument(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject view);
// The storage of a checked typed array or view (null with 0 bytes when its buffer is detached).
void* jsb_arraybufferview_data(JSObject* view, size_t* byteLength, const JS::AutoRequireNoGC& nogc);
// The element count of a checked typed array.
size_t jsb_typedarray_length(JSObject* array);

// Arrays of scalars: elements are appended to the out vector.
bool jsval_to_std_vector_string(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out);
bool jsval_to_std_vector_int(JSContext* cx, JS::HandleValue v, std::vector<int>* out);
bool jsval_to_std_vector_float(JSContext* cx, JS::HandleValue v, std::vector<float>* out);
JS::Value std_vector_string_to_jsval(JSContext* cx, const std::vector<std::string>& strings);
JS::Value std_vector_float_to_jsval(JSContext* cx, const std::vector<float>& numbers);

// The engine's variant and its containers. A value that contains itself or nests deeper than the
// depth limit (64 by default) fails the conversion with an error.
bool jsval_to_Value(JSContext* cx, JS::HandleValue v, Value* out);
bool jsval_to_ValueVector(JSContext* cx, JS::HandleValue v, ValueVector* out);
bool jsvals_to_ValueVector(JSContext* cx, const JS::Value* values, unsigned count, ValueVector* out);
bool jsval_to_ValueMap(JSContext* cx, JS::HandleValue v, ValueMap* out);
void jsb_set_max_value_depth(unsigned depth);
unsigned jsb_get_max_value_depth();
bool jsval_to_ValueMapIntKey(JSContext* cx, JS::HandleValue v, IntKeyValueMap* out);
bool jsval_to_std_map_string_string(JSContext* cx, JS::HandleValue v, std::map<std::string, std::string>* out);
JS::Value Value_to_jsval(JSContext* cx, const Value& value);
JS::Value ValueVector_to_jsval(JSContext* cx, const ValueVector& vector);
// Maps become array objects (length 0) carrying one named property per entry.
JS::Value ValueMap_to_jsval(JSContext* cx, const ValueMap& map);
JS::Value ValueMapIntKey_to_jsval(JSContext* cx, const IntKeyValueMap& map);

// Geometry beyond the number records: plain objects with named number properties, read in a fixed order.
bool jsval_to_AffineTransform(JSContext* cx, JS::HandleValue v, AffineTransform* out);
bool jsval_to_Mat4(JSContext* cx, JS::HandleValue v, Mat4* out);
// Boxes and rays: every named property is read before any is converted with jsval_to_Vec3.
bool jsval_to_OBB(JSContext* cx, JS::HandleValue v, OBB* out);
bool jsval_to_Ray(JSContext* cx, JS::HandleValue v, Ray* out);
// The array is new[]'d for the caller; nothing is handed out on failure.
bool jsval_to_point_array(JSContext* cx, JS::HandleValue v, Vec2** points, int* count);
bool jsval_to_Vec2_vector(JSContext* cx, JS::HandleValue v, std::vector<Vec2>* out);

JS::Value point_to_jsval(JSContext* cx, const Vec2& v);
JS::Value Mat4_to_jsval(JSContext* cx, const Mat4& m);

// Engine records. Acceleration and BlendFunc read their numbers like the geometry above.
bool jsval_to_Acceleration(JSContext* cx, JS::HandleValue v, Acceleration* out); // NaN accepted
bool jsval_to_BlendFunc(JSContext* cx, JS::HandleValue v, BlendFunc* out);
// Absent properties take the defaults of a script text style; fields set before a failing step stay.
bool jsval_to_FontDefinition(JSContext* cx, JS::HandleValue v, FontDefinition* out);
// {fontFilePath, fontSize, outlineSize, glyphs, customGlyphs, distanceFieldEnable}; the path and the glyph
// text must both be strings or numbers. The custom glyphs point into *customGlyphs (glyph set 3 and a
// non-empty text only), which the caller keeps while the config is in use. Reports nothing.
bool jsval_to_TTFConfig(JSContext* cx, JS::HandleValue v, TTFConfig* out, std::string* customGlyphs);
// Made in the host's global realm, so it may be called from outside any realm.
JS::Value Acceleration_to_jsval(JSContext* cx, const Acceleration& acceleration);
JS::Value BlendFunc_to_jsval(JSContext* cx, const BlendFunc& blend);
// A widget resource record: {type, file, plist}; null when the object or a property cannot be made.
JS::Value ResourceData_to_jsval(JSContext* cx, int type, const std::string& file, const std::string& plist);
JS::Value FontDefinition_to_jsval(JSContext* cx, const FontDefinition& font);
JS::Value Uniform_to_jsval(JSContext* cx, const GLProgram::Uniform& uniform);
JS::Value VertexAttrib_to_jsval(JSContext* cx, const MeshVertexAttrib& attrib);

// Native pointers cross as a Uint32Array of 2 elements: the high 32 bits, then the low 32 bits.
JS::Value opaque_to_jsval(JSContext* cx, void* pointer);
// Any typed array of exactly 8 bytes, read as two 32-bit words in that order.
bool jsval_to_opaque(JSContext* cx, JS::HandleValue v, void** out);

} // namespace talvik2d
