// Conversions between script values and engine types.
#include "ScriptTestFixture.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <js/Array.h>

#include "runtime/AutoreleasePool.h"
#include "scripting/js-bindings/manual/conversions/JSUtf8String.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class Conversions : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        startHost();
    }

    JS::Value eval(const std::string& text) {
        JS::RootedValue value(cx());
        EXPECT_TRUE(core()->evalString(text.c_str(), &value)) << text;
        return value;
    }

    // JSON text of a value made by a to-script conversion (arrays show their named properties separately).
    std::string json(JS::HandleValue value) {
        JS::RootedValue holder(cx(), value);
        JS_SetProperty(cx(), global(), "converted", holder);
        return evalToString("JSON.stringify(converted)");
    }
};

TEST_F(Conversions, Integers) {
    struct Case {
        const char* script;
        bool ok;
        int32_t int32;
        uint32_t uint32;
        uint16_t ushort;
    } cases[] = {
        {"'12'", true, 12, 12, 12},
        {"'abc'", false, 0, 0, 0},
        {"3000000000", true, INT32_MAX, 3000000000u, 0xFFFF},
        {"-2.7", true, -2, 0, 0xFFFE},
        {"-5", true, -5, 0, 0xFFFB},
        {"65537", true, 65537, 65537, 1},
        {"true", true, 1, 1, 1},
        {"undefined", false, 0, 0, 0},
        {"1e40", true, INT32_MAX, UINT32_MAX, 0xFFFF},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        int32_t i = 77;
        uint32_t u = 77;
        unsigned short s = 77;
        EXPECT_EQ(jsval_to_int32(cx(), v, &i), c.ok) << c.script;
        EXPECT_EQ(jsval_to_uint32(cx(), v, &u), c.ok) << c.script;
        EXPECT_EQ(jsval_to_ushort(cx(), v, &s), c.ok) << c.script;
        if (c.ok) {
            EXPECT_EQ(i, c.int32) << c.script;
            EXPECT_EQ(u, c.uint32) << c.script;
            EXPECT_EQ(s, c.ushort) << c.script;
        } else {
            EXPECT_EQ(i, 77) << c.script; // untouched on failure
        }
    }
    ssize_t size = 5;
    JS::RootedValue nan(cx(), eval("NaN"));
    EXPECT_FALSE(jsval_to_ssize(cx(), nan, &size));
    EXPECT_EQ(size, 0);
}

TEST_F(Conversions, LongNumbersGoThroughText) {
    struct Case {
        const char* script;
        long expected;
    } cases[] = {{"undefined", 0}, {"'123abc'", 123}, {"'  -42'", -42}, {"9007199254740993", 9007199254740992L}};
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        long out = 1;
        EXPECT_TRUE(jsval_to_long(cx(), v, &out)) << c.script;
        EXPECT_EQ(out, c.expected) << c.script;
    }
    JS::RootedValue five(cx(), long_to_jsval(cx(), 5));
    ASSERT_TRUE(five.isString());
    EXPECT_EQ(json(five), "\"5\"");
    JS::RootedValue big(cx(), long_long_to_jsval(cx(), -9000000000LL));
    EXPECT_EQ(json(big), "\"-9000000000\"");
    JS::Value high = uint32_to_jsval(cx(), 0x80000000u);
    EXPECT_TRUE(high.isDouble());
    EXPECT_EQ(high.toDouble(), 2147483648.0);
    EXPECT_TRUE(uint32_to_jsval(cx(), 7).isInt32());
    size_t* none = nullptr;
    JS::RootedValue one(cx(), JS::Int32Value(1));
    EXPECT_FALSE(jsval_to_size_t(cx(), one, none));
}

