// Timelines from the editor's exports: the binary records the converter writes, buffers built by hand
// (missing fields, file order, hostile bytes), JSON text with and without frame readers, the cache that
// parses each name once, the simulator's XML path and the loader's entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ExportFormat_generated.h"
#include "editor-support/EditorTestSupport.h"
#include "editor-support/TimelineTestSupport.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/timeline/TimelineCache.h"
#include "runtime/Json.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"

using namespace talvik2d;
using namespace talvik2d::timeline;
using namespace talvik2d::sceneexport;

namespace {

class TimelineCacheTest : public editortest::EditorTest {
protected:
    void TearDown() override {
        EditorXmlConverter::getInstance()->setSimulator(false);
        editortest::EditorTest::TearDown(); // also ends the cache with the loader
    }
    TimelineCache* cache() { return TimelineCache::getInstance(); }

    static std::vector<std::string> kindsOf(ActionTimeline* action) {
        std::vector<std::string> kinds;
        for (Timeline* t : action->getTimelines()) {
            const auto& frames = t->getFrames();
            kinds.push_back(frames.empty() ? "-" : std::string(typeid(*frames.at(0)).name()));
        }
        return kinds;
    }
    template <class T> static T* frameAt(ActionTimeline* action, size_t timeline, size_t frame) {
        const auto& frames = action->getTimelines().at(static_cast<ssize_t>(timeline))->getFrames();
        return frame < static_cast<size_t>(frames.size()) ? dynamic_cast<T*>(frames.at(static_cast<ssize_t>(frame)))
                                                          : nullptr;
    }
};

// A binary export holding only an action record and an animation list.
struct ActionBuffer {
    flatbuffers::FlatBufferBuilder b;
    std::vector<flatbuffers::Offset<TimelineTable>> timelines;

    void timeline(const char* property, int tag, const std::vector<flatbuffers::Offset<FrameTable>>& frames) {
        timelines.push_back(CreateTimelineTable(b, b.CreateString(property), tag, b.CreateVector(frames)));
    }
    std::vector<uint8_t> finish(bool withAction, bool withSpeed, int duration = 10) {
        flatbuffers::Offset<NodeAction> action;
        if (withAction) {
            auto list = b.CreateVector(timelines);
            NodeActionBuilder builder(b);
            builder.add_duration(duration);
            if (withSpeed) builder.add_speed(2.5f);
            builder.add_timelines(list);
            action = builder.Finish();
        }
        std::vector<flatbuffers::Offset<AnimationInfoTable>> infos{
            CreateAnimationInfoTable(b, b.CreateString("loop"), 2, 8)};
        auto infoList = b.CreateVector(infos);
        ExportRootBuilder root(b);
        if (withAction) root.add_action(action);
        root.add_animationList(infoList);
        b.Finish(root.Finish());
        return editortest::builderBytes(&b);
    }
};

TEST_F(TimelineCacheTest, ReadsEveryKindTheConverterWritesInPropertyOrder) {
    const std::string name = exportFixture("nodes");
    // The clone handed out holds the timelines by action tag, then in the cached order.
    ActionTimeline* clone = ZXLoader::createTimeline(name);
    ASSERT_NE(clone, nullptr);
    std::vector<int> tags;
    for (Timeline* t : clone->getTimelines()) tags.push_back(t->getActionTag());
    EXPECT_EQ(tags, (std::vector<int>{101, 101, 101, 101, 102, 102, 102, 103, 103, 103}));
    EXPECT_NE(dynamic_cast<ColorFrame*>(clone->getTimelines().at(0)->getFrames().at(0)), nullptr);

    ActionTimeline* action = cache()->loadFromBinaryFile(name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 40);
    EXPECT_EQ(action->getTimeSpeed(), 0.5f);
    EXPECT_EQ(action->getAnimationInfo("walk").endIndex, 20);
    EXPECT_EQ(action->getAnimationInfo("run").startIndex, 21);

    // By property: ActionValue, Alpha, BlendFunc, CColor, FileData, FrameEvent, Position, Scale,
    // VisibleForFrame, Wobble, whatever the file's order.
    ASSERT_EQ(action->getTimelines().size(), 10);
    // A property outside the table gives a timeline without frames.
    EXPECT_TRUE(action->getTimelines().back()->getFrames().empty());

    auto* inner = frameAt<InnerActionFrame>(action, 0, 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getInnerActionType(), SingleFrame);
    EXPECT_TRUE(inner->isEnterWithName());
    EXPECT_EQ(inner->getAnimationName(), "jump");
    EXPECT_EQ(inner->getSingleFrameIndex(), 6);
    EXPECT_EQ(inner->getStartFrameIndex(), 0);
    EXPECT_EQ(action->getTimelines().at(0)->getActionTag(), 103);

    auto* alpha = frameAt<AlphaFrame>(action, 1, 0);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->getAlpha(), 128);
    EXPECT_EQ(alpha->getFrameIndex(), 8u);

