#include <gtest/gtest.h>

#include "SystemDoubles.h"
#include "kit/DirectorKit.h"
#include "extensions/particle-universe/PUBehaviour.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUScriptTranslator.h"
#include "extensions/particle-universe/PUSettings.h"
#include "kit/LogCapture.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "runtime/Scheduler.h"

#include <functional>
#include <list>
#include <string>
#include <random>
#include <vector>

using namespace talvik2d;
using namespace putest;

namespace {

class SystemCoreTest : public testkit::DirectorTest {
protected:
    // One technique under a top-level system, with a scripted emitter; started.
    PUParticleSystem3D* technique(unsigned int quota, ScriptedEmitter** emitter) {
        top = PUParticleSystem3D::create();
        PUParticleSystem3D* t = PUParticleSystem3D::create();
        t->setName("t");
        t->setParticleQuota(quota);
        *emitter = ScriptedEmitter::create();
        t->addEmitter(*emitter);
        top->addChild(t);
        top->onEnter(); // running, so its scheduled updates are not paused
        return t;
    }
    void frame(float dt) { director->getScheduler()->update(dt); }

    PUParticleSystem3D* top = nullptr;
};

TEST(ParticlePool, IterationSurvivesRecycling) {
    RecyclePool<Particle3D> pool;
    Particle3D a, b, c;
    for (Particle3D* p : {&a, &b, &c}) pool.addFree(p);
    EXPECT_EQ(pool.takeFree(), &a);
    EXPECT_EQ(pool.takeFree(), &b);
    EXPECT_EQ(pool.takeFree(), &c);
    EXPECT_EQ(pool.takeFree(), nullptr);
    EXPECT_EQ(pool.first(), &a);
    pool.recycleCurrent();
    EXPECT_EQ(pool.next(), &b);
    EXPECT_EQ(pool.next(), &c);
    pool.recycleCurrent();
    EXPECT_EQ(pool.next(), nullptr);
    ASSERT_EQ(pool.freeList().size(), 2u);
    EXPECT_EQ(pool.freeList().front(), &a);
    EXPECT_EQ(pool.freeList().back(), &c);
    EXPECT_EQ(pool.activeCount(), 1u);
    pool.recycleAll();
    EXPECT_EQ(pool.first(), nullptr);
    EXPECT_EQ(pool.freeCount(), 3u);
}

TEST(ParticlePool, TakenDuringIterationIsReached) {
    RecyclePool<Particle3D> pool;
    Particle3D a, b;
    pool.addFree(&a);
    pool.addFree(&b);
    pool.takeFree();
    int visited = 0;
    for (Particle3D* p = pool.first(); p; p = pool.next()) {
        ++visited;
        if (visited == 1) pool.takeFree();
    }
    EXPECT_EQ(visited, 2);
}

// The pool's order rules written over std::list: which free record comes first, where a taken or recycled
// record goes, what the cursor returns after a recycle.
struct PoolModel {
    std::list<int> active, free;
    std::list<int>::iterator cursor = active.end();
    bool skip = false;
    int take() {
        if (free.empty()) return -1;
        active.splice(active.end(), free, free.begin());
        return active.back();
    }
    int at() const { return cursor == active.end() ? -1 : *cursor; }
    int first() {
        cursor = active.begin();
        skip = false;
        return at();
    }
    int next() {
        if (cursor == active.end()) return -1;
        if (skip)
            skip = false;
        else
            ++cursor;
        return at();
    }
    void recycleCurrent() {
        if (cursor == active.end()) return;
        auto following = std::next(cursor);
        free.splice(free.end(), active, cursor);
        cursor = following;
        skip = true;
    }
    std::vector<int> fromCursor() const {
        return std::vector<int>(std::list<int>::const_iterator(cursor), active.cend());
    }
    int skipBy(size_t count) {
        int at = this->at();
        for (size_t i = 0; i < count; ++i) at = next();
        return at;
    }
    void recycleAll() {
        free.splice(free.end(), active);
        cursor = active.end();
        skip = false;
    }
};

template <class List> std::vector<int> indicesOf(const List& list, const Particle3D* block) {
    std::vector<int> out;
    for (const Particle3D* record : list) out.push_back(static_cast<int>(record - block));
    return out;
}

TEST(ParticlePool, LongOperationSequencesKeepTheListOrder) {
    constexpr int kRecords = 7;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Particle3D records[kRecords];
        RecyclePool<Particle3D> pool;
        PoolModel model;
        for (int i = 0; i < kRecords; ++i) {
            pool.addFree(&records[i]);
            model.free.push_back(i);
        }
        auto index = [&](const Particle3D* record) { return record ? static_cast<int>(record - records) : -1; };
        std::mt19937 draw(seed);
        for (int step = 0; step < 400; ++step) {
            switch (draw() % 7) {
            case 0:
            case 1:
                ASSERT_EQ(index(pool.takeFree()), model.take());
                break;
            case 2:
                ASSERT_EQ(index(pool.first()), model.first());
                break;
            case 3:
                ASSERT_EQ(index(pool.next()), model.next());
                break;
            case 4:
                pool.recycleCurrent();
                model.recycleCurrent();
                break;
            case 5: {
                // A run read from the slots ahead, then the cursor moved past some of them.
                const Particle3D* const* ahead = pool.fromCursor();
                std::vector<int> slots;
                for (size_t i = 0; i < pool.countFromCursor(); ++i) slots.push_back(index(ahead[i]));
                ASSERT_EQ(slots, model.fromCursor());
                const size_t by = draw() % (slots.size() + 2);
                ASSERT_EQ(index(pool.skip(by)), model.skipBy(by));
                break;
            }
            default:
                if (draw() % 8 == 0) {
                    pool.recycleAll();
                    model.recycleAll();
                } else {
                    ASSERT_EQ(index(pool.next()), model.next());
                }
            }
            ASSERT_EQ(indicesOf(pool.active(), records), std::vector<int>(model.active.begin(), model.active.end()));
            ASSERT_EQ(indicesOf(pool.freeList(), records), std::vector<int>(model.free.begin(), model.free.end()));
            ASSERT_EQ(pool.activeCount() + pool.freeCount(), static_cast<size_t>(kRecords));
            if (!pool.active().empty()) {
                ASSERT_EQ(index(pool.active().back()), model.active.back());
            }
        }
    }
}

