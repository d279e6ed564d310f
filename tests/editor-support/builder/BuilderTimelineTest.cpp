// Builder timelines stepped at a fixed 1/60 s: keyframes, tween-in, easing, chains, callbacks, completion,
// and the read-back frame of a loaded scene.
#include <cmath>

#include "editor-support/builder/BuilderTestSupport.h"
#include "editor-support/builder/ZQBActions.h"
#include "kit/LogCapture.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "sound/SimpleAudioEngine.h"

using namespace talvik2d;
using namespace talvikbuilder;
using buildertest::BuilderTest;

namespace {

// Sound keyframes open the audio engine: it closes before the process's exit tears the audio library down
// (else the library's exit handlers find their lock gone).
class CloseAudio : public ::testing::Environment {
public:
    void TearDown() override { Sonavik::SimpleAudioEngine::end(); }
};
[[maybe_unused]] ::testing::Environment* const kCloseAudio = ::testing::AddGlobalTestEnvironment(new CloseAudio);

// Records the completions with the running sequence at that moment.
class Delegate : public ZQBAnimationManagerDelegate {
public:
    explicit Delegate(ZQBAnimationManager* manager) : _manager(manager) {}
    void sequenceCompleted(const char* name) override {
        const char* running = _manager->getRunningSequenceName();
        events.push_back(std::string(name) + "/" + (running ? running : "-"));
    }
    std::vector<std::string> events;

private:
    ZQBAnimationManager* _manager;
};

class Counter : public Ref {
public:
    void completed() { ++count; }
    int count = 0;
};

// A resolver root that records its callback keyframes with the frame they fired in.
class CallbackRoot : public Node, public ZQBSelectorResolver {
public:
    MenuItemCallback resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    CallFuncCallback resolveCallFuncSelector(Ref*, const char* name) override {
        std::string selector = name;
        return [this, selector](Node*) { calls.push_back(selector + "@" + std::to_string(*frame)); };
    }
    ControlCallback resolveControlSelector(Ref*, const char*) override { return nullptr; }
    std::vector<std::string> calls;
    const int* frame = nullptr;
};

ZQBKeyframe* keyframe(float time, const Value& value, int easing = 1, float opt = 0) {
    ZQBKeyframe* k = ZQBKeyframe::create();
    k->setTime(time);
    k->setValue(value);
    k->setEasingType(easing);
    k->setEasingOpt(opt);
    return k;
}

Value xy(float x, float y) { return Value(ValueVector{Value(x), Value(y)}); }

// One sequence (id 0) animating `name` of `node` through the keyframes.
struct HandMade {
    HandMade(Node* root, Node* node, const std::string& name, std::vector<ZQBKeyframe*> keyframes, float duration) {
        manager = new ZQBAnimationManager();
        manager->autorelease();
        manager->setRootNode(root);
        manager->setRootContainerSize(Size(100, 100));
        ZQBSequence* sequence = ZQBSequence::create();
        sequence->setName("s");
        sequence->setSequenceId(0);
        sequence->setChainedSequenceId(-1);
        sequence->setDuration(duration);
        manager->getSequences().pushBack(sequence);
        ZQBSequenceProperty* property = ZQBSequenceProperty::create();
        property->setName(name.c_str());
        for (ZQBKeyframe* k : keyframes) property->getKeyframes().pushBack(k);
        ZQBNodeSequences sequences;
        sequences[0].insert(name, property);
        manager->addNodeSequences(node, sequences);
    }
    ZQBAnimationManager* manager;
};

using BuilderTimeline = BuilderTest;

TEST_F(BuilderTimeline, APositionSegmentRunsFrameByFrameThenCompletes) {
    ZQBReader* reader = newReader();
    Node* root = reader->readNodeGraphFromFile("title", nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    enter(root);
    Node* hero = root->getChildren().at(1);
    ZQBAnimationManager* manager = reader->getAnimationManager();
    Delegate delegate(manager);
    manager->setDelegate(&delegate);
    auto* counter = new Counter();
    manager->setCompletedAnimationCallback(counter, static_cast<ZQBCompletionCallback>(&Counter::completed));
    counter->release();

    manager->runAnimationsForSequenceNamed("intro");
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    EXPECT_EQ(hero->getPosition(), Vec2(24, 48)); // the first frame at once
    // From 25 % to 75 % of 96 over one second, linearly: frame k is at 24 + 48 k / 60 (the first step of an
    // interval reports 0).
    const struct {
        int frame;
        float x;
    } expected[] = {{1, 24}, {16, 36}, {31, 48}, {46, 60}, {60, 71.2f}};
    int frame = 0;
    for (const auto& e : expected) {
        step(e.frame - frame);
        frame = e.frame;
        EXPECT_NEAR(hero->getPositionX(), e.x, 0.01f) << "frame " << frame;
        EXPECT_FLOAT_EQ(hero->getPositionY(), 48);
        EXPECT_TRUE(delegate.events.empty()) << "frame " << frame;
    }
    step(2);
    EXPECT_NEAR(hero->getPositionX(), 72, 0.01f);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"intro/-"});
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    manager->setDelegate(nullptr);
}

