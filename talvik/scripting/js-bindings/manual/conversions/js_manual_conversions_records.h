#pragma once

// The readers and writers of number records (points, sizes, rectangles, vectors, colours) that the record
// tables (auto/core/geometry.records) and js_manual_conversions_geometry.cpp build conversions from.
#include <cmath>
#include <cstdint>

#include <js/Conversions.h>

#include "runtime/SaturatedInt.h"
#include "scripting/js-bindings/manual/host/JSBPropertyKeys.h"

namespace talvik2d {
namespace jsbrecords {

enum class NaNRule { Accept, Reject };

// Reads the named properties in order and converts each with ToNumber; nothing is written on failure.
template <size_t N>
bool readNumbers(JSContext* cx, JS::HandleObject obj, const JSBKey (&names)[N], double (&out)[N], NaNRule rule) {
    JS::RootedValue value(cx);
    for (size_t i = 0; i < N; ++i) {
        if (!jsb_get_property(cx, obj, names[i], &value) || !JS::ToNumber(cx, value, &out[i])) return false;
        if (rule == NaNRule::Reject && std::isnan(out[i])) return false;
    }
    return true;
}

template <size_t N>
bool readObjectNumbers(JSContext* cx, JS::HandleValue v, const JSBKey (&names)[N], double (&out)[N], NaNRule rule) {
    if (!v.isObject()) return false;
    auto accepted = [&] {
        if (rule == NaNRule::Accept) return true;
        for (double d : out)
            if (std::isnan(d)) return false;
        return true;
    };
    // A record the engine made or a script wrote as a literal, with numbers: straight from its slots, most
    // often through the layouts the last read matched, before anything needs rooting.
    if (jsb_read_hinted_record_numbers(cx, &v.toObject(), names, N, out) == JSBRecordRead::Read) return accepted();
    JS::RootedObject obj(cx, &v.toObject());
    if (jsb_read_record_numbers(cx, obj, names, N, out)) return accepted();
    return readNumbers(cx, obj, names, out, rule);
}

// A record of numbers: `make` writes the result from them, only once every one was read.
template <size_t N, class Make>
bool readRecord(JSContext* cx, JS::HandleValue v, const JSBKey (&names)[N], NaNRule rule, Make make) {
    double n[N];
    if (!readObjectNumbers(cx, v, names, n, rule)) return false;
    make(n);
    return true;
}

inline uint8_t lowByte(double d) { return lowByteOf(d); }

// A plain object with the given number properties (enumerable, permanent); null when anything fails.
template <size_t N>
JS::Value numbersObject(JSContext* cx, const JSBKey (&names)[N], const double (&values)[N], bool integers) {
    JS::Value converted[N]; // numbers only: nothing for the collector to trace
    // One loop a kind: with the saturating conversion inside a loop shared by both, the compiler no longer
    // unrolled it, and a point (doubles) paid for the integers' branches on every call.
    if (integers) {
        for (size_t i = 0; i < N; ++i) converted[i] = JS::Int32Value(saturatedInt(values[i]));
    } else {
        for (size_t i = 0; i < N; ++i) converted[i] = JS::CanonicalizedDoubleValue(values[i]);
    }
    JSObject* obj = jsb_new_permanent_record(cx, names, converted, N);
    return obj ? JS::ObjectValue(*obj) : JS::NullValue();
}

inline float f(double d) { return static_cast<float>(d); }

} // namespace jsbrecords
} // namespace talvik2d