TEST(ParticlePool, AWalkAfterRecyclingTheLastRecordStartsAfresh) {
    RecyclePool<Particle3D> pool;
    Particle3D a, b;
    pool.addFree(&a);
    pool.addFree(&b);
    pool.takeFree();
    pool.takeFree();
    EXPECT_EQ(pool.first(), &a);
    EXPECT_EQ(pool.next(), &b);
    pool.recycleCurrent(); // the last one: the walk ends here
    EXPECT_EQ(pool.next(), nullptr);
    // The next walk visits the one record left once.
    EXPECT_EQ(pool.first(), &a);
    EXPECT_EQ(pool.next(), nullptr);
}

struct CountedRecord : Particle3D {
    explicit CountedRecord(int* alive = nullptr) : alive(alive) {}
    ~CountedRecord() override {
        if (alive) --*alive;
    }
    int* alive;
};

TEST(ParticlePool, RecordsOfABlockLieInOrderAndDieWithThePool) {
    int alive = 0;
    {
        RecyclePool<Particle3D> pool;
        int prepared = 0;
        ASSERT_TRUE(pool.makeRecords<CountedRecord>(4, [&](CountedRecord* record) {
            record->alive = &alive;
            ++alive;
            record->width = static_cast<float>(prepared++);
        }));
        EXPECT_EQ(alive, 4);
        ASSERT_EQ(pool.freeCount(), 4u);
        const Particle3D* first = pool.freeList().front();
        int i = 0;
        for (const Particle3D* record : pool.freeList()) {
            EXPECT_EQ(reinterpret_cast<const char*>(record),
                      reinterpret_cast<const char*>(first) + i * sizeof(CountedRecord));
            EXPECT_EQ(record->width, static_cast<float>(i));
            ++i;
        }
        pool.takeFree();
        EXPECT_EQ(pool.activeCount(), 1u);
    }
    EXPECT_EQ(alive, 0);
}

TEST(ParticlePool, DeleteAllDeletesBlockAndSingleRecords) {
    int alive = 0;
    RecyclePool<Particle3D> pool;
    pool.makeRecords<CountedRecord>(2, [&](CountedRecord* record) {
        record->alive = &alive;
        ++alive;
    });
    pool.addFree(new CountedRecord(&alive));
    ++alive;
    pool.takeFree();
    pool.takeFree();
    ASSERT_EQ(alive, 3);
    pool.deleteAll();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(pool.activeCount(), 0u);
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.first(), nullptr);
}

