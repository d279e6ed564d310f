// The fourteen key-frame kinds: what entering and applying each one does to its node, tweens only toward
// frames of the same kind, 8-bit wrap of colour and alpha, easing, inner timelines and clones.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor-support/TimelineTestSupport.h"
#include "scene/actions/Easing.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;
using namespace talvik2d::timeline;
using timelinetest::tagged;

namespace {

class FrameKindsTest : public testkit::DirectorTest {
protected:
    // Two key frames at 0 and 10 on one node; the timeline stands at `at`.
    Node* run(Frame* first, Frame* second, std::initializer_list<int> at, Node* node = nullptr) {
        if (!node) node = Node::create();
        Timeline* timeline = Timeline::create();
        first->setFrameIndex(0);
        timeline->addFrame(first);
        if (second) {
            second->setFrameIndex(10);
            timeline->addFrame(second);
        }
        timeline->setNode(node);
        for (int frame : at) timeline->gotoFrame(frame);
        return node;
    }
};

template <class T> T* make(const std::function<void(T*)>& set) {
    T* frame = T::create();
    set(frame);
    return frame;
}

TEST_F(FrameKindsTest, EachKindEntersAndTweensItsProperty) {
    struct Case {
        const char* name;
        std::function<Frame*()> first, second;
        std::function<void(Node*)> atStart, halfway;
    };
    const std::vector<Case> table = {
        {"position", [] { return make<PositionFrame>([](auto* f) { f->setPosition(Vec2(10, 20)); }); },
         [] { return make<PositionFrame>([](auto* f) { f->setPosition(Vec2(30, -20)); }); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(10, 20)); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(20, 0)); }},
        {"scale", [] { return make<ScaleFrame>([](auto* f) { f->setScale(2); }); },
         [] { return make<ScaleFrame>([](auto* f) { f->setScaleX(4), f->setScaleY(0); }); },
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 2);
             EXPECT_EQ(n->getScaleY(), 2);
         },
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 3);
             EXPECT_EQ(n->getScaleY(), 1);
         }},
        {"rotation", [] { return make<RotationFrame>([](auto* f) { f->setRotation(10); }); },
         [] { return make<RotationFrame>([](auto* f) { f->setRotation(50); }); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 10); }, [](Node* n) { EXPECT_EQ(n->getRotation(), 30); }},
        {"skew", [] { return make<SkewFrame>([](auto* f) { f->setSkewX(0), f->setSkewY(10); }); },
         [] { return make<SkewFrame>([](auto* f) { f->setSkewX(20), f->setSkewY(10); }); },
         [](Node* n) {
             EXPECT_EQ(n->getSkewX(), 0);
             EXPECT_EQ(n->getSkewY(), 10);
         },
         [](Node* n) {
             EXPECT_EQ(n->getSkewX(), 10);
             EXPECT_EQ(n->getSkewY(), 10);
         }},
        {"rotation skew", [] { return make<RotationSkewFrame>([](auto* f) { f->setSkewX(0), f->setSkewY(-40); }); },
         [] { return make<RotationSkewFrame>([](auto* f) { f->setSkewX(90), f->setSkewY(0); }); },
         [](Node* n) {
             EXPECT_EQ(n->getRotationSkewX(), 0);
             EXPECT_EQ(n->getRotationSkewY(), -40);
         },
         [](Node* n) {
             EXPECT_EQ(n->getRotationSkewX(), 45);
             EXPECT_EQ(n->getRotationSkewY(), -20);
         }},
        {"anchor", [] { return make<AnchorPointFrame>([](auto* f) { f->setAnchorPoint(Vec2(0, 0)); }); },
         [] { return make<AnchorPointFrame>([](auto* f) { f->setAnchorPoint(Vec2(1, 0.5f)); }); },
         [](Node* n) { EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0)); },
         [](Node* n) { EXPECT_EQ(n->getAnchorPoint(), Vec2(0.5f, 0.25f)); }},
        {"colour", [] { return make<ColorFrame>([](auto* f) { f->setColor(Rgb8Color(0, 100, 255)); }); },
         [] { return make<ColorFrame>([](auto* f) { f->setColor(Rgb8Color(200, 100, 55)); }); },
         [](Node* n) { EXPECT_EQ(n->getColor(), Rgb8Color(0, 100, 255)); },
         [](Node* n) { EXPECT_EQ(n->getColor(), Rgb8Color(100, 100, 155)); }},
        {"alpha", [] { return make<AlphaFrame>([](auto* f) { f->setAlpha(255); }); },
         [] { return make<AlphaFrame>([](auto* f) { f->setAlpha(55); }); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 155); }},
        // The kinds that never interpolate keep the first value until the second key frame.
        {"visible", [] { return make<VisibleFrame>([](auto* f) { f->setVisible(false); }); },
         [] { return make<VisibleFrame>([](auto* f) { f->setVisible(true); }); },
         [](Node* n) { EXPECT_FALSE(n->isVisible()); }, [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"z order", [] { return make<ZOrderFrame>([](auto* f) { f->setZOrder(-3); }); },
         [] { return make<ZOrderFrame>([](auto* f) { f->setZOrder(9); }); },
         [](Node* n) { EXPECT_EQ(n->getLocalZOrder(), -3); }, [](Node* n) { EXPECT_EQ(n->getLocalZOrder(), -3); }},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Node* node = run(c.first(), c.second(), {0});
        c.atStart(node);
        Frame* a = c.first();
        Frame* b = c.second();
        node = run(a, b, {0, 5});
        c.halfway(node);
        // Untweened, the first frame sets its value on entering only.
        Frame* still = c.first();
        still->setTween(false);
        node = run(still, c.second(), {0, 5});
        c.atStart(node);
    }
}