TEST_F(Conversions, Strings) {
    struct Case {
        const char* script;
        bool ok;
        const char* text;
    } cases[] = {
        {"'héllo'", true, "héllo"}, {"42", true, "42"},           {"1.5", true, "1.5"},    {"''", true, ""},
        {"true", false, "kept"},    {"undefined", false, "kept"}, {"null", false, "kept"}, {"({})", false, "kept"},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        std::string out = "kept";
        EXPECT_EQ(jsval_to_std_string(cx(), v, &out), c.ok) << c.script;
        EXPECT_EQ(out, c.text) << c.script;
    }
    EXPECT_TRUE(c_string_to_jsval(cx(), nullptr).isNull());
    JS::RootedValue empty(cx(), c_string_to_jsval(cx(), ""));
    ASSERT_TRUE(empty.isString());
    EXPECT_EQ(JS_GetStringLength(empty.toString()), 0u);
    EXPECT_TRUE(c_string_to_jsval(cx(), "\xff\xfe broken").isNull());
    JS::RootedValue withZero(cx(), std_string_to_jsval(cx(), std::string("a\0b", 3)));
    ASSERT_TRUE(withZero.isString());
    EXPECT_EQ(JS_GetStringLength(withZero.toString()), 3u);
    JS::RootedValue text(cx(), std_string_to_jsval(cx(), "日本"));
    EXPECT_EQ(json(text), "\"日本\"");
    // charptr: any value through its text, alive until the pool drains.
    JS::RootedValue number(cx(), eval("({ toString: function () { return 'obj'; } })"));
    const char* chars = nullptr;
    EXPECT_TRUE(jsval_to_charptr(cx(), number, &chars));
    EXPECT_STREQ(chars, "obj");
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    JS::RootedValue value(cx(), eval("'utf8 ✓'"));
    JSUtf8String holder(value);
    EXPECT_STREQ(holder.get(), "utf8 ✓");
    JS::RootedValue notString(cx(), JS::Int32Value(3));
    holder.setFromValue(notString);
    EXPECT_STREQ(holder.get(), "");
}

TEST_F(Conversions, ScalarArrays) {
    std::vector<int> ints = {9};
    JS::RootedValue v(cx(), eval("[1, 2.9, -3]"));
    EXPECT_TRUE(jsval_to_std_vector_int(cx(), v, &ints));
    EXPECT_EQ(ints, (std::vector<int>{9, 1, 2, -3}));
    JS::RootedValue mixed(cx(), eval("[1, 'two']"));
    ints.clear();
    EXPECT_FALSE(jsval_to_std_vector_int(cx(), mixed, &ints));
    ASSERT_TRUE(JS_IsExceptionPending(cx()));
    JS::RootedValue exception(cx());
    JS_GetPendingException(cx(), &exception);
    JS_ClearPendingException(cx());
    JS_SetProperty(cx(), global(), "raised", exception);
    EXPECT_EQ(evalToString("raised.message"), "not supported type in array");
    std::vector<std::string> strings;
    JS::RootedValue words(cx(), eval("['a', 'b']"));
    EXPECT_TRUE(jsval_to_std_vector_string(cx(), words, &strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "b"}));
    JS::RootedValue notArray(cx(), eval("({ length: 1, 0: 'x' })"));
    EXPECT_FALSE(jsval_to_std_vector_string(cx(), notArray, &strings));
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    JS::RootedValue back(cx(), std_vector_string_to_jsval(cx(), {"x", "y"}));
    EXPECT_EQ(json(back), "[\"x\",\"y\"]");
    JS::RootedValue floats(cx(), std_vector_float_to_jsval(cx(), {0.5f, NAN}));
    JS_SetProperty(cx(), global(), "floats", floats);
    EXPECT_EQ(evalToString("floats[0] + ',' + isNaN(floats[1])"), "0.5,true");
}