// A pool's particle records lie side by side, each only its two hot lines, and each has a cold part of its
// own from the block beside them, which goes with the pool.
TEST(ParticlePool, ParticleRecordsOfABlockEachHaveTheirOwnColdPart) {
    auto* behaviour = PUBehaviour::create();
    PUBehaviour* copy = nullptr;
    unsigned int copyHeld = 0;
    {
        RecyclePool<Particle3D> pool;
        int prepared = 0;
        ASSERT_TRUE(pool.makeRecords<PUParticle3D>(3, [&](PUParticle3D* record) {
            const int i = prepared++;
            record->cold().mass = static_cast<float>(i);
            record->cold().userProperties["i"] = static_cast<uintptr_t>(i);
            if (i == 1) record->copyBehaviours({behaviour});
        }));
        std::vector<PUParticle3D*> records;
        for (Particle3D* record : pool.freeList()) records.push_back(static_cast<PUParticle3D*>(record));
        ASSERT_EQ(records.size(), 3u);
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(reinterpret_cast<const char*>(records[i]),
                      reinterpret_cast<const char*>(records[0]) + i * sizeof(PUParticle3D));
            EXPECT_EQ(records[i]->cold().mass, static_cast<float>(i));
            EXPECT_EQ(records[i]->cold().userProperties.at("i"), i);
            EXPECT_FALSE(records[i]->cold().ownedByRecord);
            EXPECT_EQ(records[i]->hasBehaviours, i == 1);
            EXPECT_EQ(records[i]->behaviours().size(), i == 1 ? 1u : 0u);
            for (size_t j = 0; j < i; ++j) EXPECT_NE(&records[i]->cold(), &records[j]->cold());
        }
        copy = records[1]->behaviours().at(0);
        copy->retain();
        copyHeld = copy->getReferenceCount();
        // Taken and given back through the cold parts' links, in order.
        EXPECT_EQ(pool.takeFree(), records[0]);
        EXPECT_EQ(pool.takeFree(), records[1]);
        EXPECT_EQ(pool.freeList().front(), records[2]);
        EXPECT_EQ(pool.first(), records[0]);
        pool.recycleCurrent();
        EXPECT_EQ(pool.freeList().back(), records[0]);
        EXPECT_EQ(pool.freeCount(), 2u);
    }
    // The record let go of its copy of the behaviour as it went.
    EXPECT_EQ(copy->getReferenceCount(), copyHeld - 1);
    copy->release();
}

