#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/AutoreleasePool.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"

using namespace talvik2d;

namespace {

using Code = EventTouch::EventCode;
using Tags = std::vector<std::string>;

const char* codeName(Code code) {
    switch (code) {
    case Code::BEGAN:
        return "began";
    case Code::MOVED:
        return "moved";
    case Code::ENDED:
        return "ended";
    case Code::CANCELLED:
        return "cancelled";
    }
    return "?";
}

// Touch dispatch to fixed-priority listeners: claiming, swallowing and the all-at-once remainder.
class EventDispatcherTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool = std::make_unique<AutoreleasePool>("touch dispatch test");
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        dispatcher->release();
        for (Touch* t : owned) t->release();
        pool.reset();
    }

    std::vector<Touch*> touches(int count) {
        std::vector<Touch*> out;
        for (int i = 0; i < count; ++i) {
            auto* t = new Touch();
            t->setTouchInfo(i, 10.0f * i, 5.0f * i);
            owned.push_back(t);
            out.push_back(t);
        }
        return out;
    }

    // Logs "tag:phase:id"; claims the touches the predicate accepts; `then` runs after logging.
    EventListenerTouchOneByOne* oneByOne(const std::string& tag, int priority, std::function<bool(Touch*)> claims,
                                         bool swallow, std::function<void(Touch*, Event*, Code)> then = {}) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        auto note = [this, tag, then](Code code) {
            return [this, tag, then, code](Touch* t, Event* e) {
                log.push_back(tag + ":" + codeName(code) + ":" + std::to_string(t->getID()));
                if (then) then(t, e, code);
            };
        };
        listener->onTouchBegan = [note, claims](Touch* t, Event* e) {
            note(Code::BEGAN)(t, e);
            return claims(t);
        };
        listener->onTouchMoved = note(Code::MOVED);
        listener->onTouchEnded = note(Code::ENDED);
        listener->onTouchCancelled = note(Code::CANCELLED);
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Logs "tag:phase:[ids]".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& tag, int priority) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto note = [this, tag](Code code) {
            return [this, tag, code](const std::vector<Touch*>& ts, Event*) {
                std::string ids;
                for (Touch* t : ts) ids += (ids.empty() ? "" : ",") + std::to_string(t->getID());
                log.push_back(tag + ":" + codeName(code) + ":[" + ids + "]");
            };
        };
        listener->onTouchesBegan = note(Code::BEGAN);
        listener->onTouchesMoved = note(Code::MOVED);
        listener->onTouchesEnded = note(Code::ENDED);
        listener->onTouchesCancelled = note(Code::CANCELLED);
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    void send(Code code, const std::vector<Touch*>& ts) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(ts);
        dispatcher->dispatchEvent(&event);
    }

    Tags takeLog() {
        Tags out;
        out.swap(log);
        return out;
    }

    static std::function<bool(Touch*)> all() {
        return [](Touch*) { return true; };
    }
    static std::function<bool(Touch*)> none() {
        return [](Touch*) { return false; };
    }
    static std::function<bool(Touch*)> only(int id) {
        return [id](Touch* t) { return t->getID() == id; };
    }

    std::unique_ptr<AutoreleasePool> pool;
    EventDispatcher* dispatcher = nullptr;
    std::vector<Touch*> owned;
    Tags log;
};

TEST_F(EventDispatcherTouchTest, OnlyAClaimedTouchBringsItsLaterPhases) {
    oneByOne("yes", 1, all(), false);
    oneByOne("no", 2, none(), false);
    auto ts = touches(1);
    send(Code::BEGAN, ts);
    send(Code::MOVED, ts);
    send(Code::ENDED, ts);
    EXPECT_EQ(takeLog(), (Tags{"yes:began:0", "no:began:0", "yes:moved:0", "yes:ended:0"}));

    // Ended: the touch is no longer claimed, so a stray move after it reaches nobody.
    send(Code::MOVED, ts);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTouchTest, CancelReleasesTheClaimLikeEnd) {
    auto* listener = oneByOne("l", 1, all(), false);
    auto ts = touches(2);
    send(Code::BEGAN, ts);
    EXPECT_EQ(listener->getClaimedTouches(), ts);
    send(Code::CANCELLED, {ts[1]});
    EXPECT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{ts[0]}));
    EXPECT_EQ(takeLog(), (Tags{"l:began:0", "l:began:1", "l:cancelled:1"}));
}