TEST_F(FrameKindsTest, BlendFunctionsReachOnlyNodesThatBlend) {
    Sprite* sprite = Sprite::create();
    run(make<BlendFuncFrame>([](auto* f) { f->setBlendFunc(BlendFunc::ADDITIVE); }), nullptr, {0}, sprite);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE);
    BlendFuncFrame* defaults = BlendFuncFrame::create();
    EXPECT_EQ(defaults->getBlendFunc(), (BlendFunc{1, 0x0303}));
    run(defaults, nullptr, {0}); // a plain node: nothing to set, nothing breaks

    // A texture frame on a node that is not a sprite does nothing.
    TextureFrame* texture = TextureFrame::create();
    texture->setTextureName("nothing.png");
    Node* plain = run(texture, nullptr, {0});
    EXPECT_EQ(plain->getChildrenCount(), 0);
}

TEST_F(FrameKindsTest, TweensOnlyTowardAFrameOfTheSameKind) {
    Node* node = Node::create();
    node->setScale(7);
    PositionFrame* position = make<PositionFrame>([](auto* f) { f->setPosition(Vec2(1, 2)); });
    ScaleFrame* scale = make<ScaleFrame>([](auto* f) { f->setScale(3); });
    run(position, scale, {0, 5}, node);
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));
    EXPECT_EQ(node->getScaleX(), 7);
    // A skew frame followed by a rotation-skew frame is not of its kind either.
    SkewFrame* skew = make<SkewFrame>([](auto* f) { f->setSkewX(10); });
    RotationSkewFrame* rotationSkew = make<RotationSkewFrame>([](auto* f) { f->setSkewX(50); });
    run(skew, rotationSkew, {0, 5}, node);
    EXPECT_EQ(node->getSkewX(), 10);
}