// A record made on its own owns its cold part.
TEST(PUParticle, ARecordMadeAloneOwnsItsColdPart) {
    PUParticle3D a, b;
    EXPECT_TRUE(a.cold().ownedByRecord);
    EXPECT_NE(&a.cold(), &b.cold());
    a.cold().initialColour = Vec4(0.5f, 0.25f, 0.0f, 1.0f);
    EXPECT_EQ(b.cold().initialColour, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(PUParticle, DefaultsAndArithmetic) {
    PUParticle3D p;
    EXPECT_EQ(p.kind, PUParticle3D::VISUAL);
    EXPECT_EQ(p.timeToLive, 10.0f);
    EXPECT_EQ(p.cold().mass, 1.0f);
    EXPECT_FLOAT_EQ(p.boundingRadius, 0.87f);
    EXPECT_EQ(p.cold().rotationAxis, Vec3(0, 0, 1));
    EXPECT_TRUE(p.cold().textureAnimationUp);
    p.cold().initialVelocity = 2;
    p.direction = Vec3(3, 4, 0);
    EXPECT_FLOAT_EQ(p.calculateVelocity(), 10.0f);
    p.cold().initialScaledDirectionLength = 5;
    EXPECT_FLOAT_EQ(p.calculateVelocity(), 2.0f);
    p.setOwnSize(0, 4, 0);
    EXPECT_EQ(p.width, 1.0f);
    EXPECT_EQ(p.height, 4.0f);
    EXPECT_FLOAT_EQ(p.boundingRadius, 2.0f);
    p.timeToLive = 2.5f;
    p.process(0.1f);
    EXPECT_FLOAT_EQ(p.timeFraction, 0.75f);
}

TEST(Behaviours, SlaveFollowsALiveMasterOnly) {
    PUParticle3D master, slave;
    master.position = Vec3(5, 6, 7);
    master.direction = Vec3(1, 0, 0);
    PUSlaveBehaviour* behaviour = PUSlaveBehaviour::create();
    behaviour->updateParticle(&slave, 0.1f);
    EXPECT_EQ(slave.position, Vec3());
    behaviour->masterParticle = &master;
    behaviour->updateParticle(&slave, 0.1f);
    EXPECT_EQ(slave.position, Vec3(5, 6, 7));
    master.position = Vec3(9, 9, 9);
    master.direction = Vec3(0, 2, 0);
    master.addEventFlags(PUParticle3D::EVENT_EXPIRED);
    behaviour->updateParticle(&slave, 0.1f);
    EXPECT_EQ(slave.direction, Vec3(1, 0, 0));
    behaviour->behaviourType = "Slave";
    auto* copy = static_cast<PUSlaveBehaviour*>(behaviour->clone());
    EXPECT_EQ(copy->masterParticle, nullptr);
    EXPECT_EQ(copy->behaviourType, "Slave");
    EXPECT_EQ(PUBehaviourRegistry::getInstance()->createBehaviour("slave"), nullptr);
    EXPECT_NE(PUBehaviourRegistry::getInstance()->createBehaviour("Slave"), nullptr);
}

class CountingBase : public Particle3DRender {
public:
    void drawParticles(Renderer*, const Mat4&, ParticleSystem3D*) override { ++draws; }
    void onSystemStart() override {
        ++starts;
        Particle3DRender::onSystemStart();
    }
    int draws = 0;
    int starts = 0;
};

TEST_F(SystemCoreTest, BaseStateMachine) {
    auto* system = new ParticleSystem3D();
    system->autorelease();
    EXPECT_EQ(system->getParticleQuota(), 0u);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));
    EXPECT_FALSE(system->isKeepLocal());
    EXPECT_TRUE(system->isEnabled());
    auto* render = new CountingBase();
    system->setRender(render);
    EXPECT_EQ(render->getReferenceCount(), 2u);
    system->setRender(render);
    EXPECT_EQ(render->getReferenceCount(), 2u);

    struct Step {
        void (ParticleSystem3D::*op)();
        int state;
        bool scheduled;
        int starts;
    };
    const Step steps[] = {
        {&ParticleSystem3D::pauseParticleSystem, 0, false, 0}, {&ParticleSystem3D::startParticleSystem, 1, true, 1},
        {&ParticleSystem3D::startParticleSystem, 1, true, 1},  {&ParticleSystem3D::resumeParticleSystem, 1, true, 1},
        {&ParticleSystem3D::pauseParticleSystem, 2, true, 1},  {&ParticleSystem3D::startParticleSystem, 1, true, 2},
        {&ParticleSystem3D::stopParticleSystem, 0, false, 2},  {&ParticleSystem3D::stopParticleSystem, 0, false, 2},
    };
    int i = 0;
    for (const Step& step : steps) {
        (system->*step.op)();
        EXPECT_EQ(system->getState(), step.state) << "step " << i;
        EXPECT_EQ(system->isUpdateScheduled(), step.scheduled) << "step " << i;
        EXPECT_EQ(render->starts, step.starts) << "step " << i;
        ++i;
    }
    system->draw(nullptr, Mat4(), 0);
    EXPECT_EQ(render->draws, 0); // a bare system has no live particles
    render->release();

    auto* affector = new Particle3DAffector();
    system->addAffector(affector);
    system->addAffector(affector);
    EXPECT_EQ(system->getAffectors().size(), 1u);
    EXPECT_EQ(affector->getReferenceCount(), 2u);
    system->removeAllAffector();
    EXPECT_EQ(affector->getReferenceCount(), 1u);
    affector->release();
}

