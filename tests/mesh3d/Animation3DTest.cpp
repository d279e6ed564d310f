// Animation curves and their cache, and the action that plays them on node trees and skinned sprites:
// ranges, speed, weights through a cross-fade, key-frame events both ways, and bindings that outlive
// what the tree lets go of.
#include <gtest/gtest.h>

#include "mesh3d/ModelFixtures.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "mesh3d/Scene64Test.h"
#include "mesh3d/Animate3D.h"
#include "mesh3d/Animation3D.h"
#include "mesh3d/Bundle3DData.h"
#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3D.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "scene/actions/ActionTestKit.h"

using namespace talvik2d;
using modeltest::model;

namespace animtest {

// ---- curves

struct CurveCase {
    const char* name;
    CurveEvaluation type;
    float time;
    float expected;
};

TEST(AnimationCurveTest, EvaluatesEveryTypeBetweenAndBeyondTheKeys) {
    const float times[] = {0.0f, 1.0f};
    const float values[] = {0.0f, 0.0f, 0.0f, 10.0f, 20.0f, 30.0f};
    auto* curve = AnimationCurve<3>::create(times, values, 2);
    ASSERT_NE(curve, nullptr);
    const auto linear = CurveEvaluation::Linear, nearest = CurveEvaluation::Nearest;
    const auto slerp = CurveEvaluation::QuatSlerp, unknown = static_cast<CurveEvaluation>(3);
    const CurveCase cases[] = {
        {"linear a quarter in", linear, 0.25f, 2.5f},
        {"nearest a quarter in", nearest, 0.25f, 0.0f},
        {"nearest three quarters in", nearest, 0.75f, 10.0f},
        {"nearest at halfway takes the earlier key", nearest, 0.5f, 0.0f},
        {"slerp of three components blends linearly", slerp, 0.25f, 2.5f},
        {"before the first key", linear, -1.0f, 0.0f},
        {"after the last key", nearest, 2.0f, 10.0f},
        {"an unknown type at an end still copies it", unknown, 2.0f, 10.0f},
        {"an unknown type between the keys writes nothing", unknown, 0.5f, -7.0f},
        {"a time that is no number gives an end key", linear, NAN, 0.0f},
        {"infinity gives the last key", linear, INFINITY, 10.0f},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        float out[3] = {-7.0f, -7.0f, -7.0f};
        curve->evaluate(c.time, out, c.type);
        EXPECT_FLOAT_EQ(out[0], c.expected);
        if (c.expected != -7.0f) {
            EXPECT_FLOAT_EQ(out[2], c.expected * 3.0f);
        }
    }
}

TEST(AnimationCurveTest, ShapesOfKeysThatAreNotAPlainRamp) {
    float out[4] = {};
    {
        const float t[] = {0.5f};
        const float v[] = {4, 5, 6};
        auto* single = AnimationCurve<3>::create(t, v, 1);
        for (float time : {-3.0f, 0.5f, 9.0f}) {
            single->evaluate(time, out, CurveEvaluation::Linear);
            EXPECT_FLOAT_EQ(out[1], 5.0f) << "one key everywhere, time " << time;
        }
        EXPECT_EQ(AnimationCurve<3>::create(t, v, 0), nullptr);
    }
    {
        // The search is signed and stays inside the keys: before the first, after the last and for a
        // time that is no number it finds nothing (evaluate then copies the nearer end key).
        const float t[] = {0.0f, 0.9f, 0.2f, 1.0f};
        const float v[] = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
        auto* tangled = AnimationCurve<3>::create(t, v, 4);
        EXPECT_EQ(tangled->findKeyInterval(-5.0f), -1);
        EXPECT_EQ(tangled->findKeyInterval(5.0f), -1);
        EXPECT_EQ(tangled->findKeyInterval(NAN), -1);
        EXPECT_EQ(tangled->findKeyInterval(0.95f), 2) << "unsorted keys still give an interval that holds the time";
        tangled->evaluate(0.95f, out, CurveEvaluation::Linear);
        EXPECT_FLOAT_EQ(out[0], 3.9375f);
    }
    {
        // Two keys at one time: no division by a zero span.
        const float t[] = {0.0f, 0.5f, 0.5f, 1.0f};
        const float v[] = {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6};
        auto* step = AnimationCurve<3>::create(t, v, 4);
        step->evaluate(0.5f, out, CurveEvaluation::Linear);
        EXPECT_TRUE(std::isfinite(out[0]));
    }
    {
        const float t[] = {0.0f, 1.0f};
        const float half = std::sqrt(0.5f);
        const float v[] = {0, 0, 0, 1, 0, 0, half, half}; // identity to 90 degrees about z
        auto* rotation = AnimationCurve<4>::create(t, v, 2);
        rotation->evaluate(0.5f, out, CurveEvaluation::QuatSlerp);
        EXPECT_NEAR(out[2], std::sin(static_cast<float>(M_PI) / 8), 1e-5f) << "45 degrees, normalised";
        EXPECT_NEAR(out[3], std::cos(static_cast<float>(M_PI) / 8), 1e-5f);
        rotation->evaluate(0.5f, out, CurveEvaluation::Linear);
        EXPECT_FLOAT_EQ(out[2], half / 2) << "a plain blend, not normalised";
        EXPECT_FLOAT_EQ(out[3], (1 + half) / 2);
    }
}

// A hint carried from call to call gives, bit for bit, what a fresh search gives: forwards, backwards, wrapping
// round, on the keys themselves, past the ends, for two keys at one time, unsorted keys and a time that is no
// number, and from hints that name no interval of the curve.
TEST(AnimationCurveTest, AHintedSearchGivesWhatAFreshSearchGives) {
    struct Keys {
        const char* name;
        std::vector<float> times;
    };
    const Keys shapes[] = {
        {"uneven", {0.0f, 0.1f, 0.15f, 0.4f, 0.7f, 0.71f, 1.0f}},
        {"two keys at one time", {0.0f, 0.3f, 0.3f, 0.6f, 1.0f}},
        {"unsorted", {0.0f, 0.9f, 0.2f, 0.5f, 1.0f}},
        {"one key", {0.4f}},
    };
    const std::vector<float> times = {0.0f, 0.05f, 0.12f, 0.15f, 0.3f,  0.3f,  0.55f, 0.705f, 0.71f, 0.9f,  1.0f,
                                      1.5f, 0.02f, 0.95f, 0.6f,  0.45f, 0.35f, -1.0f, NAN,    0.33f, 0.34f, 0.2f};
    for (const Keys& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const int count = static_cast<int>(shape.times.size());
        std::vector<float> values;
        for (int k = 0; k < count; ++k) {
            const Quaternion q(Vec3(0.3f, 0.4f, 0.5f + 0.1f * static_cast<float>(k)), 0.8f * static_cast<float>(k));
            values.insert(values.end(), {q.x, q.y, q.z, q.w});
        }
        auto* curve = AnimationCurve<4>::create(shape.times.data(), values.data(), count);
        ASSERT_NE(curve, nullptr);
        for (CurveEvaluation type : {CurveEvaluation::Linear, CurveEvaluation::Nearest, CurveEvaluation::QuatSlerp}) {
            for (int start : {-1, 0, count - 2, count, 1000, -7}) {
                int hint = start;
                for (float time : times) {
                    float fresh[4] = {-9, -9, -9, -9}, hinted[4] = {-9, -9, -9, -9};
                    curve->evaluate(time, fresh, type);
                    curve->evaluate(time, hinted, type, hint);
                    EXPECT_EQ(std::memcmp(fresh, hinted, sizeof(fresh)), 0)
                        << "type " << static_cast<int>(type) << ", hint from " << start << ", time " << time;
                }
            }
        }
    }
    // Sharing an interval needs the same times bit for bit.
    const float a[] = {0.0f, 0.5f, 1.0f}, b[] = {0.0f, 0.5f, 1.0f}, c[] = {-0.0f, 0.5f, 1.0f};
    const float v[12] = {};
    auto* move = AnimationCurve<3>::create(a, v, 3);
    EXPECT_TRUE(move->hasKeyTimesOf(*AnimationCurve<4>::create(b, v, 3)));
    EXPECT_FALSE(move->hasKeyTimesOf(*AnimationCurve<4>::create(c, v, 3)));
    EXPECT_FALSE(move->hasKeyTimesOf(*AnimationCurve<4>::create(b, v, 2)));
}

// ---- animations and their cache

SkeletalAnimationData walkData(float length = 4.0f) {
    SkeletalAnimationData data;
    data.length = length;
    data.translations["arm"] = {{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(8, 0, 0)}};
    data.scales["arm"] = {{0.0f, Vec3(1, 1, 1)}, {1.0f, Vec3(3, 1, 1)}};
    data.translations["leg"] = {};
    data.rotations["head"] = {{0.0f, Quaternion(0, 0, 0, 1)}};
    return data;
}

Animation3D* animationOf(const SkeletalAnimationData& data) {
    auto* animation = new Animation3D();
    animation->init(data);
    animation->autorelease();
    return animation;
}

// A bone's local matrix from one blend sample is translation x rotation x scale as the matrix products give
// it, entry by entry: turned and scaled axes, a mirroring and a zero scale, and a bone at rest.
TEST(Bone3DTest, AnUnblendedSampleGivesTranslationRotationScale) {
    struct Case {
        Vec3 translation;
        Quaternion rotation;
        Vec3 scale;
    };
    const Case cases[] = {
        {Vec3(1.5f, -2.0f, 0.25f), Quaternion(Vec3(0, 0, 1), 0.7f), Vec3(1, 1, 1)},
        {Vec3(0, 0, 0), Quaternion(Vec3(0.6f, 0.8f, 0), 2.1f), Vec3(2.0f, 0.5f, -3.0f)},
        {Vec3(-7.0f, 1e-3f, 40.0f), Quaternion(Vec3(1, 0, 0), -1.2f), Vec3(0, 4.0f, 1e-4f)},
        {Vec3(3, 4, 5), Quaternion(0, 0, 0, 1), Vec3(1, 1, 1)},
    };
    for (const Case& c : cases) {
        Bone3D* bone = Bone3D::create("b");
        const float t[3] = {c.translation.x, c.translation.y, c.translation.z};
        const float r[4] = {c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w};
        const float s[3] = {c.scale.x, c.scale.y, c.scale.z};
        bone->setBlendValue(t, r, s, nullptr, 1.0f);
        bone->markWorldDirty(true);
        const Mat4 got = bone->getWorldMatrix();
        Mat4 translation, rotation, scale;
        Mat4::createTranslation(c.translation, &translation);
        Mat4::createRotation(c.rotation, &rotation);
        Mat4::createScale(c.scale, &scale);
        const Mat4 want = translation * rotation * scale;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << "entry " << i;
    }
}

// The pose walks go down the children: a bone tree that reached a bone again would never end them.
TEST(Bone3DTest, ChildrenThatWouldLoopTheTreeAreRefused) {
    Bone3D* root = Bone3D::create("root");
    Bone3D* arm = Bone3D::create("arm");
    Bone3D* hand = Bone3D::create("hand");
    root->addChild(arm);
    arm->addChild(hand);
    struct ChildCase {
        const char* what;
        Bone3D* parent;
        Bone3D* child;
        bool taken;
    };
    const ChildCase cases[] = {
        {"itself", root, root, false},
        {"its parent", arm, root, false},
        {"the root under its grandchild", hand, root, false},
        {"a bone two branches share", root, hand, true},
    };
    for (const ChildCase& row : cases) {
        SCOPED_TRACE(row.what);
        const ssize_t before = row.parent->getChildBoneCount();
        row.parent->addChild(row.child);
        EXPECT_EQ(row.parent->getChildBoneCount() - before, row.taken ? 1 : 0);
    }
    if (!::testing::Test::HasFailure()) root->restoreRestPose(); // ends
    hand->removeAllChildBone();
    arm->removeAllChildBone();
    root->removeAllChildBone();
}

TEST(Animation3DTest, BuildsOneRecordPerNamedBone) {
    Animation3D* animation = animationOf(walkData());
    EXPECT_FLOAT_EQ(animation->getDuration(), 4.0f);
    EXPECT_EQ(animation->getBoneCurves().size(), 3u);
    Animation3D::Curve* arm = animation->getBoneCurveByName("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(arm->translateCurve, nullptr);
    EXPECT_NE(arm->scaleCurve, nullptr);
    EXPECT_EQ(arm->rotCurve, nullptr);
    Animation3D::Curve* leg = animation->getBoneCurveByName("leg");
    ASSERT_NE(leg, nullptr) << "an empty key list still names the bone";
    EXPECT_EQ(leg->translateCurve, nullptr);
    EXPECT_EQ(animation->getBoneCurveByName("tail"), nullptr);
}

TEST(Animation3DTest, TheCacheKeysByFullPathAndName) {
    Animation3DLibrary::destroyInstance();
    for (const char* file : {"strip_v07.z3b", "strip_v07.z3t", "strip_v02.z3b", "strip_v12.z3t"}) {
        SCOPED_TRACE(file);
        Animation3D* animation = Animation3D::create(model(file), "bend");
        ASSERT_NE(animation, nullptr);
        EXPECT_FLOAT_EQ(animation->getDuration(), 1.0f);
        Animation3D::Curve* tip = animation->getBoneCurveByName("bone_tip");
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(tip->rotCurve, nullptr);
        EXPECT_EQ(tip->rotCurve->getKeyCount(), 2);
        EXPECT_EQ(Animation3D::create(model(file), "bend"), animation);
    }
    const size_t entries = Animation3DLibrary::getInstance()->size();
    // Two relative names that resolve to one file through the search paths.
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->setSearchPaths({testkit::fixturePath("models/"), testkit::fixturePath("")});
    Animation3D* first = Animation3D::create("strip_v07.z3b", "bend");
    Animation3D* other = Animation3D::create("models/strip_v07.z3b", "bend");
    files->setSearchPaths(searchPaths);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, other) << "two names of one file share the entry";
    EXPECT_EQ(first, Animation3D::create(model("strip_v07.z3b"), "bend"));
    EXPECT_EQ(Animation3DLibrary::getInstance()->size(), entries);
    EXPECT_EQ(Animation3D::create(model("strip_v07.z3b"), "run"), nullptr);
    EXPECT_EQ(Animation3D::create(model("missing.z3b"), "bend"), nullptr);
    EXPECT_EQ(Animation3D::create(model("cube_v07.z3b"), ""), nullptr) << "a model without animations";
    EXPECT_EQ(Animation3DLibrary::getInstance()->size(), entries);
    Animation3DLibrary::destroyInstance();
}

// ---- the action's numbers

TEST(Animate3DTest, RangesSpeedsAndWeights) {
    Animation3D* animation = animationOf(walkData());
    Animate3D* cut = Animate3D::create(animation, 1.0f, 5.0f);
    ASSERT_NE(cut, nullptr);
    EXPECT_FLOAT_EQ(cut->getDuration(), 3.0f);
    EXPECT_FLOAT_EQ(cut->getOriginInterval(), 3.0f);
    EXPECT_FLOAT_EQ(cut->getStart(), 0.25f);
    EXPECT_FLOAT_EQ(cut->getLast(), 0.75f);

    Animate3D* frames = Animate3D::createWithFrames(animation, 10, 40, 30);
    EXPECT_FLOAT_EQ(frames->getStart() * 4.0f, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(frames->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(frames->getFrameRate(), 30.0f);

    cut->setSpeed(-2.0f);
    EXPECT_FLOAT_EQ(cut->getDuration(), 1.5f);
    EXPECT_FLOAT_EQ(cut->getSpeed(), -2.0f);
    cut->setWeight(-0.5f);
    EXPECT_FLOAT_EQ(cut->getWeight(), 0.5f);
    cut->setQuality(static_cast<Animate3DQuality>(3));
    EXPECT_EQ(static_cast<int>(cut->getQuality()), 3);

    Animate3D* reversed = cut->reverse();
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.5f);
    EXPECT_FLOAT_EQ(reversed->getStart(), 0.25f);

    EXPECT_EQ(Animate3D::create(nullptr), nullptr);
    const float before = Animate3D::getTransitionTime();
    Animate3D::setTransitionTime(-1.0f);
    EXPECT_FLOAT_EQ(Animate3D::getTransitionTime(), before);
}

// ---- on node trees, through the director's action manager

class Animate3DNodeTest : public actiontest::ActionFrameTest {
protected:
    void TearDown() override {
        Animate3D::setTransitionTime(0.1f);
        actiontest::ActionFrameTest::TearDown();
    }
    Node* named(Node* parent, const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node);
        return node;
    }
    static float additionalX(Node* node) { return node->getNodeToParentTransform().m[12]; }
};

TEST_F(Animate3DNodeTest, DrivesTheNamedNodeOrItsFirstNamedDescendant) {
    Node* root = addNode();
    Node* branch = named(root, "branch");
    Node* deep = named(branch, "arm");
    Node* later = named(root, "arm");
    Animate3D* action = Animate3D::create(animationOf(walkData()));
    EXPECT_EQ(action->getQuality(), Animate3DQuality::Low) << "the configuration's default";
    action->setQuality(Animate3DQuality::High);
    root->runAction(action);
    EXPECT_EQ(action->getBoundNodeCount(), 1u) << "arm only; leg and head name no node";
    frames(1); // t = 0
    frames(8); // 2 of 4 seconds
    EXPECT_NEAR(additionalX(deep), 4.0f, 1e-4f) << "depth first: the arm under the branch";
    EXPECT_FLOAT_EQ(additionalX(later), 0.0f);
    EXPECT_NEAR(deep->getNodeToParentTransform().m[0], 2.0f, 1e-4f) << "scale half-way from 1 to 3";

    // The target itself, when its name matches.
    Node* arm = addNode();
    arm->setName("arm");
    named(arm, "arm");
    Animate3D* own = Animate3D::create(animationOf(walkData()));
    own->setQuality(Animate3DQuality::High);
    arm->runAction(own);
    frames(5);
    EXPECT_NEAR(additionalX(arm), 2.0f, 1e-4f);
}

TEST_F(Animate3DNodeTest, CrossFadeWeightsFrameByFrame) {
    Animate3D::setTransitionTime(0.5f);
    Node* node = addNode();
    named(node, "arm");
    Animate3D* first = Animate3D::create(animationOf(walkData()));
    node->runAction(first);
    frames(3);
    EXPECT_EQ(Animate3D::getRunning(node), first);
    Animate3D* second = Animate3D::create(animationOf(walkData()));
    node->runAction(second);
    EXPECT_EQ(first->getBlendState(), Animate3DBlendState::FadeOut);
    EXPECT_EQ(second->getBlendState(), Animate3DBlendState::FadeIn);
    EXPECT_EQ(Animate3D::getRunning(node), first) << "until the fade-in ends";
    // Each fade advances by (t - last) * 4 s / 0.5 s, from the second update on.
    struct Frame {
        float first;
        float second;
    };
    const Frame expected[] = {{1.0f, 0.0f}, {0.5f, 0.0f}, {-1.0f, 0.5f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        frames(1);
        if (expected[i].first >= 0) {
            EXPECT_FLOAT_EQ(first->getWeight(), expected[i].first);
            EXPECT_EQ(node->getNumberOfRunningActions(), 2);
        } else {
            EXPECT_EQ(Animate3D::getFadingOut(node), nullptr);
            EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "the faded action is stopped before its end";
        }
        EXPECT_FLOAT_EQ(second->getWeight(), expected[i].second);
    }
    EXPECT_EQ(second->getBlendState(), Animate3DBlendState::Running);
    EXPECT_EQ(Animate3D::getRunning(node), second);
    EXPECT_EQ(Animate3D::getFadingIn(node), nullptr);

    // Without a transition time a new action takes over at once.
    Animate3D::setTransitionTime(0.0f);
    Animate3D* third = Animate3D::create(animationOf(walkData()));
    node->runAction(third);
    EXPECT_EQ(third->getBlendState(), Animate3DBlendState::Running);
    EXPECT_FLOAT_EQ(third->getWeight(), 1.0f);
    EXPECT_EQ(Animate3D::getRunning(node), third);
    node->stopAllActions(); // the manager drops its actions without stopping them
    frames(1);
    EXPECT_EQ(Animate3D::getRunning(node), nullptr) << "a destroyed action leaves the maps";
}

TEST_F(Animate3DNodeTest, QualityNoneAppliesNothingButStillFades) {
    Animate3D::setTransitionTime(0.5f);
    Node* node = addNode();
    Node* arm = named(node, "arm");
    Animate3D* first = Animate3D::create(animationOf(walkData()));
    first->setQuality(Animate3DQuality::None);
    node->runAction(first);
    frames(3);
    EXPECT_FLOAT_EQ(additionalX(arm), 0.0f);
    Animate3D* second = Animate3D::create(animationOf(walkData()));
    second->setQuality(Animate3DQuality::None);
    node->runAction(second);
    frames(4);
    EXPECT_EQ(Animate3D::getRunning(node), second);
    EXPECT_FLOAT_EQ(additionalX(arm), 0.0f);
}

// Key frames 5 and 10 at 30 frames a second on a one-second animation, stepped by hand.
class KeyFrameTest : public Animate3DNodeTest {
protected:
    void SetUp() override {
        Animate3DNodeTest::SetUp();
        listener = director->getEventDispatcher()->addCustomEventListener(
            Animate3D::kDisplayedEventName, [this](EventCustom* event) {
                auto* info = static_cast<Animate3D::KeyFrameEventInfo*>(event->getUserData());
                fired.push_back(info->frame);
                EXPECT_EQ(info->userInfo->at("name").asString(), "frame" + std::to_string(info->frame));
                if (onFrame) onFrame(info);
            });
    }
    void TearDown() override {
        director->getEventDispatcher()->removeEventListener(listener);
        Animate3DNodeTest::TearDown();
    }
    Animate3D* keyed(Node* target, float speed = 1.0f) {
        Animate3D* action = Animate3D::create(animationOf(walkData(1.0f)));
        for (int frame : {5, 10})
            action->setKeyFrameUserInfo(frame, {{"name", Value("frame" + std::to_string(frame))}});
        action->setSpeed(speed);
        action->startWithTarget(target);
        action->step(0.0f); // t = 0
        return action;
    }
    EventListenerCustom* listener = nullptr;
    std::vector<int> fired;
    std::function<void(Animate3D::KeyFrameEventInfo*)> onFrame;
};

TEST_F(KeyFrameTest, FiresThePassedFramesInPlayingOrder) {
    struct Step {
        float dt;
        std::vector<int> frames;
    };
    const Step forwards[] = {{0.1f, {}}, {0.1f, {5}}, {0.2f, {10}}, {0.5f, {}}};
    // Each action on a node of its own: a second one on a busy node would fade in from weight 0.
    Animate3D* action = keyed(addNode());
    for (const Step& s : forwards) {
        fired.clear();
        action->step(s.dt);
        EXPECT_EQ(fired, s.frames) << "after " << action->getElapsed();
    }
    Animate3D* wide = keyed(addNode());
    wide->step(0.1f);
    fired.clear();
    wide->step(0.3f);
    EXPECT_EQ(fired, (std::vector<int>{5, 10}));

    Animate3D* backwards = keyed(addNode(), -1.0f);
    fired.clear();
    backwards->step(0.85f); // curve time 1 -> 0.15: frames 30 down to 4.5
    EXPECT_EQ(fired, (std::vector<int>{10, 5}));

    // A frame exactly at the new key time waits for the next step.
    Animate3D* exact = keyed(addNode());
    fired.clear();
    exact->step(5.0f / 30.0f);
    EXPECT_TRUE(fired.empty());
    exact->step(0.01f);
    EXPECT_EQ(fired, (std::vector<int>{5}));
}

TEST_F(KeyFrameTest, AListenerMayStopTheActionOrFreeItsTarget) {
    Node* node = addNode();
    Animate3D* action = keyed(node);
    action->retain();
    action->step(0.1f);
    onFrame = [&](Animate3D::KeyFrameEventInfo*) { action->stop(); };
    action->release(); // only the autorelease pool holds it now; the dispatch keeps it alive
    action->step(0.3f);
    EXPECT_EQ(fired, (std::vector<int>{5})) << "frame 10 is not sent for a stopped action";
    EXPECT_EQ(action->getTarget(), nullptr);

    // Through the manager: the listener takes the target out of the scene, which frees it.
    fired.clear();
    Node* doomed = Node::create();
    named(doomed, "arm");
    scene->addChild(doomed);
    Animate3D* managed = Animate3D::create(animationOf(walkData(1.0f)));
    for (int frame : {5, 10}) managed->setKeyFrameUserInfo(frame, {{"name", Value("frame" + std::to_string(frame))}});
    doomed->runAction(managed);
    frames(1); // the pool lets go: the scene holds the node, the manager the action
    onFrame = [&](Animate3D::KeyFrameEventInfo* info) { info->target->removeFromParent(); };
    frames(1); // 0 -> 0.25 s passes both frames
    EXPECT_EQ(fired, (std::vector<int>{5})) << "the freed target gets no frame 10";
    frames(1);
}

TEST_F(Animate3DNodeTest, ABoundChildRemovedMidRunIsHeldUntilTheActionStops) {
    Node* node = addNode();
    Node* arm = named(node, "arm");
    int destroyed = 0;
    struct Watch : Ref {
        int* counter;
        explicit Watch(int* c) : counter(c) {}
        ~Watch() override { ++*counter; }
    };
    arm->setUserObject(new Watch(&destroyed));
    arm->getUserObject()->release();
    Animate3D* action = Animate3D::create(animationOf(walkData()));
    action->setQuality(Animate3DQuality::High);
    node->runAction(action);
    frames(2);
    arm->removeFromParent(); // nothing else holds it: only the binding
    frames(2);
    EXPECT_EQ(destroyed, 0);
    EXPECT_GT(additionalX(arm), 0.0f) << "still written, and alive";
    node->stopAction(action);
    frames(1);
    EXPECT_EQ(destroyed, 1) << "let go with the stop";
}

// ---- on a skinned sprite

class Animate3DSpriteTest : public modeltest::Scene64Test {};

TEST_F(Animate3DSpriteTest, DrivesTheSkeletonsBonesByWeight) {
    Sprite3D* sprite = Sprite3D::create(model("strip_v07.z3b"));
    ASSERT_NE(sprite, nullptr);
    Skeleton3D* skeleton = sprite->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    Bone3D* tip = skeleton->getBoneByName("bone_tip");
    ASSERT_NE(tip, nullptr);
    Animation3D* bend = Animation3D::create(model("strip_v07.z3b"), "bend");
    ASSERT_NE(bend, nullptr);

    Animate3D* action = Animate3D::create(bend);
    action->setQuality(Animate3DQuality::High);
    EXPECT_EQ(action->getBoundBoneCount(), 0u);
    action->startWithTarget(sprite);
    EXPECT_EQ(action->getBoundBoneCount(), 1u);
    action->step(0.0f);
    action->step(0.5f);
    ASSERT_EQ(tip->getBlendSampleCount(), 1u);
    skeleton->updateBoneMatrix();
    const Mat4& local = tip->getLocalMatrix();
    const float c = std::cos(static_cast<float>(M_PI) / 4);
    EXPECT_NEAR(local.m[0], c, 1e-4f) << "half of a quarter turn";
    EXPECT_NEAR(local.m[1], c, 1e-4f);
    EXPECT_NEAR(local.m[12], 1.0f, 1e-5f);
    EXPECT_EQ(tip->getBlendSampleCount(), 0u) << "folded into the local matrix";

    action->setQuality(Animate3DQuality::None);
    action->step(0.1f);
    EXPECT_EQ(tip->getBlendSampleCount(), 0u) << "quality None leaves the bones alone";
    action->stop();

    // Without a skeleton nothing binds, not even nodes of matching names.
    Sprite3D* plain = Sprite3D::create(model("cube_v07.z3b"));
    ASSERT_NE(plain, nullptr);
    Node* child = Node::create();
    child->setName("bone_tip");
    plain->addChild(child);
    Animate3D* none = Animate3D::create(bend);
    none->startWithTarget(plain);
    EXPECT_EQ(none->getBoundBoneCount() + none->getBoundNodeCount(), 0u);
    none->stop();
}

// ---- the bones, frame by frame, against a plain sampling and blending of the same curves

struct PlainSample {
    Vec3 translation{0.0f, 0.0f, 0.0f};
    Quaternion rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float weight = 1.0f;
};

// Every channel the record has, each found by a fresh search, at high quality.
PlainSample plainSample(const Animation3D::Curve& curve, float time, float weight) {
    PlainSample sample;
    float v[4];
    if (curve.translateCurve) {
        curve.translateCurve->evaluate(time, v, CurveEvaluation::Linear);
        sample.translation = Vec3(v[0], v[1], v[2]);
    }
    if (curve.rotCurve) {
        curve.rotCurve->evaluate(time, v, CurveEvaluation::QuatSlerp);
        sample.rotation = Quaternion(v);
    }
    if (curve.scaleCurve) {
        curve.scaleCurve->evaluate(time, v, CurveEvaluation::Linear);
        sample.scale = Vec3(v[0], v[1], v[2]);
    }
    sample.weight = weight;
    return sample;
}

// One sample whole; several by their weights over the sum, a rotation turned round once the sum points away
// from the first; then the product of the translation, rotation and scale matrices.
Mat4 plainBlend(const std::vector<PlainSample>& samples) {
    Vec3 t(0, 0, 0), s(0, 0, 0);
    Quaternion q(0, 0, 0, 0);
    float total = 0.0f;
    for (const PlainSample& sample : samples) total += sample.weight;
    if (total != 0.0f && samples.size() == 1) {
        t = samples[0].translation;
        q = samples[0].rotation;
        s = samples[0].scale;
    } else if (total != 0.0f) {
        const float inverse = 1.0f / total;
        const Quaternion& first = samples[0].rotation;
        for (const PlainSample& sample : samples) {
            const float w = sample.weight * inverse;
            t = t + sample.translation * w;
            s = s + sample.scale * w;
            const bool zero = q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0;
            const float rw = !zero && first.x * q.x + first.y * q.y + first.z * q.z + first.w * q.w < 0.0f ? -w : w;
            q.set(q.x + sample.rotation.x * rw, q.y + sample.rotation.y * rw, q.z + sample.rotation.z * rw,
                  q.w + sample.rotation.w * rw);
        }
        q.normalize();
    }
    Mat4 translation, rotation, scale;
    Mat4::createTranslation(t, &translation);
    Mat4::createRotation(q, &rotation);
    Mat4::createScale(s, &scale);
    return translation * rotation * scale;
}

// Keys of one channel at the given times, each value a function of the time.
template <class K, class F> std::vector<K> keysAt(const std::vector<float>& times, F value) {
    std::vector<K> keys;
    for (float time : times) keys.push_back({time, value(time)});
    return keys;
}

// One player's single-state fast path, one key search for two channels, the key hints carried between frames,
// and the cross-fade's blends of several players, all against sampling every curve afresh and folding the
// samples by the blend rule with the matrix products: the same matrices bit for bit.
TEST_F(Animate3DSpriteTest, BoneMatricesAreThoseOfAPlainSampleAndBlend) {
    const auto move = [](float t) { return Vec3(3.0f * t, 1.0f - t * t, 0.5f); };
    const auto turn = [](float t) { return Quaternion(Vec3(0.2f, 0.3f, 1.0f), 2.5f * t - 0.4f); };
    const auto grow = [](float t) { return Vec3(1.0f + t, 2.0f - t, 0.5f + 3.0f * t); };
    SkeletalAnimationData shared; // the tip's translation and rotation on one set of key times; the root has none
    shared.length = 4.0f;
    shared.translations["bone_tip"] = keysAt<Vec3Keyframe>({0.0f, 0.25f, 0.5f, 0.8f, 1.0f}, move);
    shared.rotations["bone_tip"] = keysAt<QuaternionKeyframe>({0.0f, 0.25f, 0.5f, 0.8f, 1.0f}, turn);
    SkeletalAnimationData own = shared; // each channel on times of its own
    own.translations["bone_tip"] = keysAt<Vec3Keyframe>({0.0f, 0.3f, 1.0f}, move);
    own.rotations["bone_tip"] = keysAt<QuaternionKeyframe>({0.0f, 0.25f, 0.6f, 0.61f, 1.0f}, turn);
    own.translations["bone_root"] = keysAt<Vec3Keyframe>({0.0f, 1.0f}, move);
    SkeletalAnimationData scaled; // scale and rotation keys, and a root that only turns
    scaled.length = 4.0f;
    scaled.scales["bone_tip"] = keysAt<Vec3Keyframe>({0.0f, 0.5f, 1.0f}, grow);
    scaled.rotations["bone_tip"] = keysAt<QuaternionKeyframe>({0.0f, 0.5f, 1.0f}, turn);
    scaled.rotations["bone_root"] = keysAt<QuaternionKeyframe>({0.0f, 0.4f, 1.0f}, turn);

    struct Player {
        const SkeletalAnimationData* data;
        float speed;
        float weight; // set after the start; below 0 the cross-fade's
    };
    struct Case {
        const char* name;
        float transition;
        std::vector<Player> players;
        std::vector<float> progress;
    };
    const std::vector<float> forwards = {0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.55f, 0.8f, 0.9f, 1.0f};
    const std::vector<float> round = {0.0f, 0.1f, 0.25f, 0.3f, 0.62f, 0.61f, 0.9f, 1.0f, 0.05f, 0.2f, 0.26f};
    const Case cases[] = {
        {"one player, channels on shared key times", 0.1f, {{&shared, 1.0f, -1.0f}}, round},
        {"one player, channels on key times of their own", 0.1f, {{&own, 1.0f, -1.0f}}, round},
        {"one player with scale and rotation keys", 0.1f, {{&scaled, 1.0f, -1.0f}}, round},
        {"one player backwards", 0.1f, {{&shared, -1.0f, -1.0f}}, round},
        {"two players mid cross-fade", 2.0f, {{&shared, 1.0f, -1.0f}, {&scaled, 1.0f, -1.0f}}, forwards},
        {"two players whose weights sum below 1", 0.0f, {{&own, 1.0f, 0.2f}, {&scaled, 1.0f, 0.3f}}, forwards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animate3D::setTransitionTime(c.transition);
        Sprite3D* sprite = Sprite3D::create(model("strip_v07.z3b"));
        ASSERT_NE(sprite, nullptr);
        Skeleton3D* skeleton = sprite->getSkeleton();
        Bone3D* root = skeleton->getBoneByName("bone_root");
        Bone3D* tip = skeleton->getBoneByName("bone_tip");
        ASSERT_TRUE(root && tip && tip->getParent() == root);
        std::vector<Animate3D*> actions;
        for (const Player& player : c.players) {
            Animate3D* action = Animate3D::create(animationOf(*player.data));
            action->setQuality(Animate3DQuality::High);
            action->setSpeed(player.speed);
            action->startWithTarget(sprite);
            if (player.weight >= 0.0f) action->setWeight(player.weight);
            actions.push_back(action);
        }
        Mat4 local[2] = {root->getLocalMatrix(), tip->getLocalMatrix()};
        for (float t : c.progress) {
            SCOPED_TRACE("progress " + std::to_string(t));
            std::vector<PlainSample> samples[2];
            for (size_t p = 0; p < actions.size(); ++p) {
                actions[p]->update(t);
                if (actions[p]->getWeight() <= 0.0f) continue;
                const float time = c.players[p].speed < 0.0f ? 1.0f - t : t;
                Animation3D* animation = actions[p]->getAnimation();
                int b = 0;
                for (Bone3D* bone : {root, tip}) {
                    if (const Animation3D::Curve* curve = animation->getBoneCurveByName(bone->getName()))
                        samples[b].push_back(plainSample(*curve, time, actions[p]->getWeight()));
                    ++b;
                }
            }
            for (int b = 0; b < 2; ++b)
                if (!samples[b].empty()) local[b] = plainBlend(samples[b]);
            skeleton->updateBoneMatrix();
            const Mat4 world[2] = {local[0], local[0] * local[1]};
            int b = 0;
            for (Bone3D* bone : {root, tip}) {
                for (int i = 0; i < 16; ++i) {
                    EXPECT_EQ(bone->getLocalMatrix().m[i], local[b].m[i]) << bone->getName() << " local " << i;
                    EXPECT_EQ(bone->getWorldMatrix().m[i], world[b].m[i]) << bone->getName() << " world " << i;
                }
                ++b;
            }
        }
        if (c.transition == 2.0f) {
            EXPECT_EQ(actions[1]->getBlendState(), Animate3DBlendState::Running) << "the fade ran to its end";
        }
        for (Animate3D* action : actions) action->stop();
    }
    Animate3D::setTransitionTime(0.1f);
}

} // namespace animtest
