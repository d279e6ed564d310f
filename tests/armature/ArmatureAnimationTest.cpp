// Movements played frame by frame at 1/60 s: key frames interpolated and eased, frame events with their
// frames, the blend into a movement along the sine, loop states and movement events in order, movement
// lists, speeds passed to child armatures, and hostile uses of bones, tweens and data that must not crash.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "armature/ArmatureTestSupport.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/Tween.h"
#include "scene/actions/Easing.h"

using namespace talvik2d;
using namespace talvikstudio;
using namespace armaturetest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Key {
    Key(int frame, float x, int easing = 0, std::string event = "", std::vector<float> params = {})
        : frame(frame), x(x), easing(easing), event(std::move(event)), params(std::move(params)) {}
    int frame;
    float x;
    int easing;
    std::string event;
    std::vector<float> params;
};

class ArmatureAnimationTest : public ArmatureTest {
protected:
    static MovementData* movement(const std::string& name, int duration, int durationTo, bool loop,
                                  const std::map<std::string, std::vector<Key>>& bones, float scale = 1) {
        MovementData* m = MovementData::create();
        m->name = name;
        m->duration = duration;
        m->durationTo = durationTo;
        m->loop = loop;
        m->scale = scale;
        for (const auto& bone : bones) {
            MovementBoneData* mb = MovementBoneData::create();
            mb->name = bone.first;
            for (const Key& k : bone.second) {
                FrameData* f = FrameData::create();
                f->frameID = k.frame;
                f->x = k.x;
                f->tweenEasing = k.easing;
                f->strEvent = k.event;
                if (!k.params.empty()) {
                    f->easingParamNumber = int(k.params.size());
                    f->easingParams = new float[k.params.size()];
                    std::copy(k.params.begin(), k.params.end(), f->easingParams);
                }
                mb->addFrameData(f);
            }
            m->addMovementBoneData(mb);
        }
        return m;
    }
    // Registers an armature of the given bones (name, parent, display data) and movements.
    static void define(const std::string& name, const std::vector<std::pair<std::string, std::string>>& bones,
                       const std::vector<MovementData*>& movements,
                       const std::map<std::string, DisplayData*>& displays = {}) {
        ArmatureData* a = ArmatureData::create();
        a->name = name;
        a->dataVersion = 1.5f;
        for (const auto& b : bones) {
            BoneData* bone = BoneData::create();
            bone->name = b.first;
            bone->parentName = b.second;
            auto display = displays.find(b.first);
            if (display != displays.end()) bone->addDisplayData(display->second);
            a->addBoneData(bone);
        }
        AnimationData* animation = AnimationData::create();
        animation->name = name;
        for (MovementData* m : movements) animation->addMovement(m);
        registry()->addArmatureData(name, a, "defined");
        registry()->addAnimationData(name, animation, "defined");
    }
    void listen(Armature* armature, int* frameCounter) {
        armature->getAnimation()->setMovementEventCallFunc(
            [this, frameCounter](Armature*, MovementEventType type, const std::string& id) {
                static const char* names[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
                events.push_back(std::string(names[type]) + " " + id + " @" + std::to_string(*frameCounter));
            });
        armature->getAnimation()->setFrameEventCallFunc(
            [this, frameCounter](Bone* bone, const std::string& name, int origin, int current) {
                events.push_back("frame " + bone->getName() + " " + name + " " + std::to_string(origin) + " " +
                                 std::to_string(current) + " @" + std::to_string(*frameCounter));
            });
    }
    static float worldX(Armature* armature, const std::string& bone) {
        return armature->getBone(bone)->getWorldInfo()->x;
    }
    std::vector<std::string> events;
};

TEST_F(ArmatureAnimationTest, KeyFramesInterpolatedAndEased) {
    struct Case {
        int easing;
        std::vector<float> params;
        int frame;
        float x;
    };
    const std::vector<Case> cases = {
        {easing::Linear, {}, 0, 0},
        {easing::Linear, {}, 5, 50},
        {easing::Linear, {}, 10, 100},
        {easing::Linear, {}, 15, 70},
        {easing::Linear, {}, 20, 40},
        {easing::QuadIn, {}, 5, 25},
        {easing::QuadOut, {}, 5, 75},
        // The curve of type -1 with fewer than eight values leaves the percent as it is.
        {easing::Custom, {0.1f, 0.2f, 0.3f}, 5, 50},
        {easing::Custom,
         {0, 0, 0, 0, 1, 1, 1, 1},
         5,
         100 * easing::tweenTo(0.5f, easing::Custom, std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}.data())},
        // No interpolation: the pose stays where the segment started.
        {10000, {}, 5, 0},
        // Numbers no curve has ease as sine in-out (files give any number).
        {25555, {}, 3, 100 * easing::tweenTo(0.3f, easing::SineInOut, nullptr)},
        {-7, {}, 3, 100 * easing::tweenTo(0.3f, easing::SineInOut, nullptr)},
    };
    for (const Case& c : cases) {
        define("eased", {{"b", ""}},
               {movement("m", 21, 0, true, {{"b", {{0, 0, c.easing, "", c.params}, {10, 100}, {20, 40}}}})});
        Armature* armature = Armature::create("eased");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("m");
        armature->getAnimation()->gotoAndPause(c.frame);
        EXPECT_NEAR(worldX(armature, "b"), c.x, 1e-3) << "easing " << c.easing << " frame " << c.frame;
        EXPECT_TRUE(std::isfinite(worldX(armature, "b")));
    }
}