TEST_F(SystemCoreTest, NewSystemDefaults) {
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    EXPECT_EQ(system->getParticleQuota(), 500u);
    EXPECT_EQ(system->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(system->getEmittedSystemQuota(), 10u);
    EXPECT_EQ(system->getDefaultWidth(), 50.0f);
    EXPECT_EQ(system->getMaxVelocity(), 9999.0f);
    EXPECT_FALSE(system->isMaxVelocitySet());
    EXPECT_EQ(system->getParticleSystemScaleVelocity(), 1.0f);
    // A system without emitters still fills its pool once, and never uses it.
    system->startParticleSystem();
    system->forceUpdate(0.1f);
    EXPECT_EQ(system->getParticlePool().freeCount(), 500u);
    EXPECT_EQ(system->getAliveParticleCount(), 0);
}

TEST_F(SystemCoreTest, QuotaLimitsOneFrameAndFramesSpreadEmission) {
    ScriptedEmitter* emitter = nullptr;
    PUParticleSystem3D* t = technique(3, &emitter);
    emitter->counts = {5};
    top->startParticleSystem();
    t->forceUpdate(0.3f);
    EXPECT_EQ(emitter->emitted, 3);
    ASSERT_EQ(t->getAliveParticleCount(), 3);
    // Spread over the frame as if five were emitted (0.06 s apart) at 10 units/s; the two that found no
    // record are dropped, and the frame's motion is not applied to the new ones.
    float expected[] = {0.0f, 0.6f, 1.2f};
    int i = 0;
    for (Particle3D* p : t->getParticlePool().active()) EXPECT_NEAR(p->position.x, expected[i++], 1e-5);
}

TEST_F(SystemCoreTest, ExpirySeenByObserversAndListenersAndTheNextParticleStillRuns) {
    ScriptedEmitter* emitter = nullptr;
    PUParticleSystem3D* t = technique(10, &emitter);
    auto* observer = new RecordingObserver();
    t->addObserver(observer);
    observer->release();
    RecordingListener listener;
    t->addListener(&listener);
    emitter->counts = {2};
    emitter->life = 0.02f;
    top->startParticleSystem();
    t->forceUpdate(0.01f);
    ASSERT_EQ(listener.emitted, 2);
    // The first live frame after emission ages both to 0.01 s.
    observer->seen.clear();
    emitter->life = 5.0f;
    emitter->counts = {0, 0};
    t->forceUpdate(0.03f);
    EXPECT_EQ(listener.expired, 2);
    EXPECT_EQ(listener.lastExpiredFlags & PUParticle3D::EVENT_EXPIRED, PUParticle3D::EVENT_EXPIRED);
    EXPECT_EQ(observer->seen, (std::vector<std::string>{"expired*", "expired"}));
    EXPECT_EQ(t->getAliveParticleCount(), 0);
    EXPECT_EQ(t->getParticlePool().freeCount(), 10u);
    t->removeListener(&listener);
}

TEST_F(SystemCoreTest, AfterTheLastParticleExpiresTheOthersRunOnceAFrame) {
    ScriptedEmitter* emitter = nullptr;
    PUParticleSystem3D* t = technique(10, &emitter);
    auto* affector = new RecordingAffector();
    t->addAffector(affector);
    affector->release();
    emitter->counts = {1, 1, 0};
    emitter->life = 10.0f;
    top->startParticleSystem();
    t->forceUpdate(0.1f);
    // Emitted after the first and expiring in its own frame: the walk ends on a recycle.
    emitter->life = 0.05f;
    t->forceUpdate(0.1f);
    ASSERT_EQ(t->getAliveParticleCount(), 1);
    auto* survivor = static_cast<PUParticle3D*>(t->getParticlePool().active().front());
    const float life = survivor->timeToLive;
    const float x = survivor->position.x;
    affector->applied = 0;
    t->forceUpdate(0.1f);
    EXPECT_EQ(affector->applied, 1);
    EXPECT_FLOAT_EQ(survivor->timeToLive, life - 0.1f);
    EXPECT_NEAR(survivor->position.x, x + 1.0f, 1e-5);
}

TEST_F(SystemCoreTest, AffectorsSeeEveryParticleWithTheFirstFlagOnce) {
    ScriptedEmitter* emitter = nullptr;
    PUParticleSystem3D* t = technique(10, &emitter);
    auto* affector = new RecordingAffector();
    t->addAffector(affector);
    affector->release();
    emitter->counts = {3, 0};
    emitter->life = 10;
    top->startParticleSystem();
    t->forceUpdate(0.1f);
    EXPECT_EQ(affector->initialised, 3);
    EXPECT_EQ(affector->applied, 3);
    EXPECT_EQ(affector->firstFlags, 1);
    top->pauseParticleSystem();
    top->resumeParticleSystem();
    EXPECT_EQ(affector->log, "stop;start;pause;resume;");
}

TEST_F(SystemCoreTest, StopDrainsLiveParticlesThenUnschedules) {
    ScriptedEmitter* emitter = nullptr;
    PUParticleSystem3D* t = technique(10, &emitter);
    emitter->counts = {2, 2, 2, 2};
    emitter->life = 0.25f;
    top->startParticleSystem();
    frame(0.1f);
    ASSERT_EQ(t->getAliveParticleCount(), 2);
    top->stopParticleSystem();
    EXPECT_EQ(t->getState(), 0);
    EXPECT_TRUE(t->isUpdateScheduled());
    const Vec3 before = t->getParticlePool().active().front()->position;
    frame(0.1f);
    EXPECT_EQ(t->getAliveParticleCount(), 2);                               // no new emission while stopped
    EXPECT_GT(t->getParticlePool().active().front()->position.x, before.x); // still moving
    frame(0.1f);                                                            // the last 0.05 s of life run out
    EXPECT_EQ(t->getAliveParticleCount(), 0);
    EXPECT_TRUE(t->isUpdateScheduled());
    const int stopsBefore = emitter->stops;
    frame(0.1f); // nothing left: halts
    EXPECT_FALSE(t->isUpdateScheduled());
    EXPECT_EQ(emitter->stops, stopsBefore + 1);
}

TEST_F(SystemCoreTest, KeepLocalMovesParticlesWithTheNode) {
    ScriptedEmitter* emitter = nullptr;
    PUParticleSystem3D* t = technique(10, &emitter);
    t->setKeepLocal(true);
    emitter->counts = {1, 0, 0};
    emitter->speed = Vec3(0, 0, 0);
    emitter->life = 10;
    top->startParticleSystem();
    t->forceUpdate(0.1f);
    top->setPosition3D(Vec3(0, 5, 0));
    t->forceUpdate(0.1f);
    EXPECT_NEAR(t->getParticlePool().active().front()->position.y, 5.0f, 1e-5);
    t->setKeepLocal(false);
    top->setPosition3D(Vec3(0, 9, 0));
    t->forceUpdate(0.1f);
    EXPECT_NEAR(t->getParticlePool().active().front()->position.y, 5.0f, 1e-5);
}

TEST_F(SystemCoreTest, EmittedEmittersRideTheirParticlesAndEmit) {
    ScriptedEmitter* carrier = nullptr;
    PUParticleSystem3D* t = technique(20, &carrier);
    t->setEmittedEmitterQuota(2);
    carrier->emitsType = PUParticle3D::EMITTER;
    carrier->setEmitsName("inner");
    carrier->counts = {1, 0, 0};
    carrier->life = 10;
    ScriptedEmitter* inner = ScriptedEmitter::create();
    inner->name = "inner";
    inner->life = 10;
    t->addEmitter(inner);
    top->startParticleSystem();
    t->forceUpdate(0.1f);
    EXPECT_TRUE(inner->markedForEmission);
    ASSERT_EQ(t->getEmittedEmitterPools().count("inner"), 1u);
    const PUParticlePool& pool = t->getEmittedEmitterPools().at("inner");
    EXPECT_EQ(pool.activeCount() + pool.freeCount(), 2u);
    ASSERT_EQ(pool.activeCount(), 1u);
    auto* ridden =
        static_cast<ScriptedEmitter*>(static_cast<PUParticle3D*>(pool.active().front())->cold().emittedObject);
    EXPECT_NE(ridden, inner);
    ridden->counts = {4};
    t->forceUpdate(0.1f);
    EXPECT_EQ(t->getParticlePool().activeCount(), 4u); // the ridden copy emitted visual particles
    EXPECT_EQ(inner->emitted, 0);                      // the marked original never emits
    EXPECT_EQ(t->getAliveParticleCount(), 5);
}

TEST_F(SystemCoreTest, EmittedTechniquesAreClonedAndUpdatedByTheirCarriers) {
    ScriptedEmitter* carrier = nullptr;
    PUParticleSystem3D* t = technique(10, &carrier);
    t->setEmittedSystemQuota(3);
    carrier->emitsType = PUParticle3D::TECHNIQUE;
    carrier->setEmitsName("child");
    carrier->counts = {2, 0, 0};
    carrier->life = 10;
    PUParticleSystem3D* child = PUParticleSystem3D::create();
    child->setName("child");
    child->setParticleQuota(4);
    PUPointEmitter* point = PUPointEmitter::create();
    point->emitterType = "Point"; // copies are made by type name
    child->addEmitter(point);
    top->addChild(child);
    top->startParticleSystem();
    t->forceUpdate(0.1f);
    EXPECT_TRUE(child->isMarkedForEmission());
    const PUParticlePool& pool = t->getEmittedSystemPools().at("child");
    EXPECT_EQ(pool.activeCount(), 2u);
    EXPECT_EQ(pool.freeCount(), 1u);
    auto* copy =
        static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(pool.active().front())->cold().emittedObject);
    EXPECT_EQ(copy->getName(), "child");
    EXPECT_EQ(copy->getEmitters().size(), 1u);
    // A marked technique does not update by itself.
    const float elapsed = child->getTimeElapsedSinceStart();
    child->update(0.1f);
    EXPECT_EQ(child->getTimeElapsedSinceStart(), elapsed);
}

