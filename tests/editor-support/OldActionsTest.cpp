// The older action format: key frames and their eases, tracks played at a fixed 1/60 s and jumped to
// chosen times, the action objects and the manager's lists by file and name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/Scene.h"
#include "support/BinaryJsonWriter.h"
#include "widgets/Helper.h"
#include "widgets/Layout.h"

using namespace talvik2d;

namespace old_actions_test {

constexpr float kStep = 1.0f / 60.0f;
const float kPi = std::acos(-1.0f);

float sineIn(float t) { return 1.0f - std::cos(t * kPi / 2); }

JsonValue parsed(const std::string& text) {
    JsonValue value;
    EXPECT_TRUE(parseJson(text, &value)) << text;
    return value;
}

class OldActionsTest : public editortest::EditorTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        editortest::EditorTest::TearDown();
    }
    // The file's widgets on a running scene, so that their actions run.
    ui::Widget* show(const std::string& file, bool binary = false) {
        GUIReader* gui = GUIReader::getInstance();
        ui::Widget* root = binary ? gui->loadWidgetFromBinaryFile(file) : gui->loadWidgetFromJsonFile(file);
        if (!root) return nullptr;
        Scene* scene = Scene::create();
        scene->addChild(root);
        drawFrame(scene);
        return root;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director->getScheduler()->update(kStep);
    }
    ActionManagerEx* manager() { return ActionManagerEx::getInstance(); }
};

TEST_F(OldActionsTest, PlaysFrameByFrameWithItsEasesAndEndsOnce) {
    ui::Widget* root = show("legacy/ui_0250.json");
    ASSERT_NE(root, nullptr);
    ui::Widget* ok = ui::Helper::seekWidgetByName(root, "ok");
    ASSERT_NE(ok, nullptr);
    int ended = 0;
    ActionObject* slide = manager()->playActionByName("ui_0250.json", "slide", CallFunc::create([&] { ++ended; }));
    ASSERT_NE(slide, nullptr);
    EXPECT_TRUE(slide->isPlaying());
    EXPECT_NEAR(slide->getTotalTime(), 2.0f, 1e-5f);
    // Time 0 is applied at once: frame 0 of every track.
    EXPECT_EQ(ok->getPosition(), Vec2(100, 50));
    EXPECT_FLOAT_EQ(ok->getRotation(), 0);
    EXPECT_EQ(ok->getOpacity(), 255);
    // The first step after a start reports 0; each step then runs 1/60 s. Frame 10 eases in by sine.
    for (int k = 1; k <= 55; ++k) {
        step();
        const float e = sineIn(static_cast<float>(k - 1) * kStep);
        ASSERT_NEAR(ok->getPositionX(), 100 + 100 * e, 0.05f) << k;
        ASSERT_NEAR(ok->getPositionY(), 50, 1e-4f) << k;
        ASSERT_NEAR(ok->getRotation(), 90 * e, 0.05f) << k;
        ASSERT_NEAR(ok->getOpacity(), static_cast<int>(255 - 200 * e), 1) << k;
    }
    // Frames 10 to 20 are linear: half way up at 1.5 s, and the turn back to 30 degrees half done.
    step(90 - 55);
    EXPECT_NEAR(ok->getPositionY(), 50 + 100 * (89 * kStep - 1.0f), 0.1f);
    EXPECT_NEAR(ok->getRotation(), 90 - 60 * (89 * kStep - 1.0f), 0.1f);
    EXPECT_EQ(ended, 0);
    step(40);
    EXPECT_EQ(ok->getPosition(), Vec2(200, 150));
    EXPECT_FLOAT_EQ(ok->getRotation(), 30);
    EXPECT_EQ(ok->getOpacity(), 55);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(slide->isPlaying());
    step(60);
    EXPECT_EQ(ended, 1);
}