TEST_F(ArmatureAnimationTest, TheFixtureWalksFrameByFrameWithItsEvents) {
    registry()->addArmatureFileInfo("hero_v15.json");
    Armature* hero = Armature::create("hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->getBoneDic().size(), 3u);
    int frame = 0;
    listen(hero, &frame);
    hero->getAnimation()->play("walk");
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "walk");
    // Played time runs at 19/20 of a frame per update over the 20-frame movement.
    const std::map<int, std::pair<float, float>> bodyAndHead = {
        {0, {0, 12}}, {5, {4.75f, 12.95f}}, {10, {9.5f, 13.9f}}, {11, {10, 14}}, {20, {10, 14}}, {21, {0.95f, 12.19f}}};
    for (frame = 0; frame <= 41; ++frame) {
        if (frame > 0) hero->update(kFrame);
        auto expected = bodyAndHead.find(frame);
        if (expected == bodyAndHead.end()) continue;
        EXPECT_NEAR(worldX(hero, "body"), expected->second.first, 1e-3) << frame;
        EXPECT_NEAR(hero->getBone("head")->getWorldInfo()->x, expected->second.first, 1e-3) << frame;
        EXPECT_NEAR(hero->getBone("head")->getWorldInfo()->y, expected->second.second, 1e-3) << frame;
    }
    const std::vector<std::string> expected = {"frame arm step 0 0 @0",    "START walk @0",
                                               "frame head nod 10 10 @11", "LOOP_COMPLETE walk @20",
                                               "frame arm step 0 0 @21",   "frame head nod 10 10 @31",
                                               "LOOP_COMPLETE walk @40",   "frame arm step 0 0 @41"};
    EXPECT_EQ(events, expected);
    // The arm shows its second display from frame 10 of the pass on, the head blends (0x302, 1) there.
    hero->getAnimation()->gotoAndPause(12);
    EXPECT_EQ(hero->getBone("arm")->getDisplayManager()->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(hero->getBone("head")->getBlendFunc().src, 0x302u);
    EXPECT_EQ(hero->getBone("head")->getBlendFunc().dst, 1u);
    // Colour of the head's first frame: alpha 200, red 255, green 128.
    hero->getAnimation()->gotoAndPause(0);
    Node* head = hero->getBone("head")->getDisplayRenderNode();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->getOpacity(), 200);
    EXPECT_EQ(head->getColor().g, 128);
}