TEST_F(SystemCoreTest, ATechniqueThatEmitsItselfStopsCloningAtTheNestingCap) {
    PUSettings::get().maxEmittedNesting = 2;
    top = PUParticleSystem3D::create();
    PUParticleSystem3D* t = PUParticleSystem3D::create();
    t->setName("self");
    t->setParticleQuota(1);
    t->setEmittedSystemQuota(2);
    auto* emitter = PUPointEmitter::create();
    emitter->emitsType = PUParticle3D::TECHNIQUE;
    emitter->setEmitsName("self");
    t->addEmitter(emitter);
    top->addChild(t);
    top->startParticleSystem();
    t->forceUpdate(0.1f); // marked for emission itself, still prepares its pools once
    EXPECT_TRUE(t->arePoolsPrepared());
    PUSettings::get().maxEmittedNesting = 3;
}

TEST_F(SystemCoreTest, CloneAndCopyAttributes) {
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    system->setName("sys");
    PUParticleSystem3D* t = PUParticleSystem3D::create();
    t->setName("t");
    t->setParticleQuota(7);
    t->setKeepLocal(true);
    t->setBlendFunc(BlendFunc{1, 1});
    t->setMaterialName("m");
    t->setMaxVelocity(3);
    t->setDefaultDepth(9);
    auto* point = PUPointEmitter::create();
    point->emitterType = "Point";
    point->name = "p";
    point->setEmissionRate(new PUDynamicAttributeFixed(33));
    t->addEmitter(point);
    auto* render = new CountingRender();
    t->setRender(render);
    render->release();
    PUAffectorRegistry::getInstance()->registerType(
        RecordingAffector::kType, [] { return new RecordingAffector(); }, nullptr);
    auto* affector = new RecordingAffector();
    affector->affectorType = RecordingAffector::kType;
    affector->tag = "kept";
    t->addAffector(affector);
    affector->release();
    auto* slave = PUSlaveBehaviour::create();
    slave->behaviourType = "Slave";
    t->addBehaviourTemplate(slave);
    system->addChild(t);

    PUParticleSystem3D* copy = system->clone();
    EXPECT_EQ(copy->getName(), "sys");
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* ct = static_cast<PUParticleSystem3D*>(copy->getChildren().at(0));
    EXPECT_EQ(ct->getName(), "t");
    EXPECT_EQ(ct->getParticleQuota(), 7u);
    EXPECT_TRUE(ct->isKeepLocal());
    EXPECT_EQ(ct->getBlendFunc(), (BlendFunc{1, 1}));
    EXPECT_EQ(ct->getMaterialName(), "m");
    EXPECT_EQ(ct->getMaxVelocity(), 3.0f);
    EXPECT_TRUE(ct->isMaxVelocitySet());
    EXPECT_EQ(ct->getDefaultDepth(), 9.0f);
    ASSERT_EQ(ct->getEmitters().size(), 1u);
    EXPECT_NE(ct->getEmitters()[0], point);
    EXPECT_EQ(ct->getEmitters()[0]->name, "p");
    EXPECT_EQ(ct->getEmitters()[0]->emissionRate->valueAt(0), 33.0f);
    ASSERT_NE(ct->getRender(), nullptr);
    EXPECT_NE(ct->getRender(), render);
    EXPECT_EQ(ct->getRender()->getRenderState(), render->getRenderState()); // the state block is shared
    ASSERT_EQ(ct->getAffectors().size(), 1u);
    EXPECT_EQ(static_cast<RecordingAffector*>(ct->getAffectors()[0])->tag, "kept");
    ASSERT_EQ(ct->getBehaviourTemplates().size(), 1u);
    EXPECT_NE(ct->getBehaviourTemplates()[0], slave);

    // Copying onto a system that already ran leaves it with empty pools and the copied parts.
    PUParticleSystem3D* target = PUParticleSystem3D::create();
    ScriptedEmitter* old = ScriptedEmitter::create();
    old->counts = {5};
    target->addEmitter(old);
    target->startParticleSystem();
    target->forceUpdate(0.1f);
    ASSERT_EQ(target->getAliveParticleCount(), 5);
    t->copyAttributesTo(target);
    EXPECT_EQ(target->getAliveParticleCount(), 0);
    EXPECT_EQ(target->getParticlePool().freeCount(), 0u);
    ASSERT_EQ(target->getEmitters().size(), 1u);
    EXPECT_EQ(target->getEmitters()[0]->name, "p");
    EXPECT_FALSE(target->isPrepared());
}