    auto* blendDefault = frameAt<BlendFuncFrame>(action, 2, 0);
    auto* blendGiven = frameAt<BlendFuncFrame>(action, 2, 1);
    ASSERT_TRUE(blendDefault && blendGiven);
    EXPECT_EQ(blendDefault->getBlendFunc(), (BlendFunc{1, 0x0303}));
    EXPECT_EQ(blendGiven->getBlendFunc(), (BlendFunc{770, 1}));

    auto* color = frameAt<ColorFrame>(action, 3, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getColor(), Rgb8Color(44, 20, 30)); // 300 kept in 8 bits by the converter

    auto* sheetFrame = frameAt<TextureFrame>(action, 4, 0);
    auto* fileFrame = frameAt<TextureFrame>(action, 4, 1);
    ASSERT_TRUE(sheetFrame && fileFrame);
    EXPECT_EQ(sheetFrame->getTextureName(), "ship.png");
    EXPECT_EQ(fileFrame->getTextureName(), files->fullPathForFilename("spark.png"));

    auto* event = frameAt<EventFrame>(action, 5, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getEvent(), "boom");
    EXPECT_TRUE(event->isEnterWhenPassed());

    auto* eased = frameAt<PositionFrame>(action, 6, 0);
    auto* still = frameAt<PositionFrame>(action, 6, 1);
    ASSERT_TRUE(eased && still);
    EXPECT_EQ(eased->getPosition(), Vec2(1.5f, -2));
    EXPECT_EQ(eased->getTweenType(), 3);
    EXPECT_EQ(eased->getEasingParams(), (std::vector<float>{0.25f, 0.1f, 0.75f, 0.9f}));
    EXPECT_FALSE(still->isTween());
    EXPECT_EQ(still->getPosition(), Vec2(4, 0));

    auto* scale = frameAt<ScaleFrame>(action, 7, 0);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getScaleY(), 3);
    EXPECT_EQ(scale->getTweenType(), -1); // an easing record without a type is the custom curve
    EXPECT_TRUE(scale->getEasingParams().empty());

    EXPECT_NE(frameAt<VisibleFrame>(action, 8, 1), nullptr);
}

TEST_F(TimelineCacheTest, EachNameIsReadOnceAndHandedOutAsClones) {
    const std::string name = exportFixture("nodes");
    ActionTimeline* first = ZXLoader::createTimeline(name);
    ASSERT_NE(first, nullptr);
    std::remove((scratch + "/" + name).c_str());
    ActionTimeline* second = ZXLoader::createTimeline(name); // from the cache: the file is gone
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(first->getTimelines().size(), second->getTimelines().size());
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    EXPECT_EQ(kindsOf(first), kindsOf(second));
    EXPECT_EQ(cache()->loadFromBinaryFile(name), cache()->loadFromBinaryFile(name));

    // The same file under another name is another entry; a missing file caches nothing.
    exportFixture("nodes");
    const std::string full = files->fullPathForFilename(name);
    EXPECT_FALSE(cache()->isCached(full));
    ASSERT_NE(cache()->createFromBinaryFile(full), nullptr);
    EXPECT_TRUE(cache()->isCached(full));
    EXPECT_EQ(cache()->createFromBinaryFile("absent.zxb"), nullptr);
    EXPECT_FALSE(cache()->isCached("absent.zxb"));
    EXPECT_EQ(ZXLoader::createTimeline("nodes.txt"), nullptr);
}

