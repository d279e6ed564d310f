// The binary JSON container written by the test kit's writer (stored and deflated) and damaged in every
// way its header allows; the JSON value helper; the localization table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "runtime/Json.h"
#include "support/BinaryJsonWriter.h"
#include "support/RawSlotBuilder.h"

using namespace talvik2d;
using Node_ = BinaryJsonNode;

namespace {

const char* const kDocument = R"({"name":"panel","visible":true,"hidden":false,"count":3,"none":null,"label":"null",
  "size":{"width":40.5,"height":0},"items":["a",7,{"kind":"x"}],"flags":[true,false]})";

JsonValue parsed(const char* text) {
    JsonValue v;
    EXPECT_TRUE(parseJson(text, &v)) << text;
    return v;
}

// Walks a loaded container back into text: "name=type:value" per node, children in braces.
std::string dump(const BinaryJsonNode* node, BinaryJsonLoader* loader) {
    std::string out = std::string(Node_::getName(node, loader)) + "=" + std::to_string(Node_::getType(node, loader));
    const int type = Node_::getType(node, loader);
    if (type == Node_::kObject || type == Node_::kArray) {
        out += "{";
        for (int i = 0; i < Node_::getChildCount(node, loader); ++i) {
            if (i) out += ",";
            out += dump(Node_::getChild(node, i, loader), loader);
        }
        out += "}";
    } else {
        out += std::string(":") + Node_::getValue(node, loader);
    }
    return out;
}

TEST(EditorBinaryJson, ReadsStoredAndDeflatedContainers) {
    const JsonValue document = parsed(kDocument);
    const std::string expected = "=3{name=5:panel,visible=2:1,hidden=1:0,count=6:3,none=0:null,label=5:,"
                                 "size=3{width=6:40.5,height=6:0},items=4{=5:a,=6:7,=3{kind=5:x}},flags=4{=2:1,=1:0}}";
    for (bool compress : {false, true}) {
        const std::vector<uint8_t> bytes = binaryjson::write(document, compress);
        BinaryJsonLoader loader;
        ASSERT_TRUE(loader.load(bytes.data(), bytes.size())) << compress;
        EXPECT_EQ(dump(loader.getRootNode(), &loader), expected) << compress;
        // The "null" text of a string stays blanked; a second load keeps the first body.
        EXPECT_TRUE(loader.load(nullptr, 0));
        EXPECT_EQ(dump(loader.getRootNode(), &loader), expected);
    }
}

TEST(EditorBinaryJson, BooleansAreFalseOnlyForALeadingZero) {
    const std::vector<uint8_t> bytes = binaryjson::write(parsed(R"({"a":true,"b":true,"c":true})"), false);
    // The writer stores "1"; other texts are rewritten in place in the stored body.
    std::vector<uint8_t> edited = bytes;
    const uint32_t pool = binaryjson::get32(edited, binaryjson::kStringPoolAt);
    std::string body(edited.begin() + binaryjson::kHeaderSize, edited.end());
    struct Case {
        const char* text;
        int type;
    } cases[] = {{"0", Node_::kFalse}, {"", Node_::kTrue}, {"f", Node_::kTrue}};
    for (const Case& k : cases) {
        std::vector<uint8_t> copy = edited;
        // The first value text "1" after the names is overwritten with a one-character (or empty) text.
        const size_t at = body.find(std::string("\0"
                                                "1"
                                                "\0",
                                                3),
                                    pool);
        ASSERT_NE(at, std::string::npos);
        copy[binaryjson::kHeaderSize + at + 1] = k.text[0] ? static_cast<uint8_t>(k.text[0]) : 0;
        BinaryJsonLoader loader;
        ASSERT_TRUE(loader.load(copy.data(), copy.size()));
        const BinaryJsonNode* a = Node_::getChild(loader.getRootNode(), 0, &loader);
        EXPECT_EQ(Node_::getType(a, &loader), k.type) << "'" << k.text << "'";
    }
}

