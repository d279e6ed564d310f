#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "device/PlistBinary.h"
#include "device/PlistXML.h"
#include "device/PropertyList.h"

using namespace filetest;
using talvik2d::PlistBinary;
using talvik2d::PropertyList;
using talvik2d::Value;
using talvik2d::ValueMap;
using talvik2d::ValueVector;
using Format = PropertyList::Format;

namespace {

bool parseText(const std::string& bytes, Value& root) {
    return PropertyList::parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), root);
}

Value parsed(const std::string& bytes) {
    Value root;
    EXPECT_TRUE(parseText(bytes, root));
    return root;
}

std::string serialized(const Value& root, Format format) {
    std::string out;
    EXPECT_TRUE(PropertyList::serialize(root, format, out));
    return out;
}

// What the fixtures (written by an independent tool) hold, after the reading rules: integers cut to 32 bits,
// data and dates left out.
Value expectedSample() {
    ValueMap nestedDeep{{"deep", Value("yes")}};
    ValueVector list{Value(1), Value("two"), Value(3.25), Value(ValueVector{Value(true), Value(nestedDeep)}),
                     Value(ValueMap{})};
    ValueMap nested{
        {"list", Value(list)}, {"inner", Value(ValueMap{{"k", Value("v")}})}, {"none", Value(ValueVector{})}};
    return Value(ValueMap{
        {"name", Value("Talvik")},
        {"unicode", Value("h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80")},
        {"escaped", Value("a&b<c>d")},
        {"empty", Value("")},
        {"flag_on", Value(true)},
        {"flag_off", Value(false)},
        {"zero", Value(0)},
        {"byte", Value(255)},
        {"short", Value(256)},
        {"word", Value(65536)},
        {"neg", Value(-1)},
        {"min32", Value(INT32_MIN)},
        {"max32", Value(INT32_MAX)},
        {"wide", Value(5)},      // 2^40 + 5
        {"wide_neg", Value(-7)}, // -(2^40) - 7
        {"half", Value(1.5)},
        {"tenth", Value(-0.1)},
        {"huge", Value(1e300)},
        {"nested", Value(nested)},
        {"mixed", Value(ValueVector{Value("kept"), Value(7)})},
    });
}

TEST(PlistTest, FixturesOfBothFormsReadByTheConversionRules) {
    for (const char* name : {"sample-xml.plist", "sample-binary.plist"}) {
        Value root = parsed(readAll(fixture(std::string("plists/") + name)));
        EXPECT_EQ(root, expectedSample()) << name << root.getDescription();
        ASSERT_EQ(root.getType(), Value::Type::MAP);
        EXPECT_EQ(root.asValueMap().at("flag_on").getType(), Value::Type::BOOLEAN) << "a boolean, not the integer 1";
        EXPECT_EQ(root.asValueMap().at("half").getType(), Value::Type::DOUBLE);
    }
    for (const char* name : {"array-xml.plist", "array-binary.plist"}) {
        EXPECT_EQ(parsed(readAll(fixture(std::string("plists/") + name))),
                  Value(ValueVector{Value("first"), Value(2), Value(ValueMap{{"third", Value(3.0)}})}))
            << name;
    }
    Value counts = parsed(readAll(fixture("plists/counts-binary.plist")));
    ASSERT_EQ(counts.getType(), Value::Type::MAP);
    EXPECT_EQ(counts.asValueMap().at("long"), Value(std::string(300, 'x')));
    EXPECT_EQ(counts.asValueMap().at("list").asValueVector().size(), 40u);
    std::string accents;
    for (int i = 0; i < 20; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(counts.asValueMap().at("ulong"), Value(accents));
}

Value richValue() {
    std::string longText(70, 'y');
    ValueVector many;
    for (int i = 0; i < 300; ++i) many.push_back(Value(i * 1000 - 150000)); // more than 255 objects, wide offsets
    return Value(ValueMap{
        {"text", Value("plain")},
        {"unicode", Value("\xC3\xA5 \xE2\x82\xAC \xF0\x9F\x8E\xAE")},
        {"markup", Value("<a href=\"x\">&amp;</a>\r\n\ttab")},
        {"long", Value(longText)},
        {"empty", Value("")},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"ints", Value(ValueVector{Value(0), Value(255), Value(256), Value(65535), Value(65536), Value(-1),
                                   Value(INT32_MIN), Value(INT32_MAX)})},
        {"double", Value(0.1)},
        {"tiny", Value(5e-324)},
        {"many", Value(many)},
        {"deep",
         Value(ValueMap{{"a", Value(ValueVector{Value(ValueMap{{"b", Value(ValueVector{})}}), Value(ValueMap{})})}})},
        {"k\xC3\xABy", Value("unicode key")},
    });
}

