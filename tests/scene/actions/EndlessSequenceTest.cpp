// Sequences whose whole has no finite length (an action of infinite duration, or two durations whose sum
// overflows a float): the split must follow the time played. Infinity / Infinity made the split NaN, so a
// "wait forever, then fade in" ran the fade at NaN and hid the node from the first frame, and a finite first
// action in an endless sequence was over at once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "ActionTestKit.h"

namespace {

using namespace talvik2d;

constexpr float kForever = std::numeric_limits<float>::infinity();

class EndlessSequenceTest : public actiontest::ActionFrameTest {};

struct Case {
    const char* name;
    std::function<FiniteTimeAction*()> first, second;
    int frames;  // after the frame the action starts in, each 0.25 s
    int opacity; // the node's opacity then (it starts at 255)
};

TEST_F(EndlessSequenceTest, TheSplitFollowsTheTimePlayed) {
    const Case cases[] = {
        {"wait forever, then fade in", [] { return DelayTime::create(kForever); },
         [] { return FadeIn::create(kForever); }, 20, 255},
        {"fade forever, then fade in", [] { return FadeOut::create(kForever); }, [] { return FadeIn::create(1); }, 20,
         255},
        {"half of a second's fade, then wait forever", [] { return FadeOut::create(1); },
         [] { return DelayTime::create(kForever); }, 2, 127},
        {"a second's fade done, then wait forever", [] { return FadeOut::create(1); },
         [] { return DelayTime::create(kForever); }, 6, 0},
        {"wait a second, then fade forever", [] { return DelayTime::create(1); },
         [] { return FadeOut::create(kForever); }, 6, 255},
        {"two halves whose sum overflows", [] { return FadeOut::create(3e38f); }, [] { return FadeIn::create(3e38f); },
         6, 255},
    };
    for (const Case& c : cases) {
        Node* node = addNode();
        node->setOpacity(255);
        node->runAction(Sequence::createWithTwoActions(c.first(), c.second()));
        frames(1 + c.frames);
        EXPECT_NEAR(node->getOpacity(), c.opacity, 1) << c.name;
        node->removeFromParent();
    }
}

} // namespace
