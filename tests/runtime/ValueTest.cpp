#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "runtime/Value.h"

using namespace talvik2d;
using Type = Value::Type;

namespace {

ValueMap sampleMap() {
    ValueMap m;
    m["a"] = 1;
    m["list"] = ValueVector{Value(1), Value("two"), Value(3.5)};
    IntKeyValueMap ik;
    ik[7] = true;
    m["ik"] = std::move(ik);
    return m;
}

struct ReadCase {
    const char* name;
    Value value;
    unsigned char byte;
    int integer;
    float flt;
    double dbl;
    bool boolean;
    std::string text;
};

TEST(ValueRead, ConversionsByStoredKind) {
    const ReadCase cases[] = {
        {"byte", Value(static_cast<unsigned char>(65)), 65, 65, 65.0f, 65.0, true, "A"},
        {"zero byte", Value(static_cast<unsigned char>(0)), 0, 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"int", Value(300), 44, 300, 300.0f, 300.0, true, "300"},
        {"negative int", Value(-1), 255, -1, -1.0f, -1.0, true, "-1"},
        {"float", Value(1.5f), 1, 1, 1.5f, 1.5, true, "1.5000000"},
        {"negative float", Value(-3.7f), 253, -3, -3.7f, static_cast<double>(-3.7f), true, "-3.7000000"},
        {"double", Value(1.5), 1, 1, 1.5f, 1.5, true, "1.5000000000000000"},
        {"double zero", Value(0.0), 0, 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"double above int range", Value(3e10), 255, INT_MAX, 3e10f, 3e10, true, "30000000000.0000000000000000"},
        {"double below int range", Value(-3e10), 0, INT_MIN, -3e10f, -3e10, true, "-30000000000.0000000000000000"},
        {"true", Value(true), 1, 1, 1.0f, 1.0, true, "true"},
        {"false", Value(false), 0, 0, 0.0f, 0.0, false, "false"},
        {"digits then letters", Value("12abc"), 12, 12, 12.0f, 12.0, true, "12abc"},
        {"letters", Value("abc"), 0, 0, 0.0f, 0.0, true, "abc"},
        {"string 300", Value(std::string("300")), 44, 300, 300.0f, 300.0, true, "300"},
        {"long decimals", Value("3.14159265358"), 3, 3, 3.1415926f, 3.1415926, true, "3.14159265358"},
        {"string 0", Value("0"), 0, 0, 0.0f, 0.0, false, "0"},
        {"string false", Value("false"), 0, 0, 0.0f, 0.0, false, "false"},
        {"string FALSE", Value("FALSE"), 0, 0, 0.0f, 0.0, true, "FALSE"},
        {"string no", Value("no"), 0, 0, 0.0f, 0.0, true, "no"},
        {"string 00", Value("00"), 0, 0, 0.0f, 0.0, true, "00"},
        {"empty string", Value(""), 0, 0, 0.0f, 0.0, true, ""},
        {"null text", Value(static_cast<const char*>(nullptr)), 0, 0, 0.0f, 0.0, true, ""},
        {"none", Value(), 0, 0, 0.0f, 0.0, false, ""},
        {"vector", Value(ValueVector{Value(5)}), 0, 0, 0.0f, 0.0, false, ""},
        {"map", Value(sampleMap()), 0, 0, 0.0f, 0.0, false, ""},
        {"int-key map", Value(IntKeyValueMap{{1, Value(9)}}), 0, 0, 0.0f, 0.0, false, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asByte(), c.byte);
        EXPECT_EQ(c.value.asInt(), c.integer);
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.flt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.dbl);
        EXPECT_EQ(c.value.asBool(), c.boolean);
        EXPECT_EQ(c.value.asString(), c.text);
    }
}

TEST(ValueRead, NanTruncatesToZero) {
    const Value v(std::nan(""));
    EXPECT_EQ(v.asInt(), 0);
    EXPECT_EQ(v.asByte(), 0);
    EXPECT_TRUE(v.asBool());
    EXPECT_EQ(Value(std::nanf("")).asInt(), 0);
}

TEST(ValueConstruct, KindsAndDeepCopies) {
    EXPECT_EQ(Value().getType(), Type::NONE);
    EXPECT_EQ(Value(static_cast<unsigned char>(1)).getType(), Type::BYTE);
    EXPECT_EQ(Value(1).getType(), Type::INTEGER);
    EXPECT_EQ(Value(1.0f).getType(), Type::FLOAT);
    EXPECT_EQ(Value(1.0).getType(), Type::DOUBLE);
    EXPECT_EQ(Value(false).getType(), Type::BOOLEAN);
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).getType(), Type::STRING);

    ValueVector vec{Value(1), Value(2)};
    Value fromVec(vec);
    ASSERT_EQ(fromVec.getType(), Type::VECTOR);
    vec.push_back(Value(3));
    EXPECT_EQ(fromVec.asValueVector().size(), 2u);

    ValueMap map = sampleMap();
    Value copied(map);
    EXPECT_EQ(copied.asValueMap(), map);
    EXPECT_EQ(map.size(), 3u);
    Value taken(std::move(map));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(taken.getType(), Type::MAP);
    EXPECT_EQ(taken, copied);
}