TEST_F(BuilderTimeline, ATweenBlendsIntoTheFirstFrameAndDelaysTheTimeline) {
    ZQBReader* reader = newReader();
    Node* root = reader->readNodeGraphFromFile("title", nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    enter(root);
    Node* hero = root->getChildren().at(1);
    ZQBAnimationManager* manager = reader->getAnimationManager();
    Delegate delegate(manager);
    manager->setDelegate(&delegate);
    hero->setPosition(Vec2(0, 0));
    manager->runAnimationsForSequenceNamedTweenDuration("intro", 0.5f);
    EXPECT_EQ(hero->getPosition(), Vec2(0, 0));
    step(16); // a quarter second into the half-second tween
    EXPECT_NEAR(hero->getPositionX(), 12, 0.01f);
    EXPECT_NEAR(hero->getPositionY(), 24, 0.01f);
    step(15); // the tween ends where the timeline starts: 0.5 s (tween) + 0 s (first keyframe)
    EXPECT_NEAR(hero->getPositionX(), 24, 0.01f);
    step(30);
    EXPECT_NEAR(hero->getPositionX(), 48, 0.01f);
    step(28);
    EXPECT_TRUE(delegate.events.empty());
    step(4);
    EXPECT_NEAR(hero->getPositionX(), 72, 0.01f);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"intro/-"}); // at duration + tween
    manager->setDelegate(nullptr);
}

TEST_F(BuilderTimeline, AChainedSequenceRunsBeforeTheCompletionIsTold) {
    ZQBReader* reader = newReader();
    Node* root = reader->readNodeGraphFromFile("title", nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    enter(root);
    Node* hero = root->getChildren().at(1);
    ZQBAnimationManager* manager = reader->getAnimationManager();
    Delegate delegate(manager);
    manager->setDelegate(&delegate);
    manager->runAnimationsForSequenceNamed("pulse");
    // pulse rotates the hero and puts its position back to the base value.
    step(16);
    EXPECT_NEAR(hero->getRotation(), 45, 0.01f);
    step(16);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"pulse/intro"});
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "pulse");
    // intro does not animate the rotation: it goes back to its base value 0.
    EXPECT_FLOAT_EQ(hero->getRotation(), 0);
    // A new run replaces the running one, which never completes.
    manager->runAnimationsForSequenceNamed("pulse");
    step(40);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"pulse/intro", "pulse/intro"}));
    // A name no sequence has runs nothing.
    manager->runAnimationsForSequenceNamed("missing");
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    manager->setDelegate(nullptr);
}