TEST_F(ArmatureAnimationTest, SeveralKeyFramesPassedInOneUpdateRaiseTheirEventsInOrder) {
    define(
        "jumpy", {{"b", ""}},
        {movement("m", 31, 0, false, {{"b", {{0, 0}, {4, 10, 0, "a"}, {6, 20, 0, "b"}, {8, 30, 0, "c"}, {30, 40}}}})});
    Armature* armature = Armature::create("jumpy");
    int frame = 0;
    listen(armature, &frame);
    armature->getAnimation()->play("m");
    events.clear();
    frame = 1;
    // Ten frames at once: played time 0 to 9.68.
    armature->update(10 * kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"frame b a 4 9 @1", "frame b b 6 9 @1", "frame b c 8 9 @1"}));
    // A jump raises nothing.
    events.clear();
    armature->getAnimation()->gotoAndPlay(2);
    armature->getAnimation()->gotoAndPlay(9);
    EXPECT_TRUE(events.empty());
    // A frame-event callback that jumps raises no further frame events from the jump.
    armature->getAnimation()->setFrameEventCallFunc([&](Bone*, const std::string& name, int, int) {
        events.push_back(name);
        armature->getAnimation()->gotoAndPlay(0);
    });
    armature->getAnimation()->gotoAndPlay(3);
    armature->update(2 * kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"a"});
    // A delta above one second is dropped whole.
    const float before = armature->getAnimation()->getCurrentFrame();
    armature->update(1.5f);
    EXPECT_EQ(armature->getAnimation()->getCurrentFrame(), before);
}

TEST_F(ArmatureAnimationTest, BlendInFollowsTheSine) {
    define("blend", {{"b", ""}},
           {movement("a", 10, 0, true, {{"b", {{0, 0}, {9, 0}}}}),
            movement("b", 10, 10, true, {{"b", {{0, 100}, {9, 100}}}})});
    Armature* armature = Armature::create("blend");
    int frame = 0;
    listen(armature, &frame);
    armature->getAnimation()->play("a");
    armature->update(kFrame);
    events.clear();
    armature->getAnimation()->play("b");
    EXPECT_NEAR(worldX(armature, "b"), 0, 1e-4);
    for (frame = 1; frame <= 10; ++frame) {
        armature->update(kFrame);
        const float expected = frame < 10 ? 100 * std::sin(frame / 10.0 * 1.5707963267948966) : 100;
        EXPECT_NEAR(worldX(armature, "b"), expected, 1e-3) << frame;
        EXPECT_EQ(armature->getAnimation()->getLoopType(), frame < 10 ? int(BlendThenLoop) : int(Looping)) << frame;
    }
    EXPECT_EQ(events, std::vector<std::string>{"START b @10"});
}

TEST_F(ArmatureAnimationTest, LoopStatesAndMovementEventsInOrder) {
    define("states", {{"b", ""}},
           {movement("once", 5, 0, false, {{"b", {{0, 0}, {4, 4}}}}),
            movement("blend6", 10, 6, true, {{"b", {{0, 0}, {9, 9}}}}),
            movement("short", 1, 1, false, {{"b", {{0, 0}}}}), movement("once2", 3, 0, false, {{"b", {{0, 1}}}})});
    Armature* armature = Armature::create("states");
    ArmatureAnimation* animation = armature->getAnimation();
    int frame = 0;
    listen(armature, &frame);
    struct Run {
        std::string movement;
        int frames;
        float speed;
        std::vector<std::string> events;
    };
    const std::vector<Run> runs = {
        {"once", 8, 1, {"START once @0", "COMPLETE once @5"}},
        {"blend6", 26, 1, {"START blend6 @6", "LOOP_COMPLETE blend6 @16", "LOOP_COMPLETE blend6 @26"}},
        // Shorter than one update after its blend: no start, only the completion.
        {"short", 4, 3, {"COMPLETE short @2"}},
    };
    for (const Run& run : runs) {
        events.clear();
        animation->setSpeedScale(run.speed);
        frame = 0;
        animation->play(run.movement);
        for (frame = 1; frame <= run.frames; ++frame) armature->update(kFrame);
        EXPECT_EQ(events, run.events) << run.movement;
    }
    animation->setSpeedScale(1);
    events.clear();
    frame = 0;
    animation->play("once");
    for (frame = 1; frame <= 6; ++frame) armature->update(kFrame);
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    EXPECT_TRUE(animation->isComplete());
    EXPECT_EQ(animation->getLoopType(), int(PlayedOut));

    // Lists: each plays once, its completion starts the next; looping lists go on.
    events.clear();
    frame = 0;
    animation->playWithNames({"once", "once2"}, -1, false);
    for (frame = 1; frame <= 14; ++frame) armature->update(kFrame);
    EXPECT_EQ(events,
              (std::vector<std::string>{"START once @0", "COMPLETE once @5", "START once2 @5", "COMPLETE once2 @8"}));
    events.clear();
    frame = 0;
    animation->playWithIndexes({0, 3, 99}, -1, true);
    for (frame = 1; frame <= 13; ++frame) armature->update(kFrame);
    EXPECT_EQ(events,
              (std::vector<std::string>{"START once @0", "COMPLETE once @5", "START once2 @5", "COMPLETE once2 @8",
                                        "START once @8", "COMPLETE once @13", "START once2 @13"}));
    // Unknown names and indexes play nothing; an empty name changes nothing.
    animation->play("once");
    animation->play("");
    EXPECT_EQ(animation->getCurrentMovementID(), "once");
    animation->playWithIndex(42);
    EXPECT_EQ(animation->getCurrentMovementID(), "once");
}