TEST_F(OldActionsTest, JumpsToChosenTimes) {
    ui::Widget* root = show("legacy/ui_0250.json");
    ASSERT_NE(root, nullptr);
    ui::Widget* ok = ui::Helper::seekWidgetByName(root, "ok");
    ActionObject* slide = manager()->getActionByName("legacy/ui_0250.json", "slide");
    ASSERT_NE(slide, nullptr);
    slide->updateToFrameByTime(0.5f);
    EXPECT_NEAR(ok->getPositionX(), 100 + 100 * sineIn(0.5f), 1e-3f);
    EXPECT_NEAR(ok->getRotation(), 90 * sineIn(0.5f), 1e-3f);
    EXPECT_NEAR(slide->getCurrentTime(), 0.5f, 1e-6f);
    // Between frames 10 and 20 the rotation turns by the difference from frame 10.
    slide->updateToFrameByTime(1.5f);
    EXPECT_NEAR(ok->getPositionY(), 100, 1e-3f);
    EXPECT_NEAR(ok->getRotation(), 60, 1e-3f);
    // Opacity has no frame at or after 1.5 s: it stays as 0.5 s left it.
    EXPECT_EQ(ok->getOpacity(), static_cast<uint8_t>(255 - 200 * sineIn(0.5f)));
    ok->setPosition(Vec2(7, 7));
    slide->updateToFrameByTime(5.0f);
    EXPECT_EQ(ok->getPosition(), Vec2(7, 7));
}

TEST_F(OldActionsTest, MoveFramesOfJsonShiftByTheParentAnchorAndBinaryOnesDoNot) {
    for (bool binary : {false, true}) {
        ui::Widget* root = show(binary ? "legacy/ui_0250.bjson" : "legacy/ui_0250.json", binary);
        ASSERT_NE(root, nullptr);
        ui::Widget* caption = ui::Helper::seekWidgetByName(root, "caption");
        ActionObject* lift = manager()->getActionByName("ui_0250.json", "caption");
        if (binary) lift = manager()->getActionByName("ui_0250.bjson", "caption");
        ASSERT_NE(lift, nullptr);
        EXPECT_TRUE(lift->getLoop());
        EXPECT_NEAR(lift->getUnitTime(), 0.05f, 1e-7f);
        lift->updateToFrameByTime(0.2f);
        // The button (100 x 40, anchor in the middle) shifts JSON frames by (50, 20).
        EXPECT_EQ(caption->getPosition(), binary ? Vec2(10, 30) : Vec2(60, 50)) << binary;
        EXPECT_FLOAT_EQ(caption->getScaleX(), 2);
        EXPECT_FLOAT_EQ(caption->getScaleY(), 0.5f);
        // The element names red first: the binary form has met no green or blue yet and takes 255 for them.
        EXPECT_EQ(caption->getColor(), binary ? Rgb8Color(255, 255, 255) : Rgb8Color(255, 0, 0));
    }
}

TEST_F(OldActionsTest, LoopEndsEveryCycleAtEvenSteps) {
    ui::Widget* root = show("legacy/ui_0250.json");
    ASSERT_NE(root, nullptr);
    std::vector<int> ends;
    int frame = 0;
    ActionObject* lift =
        manager()->playActionByName("ui_0250.json", "caption", CallFunc::create([&] { ends.push_back(frame); }));
    ASSERT_NE(lift, nullptr);
    for (frame = 1; frame <= 70; ++frame) step();
    // 0.2 s a cycle: about 13 steps each, the same every time, and the object keeps playing.
    ASSERT_GE(ends.size(), 4u);
    const int period = ends[0];
    EXPECT_GE(period, 13);
    EXPECT_LE(period, 14);
    for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], period) << i;
    EXPECT_TRUE(lift->isPlaying());
    lift->stop();
    EXPECT_FALSE(lift->isPlaying());
    const size_t count = ends.size();
    step(30);
    EXPECT_EQ(ends.size(), count);
}