TEST_F(TimelineCacheTest, HandBuiltRecordsMissingFieldsAndFileOrder) {
    ActionBuffer buffer;
    auto& b = buffer.b;
    const Vec2Struct at(3, 4);
    buffer.timeline("Position", 5, {CreateFrameTable(b, CreatePointFrameTable(b, 0, true, &at))});
    const std::vector<Vec2Struct> points{{0.1f, 0.2f}, {0.3f, 0.4f}};
    auto easing = CreateEasingData(b, -1, b.CreateVectorOfStructs(points));
    buffer.timeline("Alpha", 5,
                    {CreateFrameTable(b, 0, 0, 0, 0, 0, CreateIntFrameTable(b, 4, true, 0x1ff, easing)),
                     // A frame record without the sub-record its property reads.
                     CreateFrameTable(b)});
    buffer.timeline("Rotation", 6, {CreateFrameTable(b, CreatePointFrameTable(b, 1, true, &at))});
    buffer.timeline("", 6, {});
    const std::vector<uint8_t> bytes = buffer.finish(true, false);

    ActionTimeline* action = cache()->createFromBinaryBuffer(editortest::dataOf(bytes), "hand.zxb");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getTimeSpeed(), 0.0f); // no speed field
    EXPECT_EQ(action->getDuration(), 10);
    EXPECT_EQ(action->getAnimationInfo("loop").startIndex, 2);
    ASSERT_EQ(action->getTimelines().size(), 3); // the nameless one is dropped
    auto* alpha = frameAt<AlphaFrame>(action, 0, 0);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->getAlpha(), 0xff);
    EXPECT_EQ(alpha->getTweenType(), 0); // alpha frames read no easing
    EXPECT_EQ(action->getTimelines().at(0)->getFrames().size(), 1);
    EXPECT_NE(frameAt<PositionFrame>(action, 1, 0), nullptr);
    EXPECT_TRUE(action->getTimelines().at(2)->getFrames().empty()); // "Rotation"

    ActionBuffer eased;
    auto& e = eased.b;
    auto curve = CreateEasingData(e, -1, e.CreateVectorOfStructs(points));
    eased.timeline("Scale", 1, {CreateFrameTable(e, 0, CreateScaleFrameTable(e, 2, true, &at, curve))});
    ActionTimeline* scaled = cache()->createFromBinaryBuffer(editortest::dataOf(eased.finish(true, true)), "e.zxb");
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->getTimeSpeed(), 2.5f);
    auto* scale = frameAt<ScaleFrame>(scaled, 0, 0);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getTweenType(), -1);
    EXPECT_EQ(scale->getEasingParams(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    // No action record: the action timeline's own defaults.
    ActionBuffer bare;
    ActionTimeline* plain = cache()->createFromBinaryBuffer(editortest::dataOf(bare.finish(false, false)), "b.zxb");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTimeSpeed(), 1.0f);
    EXPECT_TRUE(plain->getTimelines().empty());
    EXPECT_TRUE(plain->IsAnimationInfoExists("loop"));
}

TEST_F(TimelineCacheTest, BytesThatAreNoExportLoadNothing) {
    ActionBuffer buffer;
    const Vec2Struct at(1, 1);
    buffer.timeline("Position", 1, {CreateFrameTable(buffer.b, CreatePointFrameTable(buffer.b, 0, true, &at))});
    const std::vector<uint8_t> bytes = buffer.finish(true, true);
    for (size_t cut : {size_t(0), size_t(3), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<ssize_t>(cut));
        const std::string name = "cut" + std::to_string(cut) + ".zxb";
        EXPECT_EQ(cache()->createFromBinaryBuffer(editortest::dataOf(truncated), name), nullptr);
        EXPECT_FALSE(cache()->isCached(name));
    }
    std::vector<uint8_t> garbage(bytes);
    garbage[0] = 0xff; // the root offset points outside
    garbage[1] = 0xff;
    EXPECT_EQ(cache()->readActionFromBinary(garbage.data(), garbage.size()), nullptr);
    // The same bytes starting off a 4-byte boundary still load (copied first).
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    ActionTimeline* action = cache()->readActionFromBinary(shifted.data() + 1, bytes.size());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getTimelines().size(), 1);
}