TEST_F(FrameKindsTest, ColourAndAlphaWrapToTheirLow8Bits) {
    struct Case {
        float percent;
        Rgb8Color color;
        uint8_t alpha;
    };
    // From (0, 10, 255) toward (255, 10, 0), alpha 0 toward 255.
    for (const Case& c : {Case{1.004f, Rgb8Color(0, 10, 255), 0}, Case{-0.004f, Rgb8Color(255, 10, 0), 255},
                          Case{0.5f, Rgb8Color(127, 10, 127), 127}}) {
        SCOPED_TRACE(c.percent);
        Node* node = Node::create();
        ColorFrame* color = make<ColorFrame>([](auto* f) { f->setColor(Rgb8Color(0, 10, 255)); });
        run(color, make<ColorFrame>([](auto* f) { f->setColor(Rgb8Color(255, 10, 0)); }), {0}, node);
        color->apply(c.percent);
        EXPECT_EQ(node->getColor(), c.color);
        AlphaFrame* alpha = make<AlphaFrame>([](auto* f) { f->setAlpha(0); });
        run(alpha, make<AlphaFrame>([](auto* f) { f->setAlpha(255); }), {0}, node);
        alpha->apply(c.percent);
        EXPECT_EQ(node->getOpacity(), c.alpha);
    }
    // Alpha is set also when both key frames hold the same value; a colour without difference is not.
    Node* node = Node::create();
    AlphaFrame* same = make<AlphaFrame>([](auto* f) { f->setAlpha(90); });
    ColorFrame* flat = make<ColorFrame>([](auto* f) { f->setColor(Rgb8Color(1, 2, 3)); });
    run(same, make<AlphaFrame>([](auto* f) { f->setAlpha(90); }), {0}, node);
    run(flat, make<ColorFrame>([](auto* f) { f->setColor(Rgb8Color(1, 2, 3)); }), {0}, node);
    node->setOpacity(7);
    node->setColor(Rgb8Color(9, 9, 9));
    same->apply(0.5f);
    flat->apply(0.5f);
    EXPECT_EQ(node->getOpacity(), 90);
    EXPECT_EQ(node->getColor(), Rgb8Color(9, 9, 9));
}

TEST_F(FrameKindsTest, EasingOfTheAppliedPercent) {
    auto halfway = [&](int type, std::vector<float> params) {
        Node* node = Node::create();
        PositionFrame* frame = make<PositionFrame>([](auto* f) { f->setPosition(Vec2(0, 0)); });
        frame->setTweenType(type);
        frame->setEasingParams(params);
        run(frame, make<PositionFrame>([](auto* f) { f->setPosition(Vec2(100, 0)); }), {0, 3}, node);
        return node->getPosition().x;
    };
    EXPECT_FLOAT_EQ(halfway(0, {}), 30.0f);
    EXPECT_FLOAT_EQ(halfway(10000, {}), 30.0f);
    EXPECT_FLOAT_EQ(halfway(easing::QuadIn, {}), 9.0f);
    // The custom curve with fewer than its eight values stays linear and reads none beyond them.
    EXPECT_FLOAT_EQ(halfway(easing::Custom, {0, 0, 0.5f}), 30.0f);
    EXPECT_FLOAT_EQ(halfway(easing::Custom, {}), 30.0f);
    const float curve = halfway(easing::Custom, {0, 0, 0, 1, 1, 1, 1, 1});
    EXPECT_FLOAT_EQ(curve, 100.0f * easing::customEase(0.3f, std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1}.data()));
    EXPECT_NE(curve, 30.0f);
    // A number that names no curve eases as the easing function's default.
    EXPECT_FLOAT_EQ(halfway(5000, {}), 100.0f * easing::sineEaseInOut(0.3f));
}