TEST(ValueAssign, CopyReplacesKindAndKeepsLoadFactor) {
    Value src(sampleMap());
    src.asValueMap().max_load_factor(0.5f);
    Value dst("to be freed");
    dst = src;
    ASSERT_EQ(dst.getType(), Type::MAP);
    EXPECT_EQ(dst, src);
    EXPECT_NE(&dst.asValueMap(), &src.asValueMap());
    EXPECT_FLOAT_EQ(dst.asValueMap().max_load_factor(), 0.5f);
    dst.asValueMap()["a"] = 2;
    EXPECT_EQ(src.asValueMap().at("a").asInt(), 1);

    Value copyConstructed(src);
    EXPECT_EQ(copyConstructed, src);

    const ValueMap* before = &dst.asValueMap();
    dst = dst;
    EXPECT_EQ(&dst.asValueMap(), before);
    dst = dst.asValueMap(); // its own container: nothing happens
    EXPECT_EQ(&dst.asValueMap(), before);
    EXPECT_EQ(dst.asValueMap().at("a").asInt(), 2);
}

TEST(ValueAssign, MoveTakesPayloadAndLeavesNone) {
    Value src(sampleMap());
    const ValueMap* payload = &src.asValueMap();
    Value dst(42);
    dst = std::move(src);
    EXPECT_EQ(src.getType(), Type::NONE);
    EXPECT_EQ(&dst.asValueMap(), payload);

    Value constructed(std::move(dst));
    EXPECT_TRUE(dst.isNull());
    EXPECT_EQ(&constructed.asValueMap(), payload);

    constructed = std::move(constructed);
    EXPECT_EQ(&constructed.asValueMap(), payload);
}

TEST(ValueAssign, ScalarsReplaceStringsAndContainers) {
    Value v("text");
    v = 7;
    EXPECT_EQ(v.getType(), Type::INTEGER);
    EXPECT_EQ(v.asInt(), 7);
    v = 2.5f;
    EXPECT_EQ(v.getType(), Type::FLOAT);
    v = 2.5;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    v = static_cast<unsigned char>(9);
    EXPECT_EQ(v.getType(), Type::BYTE);
    v = ValueVector{Value(1)};
    v = true;
    EXPECT_EQ(v.getType(), Type::BOOLEAN);
    EXPECT_TRUE(v.asBool());
    v = "again";
    EXPECT_EQ(v.asString(), "again");
    v = std::string("and again");
    EXPECT_EQ(v.asString(), "and again");
    v.clear();
    EXPECT_TRUE(v.isNull());
}

TEST(ValueAssign, ResetGivesEmptyPayloadOnlyOnKindChange) {
    Value v(ValueVector{Value(1)});
    v.reset(Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 1u);
    v.reset(Type::INT_KEY_MAP);
    EXPECT_TRUE(v.asIntKeyMap().empty());
    v.reset(Type::STRING);
    EXPECT_EQ(v.asString(), "");
    v.reset(Type::INTEGER);
    EXPECT_EQ(v.asInt(), 0);
}

// Assigning a value from inside its own container: the source must survive until it has been copied or taken.
TEST(ValueAssign, SourceNestedInsideTarget) {
    Value tree(ValueVector{Value(sampleMap()), Value(ValueVector{Value(1), Value(2)}), Value(5)});
    Value expectedMap(sampleMap());

    Value a = tree;
    a = a.asValueVector()[0];
    EXPECT_EQ(a, expectedMap);

    Value b = tree;
    b = std::move(b.asValueVector()[0]);
    EXPECT_EQ(b, expectedMap);

    Value c = tree;
    c = c.asValueVector()[1].asValueVector();
    EXPECT_EQ(c, Value(ValueVector{Value(1), Value(2)}));

    Value d = tree;
    d = std::move(d.asValueVector()[1].asValueVector());
    EXPECT_EQ(d, Value(ValueVector{Value(1), Value(2)}));

    Value e = tree;
    e = e.asValueVector()[2];
    EXPECT_EQ(e, Value(5));

    Value f(sampleMap());
    f = f.asValueMap()["ik"].asIntKeyMap();
    ASSERT_EQ(f.getType(), Type::INT_KEY_MAP);
    EXPECT_TRUE(f.asIntKeyMap().at(7).asBool());
}

TEST(ValueEquality, KindMattersAndContainersCompareDeeply) {
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_EQ(Value(), Value::Null);
    EXPECT_EQ(Value(sampleMap()), Value(sampleMap()));
    Value changed(sampleMap());
    changed.asValueMap()["list"].asValueVector()[1] = "three";
    EXPECT_NE(changed, Value(sampleMap()));
}

TEST(ValueDescription, IndentedTextOfNestedValues) {
    struct Case {
        const char* name;
        Value value;
        std::string text;
    };
    const Case cases[] = {
        {"scalar", Value(5), "\n5\n"},
        {"none", Value(), "\n\n"},
        {"map", Value(ValueMap{{"a", Value(1)}}), "\n{\n\ta: 1\n}\n"},
        {"vector", Value(ValueVector{Value(1), Value(2)}), "\n[\n\t0: 1\n\t1: 2\n]\n"},
        {"int-key map", Value(IntKeyValueMap{{7, Value("s")}}), "\n{\n\t7: s\n}\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
        {"nested", Value(ValueVector{Value(ValueVector{Value(true)}), Value(ValueMap{{"k", Value("x")}})}),
         "\n[\n\t0: \n\t[\n\t\t0: true\n\t]\n\t1: \n\t{\n\t\tk: x\n\t}\n]\n"},
        {"deeper", Value(ValueMap{{"m", Value(ValueMap{{"v", Value(ValueVector{Value(1.5f)})}})}}),
         "\n{\n\tm: \n\t{\n\t\tv: \n\t\t[\n\t\t\t0: 1.5000000\n\t\t]\n\t}\n}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.getDescription(), c.text) << c.name;
}

} // namespace
