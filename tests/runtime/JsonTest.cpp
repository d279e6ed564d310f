#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "runtime/Json.h"

using talvik2d::JsonValue;
using talvik2d::parseJson;

namespace {

TEST(JsonTest, ValuesOfEveryKindAndMembersInTheirOrder) {
    JsonValue v;
    std::string error;
    ASSERT_TRUE(parseJson(R"( {"b":[1,-2,3.5,true,null,"t\u00e9\n"],"a":{"x":9007199254740993},
                               "big":18446744073709551615,"b":false} )",
                          &v, &error))
        << error;
    ASSERT_TRUE(v.isObject());
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v.members()[0].first, "b");
    EXPECT_EQ(v.members()[1].first, "a");
    const JsonValue* list = v.find("b"); // the first of two members of that name
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isArray());
    ASSERT_EQ(list->items().size(), 6u);
    EXPECT_EQ(list->items()[0].asInt64(), 1);
    EXPECT_EQ(list->items()[1].asInt64(), -2);
    EXPECT_FALSE(list->items()[2].isInteger());
    EXPECT_DOUBLE_EQ(list->items()[2].asDouble(), 3.5);
    EXPECT_TRUE(list->items()[3].asBool());
    EXPECT_TRUE(list->items()[4].isNull());
    EXPECT_EQ(list->items()[5].asString(), "t\xc3\xa9\n");
    EXPECT_EQ(v.find("a")->find("x")->asInt64(), 9007199254740993); // exact, past a double's integers
    EXPECT_FALSE(v.find("big")->isInteger());
    EXPECT_DOUBLE_EQ(v.find("big")->asDouble(), 18446744073709551615.0);
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(list->find("x"), nullptr);
    EXPECT_EQ(list->asString(), "");
    EXPECT_EQ(v.find("a")->asInt64(7), 7);

    ASSERT_TRUE(parseJson("\"a\\u0000b\"", &v));
    EXPECT_EQ(v.asString(), std::string("a\0b", 3));
}

TEST(JsonTest, MalformedDeepAndOverlongInputsAreRefused) {
    const std::string deepest(talvik2d::kJsonMaxDepth, '[');
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\" 1}", false},
        {"1 2", false},
        {std::string("[1]\0[2]", 7), false}, // nothing may hide behind a zero byte
        {std::string("\"a\0\"", 4), false},
        {"[1.5e-12345]", false},
        {"{\"a\":2E+12345}", false},
        {"{\"a\":\"1e123456\",\"b\":2E+12}", true}, // the long exponent is inside a string
        {"1e400", false},                           // too big for a double
        {deepest + std::string(talvik2d::kJsonMaxDepth, ']'), true},
        {"[" + deepest + std::string(talvik2d::kJsonMaxDepth + 1, ']'), false},
        {std::string(200000, '['), false},
        {"  7  ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.substr(0, 40));
        JsonValue v = JsonValue::integer(1);
        std::string error;
        EXPECT_EQ(parseJson(c.first, &v, &error), c.second);
        if (!c.second) {
            EXPECT_TRUE(v.isNull());
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(JsonTest, AHandshakeReplyFoundByFuzzingParses) {
    // Every ordinary Socket.IO 1.x reply once hit undefined behaviour inside the parser underneath.
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/json/socketio-1.bin", std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = body.find('{');
    ASSERT_NE(open, std::string::npos);
    JsonValue v;
    ASSERT_TRUE(parseJson(body.substr(open), &v));
    EXPECT_EQ(v.find("sid")->asString(), "ab-cd");
    EXPECT_EQ(v.find("pingTimeout")->asInt64(), 60000);
    EXPECT_EQ(v.find("upgrades")->items()[0].asString(), "websocket");
}

TEST(JsonTest, StringsAreEscapedForEachStyle) {
    struct Case {
        std::string text;
        std::string plain;
        std::string scriptSource; // raw line feeds, line separators escaped
    };
    const std::vector<Case> cases = {
        {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
        {"l1\nl2\r\t", R"("l1\nl2\r\t")", "\"l1\nl2\\r\\t\""},
        {std::string("n\0\x1f\b\f", 5), R"("n\u0000\u001f\b\f")", R"("n\u0000\u001f\b\f")"},
        {"s\xe2\x80\xa8"
         "e\xe2\x80\xa9",
         "\"s\xe2\x80\xa8"
         "e\xe2\x80\xa9\"",
         R"("s\u2028e\u2029")"},
        {"\xe2\x80", "\"\xe2\x80\"", "\"\xe2\x80\""}, // a cut sequence passes as it came
        {"t\xc3\xa9/", "\"t\xc3\xa9/\"", "\"t\xc3\xa9/\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        std::string plain;
        talvik2d::appendJsonString(plain, c.text);
        EXPECT_EQ(plain, c.plain);
        std::string source;
        talvik2d::appendJsonString(source, c.text, talvik2d::JsonStringStyle{true, true});
        EXPECT_EQ(source, c.scriptSource);
        JsonValue back;
        ASSERT_TRUE(parseJson(plain, &back));
        EXPECT_EQ(back.asString(), c.text);
    }
}

TEST(JsonTest, WrittenValuesReadBackTheSame) {
    JsonValue v;
    ASSERT_TRUE(parseJson(R"({"a":[1,-2.5,true,null,"x\u0001"],"b":{},"c":[],"d":{"e":9007199254740993}})", &v));
    EXPECT_EQ(talvik2d::writeJson(v), R"({"a":[1,-2.5,true,null,"x\u0001"],"b":{},"c":[],"d":{"e":9007199254740993}})");
    EXPECT_EQ(talvik2d::writeJson(v, 2),
              "{\n  \"a\": [\n    1,\n    -2.5,\n    true,\n    null,\n    \"x\\u0001\"\n  ],\n"
              "  \"b\": {},\n  \"c\": [],\n  \"d\": {\n    \"e\": 9007199254740993\n  }\n}");
    for (int indent : {0, 4}) {
        JsonValue back;
        ASSERT_TRUE(parseJson(talvik2d::writeJson(v, indent), &back));
        EXPECT_EQ(talvik2d::writeJson(back), talvik2d::writeJson(v));
    }
    // A double keeps every bit through the text; JSON has no spelling for the non-finite ones.
    JsonValue list(JsonValue::Type::ARRAY);
    list.mutableItems() = {JsonValue::number(0.1), JsonValue::number(std::numeric_limits<double>::infinity()),
                           JsonValue::number(std::nan(""))};
    JsonValue back;
    ASSERT_TRUE(parseJson(talvik2d::writeJson(list), &back));
    EXPECT_EQ(back.items()[0].asDouble(), 0.1);
    EXPECT_TRUE(back.items()[1].isNull());
    EXPECT_TRUE(back.items()[2].isNull());
}

} // namespace
