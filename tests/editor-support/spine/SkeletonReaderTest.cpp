#include <cmath>
#include <cstring>
#include <string>

#include "tests/editor-support/spine/SkeletonTestSupport.h"

using namespace skeletontest;

namespace skeleton_reader_test {

// Four bones, one of each attachment kind, an IK chain, events and every timeline kind.
const char* const kHero = R"({
  "skeleton": {"hash": "h1", "spine": "2.1", "width": 100, "height": 200},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "x": 10, "y": 20, "rotation": 90, "length": 30},
    {"name": "knee", "parent": "hip", "x": 30, "length": 25, "scaleX": 2, "inheritScale": 0},
    {"name": "target", "parent": "root", "x": 40, "y": -5, "flipY": 1}
  ],
  "ik": [{"name": "leg", "bones": ["hip", "knee"], "target": "target", "bendPositive": false, "mix": 0.5}],
  "slots": [
    {"name": "body", "bone": "hip", "attachment": "torso", "color": "ff000080", "blend": "additive"},
    {"name": "cape", "bone": "knee", "attachment": "cloth", "color": "abcdef"},
    {"name": "skin", "bone": "knee", "attachment": "flesh", "blend": "Multiply"},
    {"name": "hitbox", "bone": "root", "attachment": "box"}
  ],
  "skins": {
    "default": {
      "body": {"torso": {"x": 1, "y": 2, "width": 10, "height": 20, "rotation": 0}},
      "cape": {"cloth": {"type": "mesh", "vertices": [0, 0, 10, 0, 10, 10], "uvs": [0, 0, 1, 0, 1, 1],
                         "triangles": [0, 1, 2], "hull": 3, "edges": [0, 2, 2, 4]}},
      "skin": {"flesh": {"type": "skinnedmesh", "uvs": [0, 0, 1, 0, 1, 1],
                         "vertices": [1, 1, 2, 3, 1,  2, 1, 0, 0, 0.5, 2, 4, 4, 0.5,  1, 2, 5, 5, 1],
                         "triangles": [0, 1, 2]}},
      "hitbox": {"box": {"type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4]}}
    },
    "Default": {"body": {"torso": {"name": "torso2", "path": "other"}}}
  },
  "events": {"step": {"int": 3, "float": 1.5, "string": "left"}, "land": {}},
  "animations": {
    "walk": {
      "slots": {
        "body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000", "curve": "stepped"}],
                 "attachment": [{"time": 0.5, "name": null}, {"time": 1, "name": "torso"}]}
      },
      "bones": {
        "hip": {"rotate": [{"time": 0, "angle": 10, "curve": [0.25, 0, 0.75, 1]}, {"time": 2, "angle": 20}],
                "translate": [{"time": 0, "x": 1, "y": 2}],
                "scale": [{"time": 0, "x": 2, "y": 3}],
                "flipX": [{"time": 0, "x": 1}], "flipY": [{"time": 0.25, "y": 1}]}
      },
      "ik": {"leg": [{"time": 0, "mix": 1, "bendPositive": true}]},
      "ffd": {"default": {"cape": {"cloth": [{"time": 0, "offset": 2, "vertices": [5, 6]}, {"time": 1}]}}},
      "drawOrder": [{"time": 0, "offsets": [{"slot": "skin", "offset": -2}]}, {"time": 1}],
      "events": [{"time": 0.5, "name": "step"}, {"time": 0.75, "name": "step", "int": 7, "string": "right"}]
    },
    "broken": {"bones": {"nobody": {"rotate": [{"time": 0, "angle": 1}]}}},
    "idle": {"bones": {"knee": {"rotate": [{"time": 3, "angle": 1}]}}}
  }
})";