// A system's techniques and their emitted copies share one budget of records, and a script holds a bounded
// number of techniques: each cap alone is met many times over by a file of many techniques at the caps.
TEST_F(SystemCoreTest, ASystemsTechniquesAndCopiesShareOneBudgetOfRecords) {
    struct BudgetCase {
        const char* name;
        std::string script;
        size_t techniques;
        size_t records; // in every pool of the system, the copies' own included
        size_t copies;
        bool logged;
    };
    auto many = [](int count, int quota) {
        std::string text = "system s\n{\n";
        for (int i = 0; i < count; ++i) {
            text += "technique t" + std::to_string(i) + "\n{\nvisual_particle_quota " + std::to_string(quota) +
                    "\nemitter Point\n{\nemission_rate 1000\n}\n}\n";
        }
        return text + "}\n";
    };
    const std::string emitting = "system s\n{\n"
                                 "technique e\n{\nvisual_particle_quota 1\nemitted_technique_quota 50\n"
                                 "emitter Point\n{\nemits technique_particle c\nemission_rate 1000\n}\n}\n"
                                 "technique c\n{\nvisual_particle_quota 3\nemitter Point\n{\n}\n}\n}\n";
    const BudgetCase cases[] = {
        {"within the caps", many(2, 30), 2, 60, 0, false},
        {"techniques past the cap, quotas past the total", many(6, 40), 4, 100, 0, true},
        // e: 1 particle and 5 copy records (the copies' cap), each copy 3 particles; c: 3 particles.
        {"emitted copies past their total", emitting, 2, 1 + 5 + 5 * 3 + 3, 5, true},
    };
    PUSettings& settings = PUSettings::get();
    const PUSettings saved = settings;
    settings.maxTechniques = 4;
    settings.maxSystemRecords = 100;
    settings.maxSystemEmittedTechniques = 5;
    std::function<size_t(PUParticleSystem3D*, size_t*)> recordsOf = [&](PUParticleSystem3D* t, size_t* copies) {
        size_t records = t->getParticlePool().activeCount() + t->getParticlePool().freeCount();
        for (const auto& entry : t->getEmittedSystemPools()) {
            const PUParticlePool& pool = entry.second;
            records += pool.activeCount() + pool.freeCount();
            *copies += pool.activeCount() + pool.freeCount();
            auto copiesOf = [&](const auto& list) {
                for (Particle3D* record : list) {
                    auto* copy =
                        static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(record)->cold().emittedObject);
                    records += recordsOf(copy, copies);
                }
            };
            copiesOf(pool.active());
            copiesOf(pool.freeList());
        }
        return records;
    };
    int run = 0;
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "budget/" + std::to_string(++run);
        size_t records = 0, copies = 0;
        PUParticleSystem3D* system = PUParticleSystem3D::create();
        const std::string log = testkit::capturedLog([&] {
            bool first = false;
            const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileText(c.script, path, first);
            ASSERT_NE(nodes, nullptr);
            PUTranslateManager::getInstance()->translateSystemNodes(system, *nodes);
            system->startParticleSystem();
            for (PUParticleSystem3D* t : system->childSystems()) t->forceUpdate(0.1f);
            for (PUParticleSystem3D* t : system->childSystems()) records += recordsOf(t, &copies);
        });
        EXPECT_EQ(system->childSystems().size(), c.techniques);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(log.find("may hold") != std::string::npos, c.logged) << log;
        system->stopParticleSystem();
        PUScriptCompiler::getInstance()->removeCached(path);
    }
    settings = saved;
}

