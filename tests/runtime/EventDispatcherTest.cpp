#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/AutoreleasePool.h"
#include "runtime/EventAcceleration.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventFocus.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerAcceleration.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/EventListenerFocus.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerMouse.h"
#include "runtime/EventMouse.h"

using namespace talvik2d;

namespace {

// Dispatcher tests that need no scene: fixed priorities, custom events, and changes made by callbacks
// while a dispatch runs.
class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool = std::make_unique<AutoreleasePool>("event dispatcher test");
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        if (dispatcher) dispatcher->release();
        pool.reset();
    }

    // A keyboard listener that logs its tag and then runs the extra action, if any.
    EventListenerKeyboard* keyboard(const std::string& tag, int priority, std::function<void(Event*)> then = {}) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this, tag, then](int32_t, Event* event) {
            log.push_back(tag);
            if (then) then(event);
        };
        if (priority != 0) dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    void pressKey() {
        EventKeyboard event(7, true);
        dispatcher->dispatchEvent(&event);
    }

    std::vector<std::string> takeLog() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::unique_ptr<AutoreleasePool> pool;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> log;
};

using Tags = std::vector<std::string>;

TEST_F(EventDispatcherTest, FixedPrioritiesAreHeardLowestFirstWhateverTheRegistrationOrder) {
    keyboard("+10", 10);
    keyboard("-1", -1);
    keyboard("+1", 1);
    keyboard("-10", -10);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"-10", "-1", "+1", "+10"}));
}

TEST_F(EventDispatcherTest, SetPriorityReordersAtTheNextDispatch) {
    auto* a = keyboard("a", 1);
    keyboard("b", 2);
    auto* c = keyboard("c", 3);
    dispatcher->setPriority(c, -4);
    dispatcher->setPriority(a, 9);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"c", "b", "a"}));
    // Priority 0 is the mark of scene-graph listeners: refused.
    dispatcher->setPriority(a, 0);
    EXPECT_EQ(a->getFixedPriority(), 9);
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheTraversalAndStaysSet) {
    keyboard("-10", -10);
    keyboard("-1", -1, [](Event* e) { e->stopPropagation(); });
    keyboard("+1", 1);
    keyboard("+10", 10);

    EventKeyboard event(1, true);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(takeLog(), (Tags{"-10", "-1"}));
    EXPECT_TRUE(event.isStopped());

    // Dispatched again, a stopped event reaches exactly the first eligible listener.
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(takeLog(), (Tags{"-10"}));
}

TEST_F(EventDispatcherTest, StoppedEventReachesTheFirstEligibleListenerOnly) {
    auto* first = keyboard("first", -3);
    keyboard("second", 2);
    keyboard("third", 4);
    first->setEnabled(false);

    EventKeyboard event(1, true);
    event.stopPropagation();
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(takeLog(), (Tags{"second"}));
}

TEST_F(EventDispatcherTest, DisabledDispatcherDeliversNothingButKeepsRegistering) {
    dispatcher->setEnabled(false);
    auto* a = keyboard("a", 1);
    EXPECT_TRUE(a->isRegistered());
    pressKey();
    EXPECT_TRUE(takeLog().empty());

    // Turned off from inside a callback: the running dispatch completes, later ones are refused.
    dispatcher->setEnabled(true);
    keyboard("off", -1, [this](Event*) { dispatcher->setEnabled(false); });
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"off", "a"}));
    pressKey();
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTest, DisabledAndPausedStateIsTestedWhenEachTurnComes) {
    EventListenerKeyboard* later = nullptr;
    keyboard("disabler", 1, [&later](Event*) { later->setEnabled(false); });
    later = keyboard("later", 2);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"disabler"}));
}

