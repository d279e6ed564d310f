// Property, instant, camera, tween and spline actions driven by hand: start, then updates with chosen progress.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/AutoreleasePool.h"
#include "scene/actions/ActionCamera.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionSpline.h"
#include "scene/actions/ActionTween.h"
#include "scene/graph/Node.h"

using namespace talvik2d;

namespace {

class PropertyActionTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
    static Node* started(Action* action, Node* node = Node::create()) {
        action->startWithTarget(node);
        return node;
    }
};

TEST_F(PropertyActionTest, RotateToTakesTheShortWay) {
    struct Case {
        float from, to, half;
    };
    const Case cases[] = {{350, 10, 360}, {-190, 0, -275}, {10, 350, 0}, {720 + 30, 60, 45}};
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setRotation(c.from);
        auto* rotate = RotateTo::create(1, c.to);
        started(rotate, node);
        rotate->update(0.5f);
        EXPECT_FLOAT_EQ(node->getRotation(), c.half) << c.from << " -> " << c.to;
    }
}

TEST_F(PropertyActionTest, RotationsOfDifferingSkewAnglesSetBothAxes) {
    Node* node = Node::create();
    node->setRotationSkewX(10);
    node->setRotationSkewY(20);
    auto* rotate = RotateBy::create(1, 30);
    started(rotate, node);
    rotate->update(1.0f);
    EXPECT_EQ(node->getRotationSkewX(), 40.0f);
    EXPECT_EQ(node->getRotationSkewY(), 50.0f);

    Node* node3D = Node::create();
    auto* rotate3D = RotateTo::create(1, Vec3(10, 20, 30));
    started(rotate3D, node3D);
    rotate3D->update(1.0f);
    EXPECT_EQ(node3D->getRotation3D(), Vec3(10, 20, 30));
}

TEST_F(PropertyActionTest, SkewToReducesXModulo180AndYModulo360) {
    Node* node = Node::create();
    node->setSkewX(270);
    node->setSkewY(270);
    auto* skew = SkewTo::create(1, 0, 0);
    started(skew, node);
    skew->update(0.0f);
    EXPECT_EQ(node->getSkewX(), 90.0f);
    EXPECT_EQ(node->getSkewY(), 270.0f);
    skew->update(1.0f);
    EXPECT_EQ(node->getSkewX(), 0.0f);
    EXPECT_EQ(node->getSkewY(), 360.0f); // the delta -270 wraps to +90
}

TEST_F(PropertyActionTest, SampledValues) {
    struct Case {
        std::string name;
        std::function<ActionInterval*()> make;
        float t;
        std::function<float(Node*)> read;
        float expected;
    };
    const std::vector<Case> cases = {
        {"ScaleBy", [] { return ScaleBy::create(1, 2); }, 1, [](Node* n) { return n->getScaleX(); }, 3},
        {"ScaleTo", [] { return ScaleTo::create(1, 2.5f); }, 0.5f, [](Node* n) { return n->getScaleY(); }, 2},
        {"FadeTo", [] { return FadeTo::create(1, 255); }, 0.5f, [](Node* n) { return float(n->getOpacity()); }, 127},
        {"TintBy wraps", [] { return TintBy::create(1, 100, 0, 0); }, 1, [](Node* n) { return float(n->getColor().r); },
         44},
        {"TintTo", [] { return TintTo::create(1, 0, 100, 0); }, 0.5f, [](Node* n) { return float(n->getColor().g); },
         150},
        {"JumpBy top", [] { return JumpBy::create(1, Vec2(0, 0), 40, 2); }, 0.25f,
         [](Node* n) { return n->getPositionY(); }, 40},
        {"JumpBy landing", [] { return JumpBy::create(1, Vec2(100, 0), 40, 2); }, 0.5f,
         [](Node* n) { return n->getPositionY(); }, 0},
        {"JumpTo", [] { return JumpTo::create(1, Vec2(100, 0), 40, 2); }, 1, [](Node* n) { return n->getPositionX(); },
         100},
        {"BezierTo end",
         [] {
             return BezierTo::create(1, {Vec2(70, 80), Vec2(0, 100), Vec2(50, 100)});
         },
         1, [](Node* n) { return n->getPositionY(); }, 80},
        {"BezierBy middle",
         [] {
             return BezierBy::create(1, {Vec2(40, 0), Vec2(0, 80), Vec2(40, 80)});
         },
         0.5f, [](Node* n) { return n->getPositionY(); }, 60},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setScale(1.5f);
        node->setColor(Rgb8Color(200, 200, 200));
        node->setOpacity(0);
        ActionInterval* action = c.make();
        started(action, node);
        action->update(c.t);
        EXPECT_FLOAT_EQ(c.read(node), c.expected) << c.name;
    }
}

