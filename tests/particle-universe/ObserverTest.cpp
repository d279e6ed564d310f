#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "extensions/particle-universe/PUEventHandler.h"
#include "extensions/particle-universe/PUForceAffectors.h"
#include "extensions/particle-universe/PUObservers.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "kit/DirectorKit.h"
#include "runtime/AutoreleasePool.h"
#include "kit/ImageCompare.h"
#include "SystemDoubles.h"

using namespace talvik2d;
using namespace putest;

namespace {

// Counts its runs and keeps the particles it was given.
class CountingHandler : public PUEventHandler {
public:
    static CountingHandler* create() {
        auto* h = new CountingHandler();
        h->autorelease();
        return h;
    }
    void performAction(PUParticleSystem3D*, PUParticle3D* particle, float) override {
        ++runs;
        particles.push_back(particle);
    }
    int runs = 0;
    std::vector<PUParticle3D*> particles;
};

class ObserverTest : public testkit::DirectorTest {
protected:
    PUParticleSystem3D* load(const std::string& techniques) {
        static int n = 0;
        const std::string path = testkit::testOutputDir() + "/pu_observer_" + std::to_string(++n) + ".pu";
        std::ofstream(path) << "system s {\n" << techniques << "\n}\n";
        PUParticleSystem3D* system = PUParticleSystem3D::create(path);
        if (system) {
            system->retain();
            systems.push_back(system);
        }
        return system;
    }
    // The first observer of a one-technique script whose technique holds `block`.
    PUObserver* observerFrom(const std::string& block) {
        PUParticleSystem3D* system = load("technique t {\n" + block + "\n}");
        if (!system) return nullptr;
        PUParticleSystem3D* t = technique(system, 0);
        return t->getObservers().empty() ? nullptr : t->getObservers()[0];
    }
    static PUParticleSystem3D* technique(PUParticleSystem3D* system, int i) {
        return static_cast<PUParticleSystem3D*>(system->getChildren().at(i));
    }
    void TearDown() override {
        for (PUParticleSystem3D* s : systems) s->release();
        DirectorTest::TearDown();
    }
    std::vector<PUParticleSystem3D*> systems;
};

TEST_F(ObserverTest, IntervalGateOpensWhenTheRemainderRunsBelowZero) {
    PUObserver* o = observerFrom("observer OnRandom o {\n random_threshold -1\n observe_interval 1\n}");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, "o");
    EXPECT_EQ(o->observerType, "OnRandom");
    CountingHandler* h = CountingHandler::create();
    o->addEventHandler(h);
    std::vector<int> fired;
    for (int frame = 1; frame <= 9; ++frame) {
        const int before = h->runs;
        o->beginFrame(0.25f);
        if (h->runs > before) fired.push_back(frame);
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(h->particles.front(), nullptr); // once a frame, without a particle
    // Without an interval every frame is tested.
    PUObserver* every = observerFrom("observer OnRandom o {\n random_threshold -1\n observe_interval 1 2\n}");
    ASSERT_NE(every, nullptr);
    EXPECT_FALSE(every->observeIntervalSet);
}

TEST_F(ObserverTest, KindFilterAndObserveUntilEvent) {
    PUObserver* o = observerFrom("observer OnEmission o {\n observe_particle_type emitter_particle\n"
                                 " observe_until_event true\n}");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->observeParticleTypeSet);
    CountingHandler* h = CountingHandler::create();
    o->addEventHandler(h);
    PUParticle3D visual, emitter1, emitter2;
    for (PUParticle3D* p : {&visual, &emitter1, &emitter2}) p->addEventFlags(PUParticle3D::EVENT_EMITTED);
    emitter1.kind = emitter2.kind = PUParticle3D::EMITTER;
    o->observeParticle(&visual, 0.1f, true);
    EXPECT_EQ(h->runs, 0);
    o->observeParticle(&emitter1, 0.1f, false);
    o->observeParticle(&emitter2, 0.1f, false);
    EXPECT_EQ(h->runs, 1); // latched
    o->onSystemStart();
    o->observeParticle(&emitter2, 0.1f, false);
    EXPECT_EQ(h->runs, 2);
    PUObserver* misspelt = observerFrom("observer OnEmission o {\n observe_particle_type Emitter_particle\n}");
    ASSERT_NE(misspelt, nullptr);
    EXPECT_FALSE(misspelt->observeParticleTypeSet);
}

TEST_F(ObserverTest, EnabledFromTheScriptIsWhatEveryStartRestores) {
    PUObserver* o = observerFrom("observer OnExpire o {\n enabled false\n}");
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->isEnabled());
    o->setEnabled(true);
    o->onSystemStart();
    EXPECT_FALSE(o->isEnabled());
    EXPECT_EQ(observerFrom("observer onexpire o {\n}"), nullptr);
    EXPECT_EQ(observerFrom("handler DoExpire h {\n}"), nullptr);
}