TEST_F(ArmatureAnimationTest, SpeedPassesToChildArmatures) {
    define("child", {{"c", ""}}, {movement("spin", 10, 0, true, {{"c", {{0, 0}, {9, 9}}}}, 0.5f)});
    ArmatureDisplayData* display = ArmatureDisplayData::create();
    display->displayName = "child";
    define("parent", {{"holder", ""}}, {movement("m", 10, 0, true, {{"holder", {{0, 0}, {9, 0}}}}, 1.5f)},
           {{"holder", display}});
    Armature* parent = Armature::create("parent");
    ASSERT_NE(parent, nullptr);
    Bone* holder = parent->getBone("holder");
    Armature* child = holder->getChildArmature();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParentBone(), holder);
    child->getAnimation()->play("spin");
    parent->getAnimation()->play("m");
    EXPECT_FLOAT_EQ(child->getAnimation()->getSpeedScale(), 1.5f);
    parent->getAnimation()->setSpeedScale(2);
    EXPECT_FLOAT_EQ(child->getAnimation()->getSpeedScale(), 3.0f);
    EXPECT_FLOAT_EQ(child->getAnimation()->getProcessScale(), 1.5f) << "the child's own movement scale of 0.5";
    // The child runs inside the parent's update: three of its frames at 1.5 per parent frame after two.
    parent->update(kFrame);
    parent->update(kFrame);
    EXPECT_NEAR(child->getAnimation()->getCurrentFrame(), 3, 1e-4);
    // Hiding the display clears both links.
    holder->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(holder->getChildArmature(), nullptr);
    EXPECT_EQ(child->getParentBone(), nullptr);
}