TEST(EditorBinaryJson, RefusesDamagedHeadersAndBodies) {
    const std::vector<uint8_t> good = binaryjson::write(parsed(kDocument), true);
    const std::vector<uint8_t> stored = binaryjson::write(parsed(kDocument), false);
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        binaryjson::put32(bytes, at, value);
        return bytes;
    };
    const uint32_t body = binaryjson::get32(good, binaryjson::kBodySizeAt);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 87)},
        {"huge body", with(good, binaryjson::kBodySizeAt, 0xFFFFFFF0u)},
        {"body one byte larger than it inflates to", with(good, binaryjson::kBodySizeAt, body + 1)},
        {"more than deflate can pack into the stream", with(good, binaryjson::kBodySizeAt, 64u << 20)},
        {"body one byte smaller", with(good, binaryjson::kBodySizeAt, body - 1)},
        {"stream past the data", with(good, binaryjson::kCompressedSizeAt, 0x7FFFFFFFu)},
        {"stored body past the data", with(stored, binaryjson::kBodySizeAt, body + 100)},
        {"node pool outside", with(good, binaryjson::kNodePoolAt, body)},
        {"string pool outside", with(good, binaryjson::kStringPoolAt, body + 1)},
        {"attribute pool outside", with(good, binaryjson::kAttributePoolAt, 0xFFFFFFFFu)},
        {"deflated stream damaged",
         [&] {
             std::vector<uint8_t> b = good;
             b[binaryjson::kHeaderSize + 2] ^= 0xFF;
             b[binaryjson::kHeaderSize + 3] ^= 0xFF;
             return b;
         }()},
    };
    for (const Case& k : cases) {
        BinaryJsonLoader loader;
        EXPECT_FALSE(loader.load(k.bytes.data(), k.bytes.size())) << k.what;
        EXPECT_EQ(loader.getRootNode(), nullptr) << k.what;
    }
    for (size_t length = 0; length < stored.size(); ++length) {
        BinaryJsonLoader loader;
        EXPECT_FALSE(loader.load(stored.data(), length)) << length;
    }
}

TEST(EditorBinaryJson, AccessorsCheckEveryIndexAndOffset) {
    std::vector<uint8_t> bytes = binaryjson::write(parsed(R"({"a":"x","b":{"c":1}})"), false);
    const uint32_t nodePool = binaryjson::get32(bytes, binaryjson::kNodePoolAt);
    const size_t rootAt = binaryjson::kHeaderSize + nodePool;
    // Record fields: object index, attribute index, child count, value offset, children offset.
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> value;
    } cases[] = {{"object index past the descriptors", 0, {0xFF, 0x7F}},
                 {"child count past the pool", 4, {0xFF}},
                 {"children far away", 12, {0xF0, 0xFF, 0xFF, 0x7F}},
                 {"value far away", 8, {0xF0, 0xFF, 0xFF, 0xFF}}};
    for (const Case& k : cases) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + rootAt + k.offset, k.value.data(), k.value.size());
        BinaryJsonLoader loader;
        ASSERT_TRUE(loader.load(damaged.data(), damaged.size())) << k.what;
        const BinaryJsonNode* root = loader.getRootNode();
        // Whatever the record says, the walk stays inside the body: names and values are text or "".
        (void)dump(root, &loader);
        for (int i = -1; i < 300; ++i) {
            const BinaryJsonNode* child = Node_::getChild(root, i, &loader);
            if (child) {
                EXPECT_NE(Node_::getName(child, &loader), nullptr);
            }
        }
    }
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
    const BinaryJsonNode* root = loader.getRootNode();
    EXPECT_EQ(Node_::getChild(root, 2, &loader), nullptr);
    EXPECT_EQ(Node_::getChild(root, -1, &loader), nullptr);
    const auto* outside = reinterpret_cast<const BinaryJsonNode*>(bytes.data());
    EXPECT_STREQ(Node_::getName(outside, &loader), "");
    EXPECT_STREQ(Node_::getValue(outside, &loader), "");
    EXPECT_EQ(Node_::getChildren(outside, &loader), nullptr);
    BinaryJsonLoader empty;
    EXPECT_EQ(empty.getRootNode(), nullptr);
    EXPECT_STREQ(Node_::getName(root, &empty), "");
}