TEST(SkeletonReader, ReadsEveryRecordOfTheFile) {
    std::string error;
    DataPtr data = readSkeleton(kHero, &error, 2);
    ASSERT_TRUE(data) << error;
    // The broken animation is dropped and named, the read goes on.
    EXPECT_EQ(error, "Bone not found: nobody");
    EXPECT_STREQ(data->hash, "h1");
    EXPECT_STREQ(data->version, "2.1");
    EXPECT_EQ(data->width, 100); // not scaled

    ASSERT_EQ(data->bonesCount, 4);
    const spBoneData* hip = data->bones[1];
    EXPECT_EQ(hip->parent, data->bones[0]);
    EXPECT_EQ(hip->x, 20);
    EXPECT_EQ(hip->y, 40);
    EXPECT_EQ(hip->length, 60);
    EXPECT_EQ(hip->rotation, 90);
    EXPECT_EQ(data->bones[2]->scaleX, 2);
    EXPECT_EQ(data->bones[2]->inheritScale, 0);
    EXPECT_EQ(data->bones[3]->flipY, 1);

    ASSERT_EQ(data->ikConstraintsCount, 1);
    EXPECT_EQ(data->ikConstraints[0]->bonesCount, 2);
    EXPECT_EQ(data->ikConstraints[0]->bendDirection, -1);
    EXPECT_FLOAT_EQ(data->ikConstraints[0]->mix, 0.5f);
    EXPECT_EQ(data->ikConstraints[0]->target, data->bones[3]);

    ASSERT_EQ(data->slotsCount, 4);
    const spSlotData* body = data->slots[0];
    EXPECT_FLOAT_EQ(body->r, 1);
    EXPECT_FLOAT_EQ(body->g, 0);
    EXPECT_FLOAT_EQ(body->a, 128 / 255.0f);
    EXPECT_EQ(body->blendMode, SP_BLEND_MODE_ADDITIVE);
    EXPECT_STREQ(body->attachmentName, "torso");
    // Six digits are no colour: every channel is -1.
    EXPECT_EQ(data->slots[1]->r, -1);
    EXPECT_EQ(data->slots[1]->a, -1);
    // Blend words are exact.
    EXPECT_EQ(data->slots[2]->blendMode, SP_BLEND_MODE_NORMAL);

    ASSERT_EQ(data->skinsCount, 2);
    ASSERT_EQ(data->defaultSkin, data->skins[0]); // "Default" differs in case: not the default
    auto* torso = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "torso"));
    ASSERT_TRUE(torso);
    EXPECT_STREQ(torso->path, "torso");
    EXPECT_EQ(torso->width, 20);
    EXPECT_EQ(torso->x, 2);
    // The quad's corners around (x, y): 20 x 40 units, regions as large as their originals.
    EXPECT_FLOAT_EQ(torso->offset[0], 2 - 10);
    EXPECT_FLOAT_EQ(torso->offset[1], 4 - 20);
    EXPECT_FLOAT_EQ(torso->offset[4], 2 + 10);
    EXPECT_FLOAT_EQ(torso->offset[5], 4 + 20);
    auto* other = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->skins[1], 0, "torso"));
    ASSERT_TRUE(other);
    EXPECT_STREQ(other->super.name, "torso2");
    EXPECT_STREQ(other->path, "other");
    EXPECT_EQ(other->width, 64); // 32 by default, scaled

    auto* cloth = reinterpret_cast<spMeshAttachment*>(spSkin_getAttachment(data->defaultSkin, 1, "cloth"));
    ASSERT_TRUE(cloth);
    EXPECT_EQ(cloth->verticesCount, 6);
    EXPECT_EQ(cloth->vertices[2], 20);
    EXPECT_EQ(cloth->trianglesCount, 3);
    EXPECT_EQ(cloth->hullLength, 3);
    EXPECT_EQ(cloth->edgesCount, 4);
    EXPECT_EQ(cloth->uvs[4], 1);

    auto* flesh = reinterpret_cast<spSkinnedMeshAttachment*>(spSkin_getAttachment(data->defaultSkin, 2, "flesh"));
    ASSERT_TRUE(flesh);
    EXPECT_EQ(flesh->uvsCount, 6);
    EXPECT_EQ(flesh->bonesCount, 2 + 3 + 2);
    EXPECT_EQ(flesh->weightsCount, 3 * 4);
    const int bones[] = {1, 1, 2, 1, 2, 1, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(flesh->bones[i], bones[i]) << i;
    EXPECT_EQ(flesh->weights[0], 4); // x scaled
    EXPECT_EQ(flesh->weights[1], 6);
    EXPECT_EQ(flesh->weights[2], 1); // weight not

    auto* box = reinterpret_cast<spBoundingBoxAttachment*>(spSkin_getAttachment(data->defaultSkin, 3, "box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->verticesCount, 6);
    EXPECT_EQ(box->vertices[2], 8);

    ASSERT_EQ(data->eventsCount, 2);
    EXPECT_EQ(data->events[0]->intValue, 3);
    EXPECT_STREQ(data->events[0]->stringValue, "left");
    EXPECT_EQ(data->events[1]->stringValue, nullptr);

    ASSERT_EQ(data->animationsCount, 2);
    EXPECT_EQ(spSkeletonData_findAnimation(data.get(), "broken"), nullptr);
    const spAnimation* walk = spSkeletonData_findAnimation(data.get(), "walk");
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->timelinesCount, 2 + 5 + 1 + 1 + 1 + 1);
    EXPECT_FLOAT_EQ(walk->duration, 2);
    EXPECT_FLOAT_EQ(spSkeletonData_findAnimation(data.get(), "idle")->duration, 3);
}

TEST(SkeletonReader, DrawOrderAndDeformFramesFollowTheirOffsets) {
    DataPtr data = readSkeleton(kHero);
    ASSERT_TRUE(data);
    const spAnimation* walk = spSkeletonData_findAnimation(data.get(), "walk");
    const spDrawOrderTimeline* order = nullptr;
    const spFFDTimeline* ffd = nullptr;
    for (int i = 0; i < walk->timelinesCount; ++i) {
        if (walk->timelines[i]->type == SP_TIMELINE_DRAWORDER)
            order = reinterpret_cast<const spDrawOrderTimeline*>(walk->timelines[i]);
        if (walk->timelines[i]->type == SP_TIMELINE_FFD)
            ffd = reinterpret_cast<const spFFDTimeline*>(walk->timelines[i]);
    }
    ASSERT_TRUE(order);
    // "skin" (slot 2) moved two places up: skin, body, cape, hitbox; the second frame restores.
    const int expected[] = {2, 0, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order->drawOrders[0][i], expected[i]) << i;
    EXPECT_EQ(order->drawOrders[1], nullptr);

    ASSERT_TRUE(ffd);
    ASSERT_EQ(ffd->frameVerticesCount, 6);
    // Offset 2 with two numbers changes the second vertex only; mesh frames are absolute.
    const float first[] = {0, 0, 15, 6, 10, 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ffd->frameVertices[0][i], first[i]) << i;
    // A frame without vertices is the setup mesh.
    const float setup[] = {0, 0, 10, 0, 10, 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ffd->frameVertices[1][i], setup[i]) << i;
}

TEST(SkeletonReader, SmallestFilesAndTheirDefaults) {
    DataPtr data = readSkeleton(R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a", "inheritScale": 0.5}],
        "slots": [{"name": "s", "bone": "b"}, {"name": "t", "bone": "a"}, {"name": "u", "bone": "a"}],
        "skins": {"default": {"s": {"r": {}}}},
        "animations": {"order": {"drawOrder": [{"time": 0, "offsets": [{"slot": "t", "offset": -1}]}]}}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bones[1]->inheritScale, 0);
    EXPECT_EQ(data->bones[1]->scaleX, 1);
    auto* region = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "r"));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->width, 32);
    EXPECT_EQ(region->height, 32);
    auto* order = reinterpret_cast<spDrawOrderTimeline*>(data->animations[0]->timelines[0]);
    // For slots s, t, u, moving t by -1 gives t, s, u.
    EXPECT_EQ(order->drawOrders[0][0], 1);
    EXPECT_EQ(order->drawOrders[0][1], 0);
    EXPECT_EQ(order->drawOrders[0][2], 2);
}