struct ConditionCase {
    const char* label;
    const char* block;
    std::function<void(PUParticle3D&, int)> setup;
    int particles;
    std::vector<int> fires; // indices of the particles that meet the condition, in order
};

TEST_F(ObserverTest, EachObserversCondition) {
    auto emitted = [](PUParticle3D& p, int) { p.addEventFlags(PUParticle3D::EVENT_EMITTED); };
    auto aged = [](std::vector<float> ages) {
        return [ages](PUParticle3D& p, int i) {
            p.totalTimeToLive = 10.0f;
            p.timeToLive = 10.0f - ages[i];
        };
    };
    const ConditionCase cases[] = {
        {"count less than 3", "observer OnCount o {\n count_threshold less_than 3\n}", emitted, 4, {0, 1}},
        {"count equals 1", "observer OnCount o {\n count_threshold equals 1\n}", emitted, 4, {0}},
        {"count greater than 0", "observer OnCount o {\n count_threshold greater_than 0\n}", emitted, 3, {0, 1, 2}},
        {"count: unknown word keeps less than", "observer OnCount o {\n count_threshold most 2\n}", emitted, 4, {0}},
        {"count: one value is not applied", "observer OnCount o {\n count_threshold 5\n}", emitted, 2, {}},
        {"position y above 2 x scale 2",
         "observer OnPosition o {\n position_y greater_than 2\n}",
         [](PUParticle3D& p, int i) { p.position = Vec3(100, i == 0 ? 5.0f : 3.0f, 100); },
         2,
         {0}},
        {"position y equals exactly",
         "observer OnPosition o {\n position_y equals 2\n}",
         [](PUParticle3D& p, int i) { p.position = Vec3(0, i == 0 ? 4.0f : 4.0000005f, 0); },
         2,
         {0}},
        {"position without an axis never holds",
         "observer OnPosition o {\n position_y 2\n}",
         [](PUParticle3D& p, int) { p.position = Vec3(-9, -9, -9); },
         1,
         {}},
        {"time equals within one per cent", "observer OnTime o {\n on_time equals 2\n}", aged({1.985f, 1.97f}), 2, {0}},
        {"time defaults: older than 0", "observer OnTime o {\n}", aged({0.0f, 1.0f}), 2, {1}},
        {"velocity above 10 x scale velocity 2",
         "observer OnVelocity o {\n velocity_threshold greater_than 10\n}",
         [](PUParticle3D& p, int i) {
             p.direction = Vec3(i == 0 ? 25.0f : 15.0f, 0, 0);
             p.cold().initialVelocity = 1.0f; // the speed is then the direction's length
         },
         2,
         {0}},
        {"event flag mask 0 never holds",
         "observer OnEventFlag o {\n}",
         [](PUParticle3D& p, int) { p.eventFlags = 7; },
         1,
         {}},
        {"event flag mask 3",
         "observer OnEventFlag o {\n event_flag 3\n}",
         [](PUParticle3D& p, int i) { p.eventFlags = i == 0   ? 2u
                                                     : i == 1 ? 1u
                                                              : 4u; },
         3,
         {0, 1}},
        {"collision",
         "observer OnCollision o {\n}",
         [](PUParticle3D& p, int i) { p.eventFlags = i == 1 ? 4u : 3u; },
         2,
         {1}},
        {"expiry", "observer OnExpire o {\n}", [](PUParticle3D& p, int i) { p.eventFlags = i == 1 ? 1u : 6u; }, 2, {1}},
        {"emission",
         "observer OnEmission o {\n}",
         [](PUParticle3D& p, int i) { p.eventFlags = i == 0 ? 2u : 5u; },
         2,
         {0}},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.label);
        PUObserver* o = observerFrom(c.block);
        ASSERT_NE(o, nullptr);
        o->particleSystem->setParticleSystemScaleVelocity(2.0f);
        o->onSystemRescaled(Vec3(1, 2, 1));
        o->onSystemStart();
        CountingHandler* h = CountingHandler::create();
        o->addEventHandler(h);
        std::vector<std::unique_ptr<PUParticle3D>> particles;
        for (int i = 0; i < c.particles; ++i) {
            particles.emplace_back(new PUParticle3D());
            c.setup(*particles.back(), i);
        }
        o->beginFrame(0.1f);
        for (size_t i = 0; i < particles.size(); ++i) o->observeParticle(particles[i].get(), 0.1f, i == 0);
        o->endFrame(0.1f);
        std::vector<int> fired;
        for (PUParticle3D* p : h->particles)
            for (size_t i = 0; i < particles.size(); ++i)
                if (particles[i].get() == p) fired.push_back(static_cast<int>(i));
        EXPECT_EQ(fired, c.fires);
    }
}