TEST_F(Conversions, ValueMapsAndVectors) {
    JS::RootedValue v(cx(), eval("({ a: 1, b: 'x', c: [1, 2], 3: 'three', u: undefined, n: null, d: { e: true } })"));
    ValueMap map;
    ASSERT_TRUE(jsval_to_ValueMap(cx(), v, &map));
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map["a"].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map["a"].asDouble(), 1.0);
    EXPECT_EQ(map["b"].asString(), "x");
    ASSERT_EQ(map["c"].getType(), Value::Type::VECTOR);
    EXPECT_EQ(map["c"].asValueVector().size(), 2u);
    EXPECT_EQ(map["c"].asValueVector()[1].asDouble(), 2.0);
    ASSERT_EQ(map["d"].getType(), Value::Type::MAP);
    EXPECT_TRUE(map["d"].asValueMap().at("e").asBool());
    IntKeyValueMap intMap;
    JS::RootedValue keyed(cx(), eval("({ 3: 'x', k: 'skipped' })"));
    ASSERT_TRUE(jsval_to_ValueMapIntKey(cx(), keyed, &intMap));
    ASSERT_EQ(intMap.size(), 1u);
    EXPECT_EQ(intMap.at(3).asString(), "x");
    ValueVector vector;
    JS::RootedValue array(cx(), eval("[1, null, 'two', undefined, [3]]"));
    ASSERT_TRUE(jsval_to_ValueVector(cx(), array, &vector));
    EXPECT_EQ(vector.size(), 3u);
    JS::RootedValue number(cx(), JS::Int32Value(5));
    EXPECT_FALSE(jsval_to_ValueMap(cx(), number, &map));
    JS::RootedValue undef(cx());
    EXPECT_TRUE(jsval_to_ValueMap(cx(), undef, &map));
    std::map<std::string, std::string> strings = {{"a", "old"}};
    JS::RootedValue pairs(cx(), eval("({ a: 'new', b: 2, c: 'see' })"));
    ASSERT_TRUE(jsval_to_std_map_string_string(cx(), pairs, &strings));
    EXPECT_EQ(strings, (std::map<std::string, std::string>{{"a", "new"}, {"c", "see"}}));
    Value kept(7);
    JS::RootedValue nullValue(cx(), JS::NullValue());
    EXPECT_TRUE(jsval_to_Value(cx(), nullValue, &kept));
    EXPECT_EQ(kept.asInt(), 7);
}

// Values that contain themselves, or nest past the limit, fail the conversion instead of the stack.
TEST_F(Conversions, ValueContainersRefuseCyclesAndDeepNesting) {
    struct Case {
        const char* script;
        bool converts;
    };
    const Case cases[] = {
        {"var a = {}; a.self = a; a", false},
        {"var b = [1]; b.push(b); b", false},
        {"var c = {list: [{}]}; c.list[0].back = c; c", false},
        {"var d = [{}]; d[0].inner = [d]; d", false},
        // The same object twice side by side is no cycle.
        {"var shared = {x: 1}; ({first: shared, second: [shared, shared]})", true},
        {"var deep = {}; for (var i = 0, at = deep; i < 63; i++) { at.n = {}; at = at.n; } deep", true},
        {"var deeper = {}; for (var i = 0, at = deeper; i < 64; i++) { at.n = {}; at = at.n; } deeper", false},
        {"var wide = []; for (var i = 0, at = wide; i < 64; i++) { at.push([]); at = at[0]; } wide", false},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        ValueMap map;
        ValueVector vector;
        Value value;
        bool isArray = false;
        ASSERT_TRUE(JS::IsArrayObject(cx(), v, &isArray));
        bool converted = isArray ? jsval_to_ValueVector(cx(), v, &vector) : jsval_to_ValueMap(cx(), v, &map);
        EXPECT_EQ(converted, c.converts) << c.script;
        EXPECT_EQ(JS_IsExceptionPending(cx()), !c.converts) << c.script;
        JS_ClearPendingException(cx());
        EXPECT_EQ(jsval_to_Value(cx(), v, &value), c.converts) << c.script;
        JS_ClearPendingException(cx());
        EXPECT_EQ(jsvals_to_ValueVector(cx(), v.address(), 1, &vector), c.converts) << c.script;
        JS_ClearPendingException(cx());
    }
    JS::RootedValue keyed(cx(), eval("var k = {}; k[1] = [k]; k"));
    IntKeyValueMap intMap;
    EXPECT_FALSE(jsval_to_ValueMapIntKey(cx(), keyed, &intMap));
    JS_ClearPendingException(cx());
    // The limit is a setting.
    unsigned before = jsb_get_max_value_depth();
    EXPECT_EQ(before, 64u);
    jsb_set_max_value_depth(3);
    JS::RootedValue three(cx(), eval("({a: {b: {}}})")), four(cx(), eval("({a: {b: {c: {}}}})"));
    ValueMap map;
    EXPECT_TRUE(jsval_to_ValueMap(cx(), three, &map));
    EXPECT_FALSE(jsval_to_ValueMap(cx(), four, &map));
    JS_ClearPendingException(cx());
    jsb_set_max_value_depth(before);
}

