// Conversions of the text style of system-font text.
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

#include <cmath>
#include <limits>

#include <js/Conversions.h>

#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

const char* const kJsManualConversionsFontSource = "scripting/js-bindings/manual/js_manual_conversions_font";

// A style property: absent ones are left to the caller's default. False only when the lookup itself fails.
class StyleReader {
public:
    StyleReader(JSContext* cx, JS::HandleObject obj) : _cx(cx), _obj(obj), _value(cx) {}

    bool has(const char* name, bool* found) { return JS_HasProperty(_cx, _obj, name, found); }

    // Reads a property known to be there; a failed read counts as undefined.
    JS::HandleValue get(const char* name) {
        if (!JS_GetProperty(_cx, _obj, name, &_value)) {
            JS_ClearPendingException(_cx);
            _value.setUndefined();
        }
        return _value;
    }

    // A number that does not convert counts as 0; the conversion's exception is dropped so that a style
    // read successfully does not leave one pending.
    double number(const char* name) {
        double d = 0;
        if (!JS::ToNumber(_cx, get(name), &d)) {
            JS_ClearPendingException(_cx);
            d = 0;
        }
        return d;
    }

    int32_t integer(const char* name) {
        int32_t n = 0;
        if (!jsval_to_int32(_cx, get(name), &n)) {
            JS_ClearPendingException(_cx);
            n = 0;
        }
        return n;
    }

    // A colour object's "r", "g" and "b", each truncated to its low byte (0 when it does not convert).
    // False when the property does not convert to an object.
    bool colour(const char* name, Rgb8Color* out) {
        JS::RootedValue holder(_cx, get(name));
        JS::RootedObject colour(_cx);
        if (!JS_ValueToObject(_cx, holder, &colour) || !colour) return false;
        StyleReader components(_cx, colour);
        *out = Rgb8Color(lowByte(components.integer("r")), lowByte(components.integer("g")),
                         lowByte(components.integer("b")));
        return true;
    }

private:
    static uint8_t lowByte(int32_t n) { return static_cast<uint8_t>(static_cast<uint32_t>(n) & 0xFFu); }

    JSContext* _cx;
    JS::HandleObject _obj;
    JS::RootedValue _value;
};

} // namespace

bool jsval_to_TTFConfig(JSContext* cx, JS::HandleValue v, TTFConfig* out, std::string* customGlyphs) {
    if (!v.isObject()) return false;
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue path(cx), size(cx), outline(cx), glyphs(cx), custom(cx), distanceField(cx);
    if (!JS_GetProperty(cx, obj, "fontFilePath", &path) || !JS_GetProperty(cx, obj, "fontSize", &size) ||
        !JS_GetProperty(cx, obj, "outlineSize", &outline) || !JS_GetProperty(cx, obj, "glyphs", &glyphs) ||
        !JS_GetProperty(cx, obj, "customGlyphs", &custom) ||
        !JS_GetProperty(cx, obj, "distanceFieldEnable", &distanceField)) {
        return false;
    }
    double fontSize = 0, outlineSize = 0, glyphSet = 0;
    if (!JS::ToNumber(cx, size, &fontSize) || !JS::ToNumber(cx, outline, &outlineSize) ||
        !JS::ToNumber(cx, glyphs, &glyphSet)) {
        return false;
    }
    std::string filePath, glyphText;
    if (!jsval_to_std_string(cx, path, &filePath) || !jsval_to_std_string(cx, custom, &glyphText)) return false;

    out->fontFilePath = filePath;
    out->fontSize = static_cast<float>(saturatedInt(fontSize));
    out->outlineSize = saturatedInt(outlineSize);
    out->glyphs = static_cast<GlyphSet>(saturatedInt(glyphSet));
    out->distanceFieldEnable = JS::ToBoolean(distanceField);
    out->customGlyphs = nullptr;
    if (out->glyphs == GlyphSet::CUSTOM && !glyphText.empty()) {
        *customGlyphs = glyphText;
        out->customGlyphs = customGlyphs->c_str();
    }
    return true;
}