// A technique with a scripted emitter and the observers of `block`, under a top-level system.
struct RunningTechnique {
    PUParticleSystem3D* system;
    PUParticleSystem3D* t;
    ScriptedEmitter* emitter;
};

class RunningObserverTest : public ObserverTest {
protected:
    RunningTechnique running(const std::string& techniques, unsigned int quota = 20) {
        PUParticleSystem3D* system = load(techniques);
        EXPECT_NE(system, nullptr);
        PUParticleSystem3D* t = technique(system, 0);
        t->setParticleQuota(quota);
        ScriptedEmitter* emitter = ScriptedEmitter::create();
        emitter->name = "main";
        t->addEmitter(emitter);
        system->startParticleSystem();
        return {system, t, emitter};
    }
};

TEST_F(RunningObserverTest, OnClearFiresOnceWhenTheLastParticleGoes) {
    RunningTechnique r = running("technique t {\n observer OnClear o {\n }\n}");
    CountingHandler* h = CountingHandler::create();
    r.t->getObservers()[0]->addEventHandler(h);
    r.emitter->counts = {1};
    r.emitter->life = 0.25f;
    r.t->forceUpdate(0.1f);
    EXPECT_EQ(h->runs, 0);
    r.t->forceUpdate(0.1f);
    EXPECT_EQ(h->runs, 0);
    r.t->forceUpdate(0.1f); // expires now
    EXPECT_EQ(h->runs, 1);
    EXPECT_EQ(h->particles.front(), nullptr);
    r.t->forceUpdate(0.1f);
    EXPECT_EQ(h->runs, 1);
}

TEST_F(RunningObserverTest, OnQuotaHoldsTheFrameAfterTheQuotaFilled) {
    RunningTechnique r =
        running("technique t {\n observer OnQuota o {\n  observe_particle_type visual_particle\n }\n}", 3);
    CountingHandler* h = CountingHandler::create();
    r.t->getObservers()[0]->addEventHandler(h);
    r.emitter->counts = {3};
    r.t->forceUpdate(0.1f);
    EXPECT_EQ(h->runs, 0);
    r.t->forceUpdate(0.1f);
    EXPECT_EQ(h->runs, 3);
}

TEST_F(RunningObserverTest, ScaleExpireAndFreezeHandlers) {
    PUParticle3D p;
    p.timeToLive = 10.0f;
    p.direction = Vec3(1, 0, 0);
    PUObserver* o = observerFrom("observer OnExpire o {\n handler DoScale a {\n  scale_fraction 0.2\n }\n"
                                 " handler DoScale b {\n  scale_fraction 0.2\n  scale_type st_velocity\n }\n"
                                 " handler DoScale c {\n  scale_type time\n  scale_fraction 0.5\n }\n}");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->getEventHandlers().size(), 3u);
    EXPECT_EQ(o->getEventHandlers()[0]->observer, o);
    EXPECT_EQ(o->getEventHandlers()[0]->name, "a");
    o->fireEventHandlers(&p, 0.5f);
    // a: 10 x (1 - 0.1) = 9; c keeps the time-to-live type: 9 x (1 - 0.25)
    EXPECT_FLOAT_EQ(p.timeToLive, 9.0f * 0.75f);
    EXPECT_FLOAT_EQ(p.direction.x, 1.1f);
    PUObserver* o2 = observerFrom("observer OnExpire o {\n handler DoExpire {\n }\n handler DoFreeze {\n }\n}");
    ASSERT_NE(o2, nullptr);
    o2->fireEventHandlers(&p, 0.1f);
    EXPECT_EQ(p.timeToLive, 0.0f);
    EXPECT_TRUE(p.frozen);
    o2->fireEventHandlers(nullptr, 0.1f); // no particle: nothing to do
}