TEST_F(EventDispatcherTest, RegistrationRefusesPriorityZeroRepeatsAndUnavailableListeners) {
    auto* zero = EventListenerKeyboard::create();
    zero->onKeyPressed = [this](int32_t, Event*) { log.push_back("zero"); };
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    EXPECT_EQ(zero->getReferenceCount(), 1u);

    auto* twice = keyboard("twice", 3);
    dispatcher->addEventListenerWithFixedPriority(twice, 5);
    EXPECT_EQ(twice->getFixedPriority(), 3);
    EXPECT_EQ(twice->getReferenceCount(), 2u);

    // No callback at all: fails its availability check, silently left out and not retained.
    auto* empty = EventListenerKeyboard::create();
    dispatcher->addEventListenerWithFixedPriority(empty, 1);
    EXPECT_FALSE(empty->isRegistered());
    EXPECT_EQ(empty->getReferenceCount(), 1u);

    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"twice"}));
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheOutermostDispatchToEnd) {
    EventListenerKeyboard* added = nullptr;
    bool nested = false;
    keyboard("adder", 1, [&](Event*) {
        if (!added) added = keyboard("added", 5);
    });
    // A nested dispatch started by a later callback does not reach the new listener either.
    keyboard("nester", 10, [&](Event*) {
        if (nested) return;
        nested = true;
        EventKeyboard inner(2, true);
        dispatcher->dispatchEvent(&inner);
    });

    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"adder", "nester", "adder", "nester"}));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isRegistered());
    EXPECT_EQ(added->getReferenceCount(), 2u);

    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"adder", "added", "nester"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsSkippedAndReleasedOnceAfterwards) {
    auto* victim = EventListenerKeyboard::create();
    victim->retain(); // the test's own reference
    victim->onKeyPressed = [this](int32_t, Event*) { log.push_back("victim"); };
    keyboard("remover", 1, [&](Event*) {
        dispatcher->removeEventListener(victim);
        dispatcher->removeEventListener(victim); // a second removal changes nothing
    });
    dispatcher->addEventListenerWithFixedPriority(victim, 5);
    keyboard("after", 9);
    pool->clear();
    ASSERT_EQ(victim->getReferenceCount(), 2u);

    // Still held by the dispatcher while the dispatch runs, released once when it ends.
    unsigned int heldDuringDispatch = 0;
    keyboard("observer", 7, [&](Event*) { heldDuringDispatch = victim->getReferenceCount(); });
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"remover", "observer", "after"}));
    EXPECT_EQ(heldDuringDispatch, 2u);
    EXPECT_FALSE(victim->isRegistered());
    EXPECT_EQ(victim->getReferenceCount(), 1u);

    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"remover", "observer", "after"}));
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    victim->release();
}

TEST_F(EventDispatcherTest, ListenerRemovedAndRegisteredAgainInOneDispatchIsFiledOnce) {
    // Each way of removing, followed by registering the same listener again from the same callback.
    const std::vector<std::function<void(EventDispatcher*, EventListener*)>> removals = {
        [](EventDispatcher* d, EventListener* l) { d->removeEventListener(l); },
        [](EventDispatcher* d, EventListener*) { d->removeEventListenersForType(EventListener::Type::KEYBOARD); },
        [](EventDispatcher* d, EventListener*) { d->removeAllEventListeners(); },
    };
    for (size_t i = 0; i < removals.size(); ++i) {
        SCOPED_TRACE(i);
        dispatcher->removeAllEventListeners();
        auto* target = keyboard("target", 2);
        target->retain();
        bool done = false;
        auto* trigger = EventListenerCustom::create("go", [&](EventCustom*) {
            if (done) return;
            done = true;
            removals[i](dispatcher, target);
            dispatcher->addEventListenerWithFixedPriority(target, -7);
        });
        dispatcher->addEventListenerWithFixedPriority(trigger, 1);
        // The re-registration happens during a dispatch of another id.
        dispatcher->dispatchCustomEvent("go");
        pressKey();
        pressKey();
        EXPECT_EQ(takeLog(), (Tags{"target", "target"}));
        EXPECT_EQ(target->getFixedPriority(), -7);
        EXPECT_EQ(target->getReferenceCount(), 2u + (pool->contains(target) ? 1u : 0u));
        dispatcher->removeEventListener(target);
        pressKey();
        EXPECT_TRUE(takeLog().empty());
        target->release();
        pool->clear();
    }
}

TEST_F(EventDispatcherTest, RemovalByTypeDuringDispatchSkipsTheRestAndSettlesAfterwards) {
    keyboard("first", 1, [this](Event*) { dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD); });
    auto* second = keyboard("second", 2);
    second->retain();
    pool->clear();
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"first"}));
    EXPECT_FALSE(second->isRegistered());
    EXPECT_EQ(second->getReferenceCount(), 1u);
    second->release();
}

TEST_F(EventDispatcherTest, NestedDispatchDeliversFullyAndOnlyTheOutermostCleansUp) {
    auto* victim = keyboard("victim", 20);
    victim->retain();
    pool->clear();
    int depth = 0;
    keyboard("outer", 1, [&](Event*) {
        if (depth++ > 0) return;
        // A nested keyboard dispatch from inside the first callback hears every listener.
        EventKeyboard inner(3, true);
        dispatcher->removeEventListener(victim);
        dispatcher->dispatchEvent(&inner);
        // The nested dispatch did not settle the removal.
        EXPECT_EQ(victim->getReferenceCount(), 2u);
    });
    keyboard("middle", 5);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"outer", "outer", "middle", "middle"}));
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    victim->release();
}