TEST_F(OldActionsTest, EndCallbackMayReloadItsOwnFile) {
    ui::Widget* root = show("legacy/ui_0250.json");
    ASSERT_NE(root, nullptr);
    int reloads = 0;
    ActionObject* slide = manager()->getActionByName("ui_0250.json", "slide");
    ASSERT_NE(slide, nullptr);
    slide->setUnitTime(0.001f);
    // Reading the file again drops the list that holds the running object.
    slide->play(CallFunc::create([&] {
        ++reloads;
        EXPECT_NE(GUIReader::getInstance()->loadWidgetFromJsonFile("legacy/ui_0250.json"), nullptr);
    }));
    step(5);
    EXPECT_EQ(reloads, 1);
    ActionObject* fresh = manager()->getActionByName("ui_0250.json", "slide");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isPlaying());
    step(5);
}

TEST_F(OldActionsTest, ManagerKeysFilesByBaseNameAndFindsTheFirstOfAName) {
    ui::Widget* root = ui::Layout::create();
    const JsonValue first =
        parsed(R"({"actionlist":[{"name":"a","unittime":0.5},{"name":"a","loop":true},{"name":"b"}]})");
    manager()->initWithJson("one/ui.json", first, root);
    ActionObject* a = manager()->getActionByName("ui.json", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->getLoop()); // the first of the two
    EXPECT_FLOAT_EQ(a->getUnitTime(), 0.5f);
    // Without "unittime" JSON gives 0.
    EXPECT_FLOAT_EQ(manager()->getActionByName("x/ui.json", "b")->getUnitTime(), 0.0f);
    EXPECT_EQ(manager()->getActionByName("ui.json", "A"), nullptr);
    EXPECT_EQ(manager()->getActionByName("other.json", "a"), nullptr);
    EXPECT_EQ(manager()->playActionByName("other.json", "a"), nullptr);
    EXPECT_EQ(manager()->stopActionByName("ui.json", "zzz"), nullptr);
    // A second file of the same base name replaces the list.
    manager()->initWithJson("two/ui.json", parsed(R"({"actionlist":[{"name":"c"}]})"), root);
    EXPECT_EQ(manager()->getActionByName("one/ui.json", "a"), nullptr);
    EXPECT_NE(manager()->getActionByName("one/ui.json", "c"), nullptr);
    // The binary form keeps 0.1 without "unittime"; "loop" is true only for "1".
    const std::vector<uint8_t> bytes = binaryjson::write(
        parsed(R"({"animation":{"actionlist":[{"name":"d","loop":"yes"},{"name":"e","loop":true,"unittime":0.25}]}})"),
        false);
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
    const BinaryJsonNode* animation = BinaryJsonNode::getChild(loader.getRootNode(), 0, &loader);
    manager()->initWithBinary("bin.json", root, &loader, animation);
    ActionObject* d = manager()->getActionByName("bin.json", "d");
    ActionObject* e = manager()->getActionByName("bin.json", "e");
    ASSERT_TRUE(d && e);
    EXPECT_FLOAT_EQ(d->getUnitTime(), 0.1f);
    EXPECT_FALSE(d->getLoop());
    EXPECT_TRUE(e->getLoop());
    EXPECT_FLOAT_EQ(e->getUnitTime(), 0.25f);
    manager()->releaseActions();
    EXPECT_EQ(manager()->getActionList("bin.json"), nullptr);
}