TEST_F(TimelineCacheTest, JsonTextWithAndWithoutFrameReaders) {
    const std::string text = R"({"action": {"duration": 30, "timelines": [
        {"frameType": "PositionFrame", "actionTag": 4, "frames": [
            {"frameIndex": 0, "tween": true, "x": 1}, {"frameIndex": 10, "x": 5}]},
        {"frameType": "Unread", "actionTag": 4, "frames": [{"frameIndex": 1}]},
        {"actionTag": 4},
        {"frameType": "PositionFrame", "frames": null}]}})";
    ActionTimeline* none = cache()->createFromJsonContent("a.json", text);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getDuration(), 30);
    EXPECT_EQ(none->getTimeSpeed(), 1.0f);
    EXPECT_TRUE(none->getTimelines().empty()); // no reader registered

    cache()->registerFrameReader("PositionFrame", [](const JsonValue& json) -> Frame* {
        PositionFrame* frame = PositionFrame::create();
        frame->setX(JsonValueHelper::getInstance()->getFloat(json, "x", 0));
        return frame;
    });
    ActionTimeline* read = cache()->createFromJsonContent("b.json", text);
    cache()->removeFrameReader("PositionFrame");
    ASSERT_EQ(read->getTimelines().size(), 2);
    // By tag in the clone: the timeline without a tag (and without frames) comes first.
    EXPECT_TRUE(read->getTimelines().at(0)->getFrames().empty());
    EXPECT_EQ(read->getTimelines().at(0)->getActionTag(), 0);
    Timeline* first = read->getTimelines().at(1);
    EXPECT_EQ(first->getActionTag(), 4);
    ASSERT_EQ(first->getFrames().size(), 2);
    auto* second = static_cast<PositionFrame*>(first->getFrames().at(1));
    EXPECT_EQ(second->getFrameIndex(), 10u);
    EXPECT_EQ(second->getX(), 5);
    EXPECT_FALSE(second->isTween()); // only a JSON true tweens
    EXPECT_TRUE(first->getFrames().at(0)->isTween());

    // The cache keeps what "a.json" gave, even for other text under that name.
    EXPECT_TRUE(cache()->createFromJsonContent("a.json", "{\"action\": {\"duration\": 5}}")->getTimelines().empty());
    EXPECT_EQ(cache()->createFromJsonContent("a.json", "")->getDuration(), 30);

    // Text that does not parse and files that cannot be read give the defaults, cached like any other.
    for (const char* bad : {"{", "[1, 2", "{\"action\": 7}", "\xff\xfe", "{\"action\": {\"duration\": \"9\"}}"}) {
        ActionTimeline* fallback = cache()->createFromJsonContent(std::string("bad") + bad, bad);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->getDuration(), 0);
        EXPECT_EQ(fallback->getTimeSpeed(), 1.0f);
    }
    writeScratch("anim.json", std::vector<uint8_t>(text.begin(), text.end()));
    ActionTimeline* fromFile = ZXLoader::createTimeline("anim.json");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getDuration(), 30);
    ActionTimeline* missing = ZXLoader::createTimeline("missing.ExportJson");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getDuration(), 0);
    EXPECT_TRUE(cache()->isCached("missing.ExportJson"));
}

TEST_F(TimelineCacheTest, TheSimulatorPathConvertsEachTime) {
    ActionTimeline* first = cache()->createFromXmlForSimulator("nodes.xml");
    ActionTimeline* second = cache()->createFromXmlForSimulator("nodes.xml");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getDuration(), 40);
    EXPECT_EQ(first->getTimelines().size(), 10);
    EXPECT_EQ(kindsOf(first), kindsOf(second));
    EXPECT_FALSE(cache()->isCached("nodes.xml"));
    EXPECT_EQ(cache()->createFromXmlForSimulator("absent.xml"), nullptr);
}

TEST_F(TimelineCacheTest, TextureFramesSwapSpriteFramesAndFilesKeepingTheBlend) {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    SpriteFrame* ship = SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png");
    ASSERT_NE(ship, nullptr);
    Sprite* sprite = Sprite::create("face.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    Timeline* timeline = Timeline::create();
    TextureFrame* sheetFrame = TextureFrame::create();
    sheetFrame->setTextureName("ship.png");
    TextureFrame* fileFrame = TextureFrame::create();
    fileFrame->setFrameIndex(5);
    fileFrame->setTextureName(files->fullPathForFilename("spark.png"));
    timeline->addFrame(sheetFrame);
    timeline->addFrame(fileFrame);
    timeline->setNode(sprite);

    timeline->gotoFrame(0);
    EXPECT_EQ(sprite->getTexture(), ship->getTexture());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE);
    timeline->gotoFrame(5);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_NE(sprite->getTexture(), ship->getTexture());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(TimelineCacheTest, NestedProjectsRunTheirTimelinePausedAtTheirSpeed) {
    exportFixture("inner");
    Node* root = ZXLoader::createNode(exportFixture("nested"));
    ASSERT_NE(root, nullptr);
    Node* present = root->getChildByName("present");
    ASSERT_NE(present, nullptr);
    auto* nested = dynamic_cast<ActionTimeline*>(present->getActionByTag(present->getTag()));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getTimeSpeed(), 2.5f);
    EXPECT_FALSE(nested->isPlaying());
    EXPECT_EQ(nested->getCurrentFrame(), 0);
    EXPECT_EQ(nested->getDuration(), 10);
    // Project nodes without a file get no timeline.
    EXPECT_EQ(root->getChildByName("missing")->getNumberOfRunningActions(), 0);
    root->cleanup();
}

} // namespace