TEST_F(Conversions, ValuesToScript) {
    ValueMap inner;
    inner["k"] = Value("v");
    ValueVector vector{Value(1), Value(2.5), Value(true), Value(), Value(static_cast<unsigned char>(3)), Value(inner)};
    JS::RootedValue v(cx(), ValueVector_to_jsval(cx(), vector));
    EXPECT_EQ(json(v), "[1,2.5,true,null,null,[]]");
    EXPECT_EQ(evalToString("converted[5].k + ':' + converted[5].length + ':' + (converted[3] === undefined)"),
              "v:0:true");
    JS::RootedValue byte(cx(), Value_to_jsval(cx(), Value(static_cast<unsigned char>(1))));
    EXPECT_TRUE(byte.isNull());
    JS::RootedValue emptyMap(cx(), ValueMap_to_jsval(cx(), ValueMap()));
    EXPECT_EQ(json(emptyMap), "[]");
    EXPECT_TRUE(evalToBool("Array.isArray(converted)"));
    IntKeyValueMap intMap;
    intMap[2] = Value("two");
    JS::RootedValue keyed(cx(), ValueMapIntKey_to_jsval(cx(), intMap));
    JS_SetProperty(cx(), global(), "keyed", keyed);
    EXPECT_EQ(evalToString("keyed[2]"), "two");
}

TEST_F(Conversions, GeometryFromScript) {
    Vec2 p(9, 9);
    JS::RootedValue onlyX(cx(), eval("({ x: 1 })"));
    EXPECT_TRUE(jsval_to_point(cx(), onlyX, &p));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_TRUE(std::isnan(p.y));
    Vec2 strict(9, 9);
    EXPECT_FALSE(jsval_to_Vec2(cx(), onlyX, &strict));
    EXPECT_EQ(strict.x, 9.0f);
    JS::RootedValue nullValue(cx(), JS::NullValue());
    EXPECT_FALSE(jsval_to_point(cx(), nullValue, &p));

    RgbaFloatColor color4f;
    JS::RootedValue c(cx(), eval("({ r: 255, g: 0, b: 127.5, a: 255 })"));
    ASSERT_TRUE(jsval_to_Color4F(cx(), c, &color4f));
    EXPECT_FLOAT_EQ(color4f.r, 1.0f);
    EXPECT_FLOAT_EQ(color4f.b, 0.5f);
    Rgb8Color color3b;
    JS::RootedValue wrap(cx(), eval("({ r: 256, g: -1, b: 10.9 })"));
    ASSERT_TRUE(jsval_to_Color3B(cx(), wrap, &color3b));
    EXPECT_EQ(color3b.r, 0);
    EXPECT_EQ(color3b.g, 255);
    EXPECT_EQ(color3b.b, 10);

    Rect rect;
    JS::RootedValue r(cx(), eval("({ x: 1, y: 2, width: 3, height: '4' })"));
    ASSERT_TRUE(jsval_to_Rect(cx(), r, &rect));
    EXPECT_EQ(rect.size.height, 4.0f);
    AffineTransform t;
    JS::RootedValue undef(cx());
    EXPECT_FALSE(jsval_to_AffineTransform(cx(), undef, &t));
    JS::RootedValue number(cx(), JS::Int32Value(3));
    EXPECT_TRUE(jsval_to_AffineTransform(cx(), number, &t));
    EXPECT_TRUE(std::isnan(t.a));

    Mat4 m;
    JS::RootedValue fifteen(cx(), eval("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]"));
    EXPECT_FALSE(jsval_to_Mat4(cx(), fifteen, &m));
    JS::RootedValue exception(cx());
    ASSERT_TRUE(JS_GetPendingException(cx(), &exception));
    JS_ClearPendingException(cx());
    JS_SetProperty(cx(), global(), "raised", exception);
    EXPECT_EQ(evalToString("raised.message"), "array length error: 15, was expecting 16");
    JS::RootedValue sixteen(cx(), eval("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]"));
    ASSERT_TRUE(jsval_to_Mat4(cx(), sixteen, &m));
    EXPECT_EQ(m.m[13], 13.0f);
    JS::RootedValue back(cx(), Mat4_to_jsval(cx(), m));
    EXPECT_EQ(json(back), "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]");

    Vec2* points = nullptr;
    int count = -1;
    JS::RootedValue badPoints(cx(), eval("[{ x: 1, y: 2 }, { x: 3, y: 4 }, 5]"));
    EXPECT_FALSE(jsval_to_point_array(cx(), badPoints, &points, &count));
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(count, -1);
    JS::RootedValue goodPoints(cx(), eval("[{ x: 1, y: 2 }, { x: 3, y: 4 }]"));
    ASSERT_TRUE(jsval_to_point_array(cx(), goodPoints, &points, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(points[1].y, 4.0f);
    delete[] points;
    std::vector<Vec2> vectors;
    JS::RootedValue partly(cx(), eval("[{ x: 1, y: 2 }, { x: 'no' }]"));
    EXPECT_FALSE(jsval_to_Vec2_vector(cx(), partly, &vectors));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[1].x, 0.0f);
}

TEST_F(Conversions, GeometryToScript) {
    JS::RootedValue v(cx());
    const std::pair<std::function<JS::Value()>, const char*> cases[] = {
        {[&] { return Vec2_to_jsval(cx(), Vec2(1.5f, -2)); }, "{\"x\":1.5,\"y\":-2}"},
        {[&] { return Vec4_to_jsval(cx(), Vec4(1, 2, 3, 4)); }, "{\"x\":1,\"y\":2,\"z\":3,\"w\":4}"},
        {[&] { return Size_to_jsval(cx(), Size(3, 4)); }, "{\"width\":3,\"height\":4}"},
        {[&] { return Rect_to_jsval(cx(), Rect(1, 2, 3, 4)); }, "{\"x\":1,\"y\":2,\"width\":3,\"height\":4}"},
        {[&] { return Color3B_to_jsval(cx(), Rgb8Color(1, 2, 3)); }, "{\"r\":1,\"g\":2,\"b\":3}"},
        {[&] { return Color4F_to_jsval(cx(), RgbaFloatColor(1, 0.5f, 0, 1)); },
         "{\"r\":255,\"g\":127,\"b\":0,\"a\":255}"},
        {[&] { return AffineTransform_to_jsval(cx(), makeAffineTransform(1, 0, 0, 1, 5, 6)); },
         "{\"a\":1,\"b\":0,\"c\":0,\"d\":1,\"tx\":5,\"ty\":6}"},
        {[&] { return Quaternion_to_jsval(cx(), Quaternion(0, 0, 0, 1)); }, "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}"},
    };
    for (const auto& c : cases) {
        v = c.first();
        EXPECT_EQ(json(v), c.second);
    }
    // Properties are permanent.
    EXPECT_EQ(evalToString("delete converted.x; converted.x"), "0");
}

} // namespace