// Bone links that would make an update or a draw reach the bone again: refused, the rest of the tree kept.
TEST_F(ArmatureAnimationTest, BoneLinksThatLoopAreRefused) {
    define("chain", {{"root", ""}, {"arm", "root"}, {"hand", "arm"}}, {movement("m", 10, 0, true, {})});
    struct LinkCase {
        const char* what;
        std::function<bool(Armature*, Bone* root, Bone* arm, Bone* hand)> link; // whether it was taken
        bool taken;
    };
    const LinkCase cases[] = {
        {"a bone as its own child",
         [](Armature*, Bone* root, Bone*, Bone*) {
             root->addChildBone(root);
             return root->getChildren().contains(root);
         },
         false},
        {"the root as a child of its grandchild",
         [](Armature*, Bone* root, Bone*, Bone* hand) {
             hand->addChildBone(root);
             return hand->getChildren().contains(root);
         },
         false},
        {"the root moved under its grandchild",
         [](Armature* armature, Bone* root, Bone*, Bone* hand) {
             armature->changeBoneParent(root, "hand");
             return hand->getChildren().contains(root) || !armature->getTopBones().contains(root);
         },
         false},
        {"a bone showing its own armature",
         [](Armature* armature, Bone*, Bone*, Bone* hand) {
             hand->setChildArmature(armature);
             return hand->getChildArmature() == armature;
         },
         false},
        {"a bone given its own armature as a display",
         [](Armature* armature, Bone*, Bone*, Bone* hand) {
             const ssize_t before = hand->getDisplayManager()->getDecorativeDisplayList().size();
             hand->addDisplay(armature, 0);
             return hand->getDisplayManager()->getDecorativeDisplayList().size() != before;
         },
         false},
        {"a bone given the armature's parent as a display",
         [](Armature* armature, Bone*, Bone*, Bone* hand) {
             Node* holder = Node::create();
             holder->addChild(armature);
             const ssize_t before = hand->getDisplayManager()->getDecorativeDisplayList().size();
             hand->addDisplay(holder, 0);
             const bool taken = hand->getDisplayManager()->getDecorativeDisplayList().size() != before;
             armature->removeFromParentAndCleanup(false);
             return taken;
         },
         false},
        {"a bone showing another armature",
         [](Armature*, Bone*, Bone*, Bone* hand) {
             Armature* other = Armature::create("chain");
             hand->setChildArmature(other);
             return hand->getChildArmature() == other;
         },
         true},
        {"a bone moved to another branch",
         [](Armature* armature, Bone* root, Bone* arm, Bone* hand) {
             armature->changeBoneParent(hand, "root");
             return root->getChildren().contains(hand) && !arm->getChildren().contains(hand);
         },
         true},
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.what);
        Armature* armature = Armature::create("chain");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        Bone* root = armature->getBone("root");
        Bone* arm = armature->getBone("arm");
        Bone* hand = armature->getBone("hand");
        ASSERT_TRUE(root && arm && hand);
        EXPECT_EQ(row.link(armature, root, arm, hand), row.taken);
        if (!HasFailure()) {
            armature->getAnimation()->play("m");
            armature->update(kFrame); // walks the bone tree and the child armatures once
            Scene* scene = Scene::create();
            scene->addChild(armature);
            drawFrame(scene);
            armature->removeFromParentAndCleanup(false);
        }
        hand->setChildArmature(nullptr);
        armature->release();
    }
}

