// What clone and reverse give for every kind of action: the class, the duration and the effect.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "runtime/AutoreleasePool.h"
#include "scene/actions/ActionCamera.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionSpline.h"
#include "scene/actions/ActionTween.h"
#include "scene/graph/Node.h"

using namespace talvik2d;

namespace {

// The node properties actions change.
struct NodeState {
    Vec3 position;
    float rotationX, rotationY;
    Vec3 scale;
    float skewX, skewY;
    bool visible;
    uint8_t opacity;
    Rgb8Color color;
    bool operator==(const NodeState& o) const {
        auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
        return near(position.x, o.position.x) && near(position.y, o.position.y) && near(position.z, o.position.z) &&
               near(rotationX, o.rotationX) && near(rotationY, o.rotationY) && near(scale.x, o.scale.x) &&
               near(scale.y, o.scale.y) && near(scale.z, o.scale.z) && near(skewX, o.skewX) && near(skewY, o.skewY) &&
               visible == o.visible && opacity == o.opacity && color == o.color;
    }
};

std::ostream& operator<<(std::ostream& out, const NodeState& s) {
    return out << "pos(" << s.position.x << "," << s.position.y << "," << s.position.z << ") rot(" << s.rotationX << ","
               << s.rotationY << ") scale(" << s.scale.x << "," << s.scale.y << "," << s.scale.z << ") skew(" << s.skewX
               << "," << s.skewY << ") visible " << s.visible << " opacity " << int(s.opacity) << " color "
               << int(s.color.r) << "," << int(s.color.g) << "," << int(s.color.b);
}

class ReverseCloneTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    static Node* freshNode() {
        Node* node = Node::create();
        node->setPosition3D(Vec3(10, 20, 0));
        node->setRotationSkewX(30);
        node->setRotationSkewY(30);
        node->setScaleX(1.5f);
        node->setScaleY(1.5f);
        node->setSkewX(5);
        node->setSkewY(7);
        node->setOpacity(200);
        node->setColor(Rgb8Color(200, 100, 50));
        return node;
    }

    static NodeState stateOf(const Node* n) {
        return NodeState{n->getPosition3D(),    n->getRotationSkewX(),
                         n->getRotationSkewY(), Vec3(n->getScaleX(), n->getScaleY(), n->getScaleZ()),
                         n->getSkewX(),         n->getSkewY(),
                         n->isVisible(),        n->getOpacity(),
                         n->getColor()};
    }

    // Starts the action on a fresh node and updates it to the middle and the end.
    static NodeState play(FiniteTimeAction* action) {
        Node* node = freshNode();
        action->startWithTarget(node);
        action->update(0.5f);
        action->update(1.0f);
        return stateOf(node);
    }
};

struct Row {
    std::string name;
    std::function<FiniteTimeAction*()> make;
    const std::type_info* reverseType; // null: no reverse
    bool reverseUndoes;                // playing the action, then its reverse, restores the node
};