TEST(PlistTest, RoundTripsInBothForms) {
    const Value value = richValue();
    for (Format format : {Format::XML, Format::Binary})
        EXPECT_EQ(parsed(serialized(value, format)), value) << (format == Format::XML ? "xml" : "binary");

    // Floats keep their kind in the binary form; the XML form has one kind of real and gives their exact value.
    const Value floats(ValueVector{Value(0.1f), Value(-3.5f), Value(1e30f)});
    EXPECT_EQ(parsed(serialized(floats, Format::Binary)), floats);
    EXPECT_EQ(parsed(serialized(floats, Format::XML)),
              Value(ValueVector{Value(double(0.1f)), Value(-3.5), Value(double(1e30f))}));

    // Non-finite reals survive both forms.
    Value special(ValueVector{Value(INFINITY), Value(-INFINITY), Value(NAN)});
    for (Format format : {Format::XML, Format::Binary}) {
        Value back = parsed(serialized(special, format));
        ASSERT_EQ(back.getType(), Value::Type::VECTOR);
        ASSERT_EQ(back.asValueVector().size(), 3u);
        EXPECT_TRUE(std::isinf(back.asValueVector()[0].asDouble()) && back.asValueVector()[0].asDouble() > 0);
        EXPECT_TRUE(std::isinf(back.asValueVector()[1].asDouble()) && back.asValueVector()[1].asDouble() < 0);
        EXPECT_TRUE(std::isnan(back.asValueVector()[2].asDouble()));
    }

    // A list large enough for 4-byte references and offsets.
    ValueVector large(70000, Value(1));
    EXPECT_EQ(parsed(serialized(Value(large), Format::Binary)), Value(large));
}

TEST(PlistTest, WritingLeavesOutWhatHasNoPropertyListForm) {
    talvik2d::IntKeyValueMap intKeys{{1, Value("x")}};
    Value mixed(ValueMap{{"string", Value("kept")},
                         {"byte", Value(static_cast<unsigned char>(3))},
                         {"none", Value()},
                         {"intkeys", Value(intKeys)},
                         {"badtext", Value(std::string("\xFF\xFE"))},
                         {std::string("bad\xC0key"), Value(1)},
                         {"list", Value(ValueVector{Value(), Value(1), Value(static_cast<unsigned char>(9))})}});
    Value expected(ValueMap{{"string", Value("kept")}, {"list", Value(ValueVector{Value(1)})}});
    for (Format format : {Format::XML, Format::Binary}) EXPECT_EQ(parsed(serialized(mixed, format)), expected);

    std::string out = "untouched";
    for (const Value& root : {Value(), Value(static_cast<unsigned char>(1)), Value(intKeys)})
        EXPECT_FALSE(PropertyList::serialize(root, Format::XML, out));
}

TEST(PlistTest, MalformedXmlFails) {
    const char* cases[] = {
        "",
        "   ",
        "not xml at all",
        "<plist><dict><key>a</key><string>b</string></dict>",             // unclosed
        "<plist><dict><key>a</key><string>b</dict></string></plist>",     // mismatched
        "<plist><dict><key>a</key></dict></plist>",                       // a key without its value
        "<plist><dict><string>b</string></dict></plist>",                 // a value without a key
        "<plist><dict><key>a</key><string>b</string>junk</dict></plist>", // stray text
        "<plist><array><integer>12x</integer></array></plist>",
        "<plist><integer></integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>", // beyond 64 bits
        "<plist><real>abc</real></plist>",
        "<plist><real></real></plist>",
        "<plist><unknown/></plist>",
        "<plist></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><string>a<b/>c</string></plist>",
        "<plist><key>a</key></plist>",
        "<plist><array><string>a</string></array></plist><extra/>",
    };
    for (const char* text : cases) {
        Value root(123);
        EXPECT_FALSE(parseText(text, root)) << text;
        EXPECT_EQ(root, Value(123)) << "left untouched: " << text;
    }

    std::string deep = "<plist>";
    for (int i = 0; i < 2000; ++i) deep += "<array>";
    Value root;
    EXPECT_FALSE(parseText(deep, root)) << "deep and unclosed";
}