TEST_F(ArmatureAnimationTest, HostileUsesLeaveNothingDangling) {
    // No data at all: no bones, an animation that plays nothing.
    Armature* missing = Armature::create("missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->getBoneDic().empty());
    missing->getAnimation()->play("walk");
    missing->getAnimation()->gotoAndPlay(3);
    missing->update(kFrame);

    // Parents in a cycle and a parent without bone data still build every bone once.
    define("knots", {{"a", "b"}, {"b", "a"}, {"c", "ghost"}, {"d", "d"}}, {movement("m", 1, 0, true, {})});
    Armature* knots = Armature::create("knots");
    ASSERT_NE(knots, nullptr);
    EXPECT_EQ(knots->getBoneDic().size(), 4u);
    EXPECT_EQ(knots->getTopBones().size(), 3u);
    knots->getAnimation()->play("m");
    knots->getAnimation()->gotoAndPlay(0);
    knots->update(kFrame);

    define("walker", {{"root", ""}, {"leg", "root"}, {"foot", "leg"}},
           {movement("m", 10, 0, true, {{"root", {{0, 0}, {9, 9}}}, {"leg", {{0, 0}, {9, 9}}}, {"foot", {{0, 1}}}}),
            movement("one", 1, 0, true, {{"root", {{0, 5}}}})});
    Armature* walker = Armature::create("walker");
    ASSERT_NE(walker, nullptr);
    walker->getAnimation()->play("m");
    EXPECT_EQ(walker->getAnimation()->getTweenList().size(), 3);
    // A bone removed while its tween plays leaves the list; a bone re-initialised drops its old tween.
    Bone* leg = walker->getBone("leg");
    leg->retain();
    walker->removeBone(leg, true);
    // Its own tween only: the foot, cut off below it, keeps playing unreached.
    EXPECT_EQ(walker->getAnimation()->getTweenList().size(), 2);
    EXPECT_EQ(leg->getArmature(), nullptr);
    walker->update(kFrame);
    walker->getBone("root")->init("root");
    EXPECT_EQ(walker->getAnimation()->getTweenList().size(), 1);
    walker->update(kFrame);
    leg->update(kFrame);
    leg->release();

    // The data of a removed file stays alive under the armature that plays it.
    walker->getAnimation()->play("m");
    registry()->removeArmatureFileInfo("defined");
    EXPECT_EQ(registry()->getArmatureData("walker"), nullptr);
    ASSERT_NE(walker->getArmatureData(), nullptr);
    EXPECT_EQ(walker->getArmatureData()->name, "walker");
    walker->getAnimation()->play("one");
    walker->getAnimation()->gotoAndPlay(0);
    for (int i = 0; i < 3; ++i) walker->update(kFrame);
    EXPECT_TRUE(std::isfinite(walker->getBone("root")->getWorldInfo()->x));

    // A movement of one frame: the jump does not divide by zero.
    define("tiny", {{"b", ""}}, {movement("m", 1, 0, true, {{"b", {{0, 3}, {1, 5}}}})});
    Armature* tiny = Armature::create("tiny");
    tiny->getAnimation()->play("m");
    tiny->getAnimation()->gotoAndPlay(0);
    EXPECT_TRUE(std::isfinite(tiny->getBone("b")->getWorldInfo()->x));
    EXPECT_EQ(tiny->getAnimation()->getCurrentPercent(), 0);

    // Tweens and display managers made alone, and an animation given by its owner's user.
    Tween* lone = Tween::create(nullptr);
    ASSERT_NE(lone, nullptr);
    lone->play(MovementBoneData::create(), 0, 10, 1, 0);
    lone->play(nullptr, 0, 10, 1, 0);
    lone->update(kFrame);
    lone->gotoAndPlay(2);
    DisplayManager* manager = DisplayManager::create(nullptr);
    manager->addDisplay(SpriteDisplayData::create(), 0);
    manager->addDisplay(Node::create(), 1);
    manager->changeDisplayWithIndex(1, false);
    manager->changeDisplayWithIndex(0, false);
    manager->removeDisplay(0);
    EXPECT_FALSE(manager->containPoint(0, 0));
    ArmatureAnimation* given = ArmatureAnimation::create(tiny);
    tiny->setAnimation(given);
    EXPECT_EQ(tiny->getAnimation(), given);
    EXPECT_GE(given->getReferenceCount(), 2u) << "the armature holds what it is given";

    // Bones and animations that outlive their armature.
    Armature* shortLived = Armature::create("tiny");
    Bone* kept = shortLived->getBone("b");
    ArmatureAnimation* keptAnimation = shortLived->getAnimation();
    kept->retain();
    keptAnimation->retain();
    keptAnimation->play("m");
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(kept->getArmature(), nullptr);
    EXPECT_EQ(keptAnimation->getArmature(), nullptr);
    kept->update(kFrame);
    keptAnimation->update(kFrame);
    keptAnimation->play("m");
    kept->release();
    keptAnimation->release();
}

TEST_F(ArmatureAnimationTest, NodesAddedToABoneLoseTheirParentWithIt) {
    // A script may add any node to a bone; the node outliving the bone must not keep pointing at it.
    Bone* bone = Bone::create("holder");
    Bone* child = Bone::create("child");
    Node* node = Node::create();
    ASSERT_TRUE(bone && child && node);
    node->retain();
    child->retain();
    bone->addChild(node);
    bone->addChildBone(child);
    ASSERT_EQ(node->getParent(), bone);
    Node* childParent = child->getParent();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the bone goes
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(child->getParentBone(), nullptr);
    EXPECT_EQ(child->getParent(), childParent); // a child bone's node parent is its armature's business
    node->removeFromParentAndCleanup(false);
    node->release();
    child->release();
}

} // namespace
