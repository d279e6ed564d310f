// Conversions of engine records (accelerometer samples, blend functions, text styles, shader records) and of
// native pointers.
#include "ScriptTestFixture.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class RecordConversions : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        startHost();
    }

    JS::Value eval(const char* text) {
        JS::RootedValue value(cx());
        EXPECT_TRUE(core()->evalString(text, &value)) << text;
        return value;
    }

    // Stores a converted value as the global "converted" and gives its JSON text.
    std::string json(JS::HandleValue value) {
        JS::RootedValue holder(cx(), value);
        JS_SetProperty(cx(), global(), "converted", holder);
        return evalToString("JSON.stringify(converted)");
    }
};

std::string describe(const FontDefinition& f) {
    std::ostringstream out;
    out << "name=" << f.fontName << " size=" << f.fontSize << " align=" << static_cast<int>(f.textAlign) << "/"
        << static_cast<int>(f.verticalAlign) << " box=" << f.boundingSize.width << "x" << f.boundingSize.height
        << " fill=" << int(f.fillColor.r) << "," << int(f.fillColor.g) << "," << int(f.fillColor.b)
        << " shadow=" << f.shadowEnabled << "@" << f.shadowOffset.width << "," << f.shadowOffset.height << " blur "
        << f.shadowBlur << " opacity " << f.shadowOpacity << " stroke=" << f.strokeEnabled << " "
        << int(f.strokeStyle.r) << "," << int(f.strokeStyle.g) << "," << int(f.strokeStyle.b) << " width "
        << f.lineWidth;
    return out.str();
}

// A record with every field away from what the conversion would set, to see what it leaves alone.
FontDefinition startingStyle() {
    FontDefinition f;
    f.fontName = "Start";
    f.fontSize = 99;
    f.textAlign = TextHAlignment::RIGHT;
    f.verticalAlign = TextVAlignment::BOTTOM;
    f.boundingSize = Size(7, 8);
    f.fillColor = Rgb8Color(1, 2, 3);
    f.shadowEnabled = true;
    f.shadowOffset = Size(9, 9);
    f.shadowBlur = 9;
    f.shadowOpacity = 0.25f;
    f.strokeEnabled = true;
    f.strokeStyle = Rgb8Color(4, 5, 6);
    f.lineWidth = 9;
    return f;
}

// The reset and defaults that an empty style object gives.
FontDefinition emptyStyle() {
    FontDefinition f = startingStyle();
    f.fontName = "Arial";
    f.fontSize = 32;
    f.textAlign = TextHAlignment::LEFT;
    f.verticalAlign = TextVAlignment::TOP;
    f.fillColor = Rgb8Color::WHITE;
    f.shadowEnabled = false;
    f.strokeEnabled = false;
    return f;
}