TEST_F(RunningObserverTest, HandlersReachSiblingComponentsAndStopTheSystem) {
    RunningTechnique r =
        running("technique t {\n observer OnEmission o {\n"
                "  handler DoEnableComponent {\n   enable_component emitter_component far false\n  }\n"
                "  handler DoEnableComponent {\n   enable_component technique_component u false\n  }\n"
                "  handler DoEnableComponent {\n   enable_component observer_component watch false\n  }\n"
                "  handler DoAffector {\n   force_affector push\n  }\n"
                " }\n}\n"
                "technique u {\n emitter Point far {\n  emission_rate 0\n }\n affector LinearForce push {\n"
                "  force_vector 0 100 0\n }\n observer OnExpire watch {\n }\n}");
    PUParticleSystem3D* u = technique(r.system, 1);
    ASSERT_NE(u->getEmitter("far"), nullptr);
    EXPECT_TRUE(u->getEmitter("far")->isEnabled());
    r.emitter->counts = {1};
    r.emitter->speed = Vec3();
    r.t->forceUpdate(0.1f);
    EXPECT_FALSE(u->getEmitter("far")->isEnabled());
    EXPECT_FALSE(u->isEnabled());
    EXPECT_FALSE(u->getObserver("watch")->isEnabled());
    // The sibling's force was applied to the observed particle, without its frame step: force x 0.
    ASSERT_EQ(r.t->getParticlePool().activeCount(), 1u);
    // DoStopSystem stops the top-level system.
    PUObserver* o = r.t->getObservers()[0];
    PUDoStopSystemEventHandler* stop = PUDoStopSystemEventHandler::create();
    o->addEventHandler(stop);
    r.emitter->counts = {1};
    r.t->forceUpdate(0.1f);
    EXPECT_EQ(r.system->getState(), static_cast<int>(ParticleSystem3D::State::STOPPED));
}

TEST_F(RunningObserverTest, PlacementPutsSparksWhereParticlesExpire) {
    RunningTechnique r = running("technique t {\n emitter Point sparks {\n  emission_rate 0\n  colour 0 1 0 1\n }\n"
                                 " observer OnExpire boom {\n  handler DoPlacementParticle {\n"
                                 "   force_emitter sparks\n   number_of_particles 3\n   inherit_colour true\n"
                                 "  }\n }\n}");
    r.emitter->counts = {1};
    r.emitter->life = 0.25f;
    r.emitter->speed = Vec3(100, 0, 0);
    r.t->forceUpdate(0.1f);
    r.t->forceUpdate(0.1f);
    ASSERT_EQ(r.t->getParticlePool().activeCount(), 1u);
    auto* base = static_cast<PUParticle3D*>(r.t->getParticlePool().active().front());
    base->colour = Vec4(1, 0, 0, 1);
    const Vec3 where = base->position;
    r.t->forceUpdate(0.1f); // the particle expires; three sparks take its place and colour
    int sparks = 0;
    for (Particle3D* record : r.t->getParticlePool().active()) {
        auto* p = static_cast<PUParticle3D*>(record);
        if (p->sourceEmitter != r.t->getEmitter("sparks")) continue;
        ++sparks;
        EXPECT_EQ(p->colour, Vec4(1, 0, 0, 1));
        EXPECT_NEAR(p->position.x, where.x, 1e-3f);
    }
    EXPECT_EQ(sparks, 3);

    // A clone runs on its own and leaves no listener behind when it goes.
    PUParticleSystem3D* copy = r.system->clone();
    copy->retain();
    PUParticleSystem3D* ct = technique(copy, 0);
    ScriptedEmitter* e = ScriptedEmitter::create();
    e->counts = {1};
    e->life = 0.05f;
    ct->addEmitter(e);
    copy->startParticleSystem();
    ct->forceUpdate(0.1f);
    ct->forceUpdate(0.1f);
    copy->release();
    r.emitter->counts = {1};
    r.emitter->life = 0.05f;
    r.t->forceUpdate(0.1f);
    r.t->forceUpdate(0.1f);
    r.t->forceUpdate(0.1f);
}

TEST_F(RunningObserverTest, PlacementHandlerOutlivedByItsEmittersTechnique) {
    // The handler lives in t, the force emitter in u: whichever goes first, nothing calls a dead object.
    for (int order = 0; order < 2; ++order) {
        RunningTechnique r = running("technique t {\n observer OnEmission o {\n  handler DoPlacementParticle {\n"
                                     "   force_emitter far\n  }\n }\n}\n"
                                     "technique u {\n emitter Point far {\n  emission_rate 0\n }\n}");
        PUParticleSystem3D* u = technique(r.system, 1);
        u->setParticleQuota(5);
        u->forceUpdate(0.01f);                                          // prepared: its pool holds records
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // only the tree holds the techniques
        r.emitter->counts = {1};
        r.t->forceUpdate(0.1f);
        EXPECT_EQ(u->getParticlePool().activeCount(), 1u);
        if (order == 0) {
            r.system->removeChild(u, true); // the emitter's technique goes first
            r.emitter->counts = {1};
            r.t->forceUpdate(0.1f);
        } else {
            r.system->removeChild(r.t, true); // the handler goes first
            u->emitNow(u->getEmitter("far"), 1);
            EXPECT_EQ(u->getParticlePool().activeCount(), 2u);
        }
    }
}

} // namespace