TEST_F(EventDispatcherTouchTest, NonSwallowingClaimersShareATouch) {
    auto* first = oneByOne("first", -1, all(), false);
    auto* second = oneByOne("second", 1, all(), false);
    auto ts = touches(1);
    send(Code::BEGAN, ts);
    send(Code::ENDED, ts);
    EXPECT_EQ(takeLog(), (Tags{"first:began:0", "second:began:0", "first:ended:0", "second:ended:0"}));
    EXPECT_TRUE(first->getClaimedTouches().empty());
    EXPECT_TRUE(second->getClaimedTouches().empty());
}

TEST_F(EventDispatcherTouchTest, SwallowedTouchIsHiddenFromLaterListenersAndFromAllAtOnce) {
    oneByOne("S", -1, only(1), true);
    oneByOne("N", 1, all(), false);
    allAtOnce("ALL", 2);
    auto ts = touches(3);

    send(Code::BEGAN, ts);
    EXPECT_EQ(takeLog(), (Tags{"S:began:0", "N:began:0", "S:began:1", "S:began:2", "N:began:2", "ALL:began:[0,2]"}));

    send(Code::MOVED, ts);
    EXPECT_EQ(takeLog(), (Tags{"N:moved:0", "S:moved:1", "N:moved:2", "ALL:moved:[0,2]"}));
}

TEST_F(EventDispatcherTouchTest, AllAtOnceIsNotCalledWhenEveryTouchIsSwallowed) {
    oneByOne("S", -1, all(), true);
    allAtOnce("ALL", 1);
    auto ts = touches(2);
    send(Code::BEGAN, ts);
    EXPECT_EQ(takeLog(), (Tags{"S:began:0", "S:began:1"}));
}

TEST_F(EventDispatcherTouchTest, SwallowingStopsTheTouchEvenWithoutAllAtOnceListeners) {
    oneByOne("S", -1, only(0), true);
    oneByOne("N", 1, all(), false);
    auto ts = touches(2);
    send(Code::BEGAN, ts);
    EXPECT_EQ(takeLog(), (Tags{"S:began:0", "S:began:1", "N:began:1"}));
}

TEST_F(EventDispatcherTouchTest, RefusedTouchIsNotSwallowed) {
    // Swallowing applies only to a touch the listener claimed.
    oneByOne("S", -1, none(), true);
    allAtOnce("ALL", 1);
    auto ts = touches(2);
    send(Code::BEGAN, ts);
    EXPECT_EQ(takeLog(), (Tags{"S:began:0", "S:began:1", "ALL:began:[0,1]"}));
}

TEST_F(EventDispatcherTouchTest, ListenerRemovedDuringItsEndKeepsTheClaimedTouch) {
    EventListenerTouchOneByOne* self = nullptr;
    self = oneByOne("l", 1, all(), false, [&](Touch*, Event*, Code code) {
        if (code == Code::ENDED) dispatcher->removeEventListener(self);
    });
    self->retain();
    auto ts = touches(1);
    send(Code::BEGAN, ts);
    send(Code::ENDED, ts);
    EXPECT_FALSE(self->isRegistered());
    EXPECT_EQ(self->getClaimedTouches(), ts);
    self->release();
}

TEST_F(EventDispatcherTouchTest, ListenerThatMissesTheEndKeepsTheTouch) {
    auto* stopper = oneByOne("stopper", -1, all(), false, [](Touch*, Event* e, Code code) {
        if (code == Code::ENDED) e->stopPropagation();
    });
    auto* missed = oneByOne("missed", 1, all(), false);
    auto ts = touches(1);
    send(Code::BEGAN, ts);
    send(Code::ENDED, ts);
    EXPECT_TRUE(stopper->getClaimedTouches().empty());
    EXPECT_EQ(missed->getClaimedTouches(), ts);
}

TEST_F(EventDispatcherTouchTest, StopInOnTouchBeganEndsTheDispatchAndStillCleansUp) {
    EventListenerTouchOneByOne* doomed = oneByOne("doomed", 5, all(), false);
    doomed->retain();
    EventListenerTouchOneByOne* newcomer = nullptr;
    oneByOne("stopper", -1, all(), false, [&](Touch*, Event* e, Code) {
        if (newcomer) return;
        dispatcher->removeEventListener(doomed);
        newcomer = EventListenerTouchOneByOne::create();
        newcomer->onTouchBegan = [this](Touch*, Event*) {
            log.push_back("newcomer");
            return false;
        };
        newcomer->retain();
        dispatcher->addEventListenerWithFixedPriority(newcomer, 3);
        e->stopPropagation();
    });
    allAtOnce("ALL", 9);
    pool->clear();
    ASSERT_EQ(doomed->getReferenceCount(), 2u);

    auto ts = touches(2);
    EventTouch event;
    event.setEventCode(Code::BEGAN);
    event.setTouches(ts);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(takeLog(), (Tags{"stopper:began:0"}));

    // The clean-up ran before the dispatch returned: the removal is settled, the addition is filed.
    EXPECT_EQ(doomed->getReferenceCount(), 1u);
    EXPECT_TRUE(newcomer->isRegistered());
    EXPECT_EQ(newcomer->getReferenceCount(), 3u); // pool, test, dispatcher

    // The stopped event now reaches exactly the first eligible listener, with its first touch.
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(takeLog(), (Tags{"stopper:began:0"}));
    doomed->release();
    newcomer->release();
}