TEST(PlistTest, LenientXmlForms) {
    struct Case {
        const char* text;
        Value expected;
    } cases[] = {
        {"<dict><key>a</key><integer> 0x10 </integer></dict>", Value(ValueMap{{"a", Value(16)}})},
        {"<plist><integer>-5</integer></plist>", Value(-5)},
        {"<plist><integer>4294967297</integer></plist>", Value(1)},
        {"<plist><string><![CDATA[<raw>]]> &amp; more</string></plist>", Value("<raw> & more")},
        {"<plist><array><!-- note --><true/><data>AAEC</data><date>2020-01-01T00:00:00Z</date></array></plist>",
         Value(ValueVector{Value(true)})},
        {"<plist><string/></plist>", Value("")},
        {"<plist><real>+infinity</real></plist>", Value(double(INFINITY))},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

// A binary list assembled object by object, so that each damage can be made on purpose.
struct RawList {
    std::vector<std::string> objects;
    size_t refSize = 1;
    size_t offsetSize = 1;
    uint64_t top = 0;
    uint64_t countOverride = 0;
    uint64_t tableOverride = 0;

    std::string build() const {
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const std::string& o : objects) {
            offsets.push_back(out.size());
            out += o;
        }
        uint64_t table = out.size();
        for (uint64_t offset : offsets) append(out, offset, offsetSize);
        out.append(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        append(out, countOverride ? countOverride : objects.size(), 8);
        append(out, top, 8);
        append(out, tableOverride ? tableOverride : table, 8);
        return out;
    }
    static void append(std::string& out, uint64_t value, size_t width) {
        for (size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
};

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(PlistTest, HandMadeBinaryObjects) {
    struct Case {
        const char* what;
        RawList list;
        Value expected;
    } cases[] = {
        {"a 4-byte real is a float", {{bytes({0x22, 0x3F, 0xC0, 0x00, 0x00})}}, Value(1.5f)},
        {"a 16-byte integer keeps its low word",
         {{bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9})}},
         Value(9)},
        {"a 4-byte integer above 2^31 wraps", {{bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFE})}}, Value(-2)},
        {"UTF-16 with a surrogate pair", {{bytes({0x62, 0xD8, 0x3D, 0xDE, 0x00})}}, Value("\xF0\x9F\x98\x80")},
        {"a lone surrogate becomes U+FFFD", {{bytes({0x61, 0xDC, 0x00})}}, Value("\xEF\xBF\xBD")},
        {"null, UID, set and data are left out",
         {{bytes({0xA4, 1, 2, 3, 4}), bytes({0x00}), bytes({0x80, 5}), bytes({0xC1, 1}), bytes({0x42, 1, 2})}},
         Value(ValueVector{})},
        {"a key that is no text leaves its entry out",
         {{bytes({0xD2, 1, 2, 3, 4}), bytes({0x10, 1}), bytes({0x51, 'k'}), bytes({0x09}), bytes({0x10, 7})}},
         Value(ValueMap{{"k", Value(7)}})},
        {"shared objects are read each time",
         {{bytes({0xA3, 1, 1, 1}), bytes({0x53, 'a', 'b', 'c'})}},
         Value(ValueVector{Value("abc"), Value("abc"), Value("abc")})},
    };
    for (const Case& c : cases) {
        Value root;
        std::string raw = c.list.build();
        EXPECT_TRUE(parseText(raw, root)) << c.what;
        EXPECT_EQ(root, c.expected) << c.what;
    }
}