TEST_F(FrameKindsTest, InnerTimelinesPlayTheirRangeWithinTheFramesLeft) {
    struct Case {
        const char* name;
        int type;
        bool byName;
        const char* animation;
        int expectStart, expectEnd;
        bool expectPlaying, expectLoop;
    };
    const std::vector<Case> table = {
        {"single frame pauses", SingleFrame, false, "", 4, 0, false, false},
        {"all frames, cut to the outer frames left", LoopAction, true, "-- ALL --", 0, 20, true, true},
        {"a named range", NoLoopAction, true, "hop", 3, 6, true, false},
        // Set before entering by name was turned on, the stored range is 2..9.
        {"an unknown name keeps the stored range", LoopAction, true, "nothing", 2, 9, true, true},
        {"start and end given directly", NoLoopAction, false, "", 2, 9, true, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Node* outerRoot = tagged(Node::create(), 1);
        Node* child = tagged(Node::create(), 2);
        child->setTag(50);
        outerRoot->addChild(child);
        ActionTimeline* inner = ActionTimeline::create();
        inner->setDuration(100);
        inner->addAnimationInfo(AnimationInfo("hop", 3, 6));
        inner->addTimeline(Timeline::create());
        child->runAction(inner);

        ActionTimeline* outer = ActionTimeline::create();
        outer->setDuration(30);
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setFrameIndex(10);
        frame->setInnerActionType(static_cast<InnerActionType>(c.type));
        frame->setSingleFrameIndex(4);
        frame->setStartFrameIndex(2);
        frame->setEndFrameIndex(9);
        frame->setEnterWithName(c.byName);
        frame->setAnimationName(c.animation);
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(2);
        timeline->addFrame(frame);
        outer->addTimeline(timeline);
        outerRoot->runAction(outer);
        if (c.byName) frame->setStartFrameIndex(77); // ignored once entering by name
        outer->gotoFrameAndPause(10);

        EXPECT_EQ(inner->getStartFrame(), c.expectStart);
        if (c.type != SingleFrame) {
            EXPECT_EQ(inner->getEndFrame(), c.expectEnd);
        }
        EXPECT_EQ(inner->getCurrentFrame(), c.type == SingleFrame ? 4 : c.expectStart);
        EXPECT_EQ(inner->isPlaying(), c.expectPlaying);
        outerRoot->cleanup();
        child->cleanup();
    }
}

TEST_F(FrameKindsTest, AnInnerFrameNeverDrivesItsOwnActionTimeline) {
    Node* root = tagged(Node::create(), 1);
    root->setTag(8);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(20);
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setInnerActionType(LoopAction);
    frame->setStartFrameIndex(0);
    frame->setEndFrameIndex(20);
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(1);
    timeline->addFrame(frame);
    action->addTimeline(timeline);
    root->runAction(action);
    action->gotoFrameAndPlay(5, 15, false);
    EXPECT_EQ(action->getStartFrame(), 5);
    EXPECT_EQ(action->getEndFrame(), 15);
    root->cleanup();
}

TEST_F(FrameKindsTest, ClonesCopyValuesAndTweenSettingsButNoLinks) {
    Node* node = Node::create();
    PositionFrame* source = make<PositionFrame>([](auto* f) { f->setPosition(Vec2(3, 4)); });
    source->setFrameIndex(12);
    source->setTween(false);
    source->setTweenType(easing::BackOut);
    source->setEasingParams({1, 2});
    Timeline* timeline = Timeline::create();
    timeline->addFrame(source);
    timeline->setNode(node);
    auto* copy = static_cast<PositionFrame*>(source->clone());
    EXPECT_EQ(copy->getPosition(), Vec2(3, 4));
    EXPECT_EQ(copy->getFrameIndex(), 12u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getTweenType(), easing::BackOut);
    EXPECT_EQ(copy->getTimeline(), nullptr);
    EXPECT_EQ(copy->getNode(), nullptr);
    copy->setEasingParams({9});
    EXPECT_EQ(source->getEasingParams(), (std::vector<float>{1, 2}));

    InnerActionFrame* named = InnerActionFrame::create();
    named->setStartFrameIndex(4);
    named->setAnimationName("ignored"); // before enter by name: nothing
    EXPECT_EQ(named->getAnimationName(), "");
    named->setEnterWithName(true);
    named->setAnimationName("run");
    auto* namedCopy = static_cast<InnerActionFrame*>(named->clone());
    EXPECT_TRUE(namedCopy->isEnterWithName());
    EXPECT_EQ(namedCopy->getAnimationName(), "run");
    EXPECT_EQ(namedCopy->getStartFrameIndex(), 0);

    EventFrame* event = EventFrame::create();
    event->setEvent("boom");
    EXPECT_TRUE(event->isEnterWhenPassed());
    auto* eventCopy = static_cast<EventFrame*>(event->clone());
    EXPECT_EQ(eventCopy->getEvent(), "boom");
    EXPECT_TRUE(eventCopy->isEnterWhenPassed());
    // copyFrameProperties leaves the receiving frame's enter-when-passed flag alone.
    VisibleFrame* visible = VisibleFrame::create();
    visible->copyFrameProperties(event);
    EXPECT_FALSE(visible->isEnterWhenPassed());
}

} // namespace