std::vector<Row> rows() {
    const BezierConfig bezier{Vec2(30, 40), Vec2(10, 50), Vec2(20, -10)};
    auto points = [] {
        PointArray* p = PointArray::create(0);
        p->addControlPoint(Vec2(0, 0));
        p->addControlPoint(Vec2(10, 0));
        p->addControlPoint(Vec2(10, 10));
        return p;
    };
    return {
        {"MoveBy", [] { return MoveBy::create(1, Vec3(10, -5, 3)); }, &typeid(MoveBy), true},
        {"MoveTo", [] { return MoveTo::create(1, Vec2(50, 60)); }, nullptr, false},
        {"JumpBy", [] { return JumpBy::create(1, Vec2(30, 10), 20, 3); }, &typeid(JumpBy), true},
        {"JumpTo", [] { return JumpTo::create(1, Vec2(30, 10), 20, 3); }, nullptr, false},
        {"BezierBy", [=] { return BezierBy::create(1, bezier); }, &typeid(BezierBy), true},
        {"BezierTo", [=] { return BezierTo::create(1, bezier); }, nullptr, false},
        {"RotateBy", [] { return RotateBy::create(1, 40, 70); }, &typeid(RotateBy), true},
        {"RotateBy 3D", [] { return RotateBy::create(1, Vec3(10, 20, 30)); }, &typeid(RotateBy), true},
        {"RotateTo", [] { return RotateTo::create(1, 90); }, nullptr, false},
        {"SkewBy", [] { return SkewBy::create(1, 20, -15); }, &typeid(SkewBy), true},
        {"SkewTo", [] { return SkewTo::create(1, 20, -15); }, nullptr, false},
        {"ScaleBy", [] { return ScaleBy::create(1, 2, 4); }, &typeid(ScaleBy), true},
        {"ScaleTo", [] { return ScaleTo::create(1, 2, 4); }, nullptr, false},
        {"Blink", [] { return Blink::create(1, 3); }, &typeid(Blink), true},
        {"FadeTo", [] { return FadeTo::create(1, 30); }, nullptr, false},
        {"FadeOut", [] { return FadeOut::create(1); }, &typeid(FadeIn), true},
        {"FadeIn", [] { return FadeIn::create(1); }, &typeid(FadeOut), true},
        {"TintTo", [] { return TintTo::create(1, 1, 2, 3); }, nullptr, false},
        {"TintBy", [] { return TintBy::create(1, 100, -120, 30); }, &typeid(TintBy), true},
        {"DelayTime", [] { return DelayTime::create(1); }, &typeid(DelayTime), true},
        {"Sequence",
         [] {
             return Sequence::create({MoveBy::create(1, Vec2(5, 0)), ScaleBy::create(1, 2)});
         },
         &typeid(Sequence), true},
        {"Spawn",
         [] {
             return Spawn::create({MoveBy::create(2, Vec2(5, 0)), RotateBy::create(1, 20)});
         },
         &typeid(Spawn), true},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.5f, Vec2(5, 1)), 3); }, &typeid(Repeat), true},
        {"ReverseTime", [] { return ReverseTime::create(MoveBy::create(1, Vec2(5, 1))); }, &typeid(MoveBy), false},
        {"Show", [] { return Show::create(); }, &typeid(Hide), false},
        {"Hide", [] { return Hide::create(); }, &typeid(Show), true},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, &typeid(ToggleVisibility), true},
        {"Place", [] { return Place::create(Vec2(3, 4)); }, &typeid(Place), false},
        {"CallFunc", [] { return CallFunc::create(nullptr); }, &typeid(CallFunc), true},
        {"CallFuncN", [] { return CallFuncN::create([](Node*) {}); }, &typeid(CallFuncN), true},
        {"RemoveSelf", [] { return RemoveSelf::create(false); }, &typeid(RemoveSelf), true},
        {"ExtraAction", [] { return ExtraAction::create(); }, &typeid(ExtraAction), true},
        {"ActionFloat", [] { return ActionFloat::create(1, 0, 1, nullptr); }, &typeid(ActionFloat), true},
        {"EaseIn", [] { return EaseIn::create(MoveBy::create(1, Vec2(9, 3)), 2); }, &typeid(EaseIn), true},
        {"EaseSineIn", [] { return EaseSineIn::create(MoveBy::create(1, Vec2(9, 3))); }, &typeid(EaseSineOut), true},
        {"EaseExponentialOut", [] { return EaseExponentialOut::create(MoveBy::create(1, Vec2(9, 3))); },
         &typeid(EaseExponentialIn), false}, // expoEaseIn(1) is 0.999, so the way back stops short
        {"EaseBounceIn", [] { return EaseBounceIn::create(MoveBy::create(1, Vec2(9, 3))); }, &typeid(EaseBounceOut),
         true},
        {"EaseBackInOut", [] { return EaseBackInOut::create(MoveBy::create(1, Vec2(9, 3))); }, &typeid(EaseBackInOut),
         true},
        {"EaseElasticIn", [] { return EaseElasticIn::create(MoveBy::create(1, Vec2(9, 3))); }, &typeid(EaseElasticOut),
         true},
        {"EaseQuadraticActionIn", [] { return EaseQuadraticActionIn::create(MoveBy::create(1, Vec2(9, 3))); },
         &typeid(EaseQuadraticActionIn), true},
        {"EaseCubicActionOut", [] { return EaseCubicActionOut::create(MoveBy::create(1, Vec2(9, 3))); },
         &typeid(EaseCubicActionOut), true},
        {"CardinalSplineBy", [=] { return CardinalSplineBy::create(1, points(), 0.2f); }, &typeid(CardinalSplineBy),
         true},
        {"CatmullRomBy", [=] { return CatmullRomBy::create(1, points()); }, &typeid(CatmullRomBy), true},
        {"CatmullRomTo", [=] { return CatmullRomTo::create(1, points()); }, &typeid(CatmullRomTo), false},
        {"ActionTween", [] { return ActionTween::create(1, "k", 0, 10); }, &typeid(ActionTween), true},
    };
}