TEST_F(PropertyActionTest, BlinkSwitchesAndStopRestores) {
    Node* node = Node::create();
    auto* blink = Blink::create(1, 2);
    started(blink, node);
    const std::vector<std::pair<float, bool>> samples = {
        {0.0f, false}, {0.2f, false}, {0.3f, true}, {0.6f, false}, {0.8f, true}};
    for (const auto& [t, visible] : samples) {
        blink->update(t);
        EXPECT_EQ(node->isVisible(), visible) << t;
    }
    blink->stop();
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(Blink::create(1, -1), nullptr);
    EXPECT_EQ(JumpBy::create(1, Vec2(), 1, -1), nullptr);
}

TEST_F(PropertyActionTest, AReversedFadeOutlivingItsSourceStillReturnsToItsStart) {
    Node* node = Node::create();
    node->retain();
    node->setOpacity(200);
    FadeTo* back = nullptr;
    {
        auto* fadeOut = FadeOut::create(1);
        started(fadeOut, node);
        fadeOut->update(1.0f);
        back = fadeOut->reverse();
        back->retain();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the source is gone but for back's hold
    }
    EXPECT_EQ(node->getOpacity(), 0);
    started(back, node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 200);
    back->release();
    node->release();
}

TEST_F(PropertyActionTest, ActionFloatFeedsItsCallback) {
    std::vector<float> values;
    auto* tween = ActionFloat::create(1, 10, 20, [&](float v) { values.push_back(v); });
    tween->startWithTarget(nullptr);
    for (float t : {0.0f, 0.5f, 1.0f}) tween->update(t);
    EXPECT_EQ(values, (std::vector<float>{10, 15, 20}));
    auto* back = tween->reverse();
    back->startWithTarget(nullptr);
    back->update(0.25f);
    EXPECT_EQ(values.back(), 17.5f);
}

TEST_F(PropertyActionTest, InstantActions) {
    Node* parent = Node::create();
    Node* node = Node::create();
    parent->addChild(node);
    auto run = [&](FiniteTimeAction* action) {
        action->startWithTarget(node);
        action->step(0.0f);
        EXPECT_TRUE(action->isDone());
    };
    run(Hide::create());
    EXPECT_FALSE(node->isVisible());
    run(ToggleVisibility::create());
    run(ToggleVisibility::create());
    EXPECT_FALSE(node->isVisible());
    run(Show::create());
    EXPECT_TRUE(node->isVisible());
    run(Place::create(Vec2(7, 8)));
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));

    Node* seen = nullptr;
    auto* callN = CallFuncN::create([&](Node* n) { seen = n; });
    run(callN->clone()); // the node it runs on, not one it was made for
    EXPECT_EQ(seen, node);
    int calls = 0;
    run(CallFunc::create([&] { ++calls; })->clone());
    run(CallFunc::create(nullptr));
    EXPECT_EQ(calls, 1);

    node->retain();
    run(RemoveSelf::create(false));
    EXPECT_EQ(node->getParent(), nullptr);
    node->release();
}