struct BadFile {
    const char* what;
    const char* json;
    const char* error;
    bool dataKept; // the read succeeds, only an animation is dropped
};

const BadFile kBadFiles[] = {
    {"empty text", "", "Invalid skeleton JSON: ", false},
    {"broken JSON", R"({"bones": [} )", "Invalid skeleton JSON: } ", false},
    {"no bones", R"({"slots": []})", "Missing member: bones", false},
    {"bones not an array", R"({"bones": 3})", "Missing member: bones", false},
    {"empty bones", R"({"bones": []})", "Skeleton has no bones", false},
    {"bone without a name", R"({"bones": [{"x": 1}]})", "Missing member: name", false},
    {"unknown parent", R"({"bones": [{"name": "a", "parent": "b"}]})", "Parent bone not found: b", false},
    {"later parent", R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "Parent bone not found: b", false},
    {"ik bone", R"({"bones": [{"name": "a"}], "ik": [{"name": "k", "bones": ["x"], "target": "a"}]})",
     "IK bone not found: x", false},
    {"ik target", R"({"bones": [{"name": "a"}], "ik": [{"name": "k", "bones": ["a"], "target": "q"}]})",
     "Target bone not found: q", false},
    {"ik without bones", R"({"bones": [{"name": "a"}], "ik": [{"name": "k", "target": "a"}]})", "Missing member: bones",
     false},
    {"slot bone", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "Slot bone not found: z",
     false},
    {"slot without bone", R"({"bones": [{"name": "a"}], "slots": [{"name": "s"}]})", "Slot bone not found: ", false},
    {"attachment type", R"({"bones": [{"name": "a"}], "skins": {"default": {"s": {"x": {"type": "Mesh"}}}}})",
     "Unknown attachment type: Mesh", false},
    {"region not found", R"({"bones": [{"name": "a"}], "skins": {"default": {"s": {"x": {"path": "missing1"}}}}})",
     "Region not found: missing1", false},
    {"mesh without triangles",
     R"({"bones": [{"name": "a"}], "skins": {"d": {"s": {"m": {"type": "mesh", "vertices": [0,0], "uvs": [0,0]}}}}})",
     "Missing member: triangles", false},
    {"mesh index past its vertices",
     R"({"bones": [{"name": "a"}], "skins": {"d": {"s": {"m": {"type": "mesh", "vertices": [0,0,1,1,2,2],
        "uvs": [0,0,1,1,1,0], "triangles": [0,1,3]}}}}})",
     "Invalid mesh: m", false},
    {"mesh uvs shorter than vertices",
     R"({"bones": [{"name": "a"}], "skins": {"d": {"s": {"m": {"type": "mesh", "vertices": [0,0,1,1,2,2],
        "uvs": [0,0], "triangles": [0,1,2]}}}}})",
     "Invalid mesh: m", false},
    {"skinned bone index",
     R"({"bones": [{"name": "a"}], "skins": {"d": {"s": {"m": {"type": "skinnedmesh", "uvs": [0,0],
        "vertices": [1, 5, 0, 0, 1], "triangles": []}}}}})",
     "Invalid mesh: m", false},
    {"skinned layout cut short",
     R"({"bones": [{"name": "a"}], "skins": {"d": {"s": {"m": {"type": "skinnedmesh", "uvs": [0,0],
        "vertices": [2, 0, 0, 0, 1], "triangles": []}}}}})",
     "Invalid mesh: m", false},
    {"animation slot", R"({"bones": [{"name": "a"}], "animations": {"x": {"slots": {"q": {}}}}})", "Slot not found: q",
     true},
    {"slot timeline", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "animations": {"x": {"slots": {"s": {"Color": []}}}}})",
     "Invalid timeline type for a slot: Color", true},
    {"bone timeline", R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"Rotate": []}}}}})",
     "Invalid timeline type for a bone: Rotate", true},
    {"colour frame without colour", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "animations": {"x": {"slots": {"s": {"color": [{"time": 0}]}}}}})",
     "Missing member: color", true},
    {"short curve", R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [
        {"time": 0, "curve": [0, 1]}, {"time": 1}]}}}}})",
     "Invalid curve: rotate", true},
    {"ik keys without constraints", R"({"bones": [{"name": "a"}], "animations": {"x": {"ik": {"k": [{"time": 0}]}}}})",
     "IK constraint not found: k", true},
    {"ffd attachment", R"({"bones": [{"name": "a"}], "animations": {"x": {"ffd": {"default": {"s": {"m": []}}}}}})",
     "Attachment not found: m", true},
    {"ffd offset", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "skins": {"default": {"s": {"m": {"type": "mesh", "vertices": [0,0], "uvs": [0,0], "triangles": []}}}},
        "animations": {"x": {"ffd": {"default": {"s": {"m": [{"time": 0, "offset": -4, "vertices": [1]}]}}}}}})",
     "Invalid FFD offset: m", true},
    {"draw order out of range", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "animations": {"x": {"drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 5}]}]}}})",
     "Invalid draw order offset: s", true},
    {"draw order collision", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"},
        {"name": "t", "bone": "a"}], "animations": {"x": {"drawOrder": [{"time": 0, "offsets": [
        {"slot": "s", "offset": 1}, {"slot": "t", "offset": 0}]}]}}})",
     "Invalid draw order offset: t", true},
    {"draw order slot", R"({"bones": [{"name": "a"}], "animations": {"x": {"drawOrder": [{"time": 0,
        "offsets": [{"slot": "nope"}]}]}}})",
     "Slot not found: nope", true},
    {"event", R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "boom"}]}}})",
     "Event not found: boom", true},
};