// Records a technique gives up go back to its system's budget.
TEST_F(SystemCoreTest, ATechniqueThatGoesGivesItsRecordsBack) {
    PUSettings& settings = PUSettings::get();
    const unsigned int saved = settings.maxSystemRecords;
    settings.maxSystemRecords = 10;
    top = PUParticleSystem3D::create();
    auto add = [this](unsigned int quota) {
        auto* t = new PUParticleSystem3D(); // the system's child alone holds it: removing it ends it
        t->setParticleQuota(quota);
        t->addEmitter(PUPointEmitter::create());
        top->addChild(t);
        t->release();
        return t;
    };
    PUParticleSystem3D* first = add(8);
    top->startParticleSystem();
    first->forceUpdate(0.1f);
    PUParticleSystem3D* second = add(8);
    top->startParticleSystem();
    second->forceUpdate(0.1f);
    EXPECT_EQ(second->getParticlePool().freeCount() + second->getParticlePool().activeCount(), 2u);
    top->removeChild(first);
    top->removeChild(second);
    PUParticleSystem3D* third = add(8);
    top->startParticleSystem();
    third->forceUpdate(0.1f);
    EXPECT_EQ(third->getParticlePool().freeCount() + third->getParticlePool().activeCount(), 8u);
    settings.maxSystemRecords = saved;
}

} // namespace