TEST_F(BuilderTimeline, CallbackKeyframesFireAtTheirTimesOnTheirTargets) {
    auto* root = new CallbackRoot();
    root->autorelease();
    enter(root);
    int frame = 0;
    root->frame = &frame;
    Node* node = Node::create();
    root->addChild(node);
    HandMade made(root, node, "rotation", {keyframe(0, Value(0.0f)), keyframe(2, Value(10.0f))}, 2);
    ZQBSequenceProperty* channel = ZQBSequenceProperty::create();
    channel->getKeyframes().pushBack(keyframe(0.5f, Value(ValueVector{Value("half"), Value(1)})));
    channel->getKeyframes().pushBack(keyframe(1.5f, Value(ValueVector{Value("late"), Value(1)})));
    channel->getKeyframes().pushBack(keyframe(1.5f, Value(ValueVector{Value("owned"), Value(2)}))); // no owner
    made.manager->getSequences().at(0)->setCallbackChannel(channel);
    made.manager->runAnimationsForSequenceIdTweenDuration(0, 0.25f); // the tween does not shift callbacks
    for (frame = 1; frame <= 100; ++frame) step();
    // 0.5 s and 1.5 s: the 31st and 91st steps (the first step of a run is at 0 s), give or take the
    // rounding of the summed frame times.
    ASSERT_EQ(root->calls.size(), 2u);
    EXPECT_TRUE(root->calls[0] == "half@31" || root->calls[0] == "half@32") << root->calls[0];
    EXPECT_TRUE(root->calls[1] == "late@91" || root->calls[1] == "late@92") << root->calls[1];

    // Script-controlled: the registered call-function of the key "1:half" is cloned into the channel.
    made.manager->setScriptControlled(true);
    int calls = 0;
    made.manager->setCallFunc(CallFunc::create([&] { ++calls; }), "1:half");
    Sequence* action = made.manager->actionForCallbackChannel(channel);
    ASSERT_NE(action, nullptr);
    root->runAction(action);
    step(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(made.manager->actionForCallbackChannel(ZQBSequenceProperty::create()), nullptr);
}

TEST_F(BuilderTimeline, EasingVisibilityAndRotationSegments) {
    Node* root = enter(Node::create());
    Node* node = Node::create();
    root->addChild(node);
    // Instant easing: the segment jumps to its end at its first step and holds.
    HandMade position(root, node, "position", {keyframe(0, xy(0, 0), 0), keyframe(1, xy(40, 20))}, 1);
    position.manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    step(1);
    EXPECT_EQ(node->getPosition(), Vec2(40, 20)); // no base value: position type 0
    step(30);
    EXPECT_EQ(node->getPosition(), Vec2(40, 20));

    // "visible" changes at the end of its segment, whatever its easing.
    HandMade visible(root, node, "visible", {keyframe(0, Value(true), 2, 3), keyframe(2, Value(false))}, 2);
    visible.manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    step(60);
    EXPECT_TRUE(node->isVisible());
    step(63);
    EXPECT_FALSE(node->isVisible());

    // No short way round: from 350 to 10 degrees the node turns back through 180.
    node->setRotation(350);
    HandMade rotation(root, node, "rotation", {keyframe(0, Value(350.0f)), keyframe(1, Value(10.0f))}, 1);
    rotation.manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    step(31);
    EXPECT_NEAR(node->getRotation(), 180, 0.01f);

    // Ease-in of rate 3 on a move: a quarter of the way at t^3.
    HandMade eased(root, node, "position", {keyframe(0, xy(0, 0), 2, 3), keyframe(1, xy(80, 0))}, 1);
    eased.manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    step(31);
    EXPECT_NEAR(node->getPositionX(), 10, 0.01f);
}

TEST_F(BuilderTimeline, ScaleKeyframesFollowTheScaleTypeOfTheBaseValue) {
    ZQBReader::setResolutionScale(2.0f);
    Node* root = enter(Node::create());
    Node* node = Node::create();
    root->addChild(node);
    HandMade made(root, node, "scale", {keyframe(0, xy(1, 1)), keyframe(1, xy(2, 2))}, 1);
    made.manager->setBaseValue(Value(ValueVector{Value(1.0f), Value(1.0f), Value(1)}), node, "scale");
    made.manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    step(62);
    EXPECT_FLOAT_EQ(node->getScaleX(), 4);
    EXPECT_FLOAT_EQ(node->getScaleY(), 4);
    // A base value without its type element, as a script may set it: type 0.
    made.manager->setBaseValue(Value(ValueVector{Value(1.0f)}), node, "scale");
    made.manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    step(62);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    const std::string log = testkit::capturedLog([&] {
        made.manager->applyPropertyValue("bogus", node, Value(1), nullptr, 0);
        EXPECT_EQ(made.manager->actionForKeyframes(nullptr, keyframe(1, Value(1)), "bogus", node), nullptr);
        EXPECT_NE(made.manager->wrapWithEasing(MoveTo::create(1, Vec2(0, 0)), 42, 0), nullptr);
    });
    EXPECT_NE(log.find("unsupported property name is bogus"), std::string::npos);
    EXPECT_NE(log.find("ZQBReader: Failed to create animation for property: bogus"), std::string::npos);
    EXPECT_NE(log.find("ZQBReader: Unknown easing type 42"), std::string::npos);
}

TEST_F(BuilderTimeline, AClonedInstantEaseHasItsOwnInnerAction) {
    ZQBEaseInstant* ease = ZQBEaseInstant::create(MoveTo::create(1, Vec2(10, 0)));
    ASSERT_NE(ease, nullptr);
    ZQBEaseInstant* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());
    // Both run at once on two nodes, each to its own end.
    Node* a = enter(Node::create());
    Node* b = enter(Node::create());
    a->runAction(ease);
    b->runAction(copy);
    step(2);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    EXPECT_EQ(b->getPosition(), Vec2(10, 0));
    EXPECT_EQ(ZQBRotateTo::create(1, 10)->reverse(), nullptr);
}