TEST(SkeletonReader, HostileFilesFailWithTheirMessage) {
    for (const BadFile& bad : kBadFiles) {
        std::string error;
        DataPtr data = readSkeleton(bad.json, &error);
        EXPECT_EQ(error, bad.error) << bad.what;
        if (bad.dataKept) {
            ASSERT_TRUE(data) << bad.what;
            EXPECT_EQ(data->animationsCount, 0) << bad.what;
        } else {
            EXPECT_FALSE(data) << bad.what;
        }
    }
}

TEST(SkeletonReader, ErrorTextsAreCutAt255Characters) {
    const std::string name(1000, 'q');
    std::string error;
    DataPtr data = readSkeleton(R"({"bones": [{"name": "a", "parent": ")" + name + R"("}]})", &error);
    EXPECT_FALSE(data);
    EXPECT_EQ(error.size(), 255u);
    EXPECT_EQ(error.rfind("Parent bone not found: qqq", 0), 0u);
}

TEST(SkeletonReader, AttachmentsTheLoaderSkipsAreLeftOut) {
    DataPtr data = readSkeleton(R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "skins": {"default": {"s": {"gone": {"path": "skip"}, "kept": {}}, "nowhere": {"r": {}}}}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(spSkin_getAttachment(data->defaultSkin, 0, "gone"), nullptr);
    EXPECT_NE(spSkin_getAttachment(data->defaultSkin, 0, "kept"), nullptr);
    // A slot name that is no slot reads its attachments under index -1.
    EXPECT_NE(spSkin_getAttachment(data->defaultSkin, -1, "r"), nullptr);
}

// ---- the parser ----

struct JsonDeleter {
    void operator()(spJson* json) const { spJson_dispose(json); }
};
using JsonPtr = std::unique_ptr<spJson, JsonDeleter>;

TEST(SkeletonJsonParser, StringsNumbersAndLookups) {
    JsonPtr root(spJson_create(R"(  {"Name": "a\tb\u00e9\ud83d\ude00\udc00x\u0000y\q", "n": -1.75e1, "big": 3e10,
        "t": true, "f": false, "z": null, "list": [1, 2, 3], "hex": -0x10} trailing)"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, SP_JSON_OBJECT);
    EXPECT_EQ(root->size, 8);
    // Lookups ignore case; escapes as the format has them; lone surrogates and code 0 give nothing.
    EXPECT_STREQ(spJson_getString(root.get(), "name", nullptr), "a\tb\xc3\xa9\xf0\x9f\x98\x80xyq");
    EXPECT_FLOAT_EQ(spJson_getFloat(root.get(), "N", 0), -17.5f);
    EXPECT_EQ(spJson_getInt(root.get(), "n", 0), -17);
    EXPECT_EQ(spJson_getInt(root.get(), "big", 0), 2147483647);
    EXPECT_EQ(spJson_getInt(root.get(), "t", 0), 1);
    EXPECT_EQ(spJson_getItem(root.get(), "f")->type, SP_JSON_FALSE);
    EXPECT_EQ(spJson_getItem(root.get(), "z")->type, SP_JSON_NULL);
    EXPECT_EQ(spJson_getString(root.get(), "n", "none"), nullptr); // present but not a text
    EXPECT_STREQ(spJson_getString(root.get(), "absent", "none"), "none");
    EXPECT_EQ(spJson_getItem(root.get(), "list")->size, 3);
    EXPECT_EQ(spJson_getInt(root.get(), "hex", 0), -16); // what strtof takes is taken
    EXPECT_EQ(spJson_getItem(root.get(), nullptr), nullptr);
    EXPECT_EQ(spJson_getError(), nullptr);
}

TEST(SkeletonJsonParser, FailuresKeepTheirPosition) {
    const struct {
        const char* text;
        const char* rest;
    } cases[] = {
        {"[1, 2 3]", "3]"}, {"{\"a\" 1}", "1}"}, {"{3: 1}", "3: 1}"}, {"nul", "nul"}, {"-", "-"}, {"@", "@"}, {"[", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spJson_create(c.text), nullptr) << c.text;
        ASSERT_TRUE(spJson_getError()) << c.text;
        EXPECT_STREQ(spJson_getError(), c.rest) << c.text;
    }
}

TEST(SkeletonJsonParser, DeepNestingAndUnfinishedTextsEndCleanly) {
    EXPECT_EQ(spJson_create(std::string(100000, '[').c_str()), nullptr);
    std::string deep = std::string(400, '[') + std::string(400, ']');
    JsonPtr ok(spJson_create(deep.c_str()));
    EXPECT_TRUE(ok);
    // A string to the end of the text, an escape at the very end, a \u cut short.
    JsonPtr open(spJson_create("\"abc"));
    ASSERT_TRUE(open);
    EXPECT_STREQ(open->valueString, "abc");
    JsonPtr slash(spJson_create("\"abc\\"));
    ASSERT_TRUE(slash);
    EXPECT_STREQ(slash->valueString, "abc");
    JsonPtr cut(spJson_create("\"\\u4"));
    ASSERT_TRUE(cut);
    EXPECT_STREQ(cut->valueString, "\x04");
    // A \u cut short by the closing quote ends there: the next string is its own (no write past the first).
    JsonPtr shortEscape(spJson_create("[\"\\ud8\", \"abcdefgh\"]"));
    ASSERT_TRUE(shortEscape);
    ASSERT_EQ(shortEscape->size, 2);
    EXPECT_STREQ(shortEscape->child->valueString, "\xC3\x98");
    EXPECT_STREQ(shortEscape->child->next->valueString, "abcdefgh");
    // Bytes past a NUL are never read as text.
    const char withNul[] = {'[', '1', '\0', ',', '2', ']'};
    EXPECT_EQ(spJson_createWithLength(withNul, sizeof withNul), nullptr);
}

} // namespace skeleton_reader_test