TEST_F(ReverseCloneTest, CloneAndReverseOfEveryKind) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        FiniteTimeAction* action = row.make();
        ASSERT_NE(action, nullptr);

        FiniteTimeAction* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_NE(copy, action);
        EXPECT_EQ(copy->getDuration(), action->getDuration());
        EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
        EXPECT_EQ(play(copy), play(action));

        FiniteTimeAction* reversed = action->reverse();
        if (!row.reverseType) {
            EXPECT_EQ(reversed, nullptr);
            continue;
        }
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), *row.reverseType);
        EXPECT_FLOAT_EQ(reversed->getDuration(), action->getDuration());
        if (row.reverseUndoes) {
            Node* node = freshNode();
            const NodeState before = stateOf(node);
            FiniteTimeAction* there = row.make();
            FiniteTimeAction* back = there->reverse();
            there->startWithTarget(node);
            there->update(1.0f);
            back->startWithTarget(node);
            back->update(1.0f);
            EXPECT_EQ(stateOf(node), before);
        }
    }
}

TEST_F(ReverseCloneTest, ParametersOfReversedAndClonedEases) {
    auto* easeIn = EaseIn::create(MoveBy::create(2, Vec2(1, 0)), 2.0f);
    EXPECT_EQ(easeIn->getDuration(), 2.0f);
    EXPECT_EQ(easeIn->reverse()->getRate(), 0.5f);
    EXPECT_EQ(easeIn->reverse()->reverse()->getRate(), 2.0f);
    EXPECT_EQ(EaseInOut::create(MoveBy::create(1, Vec2()), 3.0f)->reverse()->getRate(), 3.0f);
    EXPECT_EQ(EaseOut::create(MoveBy::create(1, Vec2()), 4.0f)->reverse()->getRate(), 0.25f);

    auto* elastic = EaseElasticIn::create(MoveBy::create(1, Vec2()));
    EXPECT_EQ(elastic->getPeriod(), 0.3f);
    auto* elasticReverse = dynamic_cast<EaseElasticOut*>(elastic->reverse());
    ASSERT_NE(elasticReverse, nullptr);
    EXPECT_EQ(elasticReverse->getPeriod(), 0.3f);
    auto* custom = EaseElasticInOut::create(MoveBy::create(1, Vec2()), 0.5f);
    EXPECT_EQ(custom->reverse()->getPeriod(), 0.5f);
    EXPECT_EQ(dynamic_cast<EaseElasticInOut*>(custom->clone())->getPeriod(), 0.5f);

    auto* bezier = EaseBezierAction::create(MoveBy::create(1, Vec2()));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bezier->getBezierParameter(i), 0.0f); // zeroed until set
    bezier->setBezierParamer(0.0f, 0.2f, 0.9f, 1.0f);
    EaseBezierAction* bezierReverse = bezier->reverse();
    EaseBezierAction* bezierClone = bezier->clone();
    const float reversed[] = {1.0f, 0.9f, 0.2f, 0.0f};
    const float same[] = {0.0f, 0.2f, 0.9f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bezierReverse->getBezierParameter(i), reversed[i]);
        EXPECT_EQ(bezierClone->getBezierParameter(i), same[i]);
    }

    EXPECT_EQ(ActionEase::create(MoveBy::create(1, Vec2()))->clone(), nullptr);
    EXPECT_EQ(EaseRateAction::create(MoveBy::create(1, Vec2()), 2)->reverse(), nullptr);
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
}

