// The `field` lines' accessors by kind: the runtime the generated bindings call, not a binding of its own: no table
// form describes it.
#include "scripting/js-bindings/manual/host/jsb_fields.hpp"

#include <cmath>

#include <js/PropertyAndElement.h>

#include "runtime/SaturatedInt.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

namespace talvik2d {
namespace jsb {

void defineFields(JSContext* cx, const char* typeName, const FieldSpec* fields) {
    JSBindingType* type = jsb_find_type(typeName);
    if (!type || !type->proto) return;
    JS::RootedObject proto(cx, type->proto);
    for (const FieldSpec* f = fields; f->property; ++f) {
        if (!JS_DefineProperty(cx, proto, f->property, f->getter, f->setter, JSPROP_ENUMERATE | JSPROP_PERMANENT))
            JS_ClearPendingException(cx);
    }
}

int saturatedInt(double number) { return talvik2d::saturatedInt(number); }

namespace fields {

JS::HandleValue assigned(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    return args.get(0);
}

bool assignedNumber(Call& c, JS::HandleValue v, const char* name, double* out) {
    if (v.isNumber() && !std::isnan(v.toNumber())) {
        *out = v.toNumber();
        return true;
    }
    return c.report(__LINE__, std::string(name) + " : Error processing arguments");
}

bool truth(JS::HandleValue v) {
    if (v.isBoolean()) return v.toBoolean();
    if (v.isNumber()) return v.toNumber() != 0 && !std::isnan(v.toNumber());
    return !v.isNullOrUndefined();
}

// A converted value as the getter's result; a null one (a text that is no UTF-8, or no memory) fails the getter.
bool answered(Call& c, JS::Value value) {
    if (value.isNull()) return c.notUtf8(__LINE__);
    c.rval().set(value);
    return true;
}

// The field takes the converted value only once the whole of it converted; else the report ends in `refused`.
template <class T>
bool converted(Call& c, JS::HandleValue v, const char* name, T* out, bool (*from)(JSContext*, JS::HandleValue, T*),
               const char* refused) {
    T value;
    if (!from(c.cx(), v, &value)) return c.report(__LINE__, std::string(name) + refused);
    *out = std::move(value);
    return true;
}

} // namespace fields

bool TextField::get(Call& c, const std::string& v) { return fields::answered(c, std_string_to_jsval(c.cx(), v)); }

bool TextField::set(Call& c, JS::HandleValue v, const char* name, std::string* out) {
    return fields::converted(c, v, name, out, jsval_to_std_string, " : Error processing arguments");
}

bool TextsField::get(Call& c, const std::vector<std::string>& v) {
    return fields::answered(c, std_vector_string_to_jsval(c.cx(), v));
}

bool TextsField::set(Call& c, JS::HandleValue v, const char* name, std::vector<std::string>* out) {
    return fields::converted(c, v, name, out, jsval_to_std_vector_string, " : Error processing arguments.");
}

bool fields::assignedArray(Call& c, JS::HandleValue v, const char* name, JS::MutableHandleObject array,
                           uint32_t* length) {
    bool isArray = false;
    if (v.isObject()) array.set(&v.toObject());
    if (!v.isObject() || !JS::IsArrayObject(c.cx(), array, &isArray) || !isArray ||
        !jsb_array_length(c.cx(), array, length))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    return true;
}

bool PointsField::get(Call& c, const std::vector<Vec2>& v) {
    const std::vector<Vec2> points = v;
    JS::RootedObject array(c.cx(), JS::NewArrayObject(c.cx(), 0));
    if (!array) return false;
    JS::RootedValue point(c.cx());
    for (size_t i = 0; i < points.size(); ++i) {
        point = point_to_jsval(c.cx(), points[i]);
        if (point.isNull() || !JS_SetElement(c.cx(), array, static_cast<uint32_t>(i), point)) break;
    }
    c.rval().setObject(*array);
    return true;
}

bool PointsField::set(Call& c, JS::HandleValue v, const char* name, std::vector<Vec2>* out) {
    JSContext* cx = c.cx();
    JS::RootedObject array(cx);
    uint32_t length = 0;
    if (!fields::assignedArray(c, v, name, &array, &length)) return false;
    std::vector<Vec2> points;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        Vec2 point;
        if (!JS_GetElement(cx, array, i, &element) || !jsval_to_Vec2(cx, element, &point)) {
            JS_ClearPendingException(cx);
            continue;
        }
        points.push_back(point);
    }
    *out = std::move(points);
    return true;
}

} // namespace jsb
} // namespace talvik2d