TEST_F(EventDispatcherTest, CustomEventsReachTheListenersOfTheirNameOnly) {
    int payload = 42;
    std::vector<std::pair<std::string, void*>> heard;
    dispatcher->addCustomEventListener("alpha", [&](EventCustom* e) { heard.emplace_back("alpha", e->getUserData()); });
    dispatcher->addCustomEventListener("beta", [&](EventCustom* e) { heard.emplace_back("beta", e->getUserData()); });

    dispatcher->dispatchCustomEvent("alpha", &payload);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "alpha");
    EXPECT_EQ(heard[0].second, &payload);

    EventCustom beta("beta");
    dispatcher->dispatchEvent(&beta);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, "beta");
    EXPECT_EQ(heard[1].second, nullptr);
    EXPECT_EQ(beta.getCurrentTarget(), nullptr);

    dispatcher->removeCustomEventListeners("alpha");
    dispatcher->dispatchCustomEvent("alpha", &payload);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(EventDispatcherTest, CustomListenersChangedDuringTheirOwnDispatch) {
    // Each callback of "tick" changes the listeners of "tick" while "tick" is being dispatched; the name is
    // passed as a listener's own id, and that listener is gone before the dispatch ends.
    struct Case {
        const char* what;
        std::function<void(EventDispatcher*, EventListenerCustom* self)> change;
        Tags firstDispatch, secondDispatch;
    };
    const std::vector<Case> cases = {
        {"removes itself",
         [](EventDispatcher* d, EventListenerCustom* self) { d->removeEventListener(self); },
         {"self", "other"},
         {"other"}},
        {"removes every listener of its name",
         [](EventDispatcher* d, EventListenerCustom*) { d->removeCustomEventListeners("tick"); },
         {"self"},
         {}},
        {"removes the name and adds one of the same name",
         [this](EventDispatcher* d, EventListenerCustom*) {
             d->removeCustomEventListeners("tick");
             auto* added = EventListenerCustom::create("tick", [this](EventCustom*) { log.push_back("added"); });
             d->addEventListenerWithFixedPriority(added, 3);
         },
         {"self"},
         {"added"}},
        {"adds one of the same name and dispatches again",
         [this](EventDispatcher* d, EventListenerCustom*) {
             auto* added = EventListenerCustom::create("tick", [this](EventCustom*) { log.push_back("added"); });
             d->addEventListenerWithFixedPriority(added, 3);
             d->dispatchCustomEvent("tick");
         },
         {"self", "self", "other", "other"},
         {"self", "other", "added"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher->removeAllEventListeners();
        pool->clear();
        bool changed = false;
        EventListenerCustom* self = nullptr;
        self = EventListenerCustom::create("tick", [&](EventCustom* event) {
            log.push_back("self");
            EXPECT_EQ(event->getEventName(), "tick");
            if (changed) return;
            changed = true;
            c.change(dispatcher, self);
            EXPECT_EQ(event->getEventName(), "tick");
        });
        dispatcher->addEventListenerWithFixedPriority(self, 1);
        auto* other = EventListenerCustom::create("tick", [this](EventCustom* event) {
            log.push_back("other");
            EXPECT_EQ(event->getEventName(), "tick");
        });
        dispatcher->addEventListenerWithFixedPriority(other, 2);
        // The only reference left to `self` is the dispatcher's; its id is what names the dispatch.
        pool->clear();
        dispatcher->dispatchCustomEvent(self->getListenerID());
        EXPECT_EQ(takeLog(), c.firstDispatch);
        dispatcher->dispatchCustomEvent("tick");
        EXPECT_EQ(takeLog(), c.secondDispatch);
    }
}

TEST_F(EventDispatcherTest, CustomListenerWithoutCallbackIsReturnedUnregistered) {
    EventListenerCustom* listener = dispatcher->addCustomEventListener("nothing", nullptr);
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u); // only the autorelease pool's

    EventListenerCustom* real = dispatcher->addCustomEventListener("something", [](EventCustom*) {});
    EXPECT_TRUE(real->isRegistered());
    EXPECT_EQ(real->getFixedPriority(), 1);
    EXPECT_EQ(real->getReferenceCount(), 2u);
}

TEST_F(EventDispatcherTest, RemoveAllKeepsTheInternalCustomEvents) {
    int heard = 0;
    const std::vector<std::string> internal = {"event_come_to_foreground", "event_come_to_background",
                                               "event_renderer_recreated"};
    for (const auto& name : internal) dispatcher->addCustomEventListener(name, [&](EventCustom*) { ++heard; });
    dispatcher->addCustomEventListener("game_on_hide", [&](EventCustom*) { heard += 100; });
    keyboard("key", 1);

    dispatcher->removeAllEventListeners();
    for (const auto& name : internal) dispatcher->dispatchCustomEvent(name);
    dispatcher->dispatchCustomEvent("game_on_hide");
    pressKey();
    EXPECT_EQ(heard, 3);
    EXPECT_TRUE(takeLog().empty());

    // By name, the internal ones go too.
    dispatcher->removeCustomEventListeners("event_renderer_recreated");
    heard = 0;
    for (const auto& name : internal) dispatcher->dispatchCustomEvent(name);
    EXPECT_EQ(heard, 2);
}

TEST_F(EventDispatcherTest, RemoveByTypeTouchesOnlyTheBuiltInKindsItNames) {
    int focus = 0, custom = 0, mouse = 0, acceleration = 0;
    auto* focusListener = EventListenerFocus::create();
    focusListener->onFocusChanged = [&](ui::Widget*, ui::Widget*) { ++focus; };
    dispatcher->addEventListenerWithFixedPriority(focusListener, 1);
    dispatcher->addCustomEventListener("custom", [&](EventCustom*) { ++custom; });
    auto* mouseListener = EventListenerMouse::create();
    mouseListener->onMouseDown = [&](EventMouse*) { ++mouse; };
    dispatcher->addEventListenerWithFixedPriority(mouseListener, 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration*, Event*) { ++acceleration; }), 1);
    keyboard("key", 1);

    // Focus, custom and the numbers that name no kind remove nothing.
    for (auto type : {EventListener::Type::FOCUS, EventListener::Type::CUSTOM, EventListener::Type::UNKNOWN,
                      static_cast<EventListener::Type>(7), static_cast<EventListener::Type>(42)})
        dispatcher->removeEventListenersForType(type);

    auto fire = [&] {
        EventFocus f(nullptr, nullptr);
        dispatcher->dispatchEvent(&f);
        dispatcher->dispatchCustomEvent("custom");
        EventMouse m(EventMouse::MouseEventType::MOUSE_DOWN);
        dispatcher->dispatchEvent(&m);
        EventAcceleration a(Acceleration{});
        dispatcher->dispatchEvent(&a);
        pressKey();
    };
    fire();
    EXPECT_EQ(focus + custom + mouse + acceleration, 4);
    EXPECT_EQ(takeLog().size(), 1u);

    dispatcher->removeEventListenersForType(EventListener::Type::MOUSE);
    dispatcher->removeEventListenersForType(EventListener::Type::ACCELERATION);
    dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    fire();
    EXPECT_EQ(focus, 2);
    EXPECT_EQ(custom, 2);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(acceleration, 1);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTest, DestructionReleasesEveryListenerItHeld) {
    auto* key = keyboard("key", 1);
    EventListenerCustom* internal = dispatcher->addCustomEventListener("event_come_to_background", [](EventCustom*) {});
    key->retain();
    internal->retain();
    pool->clear();
    EXPECT_EQ(key->getReferenceCount(), 2u);
    EXPECT_EQ(internal->getReferenceCount(), 2u);

    dispatcher->release();
    dispatcher = nullptr;
    EXPECT_EQ(key->getReferenceCount(), 1u);
    EXPECT_EQ(internal->getReferenceCount(), 1u);
    key->release();
    internal->release();
}