TEST_F(BuilderTimeline, ANodeScriptsLetGoStaysValidForTheNextRun) {
    ZQBReader* reader = newReader();
    Node* root = reader->readNodeGraphFromFile("title", nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    enter(root);
    Node* hero = root->getChildren().at(1);
    hero->removeFromParent();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // The manager holds the animated node: the run still reaches it.
    ZQBAnimationManager* manager = dynamic_cast<ZQBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    manager->runAnimationsForSequenceNamed("intro");
    hero->onEnter(); // a script put it somewhere else
    step(31);
    EXPECT_GT(hero->getPositionX(), 40);
    hero->onExit();
}

TEST_F(BuilderTimeline, ARootGivenAnotherUserObjectMidSequenceDoesNotCallTheGoneManager) {
    auto* reader = new ZQBReader(NodeLoaderLibrary::getInstance());
    Node* root = reader->readNodeGraphFromFile("title", nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    enter(root);
    Node* hero = root->getChildren().at(1);
    ZQBAnimationManager* manager = reader->getAnimationManager();
    auto* counter = new Counter();
    counter->retain();
    manager->setCompletedAnimationCallback(counter, static_cast<ZQBCompletionCallback>(&Counter::completed));
    counter->release();
    manager->runAnimationsForSequenceNamed("intro");
    reader->release();
    step(30);
    // A script puts its own object in the manager's place: the manager goes, its run stays on the nodes.
    auto* other = new Counter();
    root->setUserObject(other);
    other->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    step(40); // past the end of the sequence, where the completion would have been told
    EXPECT_EQ(counter->count, 0);
    EXPECT_EQ(counter->getReferenceCount(), 1u); // the manager let go of its completion target
    EXPECT_NEAR(hero->getPositionX(), 72, 0.01f);
    counter->release();
}

// A script may hold the manager after its root let it go (destroyed, or another user object set): the
// manager then has no root, and never reaches the gone one through its tables or document lists.
TEST_F(BuilderTimeline, AManagerHeldPastItsRootNeverReachesTheGoneRoot) {
    for (bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "root destroyed" : "root took another user object");
        Node* root = Node::create();
        root->retain();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        HandMade made(root, root, "position", {keyframe(0, xy(0, 0)), keyframe(1, xy(50, 0))}, 1);
        ZQBAnimationManager* manager = made.manager;
        manager->addDocumentOutletName("self");
        manager->addDocumentOutletNode(root);
        manager->addDocumentCallbackName("onTap");
        manager->addDocumentCallbackNode(root);
        manager->addDocumentCallbackControlEvents(1);
        root->setUserObject(manager);
        manager->rootNodeTookManager();
        manager->retain(); // the script's handle
        root->onEnter();
        manager->runAnimationsForSequenceNamed("s");
        step(10);
        EXPECT_GT(root->getPositionX(), 0);
        root->onExit();
        root->cleanup(); // as a removal with clean-up does: the action manager lets go of it
        if (destroyed) {
            root->release();
        } else {
            auto* other = new Counter();
            root->setUserObject(other);
            other->release();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(manager->getRootNode(), nullptr);
        manager->runAnimationsForSequenceNamed("s"); // nothing to run on
        if (destroyed) {
            EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
            EXPECT_TRUE(manager->getDocumentOutletNodes().empty());
            EXPECT_TRUE(manager->getDocumentOutletNames().empty());
            EXPECT_TRUE(manager->getDocumentCallbackNodes().empty());
            EXPECT_TRUE(manager->getDocumentCallbackNames().empty());
            EXPECT_TRUE(manager->getDocumentCallbackControlEvents().empty());
            EXPECT_EQ(manager->getBaseValue(root, "position").getType(), Value::Type::NONE);
        } else {
            // Still named here: the manager holds it like any other node, and the lists are unchanged.
            EXPECT_EQ(root->getReferenceCount(), 2u);
            ASSERT_EQ(manager->getDocumentOutletNodes().size(), 1u);
            EXPECT_EQ(manager->getDocumentOutletNodes().at(0), root);
            root->release();
        }
        manager->release();
    }
}

TEST_F(BuilderTimeline, TheTitleSceneDrawsAsItsGolden) {
    ZQBReader* reader = newReader();
    Scene* scene = reader->createSceneWithNodeGraphFromFile("title", nullptr, Size(96, 96));
    ASSERT_NE(scene, nullptr);
    auto* manager = reader->getAnimationManager();
    ASSERT_NE(manager->getRootNode(), nullptr);
    EXPECT_EQ(manager->getRootNode()->getParent(), scene);
    manager->runAnimationsForSequenceNamed("intro");
    for (int frame = 0; frame < 31; ++frame) drawFrame(frame == 0 ? scene : nullptr);
    // The dark layer, the green nine-slice panel bottom left, the red hero half way across, the embedded
    // orange badge top right.
    EXPECT_TRUE(testkit::matchesGoldenImage("builder_title_96x96", readFrame(), 2, 0.002));
}

} // namespace