TEST_F(OldActionsTest, ObjectStatesTotalTimeAndCallbacks) {
    ui::Widget* root = ui::Layout::create();
    ui::Widget* child = ui::Widget::create();
    child->setActionTag(5);
    root->addChild(child);
    auto* object = new ActionObject();
    object->autorelease();
    object->initWithJson(parsed(R"({"name":"n","unittime":0.1,"actionnodelist":[
        {"ActionTag":5,"actionframelist":[{"frameid":0,"rotation":0},{"frameid":30,"rotation":1}]},
        {"ActionTag":5,"actionframelist":[{"frameid":5,"scalex":1},{"frameid":20,"scalex":2}]}]})"),
                         root);
    EXPECT_NEAR(object->getTotalTime(), 3.0f, 1e-5f);
    ASSERT_EQ(object->getActionNodes().size(), 2);
    int first = 0, second = 0;
    object->play(CallFunc::create([&] { ++first; }));
    EXPECT_TRUE(object->isPlaying());
    object->pause();
    EXPECT_FALSE(object->isPlaying());
    object->play(CallFunc::create([&] { ++second; }));
    object->stop();
    EXPECT_FALSE(object->isPlaying());
    // No tracks: the cycle ends at the first update, and only the second callback is kept.
    auto* empty = new ActionObject();
    empty->autorelease();
    empty->play(CallFunc::create([&] { ++first; }));
    empty->play(CallFunc::create([&] { ++second; }));
    // The scheduler's first tick starts the timer; the next one runs the update.
    step(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(empty->isPlaying());
    step(5);
    EXPECT_EQ(second, 1); // not looping: once
    // A node added later takes the object's unit time; removing a node that is not there changes nothing.
    auto* node = new ActionNode();
    node->autorelease();
    object->addActionNode(node);
    EXPECT_FLOAT_EQ(node->getUnitTime(), 0.1f);
    object->removeActionNode(nullptr);
    object->removeActionNode(node);
    EXPECT_EQ(object->getActionNodes().size(), 2);
}

ActionFrame* moveFrame(int index, float x, int tween = 0, std::vector<float> parameters = {}) {
    auto* frame = new ActionMoveFrame();
    frame->autorelease();
    frame->setFrameIndex(index);
    frame->setPosition(Vec2(x, 0));
    frame->setTweenType(tween);
    frame->setEasingParameters(parameters);
    return frame;
}

TEST(OldActionFrames, TweenTypesPickTheirEases) {
    struct Case {
        int tween;
        std::vector<float> parameters;
        bool (*is)(Action*);
    } cases[] = {
        {0, {}, [](Action* a) { return dynamic_cast<MoveTo*>(a) != nullptr; }},
        {31, {}, [](Action* a) { return dynamic_cast<MoveTo*>(a) != nullptr; }},
        {-2, {}, [](Action* a) { return dynamic_cast<MoveTo*>(a) != nullptr; }},
        {1, {}, [](Action* a) { return dynamic_cast<EaseSineIn*>(a) != nullptr; }},
        {11, {}, [](Action* a) { return dynamic_cast<EaseQuarticActionOut*>(a) != nullptr; }},
        {18, {}, [](Action* a) { return dynamic_cast<EaseExponentialInOut*>(a) != nullptr; }},
        {23,
         {},
         [](Action* a) {
             auto* e = dynamic_cast<EaseElasticOut*>(a);
             return e && std::fabs(e->getPeriod() - 0.3f) < 1e-6f;
         }},
        {30, {}, [](Action* a) { return dynamic_cast<EaseBounceInOut*>(a) != nullptr; }},
        // The curve takes four control values; with fewer the frame stays unwrapped.
        {-1,
         {0.1f, 0.2f, 0.3f, 0.4f},
         [](Action* a) {
             auto* e = dynamic_cast<EaseBezierAction*>(a);
             return e && e->getBezierParameter(3) == 0.4f;
         }},
        {-1, {0.1f, 0.2f, 0.3f}, [](Action* a) { return dynamic_cast<MoveTo*>(a) != nullptr; }},
    };
    for (const Case& c : cases) {
        ActionFrame* frame = moveFrame(0, 1, c.tween, c.parameters);
        EXPECT_TRUE(c.is(frame->getAction(1.0f))) << c.tween;
    }
    auto* base = new ActionFrame();
    base->autorelease();
    EXPECT_EQ(base->getAction(1.0f), nullptr);
}

