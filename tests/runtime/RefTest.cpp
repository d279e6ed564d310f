#include <gtest/gtest.h>

#include "runtime/AutoreleasePool.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Map.h"
#include "runtime/Ref.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/Vector.h"
#include "runtime/zqArray.h"

using namespace talvik2d;

namespace {

struct RefTracked : Ref {
    explicit RefTracked(int* deaths = nullptr) : deaths(deaths) {}
    ~RefTracked() override {
        if (deaths) ++*deaths;
    }
    int* deaths;
};

// Autoreleases another object from its destructor, as nodes do when they drop children.
struct AutoreleasesOnDeath : Ref {
    explicit AutoreleasesOnDeath(Ref* heir) : heir(heir) {}
    ~AutoreleasesOnDeath() override { heir->autorelease(); }
    Ref* heir;
};

struct CountingEngine : ScriptEngineProtocol {
    ScriptKind kind;
    int* removed;
    int* destroyed;
    CountingEngine(ScriptKind k, int* r, int* d) : kind(k), removed(r), destroyed(d) {}
    ~CountingEngine() override { ++*destroyed; }
    ScriptKind getScriptKind() override { return kind; }
    void removeScriptObject(Ref*) override { ++*removed; }
};

void clearPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

TEST(Ref, NewObjectHasOneReferenceAndNextId) {
    RefTracked a, b;
    EXPECT_EQ(a.getReferenceCount(), 1u);
    EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
    EXPECT_EQ(a._scriptID, 0);
    EXPECT_FALSE(a._rooted);
}

TEST(Ref, LastReleaseDeletes) {
    int deaths = 0;
    auto* obj = new RefTracked(&deaths);
    obj->retain();
    obj->release();
    EXPECT_EQ(obj->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
    obj->release();
    EXPECT_EQ(deaths, 1);
}

// Releases its heir from its destructor, as a node drops its children.
struct ReleasesOnDeath : Ref {
    ReleasesOnDeath(Ref* heir, int* deaths) : heir(heir), deaths(deaths) {}
    ~ReleasesOnDeath() override {
        ++*deaths;
        heir->release();
    }
    Ref* heir;
    int* deaths;
};

TEST(Ref, ReleasedToZeroWhileHeldLivesUntilTheOutermostHoldEnds) {
    int deaths = 0;
    auto* dropped = new RefTracked(&deaths);
    auto* taken = new RefTracked(&deaths);
    auto* twice = new RefTracked(&deaths);
    auto* heir = new RefTracked(&deaths);
    auto* parent = new ReleasesOnDeath(heir, &deaths);
    Ref::holdFrees();
    Ref::holdFrees();
    dropped->release();
    parent->release();
    // Released to zero, taken again and given back once more: one entry.
    twice->release();
    twice->retain();
    twice->release();
    // Taken again for good before the hold ends.
    taken->release();
    taken->retain();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(Ref::heldFreeCount(), 4u);
    // The objects are still whole: their counts are what the releases left.
    EXPECT_EQ(dropped->getReferenceCount(), 0u);
    EXPECT_EQ(taken->getReferenceCount(), 1u);
    Ref::endHoldFrees();
    EXPECT_TRUE(Ref::freesHeld());
    EXPECT_EQ(deaths, 0);
    Ref::endHoldFrees();
    EXPECT_FALSE(Ref::freesHeld());
    // dropped, parent and the heir it released (at once: no hold any more), twice; not taken.
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(Ref::heldFreeCount(), 0u);
    EXPECT_EQ(taken->getReferenceCount(), 1u);
    taken->release();
    EXPECT_EQ(deaths, 5);
    // An end without a hold changes nothing.
    Ref::endHoldFrees();
    EXPECT_FALSE(Ref::freesHeld());
}

// Script code may re-enter the engine under frames that still use what it frees: what it releases to zero lives
// until no engine frame is under it. Outside every turn that is the outermost call's return; inside a turn (a
// frame) its end or a settling point with no call on the stack. Frees with no script call are not deferred.
TEST(Ref, FreesUnderAScriptCallWaitForTheOutermostTurn) {
    int deaths = 0;
    {
        auto* object = new RefTracked(&deaths);
        {
            CallWatchdog::Call call;
            {
                CallWatchdog::Call inner;
                object->release();
            }
            EXPECT_EQ(deaths, 0) << "an inner call's return";
        }
        EXPECT_EQ(deaths, 1) << "the outermost call's return, outside every turn";
    }
    {
        Ref::Turn turn;
        auto* object = new RefTracked(&deaths);
        object->release();
        EXPECT_EQ(deaths, 2) << "no script call: freed at once";
        auto* later = new RefTracked(&deaths);
        {
            CallWatchdog::Call call;
            later->release();
            {
                // A frame the script runs: its end is no turn's end.
                Ref::Turn nested;
            }
            Ref::settleFrees();
            EXPECT_EQ(deaths, 2) << "a settling point under a call";
        }
        EXPECT_EQ(deaths, 2) << "the call returned to an engine frame of the turn";
        Ref::settleFrees();
        EXPECT_EQ(deaths, 3) << "a settling point with no call on the stack";
        auto* last = new RefTracked(&deaths);
        {
            CallWatchdog::Call call;
            last->release();
        }
        EXPECT_EQ(deaths, 3);
    }
    EXPECT_EQ(deaths, 4) << "the turn's end";
    EXPECT_FALSE(Ref::freesHeld());
}

// Calls scripts from its destructor, as a script callback's end tells the host, and releases what that call let go.
struct CallsScriptsOnDeath : Ref {
    CallsScriptsOnDeath(Ref* dropped, int* deaths) : dropped(dropped), deaths(deaths) {}
    ~CallsScriptsOnDeath() override {
        ++*deaths;
        CallWatchdog::Call call;
        if (dropped) dropped->release();
    }
    Ref* dropped;
    int* deaths;
};

// A settling point inside a turn (a restart's reset, before the new game's scripts run) frees the whole queue,
// what a freed object's own script call let go included: none of it waits for the turn's end.
TEST(Ref, ASettlingPointFreesWhatADestructorsScriptCallLetGo) {
    int deaths = 0;
    {
        Ref::Turn turn;
        auto* letGoByTheCall = new RefTracked(&deaths);
        auto* caller = new CallsScriptsOnDeath(letGoByTheCall, &deaths);
        auto* queuedAfter = new RefTracked(&deaths);
        {
            CallWatchdog::Call call;
            caller->release();
            queuedAfter->release();
        }
        EXPECT_EQ(deaths, 0);
        Ref::settleFrees();
        EXPECT_EQ(deaths, 3) << "the caller, what its call let go and what was queued after it";
        EXPECT_FALSE(Ref::freesHeld());
        EXPECT_EQ(Ref::heldFreeCount(), 0u);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(AutoreleasePool, ClearReleasesOncePerEntry) {
    int deaths = 0;
    auto* lonely = new RefTracked(&deaths);
    lonely->autorelease();
    auto* kept = new RefTracked(&deaths);
    kept->autorelease();
    kept->retain();
    auto* twice = new RefTracked(&deaths);
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    clearPool();
    EXPECT_EQ(deaths, 2); // lonely and twice
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 3);
}

TEST(AutoreleasePool, ObjectAutoreleasedDuringClearWaitsForNextClear) {
    int deaths = 0;
    auto* heir = new RefTracked(&deaths);
    (new AutoreleasesOnDeath(heir))->autorelease();
    clearPool();
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(AutoreleasePoolStack::getInstance()->getCurrentPool()->contains(heir));
    clearPool();
    EXPECT_EQ(deaths, 1);
}

TEST(AutoreleasePool, NestedPoolIsCurrentWhileItLives) {
    auto* stack = AutoreleasePoolStack::getInstance();
    AutoreleasePool* outer = stack->getCurrentPool();
    EXPECT_EQ(outer->getName(), "talvik2d autorelease pool");
    int deaths = 0;
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(stack->getCurrentPool(), &inner);
        (new RefTracked(&deaths))->autorelease();
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(stack->getCurrentPool(), outer);
}

TEST(ScriptEngineRegistry, RefDestructorTellsJavaScriptEngineOnce) {
    struct Case {
        ScriptKind kind;
        int scriptId;
        int expectedCalls;
    } cases[] = {
        {ScriptKind::JAVASCRIPT, 0, 1}, {ScriptKind::NONE, 0, 0}, {ScriptKind::NONE, 7, 1}, // tracked by id
    };
    for (const Case& c : cases) {
        int removed = 0, destroyed = 0;
        ScriptEngineRegistry::getInstance()->setScriptEngine(new CountingEngine(c.kind, &removed, &destroyed));
        auto* obj = new RefTracked();
        obj->_scriptID = c.scriptId;
        obj->release();
        EXPECT_EQ(removed, c.expectedCalls);
        ScriptEngineRegistry::destroyInstance();
        EXPECT_EQ(destroyed, 1);
    }
    int deaths = 0;
    (new RefTracked(&deaths))->release(); // no engine: nothing to call
    EXPECT_EQ(deaths, 1);
}

TEST(ScriptEngineRegistry, ReplacingDeletesPreviousOnceAndSameIsKept) {
    int removed = 0, destroyedA = 0, destroyedB = 0;
    auto* a = new CountingEngine(ScriptKind::NONE, &removed, &destroyedA);
    auto* registry = ScriptEngineRegistry::getInstance();
    registry->setScriptEngine(a);
    registry->setScriptEngine(a);
    EXPECT_EQ(destroyedA, 0);
    registry->setScriptEngine(new CountingEngine(ScriptKind::NONE, &removed, &destroyedB));
    EXPECT_EQ(destroyedA, 1);
    ScriptEngineRegistry::destroyInstance();
    EXPECT_EQ(destroyedB, 1);
    EXPECT_EQ(destroyedA, 1);
}

struct FlagEngine : ScriptEngineProtocol {
    bool called = false;
    int sent = 0;
    int lastAction = -1;
    ScriptKind getScriptKind() override { return ScriptKind::JAVASCRIPT; }
    int sendEvent(ScriptEvent* e) override {
        ++sent;
        if (e->type == kNodeEvent) lastAction = *static_cast<int*>(static_cast<BasicScriptData*>(e->data)->value);
        return 1;
    }
    void setCalledFromScript(bool c) override { called = c; }
    bool isCalledFromScript() override { return called; }
};

TEST(ScriptEngineRegistry, CalledFromScriptFlag) {
    EXPECT_FALSE(ScriptEngineRegistry::sendNodeEventToJS(nullptr, kNodeOnEnter)); // no engine
    EXPECT_FALSE(ScriptEngineRegistry::sendActionEventToJS(nullptr, 0, nullptr));
    auto* engine = new FlagEngine();
    ScriptEngineRegistry::getInstance()->setScriptEngine(engine);
    engine->called = true;
    EXPECT_FALSE(ScriptEngineRegistry::sendNodeEventToJSExtended(nullptr, kNodeOnExit));
    EXPECT_TRUE(engine->called);
    EXPECT_FALSE(ScriptEngineRegistry::sendNodeEventToJS(nullptr, kNodeOnExit));
    EXPECT_FALSE(engine->called);
    EXPECT_EQ(engine->sent, 0);
    EXPECT_TRUE(ScriptEngineRegistry::sendNodeEventToJS(nullptr, kNodeOnCleanup));
    EXPECT_EQ(engine->lastAction, kNodeOnCleanup);
    EXPECT_TRUE(ScriptEngineRegistry::sendActionEventToJS(nullptr, 3, nullptr));
    EXPECT_EQ(engine->sent, 2);
    ScriptEngineRegistry::destroyInstance();
}

TEST(Vector, HoldsOneReferencePerElement) {
    auto* a = new RefTracked();
    auto* b = new RefTracked();
    {
        Vector<RefTracked*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(nullptr);
        EXPECT_EQ(v.size(), 2);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        {
            Vector<RefTracked*> copy(v);
            EXPECT_EQ(a->getReferenceCount(), 3u);
            Vector<RefTracked*> assigned;
            assigned.pushBack(b);
            assigned = v;
            EXPECT_EQ(b->getReferenceCount(), 4u);
        }
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        auto* c = new RefTracked();
        v.replace(0, c);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(c->getReferenceCount(), 2u);
        v.popBack();
        EXPECT_EQ(b->getReferenceCount(), 1u);
        c->release();
        EXPECT_EQ(v.at(0), c);
    }
    a->release();
    b->release();
}

TEST(Map, RetainsValuesAndReleasesReplaced) {
    auto* a = new RefTracked();
    auto* b = new RefTracked();
    {
        Map<std::string, RefTracked*> m;
        m.insert("k", a);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        m.insert("k", b);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(m.at("k"), b);
        EXPECT_EQ(m.at("missing"), nullptr);
        Map<std::string, RefTracked*> copy(m);
        EXPECT_EQ(b->getReferenceCount(), 3u);
        EXPECT_EQ(copy.erase("k"), 1u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
    }
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
}

TEST(zqArray, GrowthLookupAndRemoval) {
    zqArray* arr = zqArrayNew(0);
    EXPECT_EQ(arr->max, 7u);
    RefTracked objs[8];
    for (auto& o : objs) zqArrayAppendObjectWithResize(arr, &o);
    EXPECT_EQ(arr->max, 14u);
    EXPECT_EQ(objs[0].getReferenceCount(), 2u);

    RefTracked absent;
    EXPECT_EQ(zqArrayGetIndexOfObject(arr, &absent), -1);
    zqArrayAppendObjectWithResize(arr, &objs[0]); // held twice
    zqArrayRemoveObject(arr, &objs[0]);
    EXPECT_EQ(zqArrayGetIndexOfObject(arr, &objs[0]), 7);
    EXPECT_EQ(arr->arr[0], &objs[1]);
    EXPECT_EQ(objs[0].getReferenceCount(), 2u);

    zqArrayRemoveObjectAtIndex(arr, 0, false);
    EXPECT_EQ(objs[1].getReferenceCount(), 2u);
    objs[1].release();

    zqArrayRemoveAllObjects(arr);
    EXPECT_EQ(arr->num, 0);
    EXPECT_EQ(arr->max, 14u);
    for (auto& o : objs) EXPECT_EQ(o.getReferenceCount(), 1u);
    zqArrayFree(arr);
    EXPECT_EQ(arr, nullptr);
}

} // namespace