TEST_F(RecordConversions, AccelerationFromScript) {
    struct Case {
        const char* script;
        bool ok;
        double x, y, z, timestamp;
    } cases[] = {
        {"({ x: 0.5, y: -2, z: '3', timestamp: 1700000000.25 })", true, 0.5, -2, 3, 1700000000.25},
        {"({ x: 1 })", true, 1, NAN, NAN, NAN}, // NaN is accepted
        {"null", false, 0, 0, 0, 0},
        {"7", false, 0, 0, 0, 0},
        {"({ x: 1, y: { valueOf() { throw new Error('no number'); } } })", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        Acceleration a;
        a.x = a.y = a.z = a.timestamp = 42;
        EXPECT_EQ(jsval_to_Acceleration(cx(), v, &a), c.ok) << c.script;
        JS_ClearPendingException(cx());
        const double expected[] = {c.ok ? c.x : 42, c.ok ? c.y : 42, c.ok ? c.z : 42, c.ok ? c.timestamp : 42};
        const double actual[] = {a.x, a.y, a.z, a.timestamp};
        for (int i = 0; i < 4; ++i) {
            if (std::isnan(expected[i]))
                EXPECT_TRUE(std::isnan(actual[i])) << c.script << " field " << i;
            else
                EXPECT_EQ(actual[i], expected[i]) << c.script << " field " << i;
        }
    }
    // The properties are read in their fixed order, each once.
    JS::RootedValue logged(cx(), eval("var reads = []; new Proxy({}, { get(t, k) { reads.push(k); return 1; } })"));
    Acceleration a;
    ASSERT_TRUE(jsval_to_Acceleration(cx(), logged, &a));
    EXPECT_EQ(evalToString("reads.join()"), "x,y,z,timestamp");
}

TEST_F(RecordConversions, BlendFuncFromScript) {
    struct Case {
        const char* script;
        bool ok;
        unsigned src, dst;
    } cases[] = {
        {"({ src: 770, dst: 771 })", true, 770, 771},
        {"({ src: 2.9, dst: '0x303' })", true, 2, 0x303},
        {"({ src: -5, dst: 5e9 })", true, 0, 0xFFFFFFFFu},
        {"({ src: 1 })", true, 1, 0}, // no NaN test: a missing factor is 0
        {"undefined", false, 0, 0},
        {"'src'", false, 0, 0},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        BlendFunc blend{11, 22};
        EXPECT_EQ(jsval_to_BlendFunc(cx(), v, &blend), c.ok) << c.script;
        EXPECT_EQ(blend.src, c.ok ? c.src : 11u) << c.script;
        EXPECT_EQ(blend.dst, c.ok ? c.dst : 22u) << c.script;
    }
}

TEST_F(RecordConversions, RecordsToScript) {
    JS::RootedValue v(cx());
    Acceleration sample;
    sample.x = 0.5;
    sample.y = -1;
    sample.z = 9.8125;
    sample.timestamp = 12345.5;
    GLProgram::Uniform uniform;
    uniform.location = -1;
    uniform.size = 4;
    uniform.type = 0x8B52; // GL_FLOAT_VEC4
    uniform.name = "u_color";
    MeshVertexAttrib attrib;
    attrib.size = 3;
    attrib.type = 0x1406; // GL_FLOAT
    attrib.vertexAttrib = 6;
    attrib.attribSizeBytes = 12;
    const std::pair<std::function<JS::Value()>, const char*> cases[] = {
        {[&] { return Acceleration_to_jsval(cx(), sample); },
         "{\"x\":0.5,\"y\":-1,\"z\":9.8125,\"timestamp\":12345.5}"},
        {[&] { return BlendFunc_to_jsval(cx(), BlendFunc::ALPHA_NON_PREMULTIPLIED); }, "{\"src\":770,\"dst\":771}"},
        {[&] {
             return BlendFunc_to_jsval(cx(), BlendFunc{0xFFFFFFFFu, 0x80000000u});
         },
         "{\"src\":4294967295,\"dst\":2147483648}"},
        {[&] { return Uniform_to_jsval(cx(), uniform); },
         "{\"location\":-1,\"size\":4,\"type\":35666,\"name\":\"u_color\"}"},
        {[&] { return VertexAttrib_to_jsval(cx(), attrib); },
         "{\"size\":3,\"type\":5126,\"vertexAttrib\":6,\"attribSizeBytes\":12}"},
    };
    for (const auto& c : cases) {
        v = c.first();
        EXPECT_EQ(json(v), c.second);
        // Permanent properties: deleting fails and the first one keeps its value.
        EXPECT_EQ(evalToString("var first = Object.keys(converted)[0]; delete converted[first]"), "false") << c.second;
    }

    // Round trips through the script form.
    JS::RootedValue blendValue(cx(), BlendFunc_to_jsval(cx(), BlendFunc{0xFFFFFFFFu, 0x80000000u}));
    BlendFunc blend{0, 0};
    ASSERT_TRUE(jsval_to_BlendFunc(cx(), blendValue, &blend));
    EXPECT_EQ(blend, (BlendFunc{0xFFFFFFFFu, 0x80000000u}));
    JS::RootedValue sampleValue(cx(), Acceleration_to_jsval(cx(), sample));
    Acceleration back;
    ASSERT_TRUE(jsval_to_Acceleration(cx(), sampleValue, &back));
    EXPECT_EQ(back.z, sample.z);
    EXPECT_EQ(back.timestamp, sample.timestamp);
}

TEST_F(RecordConversions, AccelerationIsMadeInTheHostRealm) {
    // Accelerometer samples may arrive while no realm is entered.
    JS::RootedObject sample(cx());
    {
        JSAutoNullableRealm outside(cx(), nullptr);
        Acceleration a;
        a.x = 2;
        JS::Value v = Acceleration_to_jsval(cx(), a);
        ASSERT_TRUE(v.isObject());
        sample = &v.toObject();
    }
    EXPECT_EQ(JS::GetNonCCWObjectGlobal(sample), global().get());
    JS::RootedValue value(cx(), JS::ObjectValue(*sample));
    EXPECT_EQ(json(value), "{\"x\":2,\"y\":0,\"z\":0,\"timestamp\":0}");
}

TEST_F(RecordConversions, FontDefinitionFromScript) {
    struct Case {
        const char* script;
        bool ok;
        std::function<void(FontDefinition&)> change; // applied to emptyStyle()
    } cases[] = {
        {"({})", true, [](FontDefinition&) {}},
        {"7", true, [](FontDefinition&) {}}, // a number turns into an object without style properties
        {"({ strokeEnabled: true })", true,
         [](FontDefinition& f) {
             f.strokeEnabled = true;
             f.strokeStyle = Rgb8Color::BLUE;
             f.lineWidth = 1;
         }},
        {"({ shadowEnabled: 1 })", true,
         [](FontDefinition& f) {
             f.shadowEnabled = true;
             f.shadowOffset = Size(5, 5);
             f.shadowBlur = 1;
             f.shadowOpacity = 1;
         }},
        {"({ boundingWidth: 100 })", true, [](FontDefinition&) {}},
        {"({ boundingWidth: 100, boundingHeight: '50' })", true,
         [](FontDefinition& f) { f.boundingSize = Size(100, 50); }},
        {"({ fontName: 'Liberation Mono', fontSize: 18.7, textAlign: 2, verticalAlign: 1,"
         "   fillStyle: { r: 10, g: 20.9, b: 300 }, shadowEnabled: true, shadowOffsetX: 2, shadowOffsetY: -3,"
         "   shadowBlur: 4, shadowOpacity: 0.5, strokeEnabled: 'yes', strokeStyle: { r: 1, g: 2, b: 3 },"
         "   lineWidth: 2.5 })",
         true,
         [](FontDefinition& f) {
             f.fontName = "Liberation Mono";
             f.fontSize = 18;
             f.textAlign = TextHAlignment::RIGHT;
             f.verticalAlign = TextVAlignment::CENTER;
             f.fillColor = Rgb8Color(10, 20, 44); // low byte of 300
             f.shadowEnabled = true;
             f.shadowOffset = Size(2, -3);
             f.shadowBlur = 4;
             f.shadowOpacity = 0.5f;
             f.strokeEnabled = true;
             f.strokeStyle = Rgb8Color(1, 2, 3);
             f.lineWidth = 2.5f;
         }},
        {"({ fontName: '', fontSize: 'big' })", true, [](FontDefinition& f) { f.fontSize = 0; }},
        {"({ fontName: 5, fontSize: { valueOf() { throw new Error('no size'); } } })", true,
         [](FontDefinition& f) { f.fontSize = 0; }},
        {"Object.create({ fontSize: 12, fillStyle: { r: 200 } })", true,
         [](FontDefinition& f) {
             f.fontSize = 12; // inherited properties count as present
             f.fillColor = Rgb8Color(200, 0, 0);
         }},
        {"({ shadowEnabled: false, shadowBlur: 3, strokeEnabled: 0, lineWidth: 3 })", true, [](FontDefinition&) {}},
        {"({ shadowEnabled: true, shadowOffsetX: 8 })", true,
         [](FontDefinition& f) {
             f.shadowEnabled = true;
             f.shadowOffset = Size(5, 5); // the offset needs both components
             f.shadowBlur = 1;
             f.shadowOpacity = 1;
         }},
        // Failures keep what earlier steps set.
        {"({ fontSize: 10, fillStyle: null })", false, [](FontDefinition& f) { f.fontSize = 10; }},
        {"({ strokeEnabled: true, strokeStyle: undefined })", false,
         [](FontDefinition& f) {
             f.strokeEnabled = true;
             f.strokeStyle = Rgb8Color::BLUE;
             f.lineWidth = 1;
         }},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        FontDefinition font = startingStyle();
        EXPECT_EQ(jsval_to_FontDefinition(cx(), v, &font), c.ok) << c.script;
        EXPECT_EQ(takeError(), "<none>") << c.script;
        FontDefinition expected = emptyStyle();
        c.change(expected);
        EXPECT_EQ(describe(font), describe(expected)) << c.script;
    }
}

TEST_F(RecordConversions, FontDefinitionOfNothingIsReported) {
    for (const char* script : {"null", "undefined"}) {
        JS::RootedValue v(cx(), eval(script));
        FontDefinition font = startingStyle();
        bool ok = true;
        std::string log = captureLog([&] { ok = jsval_to_FontDefinition(cx(), v, &font); });
        EXPECT_FALSE(ok) << script;
        EXPECT_EQ(takeError(), "Not a valid JS object") << script;
        EXPECT_NE(log.find("Function: jsval_to_FontDefinition\nNot a valid JS object\n"), std::string::npos) << log;
        EXPECT_EQ(describe(font), describe(startingStyle())) << script;
    }
}

TEST_F(RecordConversions, FontDefinitionToScriptAndBack) {
    FontDefinition font = startingStyle();
    font.fontName = "DejaVu Sans";
    font.shadowOffset = Size(2.5f, -4);
    JS::RootedValue v(cx(), FontDefinition_to_jsval(cx(), font));
    EXPECT_EQ(json(v), "{\"fontName\":\"DejaVu Sans\",\"fontSize\":99,\"textAlign\":2,\"verticalAlign\":2,"
                       "\"fillStyle\":{\"r\":1,\"g\":2,\"b\":3},\"boundingWidth\":7,\"boundingHeight\":8,"
                       "\"shadowEnabled\":true,\"shadowOffsetX\":2.5,\"shadowOffsetY\":-4,\"shadowBlur\":9,"
                       "\"shadowOpacity\":0.25,\"strokeEnabled\":true,\"strokeStyle\":{\"r\":4,\"g\":5,\"b\":6},"
                       "\"lineWidth\":9}");
    FontDefinition back;
    ASSERT_TRUE(jsval_to_FontDefinition(cx(), v, &back));
    EXPECT_EQ(describe(back), describe(font));
}

TEST_F(RecordConversions, OpaquePointersRoundTrip) {
    const uint64_t pointers[] = {
        0, 1, 0xDEADBEEFu, 0x00007FFF12345678ull, 0x8000000000000001ull, 0xFFFFFFFF00000000ull, 0xFFFFFFFFFFFFFFFFull};
    for (uint64_t bits : pointers) {
        void* pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
        JS::RootedValue v(cx(), opaque_to_jsval(cx(), pointer));
        ASSERT_TRUE(v.isObject()) << std::hex << bits;
        JS_SetProperty(cx(), global(), "converted", v);
        EXPECT_EQ(evalToString("converted instanceof Uint32Array && converted.length"), "2") << std::hex << bits;
        // High half first.
        EXPECT_EQ(evalToString("converted[0] === " + std::to_string(bits >> 32) +
                               " && converted[1] === " + std::to_string(bits & 0xFFFFFFFFu)),
                  "true")
            << std::hex << bits;
        void* back = reinterpret_cast<void*>(0x5);
        ASSERT_TRUE(jsval_to_opaque(cx(), v, &back)) << std::hex << bits;
        EXPECT_EQ(back, pointer) << std::hex << bits;
    }
    // Any typed array of eight bytes is read as the two words in storage order.
    JS::RootedValue bytes(cx(), eval("new Uint8Array(new Uint32Array([0x80000000, 7]).buffer)"));
    void* pointer = nullptr;
    ASSERT_TRUE(jsval_to_opaque(cx(), bytes, &pointer));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 0x8000000000000007ull);
}

TEST_F(RecordConversions, OpaqueErrors) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"null", "Error converting value to object"},
        {"undefined", "Error converting value to object"},
        {"12", "Not a TypedArray object"},
        {"[0, 1]", "Not a TypedArray object"},
        {"new DataView(new ArrayBuffer(8))", "Not a TypedArray object"},
        {"new Uint32Array(3)", "Invalid Typed Array length"},
        {"new Uint8Array(4)", "Invalid Typed Array length"},
        {"new Uint32Array(new ArrayBuffer(16), 4, 1)", "Invalid Typed Array length"},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx(), eval(c.script));
        void* pointer = reinterpret_cast<void*>(0x1234);
        bool ok = true;
        std::string log = captureLog([&] { ok = jsval_to_opaque(cx(), v, &pointer); });
        EXPECT_FALSE(ok) << c.script;
        EXPECT_EQ(takeError(), c.error) << c.script;
        EXPECT_NE(log.find(std::string("Function: jsval_to_opaque\n") + c.error + "\n"), std::string::npos) << log;
        EXPECT_EQ(pointer, reinterpret_cast<void*>(0x1234)) << c.script;
    }
}

} // namespace