TEST(OldActionFrames, FirstAndLastIndexesCountTheEndsOfEachList) {
    auto* node = new ActionNode();
    node->autorelease();
    EXPECT_EQ(node->firstFrameIndex(), 0);
    EXPECT_EQ(node->lastFrameIndex(), 0);
    node->addFrame(moveFrame(120000, 0));
    EXPECT_EQ(node->firstFrameIndex(), 99999);
    EXPECT_EQ(node->lastFrameIndex(), 120000);
    auto* other = new ActionNode();
    other->autorelease();
    other->addFrame(moveFrame(0, 0));
    other->addFrame(moveFrame(100000, 0));
    EXPECT_EQ(other->firstFrameIndex(), 0);
    EXPECT_EQ(other->lastFrameIndex(), 100000);
}

TEST(OldActionFrames, BinaryTintTakesTheChannelsMetBeforeRed) {
    const std::vector<uint8_t> bytes =
        binaryjson::write(parsed(R"({"ActionTag":3,"actionframelist":[{"frameid":2,"colorr":10,"colorg":20,"colorb":30},
                   {"colorb":40,"colorg":50,"colorr":60,"positionx":5},{"positiony":6}]})"),
                          false);
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
    auto* node = new ActionNode();
    node->autorelease();
    node->initWithBinary(&loader, loader.getRootNode(), nullptr);
    EXPECT_EQ(node->getActionTag(), 3);
    const Vector<ActionFrame*>& tints = node->getFrames(kKeyframeTint);
    ASSERT_EQ(tints.size(), 2);
    EXPECT_EQ(static_cast<ActionTintFrame*>(tints.at(0))->getColor(), Rgb8Color(10, 255, 255));
    EXPECT_EQ(static_cast<ActionTintFrame*>(tints.at(1))->getColor(), Rgb8Color(60, 50, 40));
    // The frame index and the pending x carry over to later elements.
    EXPECT_EQ(tints.at(1)->getFrameIndex(), 2);
    const Vector<ActionFrame*>& moves = node->getFrames(kKeyframeMove);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(static_cast<ActionMoveFrame*>(moves.at(0))->getPosition(), Vec2(5, 6));
}

TEST_F(OldActionsTest, EqualIndexesHoldTheLaterFrameAndLongTracksStayShallow) {
    ui::Widget* root = show("legacy/ui_0250.json");
    ASSERT_NE(root, nullptr);
    ui::Widget* target = ui::Helper::seekWidgetByName(root, "scroll");
    auto* node = new ActionNode();
    node->autorelease();
    node->addFrame(moveFrame(0, 10));
    node->addFrame(moveFrame(5, 20));
    node->addFrame(moveFrame(5, 30));
    node->setTarget(target);
    node->setUnitTime(0.1f);
    node->updateToFrameByTime(0.45f);
    EXPECT_NEAR(target->getPositionX(), 10 + 10 * 0.9f, 1e-3f);
    node->updateToFrameByTime(0.5f);
    EXPECT_FLOAT_EQ(target->getPositionX(), 20);
    // Frames out of order: the later one holds.
    auto* back = new ActionNode();
    back->autorelease();
    back->addFrame(moveFrame(8, 40));
    back->addFrame(moveFrame(3, 50));
    back->setTarget(target);
    back->updateToFrameByTime(0.9f);
    back->updateToFrameByTime(0.35f);
    EXPECT_FLOAT_EQ(target->getPositionX(), 40);

    // A track of very many frames plays and is released without deep recursion.
    auto* longTrack = new ActionNode();
    longTrack->autorelease();
    for (int i = 0; i < 200000; ++i) longTrack->addFrame(moveFrame(i, static_cast<float>(i)));
    longTrack->setTarget(target);
    longTrack->setUnitTime(1.0f / 600.0f);
    longTrack->play();
    step(3);
    EXPECT_FALSE(longTrack->isDone());
    EXPECT_GT(target->getPositionX(), 0.0f);
    longTrack->stop();
    longTrack->setUnitTime(0.5f);
}

} // namespace old_actions_test