TEST(EditorJsonValueHelper, GivesTheDefaultForMissingNullAndMistypedMembers) {
    const JsonValue doc = parsed(R"({"i":7,"f":2.5,"t":true,"one":1,"s":"text","n":null,"big":1e12,
                                     "arr":[1.5,"x",null],"obj":{"k":1},"twice":1,"twice":2})");
    JsonValueHelper* h = JsonValueHelper::getInstance();
    const JsonValue none;
    EXPECT_EQ(h->getInt(doc, "i", -1), 7);
    EXPECT_EQ(h->getInt(doc, "n", -1), -1);
    EXPECT_EQ(h->getInt(doc, "missing", -1), -1);
    EXPECT_EQ(h->getInt(doc, "s", -1), -1);
    EXPECT_EQ(h->getInt(doc, "f", -1), -1);
    EXPECT_EQ(h->getInt(doc, "big", -1), -1);
    EXPECT_EQ(h->getInt(none, "i", -1), -1);
    EXPECT_EQ(h->getInt(doc, "twice", 0), 1);
    EXPECT_EQ(h->getFloat(doc, "f", 0), 2.5f);
    EXPECT_EQ(h->getFloat(doc, "i", 0), 7.0f);
    EXPECT_EQ(h->getFloat(doc, "s", 9), 9.0f);
    EXPECT_TRUE(h->getBool(doc, "t", false));
    EXPECT_FALSE(h->getBool(doc, "one", true));
    EXPECT_FALSE(h->getBool(doc, "s", true));
    EXPECT_TRUE(h->getBool(doc, "missing", true));
    EXPECT_TRUE(h->getBool(doc, "n", true));
    EXPECT_STREQ(h->getString(doc, "s", "d"), "text");
    EXPECT_EQ(h->getString(doc, "missing", nullptr), nullptr);
    EXPECT_STREQ(h->getString(doc, "i", "d"), "d");
    EXPECT_EQ(h->getArraySize(doc, "arr", -1), 3);
    EXPECT_EQ(h->getArraySize(doc, "obj", -1), -1);
    EXPECT_EQ(h->getFloatAt(doc, "arr", 0, -1), 1.5f);
    EXPECT_EQ(h->getFloatAt(doc, "arr", 1, -1), -1.0f);
    EXPECT_EQ(h->getFloatAt(doc, "arr", 2, -1), -1.0f);
    EXPECT_EQ(h->getFloatAt(doc, "arr", 3, -1), -1.0f);
    EXPECT_STREQ(h->getStringAt(doc, "arr", 1, "d"), "x");
    EXPECT_STREQ(h->getStringAt(doc, "arr", 0, "d"), "d");
    EXPECT_TRUE(h->hasMember(doc, "n"));
    EXPECT_FALSE(h->hasMember(none, "n"));
    EXPECT_FALSE(h->hasMember(doc.find("arr") ? *doc.find("arr") : none, "n"));
    EXPECT_FALSE(h->hasElement(parsed("[]"), 0));
    EXPECT_FALSE(h->hasElement(doc, 0));
    EXPECT_FALSE(h->hasElement(*doc.find("arr"), 0x80000000u));
    EXPECT_TRUE(h->hasElement(*doc.find("arr"), 2));
    EXPECT_TRUE(h->getMember(doc, "missing").isNull());
    EXPECT_EQ(h->getArrayElement(doc, "arr", 1).asString(), "x");
    EXPECT_TRUE(h->getElement(doc, 0).isNull());
}

TEST(EditorJsonParsing, RefusesNumbersWithLongExponents) {
    JsonValue v;
    EXPECT_TRUE(parseJson("[1e300]", &v));
    EXPECT_TRUE(parseJson("[1.5E-0001]", &v));
    EXPECT_FALSE(parseJson("[1e99999]", &v));
    EXPECT_FALSE(parseJson("[1.5E-000001]", &v));
}

// Rows of key and text, written slot by slot.
std::vector<uint8_t> table(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<rawslot::Table> entries;
    for (const auto& [key, text] : rows) entries.push_back(rawslot::Table().string(0, key).string(1, text));
    return rawslot::finish(rawslot::Table().tables(0, entries));
}

TEST(EditorLocalization, LooksTextsUpAndRefusesUnreadableTables) {
    talvikstudio::ILocalizationManager* manager = talvikstudio::currentLocalizationManager();
    ASSERT_EQ(manager, talvikstudio::BinLocalizationManager::getInstance());
    auto* bin = talvikstudio::BinLocalizationManager::getInstance();
    EXPECT_EQ(manager->getLocalizedText("hello"), "hello");
    const std::vector<uint8_t> rows = table({{"hello", "hei"}, {"", "skipped"}, {"bye", "moi"}, {"hello", "terve"}});
    const std::string path = testkit::testOutputDir() + "/localization.bin";
    editortest::writeFile(path, rows.data(), rows.size());
    ASSERT_TRUE(manager->loadLocalizationTable(path));
    EXPECT_EQ(manager->getLocalizedText("hello"), "terve"); // the later row wins
    EXPECT_EQ(manager->getLocalizedText("bye"), "moi");
    EXPECT_EQ(manager->getLocalizedText(""), "");
    EXPECT_EQ(manager->getLocalizedText("other"), "other");

    EXPECT_FALSE(manager->loadLocalizationTable(path + ".missing"));
    EXPECT_EQ(manager->getLocalizedText("hello"), "hello"); // a failed load empties the table
    const std::vector<uint8_t> none = table({});
    EXPECT_FALSE(bin->loadLocalizationData(none.data(), none.size()));
    // Every prefix short of the last string's end is refused (the padding after it is never read).
    size_t shortest = rows.size();
    while (bin->loadLocalizationData(rows.data(), shortest - 1)) --shortest;
    EXPECT_GE(shortest + 3, rows.size());
    for (size_t length = 0; length < shortest; ++length) {
        ASSERT_TRUE(bin->loadLocalizationData(rows.data(), rows.size()));
        EXPECT_FALSE(bin->loadLocalizationData(rows.data(), length)) << length;
        EXPECT_EQ(manager->getLocalizedText("bye"), "bye") << length;
    }
    // Rows whose key slot holds a number are refused whole.
    const std::vector<uint8_t> wrong =
        rawslot::finish(rawslot::Table().tables(0, {rawslot::Table().scalar<int32_t>(0, 0x7ffffff0)}));
    EXPECT_FALSE(bin->loadLocalizationData(wrong.data(), wrong.size()));
}

} // namespace