bool jsval_to_FontDefinition(JSContext* cx, JS::HandleValue v, FontDefinition* out) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj)) return false;
    if (!obj)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsFontSource, "jsval_to_FontDefinition",
                                    "Not a valid JS object");
    StyleReader style(cx, obj);

    out->shadowEnabled = false;
    out->strokeEnabled = false;
    out->fillColor = Rgb8Color::WHITE;

    JS::HandleValue fontName = style.get("fontName");
    std::string name;
    if (fontName.isString() && jsval_to_std_string(cx, fontName, &name) && !name.empty()) {
        out->fontName = name;
    } else {
        out->fontName = "Arial";
    }

    bool found = false;
    if (!style.has("fontSize", &found)) return false;
    out->fontSize = found ? style.integer("fontSize") : 32;
    if (!style.has("textAlign", &found)) return false;
    out->textAlign = static_cast<TextHAlignment>(found ? style.integer("textAlign") : 0);
    if (!style.has("verticalAlign", &found)) return false;
    out->verticalAlign = static_cast<TextVAlignment>(found ? style.integer("verticalAlign") : 0);

    if (!style.has("fillStyle", &found)) return false;
    if (found && !style.colour("fillStyle", &out->fillColor)) return false;

    bool foundHeight = false;
    if (!style.has("boundingWidth", &found) || !style.has("boundingHeight", &foundHeight)) return false;
    if (found && foundHeight) {
        out->boundingSize =
            Size(static_cast<float>(style.number("boundingWidth")), static_cast<float>(style.number("boundingHeight")));
    }

    if (!style.has("shadowEnabled", &found)) return false;
    if (found) out->shadowEnabled = JS::ToBoolean(style.get("shadowEnabled"));
    if (out->shadowEnabled) {
        out->shadowOffset = Size(5, 5);
        out->shadowBlur = 1;
        out->shadowOpacity = 1;
        if (!style.has("shadowOffsetX", &found) || !style.has("shadowOffsetY", &foundHeight)) return false;
        if (found && foundHeight) {
            out->shadowOffset = Size(static_cast<float>(style.number("shadowOffsetX")),
                                     static_cast<float>(style.number("shadowOffsetY")));
        }
        if (!style.has("shadowBlur", &found)) return false;
        if (found) out->shadowBlur = static_cast<float>(style.number("shadowBlur"));
        if (!style.has("shadowOpacity", &found)) return false;
        if (found) out->shadowOpacity = static_cast<float>(style.number("shadowOpacity"));
    }

    if (!style.has("strokeEnabled", &found)) return false;
    if (!found) return true;
    out->strokeEnabled = JS::ToBoolean(style.get("strokeEnabled"));
    if (!out->strokeEnabled) return true;
    out->lineWidth = 1;
    out->strokeStyle = Rgb8Color::BLUE;
    if (!style.has("strokeStyle", &found)) return false;
    if (found && !style.colour("strokeStyle", &out->strokeStyle)) return false;
    if (!style.has("lineWidth", &found)) return false;
    if (found) out->lineWidth = static_cast<float>(style.number("lineWidth"));
    return true;
}

JS::Value FontDefinition_to_jsval(JSContext* cx, const FontDefinition& font) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::NullValue();
    bool ok = true;
    JS::RootedValue value(cx);
    // Every property is attempted; one failure makes the whole result null.
    auto define = [&](const char* name, const JS::Value& v) {
        value = v;
        if (!JS_DefineProperty(cx, obj, name, value, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            ok = false;
        }
    };
    auto defineObject = [&](const char* name, const JS::Value& v) {
        if (v.isNull()) ok = false;
        define(name, v);
    };
    define("fontName", std_string_to_jsval(cx, font.fontName));
    define("fontSize", JS::Int32Value(font.fontSize));
    define("textAlign", JS::Int32Value(static_cast<int32_t>(font.textAlign)));
    define("verticalAlign", JS::Int32Value(static_cast<int32_t>(font.verticalAlign)));
    defineObject("fillStyle", Color3B_to_jsval(cx, font.fillColor));
    define("boundingWidth", JS::CanonicalizedDoubleValue(font.boundingSize.width));
    define("boundingHeight", JS::CanonicalizedDoubleValue(font.boundingSize.height));
    define("shadowEnabled", JS::BooleanValue(font.shadowEnabled));
    define("shadowOffsetX", JS::CanonicalizedDoubleValue(font.shadowOffset.width));
    define("shadowOffsetY", JS::CanonicalizedDoubleValue(font.shadowOffset.height));
    define("shadowBlur", JS::CanonicalizedDoubleValue(font.shadowBlur));
    define("shadowOpacity", JS::CanonicalizedDoubleValue(font.shadowOpacity));
    define("strokeEnabled", JS::BooleanValue(font.strokeEnabled));
    defineObject("strokeStyle", Color3B_to_jsval(cx, font.strokeStyle));
    define("lineWidth", JS::CanonicalizedDoubleValue(font.lineWidth));
    return ok ? JS::ObjectValue(*obj) : JS::NullValue();
}

} // namespace talvik2d