TEST(PlistTest, MalformedBinaryFails) {
    const RawList valid{{bytes({0xA2, 1, 2}), bytes({0x51, 'a'}), bytes({0x10, 5})}};
    ASSERT_EQ(parsed(valid.build()), Value(ValueVector{Value("a"), Value(5)}));

    std::vector<std::pair<const char*, std::string>> cases;
    auto variant = [&](const char* what, auto change) {
        RawList list = valid;
        change(list);
        cases.emplace_back(what, list.build());
    };
    variant("offset size 0", [](RawList& l) { l.offsetSize = 0; });
    variant("reference size 9", [](RawList& l) { l.refSize = 9; });
    variant("top object out of range", [](RawList& l) { l.top = 3; });
    variant("no objects", [](RawList& l) {
        l.countOverride = 0;
        l.objects.clear();
    });
    variant("more objects than the table holds", [](RawList& l) { l.countOverride = 1000; });
    variant("table beyond the file", [](RawList& l) { l.tableOverride = 5000; });
    variant("table inside the header", [](RawList& l) { l.tableOverride = 4; });
    variant("reference out of range", [](RawList& l) { l.objects[0] = bytes({0xA2, 1, 7}); });
    variant("an array holding itself", [](RawList& l) { l.objects[0] = bytes({0xA2, 1, 0}); });
    variant("a cycle through a dictionary", [](RawList& l) {
        l.objects[0] = bytes({0xA1, 2});
        l.objects[2] = bytes({0xD1, 1, 0});
    });
    variant("string longer than the data", [](RawList& l) { l.objects[1] = bytes({0x5E, 'a'}); });
    variant("UTF-16 longer than the data", [](RawList& l) {
        l.objects[1] = bytes({0x6F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF});
    });
    variant("count marker that is no integer", [](RawList& l) { l.objects[0] = bytes({0xAF, 0x51, 1, 2}); });
    variant("integer of 32 bytes", [](RawList& l) { l.objects[2] = bytes({0x15, 1}); });
    variant("real of 2 bytes", [](RawList& l) { l.objects[2] = bytes({0x21, 1, 2}); });
    variant("truncated integer", [](RawList& l) { l.objects[2] = bytes({0x13, 1}); });
    variant("unknown marker", [](RawList& l) { l.objects[2] = bytes({0x70}); });
    variant("dictionary references past the data", [](RawList& l) { l.objects[0] = bytes({0xDF, 0x10, 0x40, 1}); });

    const std::string good = valid.build();
    cases.emplace_back("header only", "bplist00");
    cases.emplace_back("cut trailer", good.substr(0, good.size() - 1));
    std::string wrongOffset = good;
    wrongOffset[good.size() - 32 - 3] = 0x7F; // the first object's offset points into the table
    cases.emplace_back("object offset into the table", wrongOffset);

    for (const auto& c : cases) {
        Value root(123);
        EXPECT_FALSE(parseText(c.second, root)) << c.first;
        EXPECT_EQ(root, Value(123)) << c.first;
    }
}

TEST(PlistTest, HostileNestingAndSharingAreBounded) {
    // 600 arrays, each holding the next: deeper than the reader recurses.
    RawList deep;
    deep.refSize = 2;
    deep.offsetSize = 2;
    for (int i = 1; i < 600; ++i) deep.objects.push_back(bytes({0xA1, i >> 8, i & 0xFF}));
    deep.objects.push_back(bytes({0xA0}));
    Value root;
    EXPECT_FALSE(parseText(deep.build(), root));

    // 60 arrays each holding the next twice name 2^60 elements in a few hundred bytes.
    RawList wide;
    for (int i = 0; i < 60; ++i) wide.objects.push_back(i + 1 < 60 ? bytes({0xA2, i + 1, i + 1}) : bytes({0x10, 1}));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(parseText(wide.build(), root));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(PlistTest, BinaryWriterOutputIsStandard) {
    // A fixed small list, byte for byte as the format lays it out.
    std::string out = serialized(Value(ValueVector{Value("a"), Value(true), Value(-1)}), Format::Binary);
    std::string expected =
        "bplist00" + bytes({0xA3, 1, 2, 3, 0x51, 'a', 0x09, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    expected += bytes({8, 12, 14, 15}); // offset table
    expected += std::string(6, '\0') + bytes({1, 1});
    RawList::append(expected, 4, 8);  // objects
    RawList::append(expected, 0, 8);  // top
    RawList::append(expected, 24, 8); // table offset
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(PlistBinary::hasHeader(reinterpret_cast<const unsigned char*>(out.data()), out.size()));
}

} // namespace