TEST_F(PropertyActionTest, IntervalStepsFollowTheFirstFrameRule) {
    std::vector<float> seen;
    auto* tween = ActionFloat::create(1, 0, 1, [&](float v) { seen.push_back(v); });
    tween->startWithTarget(nullptr);
    for (float dt : {0.5f, 0.5f, 0.5f}) tween->step(dt);
    EXPECT_EQ(seen, (std::vector<float>{0, 0.5f, 1}));
    EXPECT_TRUE(tween->isDone());

    seen.clear();
    tween->startWithTarget(nullptr);
    tween->step(0.3f);
    tween->step(0.4f);
    tween->step(-1.0f); // elapsed goes back below 0: the progress clamps
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0.0f);
    EXPECT_FLOAT_EQ(seen[1], 0.4f);
    EXPECT_EQ(seen[2], 0.0f);

    seen.clear();
    tween->setDuration(0);
    tween->startWithTarget(nullptr);
    tween->step(0.01f);
    tween->step(0.01f);
    EXPECT_EQ(seen, (std::vector<float>{0, 1}));

    EXPECT_EQ(MoveBy::create(0, Vec2())->getDuration(), 1.1920929e-7f);
    auto* tagged = DelayTime::create(1);
    tagged->setTag(7);
    EXPECT_EQ(tagged->getDescription(), "<Action | Tag = 7");
}

// A node with a named float property.
class TweenNode : public Node, public ActionTweenDelegate {
public:
    static TweenNode* create() {
        auto* node = new TweenNode();
        node->autorelease();
        return node;
    }
    void updateTweenAction(float value, const std::string& key) override {
        seen.push_back(key + "=" + std::to_string(int(value)));
    }
    std::vector<std::string> seen;
};

TEST_F(PropertyActionTest, ActionTweenReachesItsDelegateOnly) {
    TweenNode* node = TweenNode::create();
    auto* tween = ActionTween::create(1, "zoom", 0, 100);
    auto* back = tween->reverse();
    started(tween, node);
    started(back, node);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        tween->update(t);
        back->update(t);
    }
    EXPECT_EQ(node->seen, (std::vector<std::string>{"zoom=0", "zoom=100", "zoom=50", "zoom=50", "zoom=100", "zoom=0"}));

    auto* ignored = ActionTween::create(1, "x", 0, 1);
    started(ignored, Node::create());
    ignored->update(1.0f); // no delegate: nothing to reach
}

TEST_F(PropertyActionTest, OrbitCameraTurnsTheNodeAboutItsAnchor) {
    auto* camera = OrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    float radius = 0, zenith = 0, azimuth = 0;
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(radius, 1.0f);
    EXPECT_EQ(zenith, 0.0f);
    EXPECT_EQ(azimuth, 0.0f);

    Node* node = Node::create();
    node->setContentSize(Size(100, 100));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    started(camera, node);
    camera->update(0.0f);
    EXPECT_NEAR(camera->getEye().z, 1.1920929e-7f, 1e-12f);
    camera->update(1.0f);
    EXPECT_NEAR(camera->getEye().x, 1.1920929e-7f, 1e-12f);
    EXPECT_NEAR(camera->getEye().z, 0.0f, 1e-12f);
    // Seen edge on: the node's right edge, turned 90 degrees about the y axis through its centre, goes to x = 50.
    const Vec2 corner = node->convertToWorldSpace(Vec2(100, 50));
    EXPECT_NEAR(corner.x, 0.0f, 1e-2f);

    auto* fromHere = OrbitCamera::create(1, NAN, 0, 0, 0, 0, 0);
    started(fromHere, Node::create());
    fromHere->update(0.0f);
    float r = 0;
    fromHere->sphericalRadius(&r, nullptr, nullptr);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

PointArray* pointsOf(std::initializer_list<Vec2> list) {
    PointArray* points = PointArray::create(100);
    for (const Vec2& p : list) points->addControlPoint(p);
    return points;
}

TEST_F(PropertyActionTest, CardinalSplinePassesThroughItsPoints) {
    const Vec2 P(0, 0), Q(100, 50), R(200, 0);
    auto* spline = CatmullRomTo::create(1, pointsOf({P, Q, R}));
    Node* node = started(spline);
    struct Sample {
        float t;
        Vec2 expected;
    };
    const Sample samples[] = {{0.0f, P},
                              {0.25f, cardinalSplineAt(P, P, Q, R, 0.5f, 0.5f)},
                              {0.5f, Q},
                              {0.75f, cardinalSplineAt(P, Q, R, R, 0.5f, 0.5f)},
                              {1.0f, R}};
    for (const Sample& s : samples) {
        spline->update(s.t);
        EXPECT_EQ(node->getPosition(), s.expected) << s.t;
    }
    // The spline point formula itself, at its ends and in the middle of a segment.
    EXPECT_EQ(cardinalSplineAt(P, Q, R, R, 0.3f, 0.0f), Q);
    EXPECT_EQ(cardinalSplineAt(P, Q, R, R, 0.3f, 1.0f), R);
    const float s = (1.0f - 0.3f) * 0.5f, t = 0.5f, t2 = t * t, t3 = t2 * t;
    const float b1 = s * ((t2 + t2 - t3) - t), b2 = s * (t2 - t3) + ((t3 + t3 - 3.0f * t2) + 1.0f);
    const float b3 = s * ((t3 - (t2 + t2)) + t) + (3.0f * t2 - (t3 + t3)), b4 = s * (t3 - t2);
    EXPECT_EQ(cardinalSplineAt(P, Q, R, R, 0.3f, 0.5f).x, P.x * b1 + Q.x * b2 + R.x * b3 + R.x * b4);
}

TEST_F(PropertyActionTest, SplineByStartsFromTheNodeAndCarriesOutsideMoves) {
    Node* node = Node::create();
    node->setPosition(Vec2(50, 50));
    auto* spline = CardinalSplineBy::create(1, pointsOf({Vec2(0, 0), Vec2(100, 0)}), 0);
    started(spline, node);
    spline->update(0.5f);
    node->setPositionY(node->getPositionY() + 10);
    spline->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(150, 60));
}

