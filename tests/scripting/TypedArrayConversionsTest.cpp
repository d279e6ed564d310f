// Typed arrays and array-buffer views from script values.
#include "ScriptTestFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class TypedArrayConversions : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        startHost();
    }
};

TEST_F(TypedArrayConversions, ElementsOfTheExpectedType) {
    struct Case {
        const char* script;
        JS::Scalar::Type type;
        const char* error; // null: converts
        std::vector<float> floats;
        std::vector<int32_t> ints;
    } cases[] = {
        {"new Float32Array([1.5, -2, 3])", JS::Scalar::Float32, nullptr, {1.5f, -2.f, 3.f}, {}},
        {"[0.25, '4']", JS::Scalar::Float32, nullptr, {0.25f, 4.f}, {}},
        {"new Int32Array([7, -8])", JS::Scalar::Int32, nullptr, {}, {7, -8}},
        {"[3.9, -3.9, 3e10]", JS::Scalar::Int32, nullptr, {}, {3, -3, 2147483647}},
        {"new Int32Array(2)", JS::Scalar::Float32, "TypedArray type different than expected type", {}, {}},
        {"new Float64Array(2)", JS::Scalar::Float64, "Unsupported typedarray type", {}, {}},
        {"[1, 2]", JS::Scalar::Uint8, "Unsupported typedarray type", {}, {}},
        {"new DataView(new ArrayBuffer(8))", JS::Scalar::Float32, "Object shall be a TypedArray or Sequence", {}, {}},
        {"({length: 2})", JS::Scalar::Float32, "Object shall be a TypedArray or Sequence", {}, {}},
        {"null", JS::Scalar::Float32, "Error converting value to object", {}, {}},
        {"undefined", JS::Scalar::Int32, "Error converting value to object", {}, {}},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx());
        ASSERT_TRUE(core()->evalString(c.script, &v)) << c.script;
        size_t count = 99;
        void* data = nullptr;
        std::vector<uint8_t> sequence;
        bool ok = false;
        captureLog([&] { ok = JSB_jsval_typedarray_to_dataptr(cx(), v, &count, &data, c.type, &sequence); });
        if (c.error) {
            EXPECT_FALSE(ok) << c.script;
            EXPECT_EQ(takeError(), c.error) << c.script;
            continue;
        }
        ASSERT_TRUE(ok) << c.script;
        size_t expected = c.type == JS::Scalar::Float32 ? c.floats.size() : c.ints.size();
        ASSERT_EQ(count, expected) << c.script;
        if (c.type == JS::Scalar::Float32)
            EXPECT_EQ(std::memcmp(data, c.floats.data(), count * sizeof(float)), 0) << c.script;
        else
            EXPECT_EQ(std::memcmp(data, c.ints.data(), count * sizeof(int32_t)), 0) << c.script;
    }
}

TEST_F(TypedArrayConversions, ViewsGiveTheirBytes) {
    struct Case {
        const char* script;
        const char* error;
        size_t bytes;
    } cases[] = {
        {"new Uint16Array([1, 2, 3])", nullptr, 6},
        {"new Float64Array(2)", nullptr, 16},
        {"new DataView(new ArrayBuffer(10), 2, 5)", nullptr, 5},
        {"new Uint8Array(new ArrayBuffer(16), 12)", nullptr, 4},
        {"[1, 2, 3]", "Not an ArrayBufferView object", 0},
        {"new ArrayBuffer(8)", "Not an ArrayBufferView object", 0},
        {"7", "Not an ArrayBufferView object", 0},
        {"null", "Error converting value to object", 0},
    };
    for (const Case& c : cases) {
        JS::RootedValue v(cx());
        ASSERT_TRUE(core()->evalString(c.script, &v)) << c.script;
        size_t count = 99;
        void* data = nullptr;
        bool ok = false;
        std::string log = captureLog([&] { ok = JSB_get_arraybufferview_dataptr(cx(), v, &count, &data); });
        if (c.error) {
            EXPECT_FALSE(ok) << c.script;
            EXPECT_EQ(takeError(), c.error) << c.script;
            EXPECT_NE(log.find("Function: JSB_get_arraybufferview_dataptr\n"), std::string::npos) << log;
            continue;
        }
        ASSERT_TRUE(ok) << c.script;
        EXPECT_EQ(count, c.bytes) << c.script;
        EXPECT_NE(data, nullptr) << c.script;
    }
    // The pointer is the view's own storage, past its offset.
    JS::RootedValue v(cx());
    ASSERT_TRUE(
        core()->evalString("var buffer = new Uint8Array([1, 2, 3, 4, 5, 6]); new Uint8Array(buffer.buffer, 4)", &v));
    size_t count = 0;
    void* data = nullptr;
    ASSERT_TRUE(JSB_get_arraybufferview_dataptr(cx(), v, &count, &data));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 5);
    static_cast<uint8_t*>(data)[1] = 42;
    EXPECT_EQ(evalToInt("buffer[5]"), 42);
}

} // namespace