TEST_F(ReverseCloneTest, OpenEndedAndCameraActions) {
    auto* speed = Speed::create(MoveBy::create(1, Vec2(4, 0)), 3.0f);
    Speed* speedReverse = speed->reverse();
    EXPECT_EQ(speedReverse->getSpeed(), 3.0f);
    EXPECT_EQ(typeid(*speedReverse->getInnerAction()), typeid(MoveBy));
    EXPECT_EQ(speed->clone()->getSpeed(), 3.0f);

    auto* forever = RepeatForever::create(RotateBy::create(1, 10));
    EXPECT_EQ(typeid(*forever->reverse()->getInnerAction()), typeid(RotateBy));
    EXPECT_NE(forever->clone()->getInnerAction(), forever->getInnerAction());

    Node* forced = Node::create();
    auto* targeted = TargetedAction::create(forced, MoveBy::create(1, Vec2(3, 0)));
    TargetedAction* targetedReverse = targeted->reverse();
    EXPECT_EQ(targetedReverse->getForcedTarget(), forced);
    EXPECT_EQ(typeid(*targetedReverse->getInnerAction()), typeid(MoveBy));
    EXPECT_EQ(targeted->clone()->getForcedTarget(), forced);
    EXPECT_NE(targeted->clone()->getInnerAction(), targeted->getInnerAction());
    Node* runner = Node::create();
    targetedReverse->startWithTarget(runner);
    targetedReverse->update(1.0f);
    EXPECT_EQ(forced->getPositionX(), -3.0f);
    EXPECT_EQ(runner->getPositionX(), 0.0f);

    Node* followed = Node::create();
    EXPECT_EQ(typeid(*Follow::create(followed)->reverse()), typeid(Follow));

    auto* camera = ActionCamera::create();
    camera->setEye(1, 2, 3);
    EXPECT_EQ(camera->clone()->getEye(), Vec3(0, 0, 1.1920929e-7f));
    EXPECT_EQ(typeid(*camera->reverse()), typeid(ReverseTime));
    auto* orbit = OrbitCamera::create(2, 1, 0, 0, 90, 0, 0);
    EXPECT_EQ(typeid(*orbit->clone()), typeid(OrbitCamera));
    EXPECT_EQ(orbit->clone()->getDuration(), 2.0f);
}

TEST_F(ReverseCloneTest, SequenceFoldsIntoLeftNestedPairs) {
    auto* a = MoveBy::create(1, Vec2());
    auto* b = MoveBy::create(1, Vec2());
    auto* c = MoveBy::create(2, Vec2());
    Sequence* seq = Sequence::create({a, b, c});
    auto* inner = dynamic_cast<Sequence*>(seq->getFirstAction());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getFirstAction(), a);
    EXPECT_EQ(inner->getSecondAction(), b);
    EXPECT_EQ(seq->getSecondAction(), c);
    EXPECT_EQ(seq->getDuration(), 4.0f);

    Sequence* single = Sequence::create({a});
    EXPECT_EQ(typeid(*single->getSecondAction()), typeid(ExtraAction));
    EXPECT_EQ(single->getDuration(), 1.0f);

    Vector<FiniteTimeAction*> list{a, b, c};
    Sequence* fromVector = Sequence::create(list);
    ASSERT_NE(fromVector, nullptr);
    EXPECT_EQ(fromVector->getDuration(), 4.0f);
    EXPECT_EQ(fromVector->getSecondAction(), c);

    // The clone is deep; the reverse reverses the order.
    Sequence* copy = seq->clone();
    EXPECT_NE(copy->getSecondAction(), c);
    Sequence* back = seq->reverse();
    EXPECT_EQ(back->getFirstAction()->getDuration(), 2.0f);

    Spawn* spawn = Spawn::create({MoveBy::create(2, Vec2()), FadeIn::create(1)});
    EXPECT_EQ(spawn->getDuration(), 2.0f);
    EXPECT_EQ(typeid(*spawn->getTwo()), typeid(Sequence));
}

} // namespace