TEST_F(PropertyActionTest, SplineEdgeCasesStaySafe) {
    // One point: the node stays on it instead of going to NaN.
    auto* single = CatmullRomTo::create(1, pointsOf({Vec2(5, 6)}));
    Node* node = started(single);
    single->update(0.3f);
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
    // No points: nothing happens.
    auto* empty = CatmullRomTo::create(1, PointArray::create(0));
    Node* still = started(empty);
    still->setPosition(Vec2(1, 2));
    empty->update(0.5f);
    EXPECT_EQ(still->getPosition(), Vec2(1, 2));
    EXPECT_EQ(CatmullRomTo::create(1, nullptr), nullptr);

    PointArray* points = pointsOf({Vec2(1, 0), Vec2(2, 0)});
    EXPECT_EQ(points->getControlPointAtIndex(-3), Vec2(1, 0));
    EXPECT_EQ(points->getControlPointAtIndex(7), Vec2(2, 0));
    points->insertControlPoint(Vec2(9, 9), 99); // clamped to the end
    points->insertControlPoint(Vec2(0, 0), -4); // clamped to the front
    EXPECT_EQ(points->count(), 4);
    EXPECT_EQ(points->getControlPointAtIndex(3), Vec2(9, 9));
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(0, 0));
    points->removeControlPointAtIndex(50);
    points->removeControlPointAtIndex(-1);
    EXPECT_EQ(points->count(), 2);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(1, 0));
    PointArray* none = PointArray::create(0);
    none->removeControlPointAtIndex(0);
    EXPECT_EQ(none->getControlPointAtIndex(0), Vec2(0, 0));
}

TEST_F(PropertyActionTest, SplineReversals) {
    auto* by = CatmullRomBy::create(1, pointsOf({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)}));
    CatmullRomBy* back = by->reverse();
    const PointArray* points = back->getPoints();
    ASSERT_EQ(points->count(), 3);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(0, 0));
    EXPECT_EQ(points->getControlPointAtIndex(1), Vec2(0, -10));
    EXPECT_EQ(points->getControlPointAtIndex(2), Vec2(-10, -10));
    EXPECT_EQ(by->getPoints()->getControlPointAtIndex(2), Vec2(10, 10)); // the source is unchanged

    auto* to = CardinalSplineTo::create(1, pointsOf({Vec2(1, 1), Vec2(2, 2)}), 0.7f);
    CardinalSplineTo* toBack = to->reverse();
    EXPECT_EQ(toBack->getTension(), 0.7f);
    EXPECT_EQ(toBack->getPoints()->getControlPointAtIndex(0), Vec2(2, 2));
    EXPECT_EQ(CatmullRomTo::create(1, pointsOf({Vec2(1, 1)}))->reverse()->getTension(), 0.5f);
}

} // namespace