TEST_F(EventDispatcherTouchTest, EveryTouchOfABeganIsOfferedToAllListenersBeforeTheNext) {
    oneByOne("a", -2, none(), false);
    oneByOne("b", 4, none(), false);
    send(Code::BEGAN, touches(2));
    EXPECT_EQ(takeLog(), (Tags{"a:began:0", "b:began:0", "a:began:1", "b:began:1"}));
}

// More touches than the GL view has slots for still pass through the dispatcher whole: nothing in it is
// sized by the slot count.
TEST_F(EventDispatcherTouchTest, TouchListsLongerThanTheSlotCountAreServedWhole) {
    for (int count : {EventTouch::MAX_TOUCHES, EventTouch::MAX_TOUCHES + 1, 20, 64}) {
        SCOPED_TRACE(count);
        dispatcher->removeAllEventListeners();
        auto* evens = oneByOne(
            "S", -1, [](Touch* t) { return t->getID() % 2 == 0; }, true);
        auto* rest = oneByOne("N", 1, all(), false);
        std::vector<int> remainder;
        auto* everyone = EventListenerTouchAllAtOnce::create();
        everyone->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
            for (Touch* t : ts) remainder.push_back(t->getID());
        };
        dispatcher->addEventListenerWithFixedPriority(everyone, 2);

        auto ts = touches(count);
        send(Code::BEGAN, ts);
        std::vector<int> odd;
        for (int i = 1; i < count; i += 2) odd.push_back(i);
        EXPECT_EQ(remainder, odd);
        EXPECT_EQ(evens->getClaimedTouches().size(), static_cast<size_t>((count + 1) / 2));
        EXPECT_EQ(rest->getClaimedTouches().size(), odd.size());
        takeLog();
    }
}

TEST_F(EventDispatcherTouchTest, TouchListReplacedByACallbackIsReadWithinItsBounds) {
    // A callback shortens the event's list while the dispatcher walks it.
    auto ts = touches(4);
    oneByOne("cut", -1, all(), true, [&](Touch*, Event* e, Code) { static_cast<EventTouch*>(e)->setTouches({ts[0]}); });
    allAtOnce("ALL", 1);
    send(Code::BEGAN, ts);
    // Touch 0 was swallowed; the list now holds one entry, so no further touch is offered.
    EXPECT_EQ(takeLog(), (Tags{"cut:began:0", "ALL:began:[1,2,3]"}));
}

TEST_F(EventDispatcherTouchTest, FixedPriorityListenersHaveNoCurrentTarget) {
    Node* seen = reinterpret_cast<Node*>(1);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event* e) {
        seen = e->getCurrentTarget();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN, touches(1));
    EXPECT_EQ(seen, nullptr);
}

TEST_F(EventDispatcherTouchTest, CustomListenersFiledUnderTheTouchIdsAreLeftOutOfTouchDispatch) {
    int customHeard = 0;
    dispatcher->addCustomEventListener(EventListenerTouchOneByOne::LISTENER_ID, [&](EventCustom*) { ++customHeard; });
    dispatcher->addCustomEventListener(EventListenerTouchAllAtOnce::LISTENER_ID, [&](EventCustom*) { ++customHeard; });
    oneByOne("l", 2, none(), false);
    allAtOnce("ALL", 3);

    send(Code::BEGAN, touches(1));
    EXPECT_EQ(takeLog(), (Tags{"l:began:0", "ALL:began:[0]"}));
    EXPECT_EQ(customHeard, 0);

    // The other way round: a custom event with a touch id reaches the custom listener only.
    dispatcher->dispatchCustomEvent(EventListenerTouchOneByOne::LISTENER_ID);
    EXPECT_EQ(customHeard, 1);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTouchTest, TouchEventWithoutTouchListenersCallsNothing) {
    int heard = 0;
    dispatcher->addCustomEventListener("other", [&](EventCustom*) { ++heard; });
    send(Code::BEGAN, touches(3));
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(takeLog().empty());
}

} // namespace