TEST_F(EventDispatcherTest, ListenerRemovedWhileWaitingToBeAddedIsDroppedAtOnce) {
    EventListenerKeyboard* pending = nullptr;
    keyboard("adder", 1, [&](Event*) {
        if (pending) return;
        pending = EventListenerKeyboard::create();
        pending->onKeyPressed = [this](int32_t, Event*) { log.push_back("pending"); };
        pending->retain();
        dispatcher->addEventListenerWithFixedPriority(pending, 2);
        EXPECT_EQ(pending->getReferenceCount(), 3u); // pool, test, dispatcher
        dispatcher->removeEventListener(pending);
        EXPECT_FALSE(pending->isRegistered());
        EXPECT_EQ(pending->getReferenceCount(), 2u);
    });
    pressKey();
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"adder", "adder"}));
    pending->release();
}

TEST_F(EventDispatcherTest, BareEventOfTheCustomTypeCallsNothing) {
    // A script can build a bare event with the custom type: it has no name, and no custom callback may
    // take it for a named event.
    int heard = 0;
    dispatcher->addCustomEventListener("", [&](EventCustom*) { ++heard; });
    Event bare(Event::Type::CUSTOM);
    dispatcher->dispatchEvent(&bare);
    EXPECT_EQ(heard, 0);
}

} // namespace
