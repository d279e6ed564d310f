#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
        {"1e400", false},                              // too big for a double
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

} // namespace