namespace {

// Each conversion kind of the bindings, run on one value: true when it converted. A refusal may leave the
// engine's error pending (the binding reports it), which the table takes off.
// What the language lets through a kind: a number or a text refuses symbols and BigInts; a 64-bit number
// reads the value's decimal text, which a BigInt has and a symbol does not.
enum class Takes { Any, NumberOrText, DecimalText };
struct Kind {
    const char* name;
    bool (*convert)(JSContext* cx, JS::HandleValue v);
    Takes takes;
};

template <class T> bool viaArg(JSContext* cx, JS::HandleValue v) {
    jsb::Arg<T> arg;
    return arg.from(cx, v) == jsb::Converted::Ok;
}

// The whole-string conversion as the table takes it (its last argument has a default).
bool wholeString(JSContext* cx, JS::HandleValue v, std::string* out) { return jsval_to_std_string_whole(cx, v, out); }

template <class T, bool (*F)(JSContext*, JS::HandleValue, T*)> bool via(JSContext* cx, JS::HandleValue v) {
    T out{};
    return F(cx, v, &out);
}

const Kind kKinds[] = {
    {"bool", &viaArg<bool>, Takes::Any},
    {"double", &viaArg<double>, Takes::NumberOrText},
    {"float", &viaArg<float>, Takes::NumberOrText},
    {"text", &viaArg<jsb::CString>, Takes::NumberOrText},
    {"ranged", &viaArg<jsb::Ranged<0, 10>>, Takes::NumberOrText},
    {"point", &viaArg<jsb::Point>, Takes::Any},
    {"callable", &viaArg<jsb::Fn<void()>>, Takes::Any},
    {"int32", &via<int32_t, jsval_to_int32>, Takes::NumberOrText},
    {"uint32", &via<uint32_t, jsval_to_uint32>, Takes::NumberOrText},
    {"uint16", &via<uint16_t, jsval_to_uint16>, Takes::NumberOrText},
    {"ssize", &via<ssize_t, jsval_to_ssize>, Takes::NumberOrText},
    {"long", &via<long, jsval_to_long>, Takes::DecimalText},
    {"long long", &via<long long, jsval_to_long_long>, Takes::DecimalText},
    {"size_t", &via<size_t, jsval_to_size_t>, Takes::DecimalText},
    {"std::string", &via<std::string, jsval_to_std_string>, Takes::NumberOrText},
    {"whole string", &via<std::string, wholeString>, Takes::NumberOrText},
    {"strings", &via<std::vector<std::string>, jsval_to_std_vector_string>, Takes::Any},
    {"ints", &via<std::vector<int>, jsval_to_std_vector_int>, Takes::Any},
    {"floats", &via<std::vector<float>, jsval_to_std_vector_float>, Takes::Any},
    {"Value", &via<Value, jsval_to_Value>, Takes::Any},
    {"ValueVector", &via<ValueVector, jsval_to_ValueVector>, Takes::Any},
    {"ValueMap", &via<ValueMap, jsval_to_ValueMap>, Takes::Any},
    {"int-key map", &via<IntKeyValueMap, jsval_to_ValueMapIntKey>, Takes::Any},
    {"string map", &via<std::map<std::string, std::string>, jsval_to_std_map_string_string>, Takes::Any},
    {"Vec2", &via<Vec2, jsval_to_Vec2>, Takes::Any},
    {"Rect", &via<Rect, jsval_to_Rect>, Takes::Any},
    {"Color4F", &via<RgbaFloatColor, jsval_to_Color4F>, Takes::Any},
    {"AffineTransform", &via<AffineTransform, jsval_to_AffineTransform>, Takes::Any},
    {"Mat4", &via<Mat4, jsval_to_Mat4>, Takes::Any},
    {"OBB", &via<OBB, jsval_to_OBB>, Takes::Any},
    {"Ray", &via<Ray, jsval_to_Ray>, Takes::Any},
    {"Vec2 list", &via<std::vector<Vec2>, jsval_to_Vec2_vector>, Takes::Any},
    {"Acceleration", &via<Acceleration, jsval_to_Acceleration>, Takes::Any},
    {"BlendFunc", &via<BlendFunc, jsval_to_BlendFunc>, Takes::Any},
    {"FontDefinition", &via<FontDefinition, jsval_to_FontDefinition>, Takes::Any},
    {"opaque", &via<void*, jsval_to_opaque>, Takes::Any},
};

// Values of the language's own kinds through every conversion kind: a refusal or the language's own result,
// never a crash and never an error left pending; symbols and BigInts are never numbers or texts.
TEST_F(Conversions, TheLanguagesOwnKindsOfValuesConvertOrAreRefused) {
    const char* const values[] = {
        "(function* () { yield 1; })()",
        "(async function* () { yield 1; })()",
        "new Proxy({x: 1, y: 2}, {})",
        "(function () { var r = Proxy.revocable({}, {}); r.revoke(); return r.proxy; })()",
        "new Proxy([1, 2], {get: function () { throw new Error('trap'); }})",
        "new Proxy(function () {}, {})",
        "Symbol('s')",
        "Symbol.iterator",
        "10n",
        "-(2n ** 70n)",
        "Promise.resolve(1)",
        "({then: function (resolve) { resolve(1); }})",
        "(async function () {})",
        "[Symbol('in'), 1n]",
        "({x: Symbol('x'), y: 1n, width: 1n, height: Symbol(), r: 1n})",
    };
    for (const char* text : values) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + " of " + text);
            JS::RootedValue v(cx(), eval(text));
            const bool converted = kind.convert(cx(), v);
            JS_ClearPendingException(cx());
            if (v.isSymbol() && kind.takes != Takes::Any) {
                EXPECT_FALSE(converted);
            }
            if (v.isBigInt() && kind.takes == Takes::NumberOrText) {
                EXPECT_FALSE(converted);
            }
            // The engine is still whole: the next script runs.
            EXPECT_EQ(evalToString("'still ' + 'running'"), "still running");
        }
    }
}

} // namespace
