// Affectors over runs of particles must leave every particle exactly as the particle-by-particle path does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "SystemDoubles.h"
#include "extensions/particle-universe/PUColourScaleAffectors.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "kit/DirectorKit.h"
#include "runtime/RandomSource.h"

using namespace talvik2d;
using namespace putest;

namespace {

// Every field an affector or the motion step writes, as bits: -0, NaN and rounding all count.
std::vector<uint32_t> runBitsOf(const PUParticle3D& p) {
    const float values[] = {p.position.x,
                            p.position.y,
                            p.position.z,
                            p.direction.x,
                            p.direction.y,
                            p.direction.z,
                            p.colour.x,
                            p.colour.y,
                            p.colour.z,
                            p.colour.w,
                            p.width,
                            p.height,
                            p.depth,
                            p.boundingRadius,
                            p.timeFraction,
                            p.timeToLive,
                            p.latestPosition.x,
                            p.latestPosition.y,
                            p.latestPosition.z,
                            p.planarRotation};
    std::vector<uint32_t> bits(std::size(values));
    std::memcpy(bits.data(), values, sizeof values);
    bits.push_back(p.ownSize ? 1u : 0u);
    bits.push_back(p.eventFlags);
    return bits;
}

// Forty particles at every stage of life (some past it, some not yet born by their clocks, one without a
// life), of sizes that shrink to nothing (one of no number), moving every way, two thirds of them from one
// of two named emitters.
std::vector<std::unique_ptr<PUParticle3D>> runParticles(PUEmitter* e1, PUEmitter* e2) {
    std::vector<std::unique_ptr<PUParticle3D>> out;
    for (int i = 0; i < 40; ++i) {
        auto p = std::make_unique<PUParticle3D>();
        const float f = static_cast<float>(i);
        p->totalTimeToLive = 1.0f + 0.25f * static_cast<float>(i % 5);
        p->timeToLive = p->totalTimeToLive * (1.2f - 0.03f * f);
        if (i == 11) p->totalTimeToLive = p->timeToLive = 0.0f; // a life fraction of no number
        p->timeFraction = (p->totalTimeToLive - p->timeToLive) / p->totalTimeToLive;
        p->position = Vec3(f, -f * 0.5f, 3.0f);
        p->direction = Vec3(std::sin(f), i % 3 == 0 ? -0.0f : std::cos(f) * 7.0f, 0.1f * f);
        p->width = i == 7 ? std::numeric_limits<float>::quiet_NaN() : 0.05f * f;
        p->height = i % 4 == 0 ? 0.0f : 2.0f - 0.05f * f;
        p->depth = 1.0f;
        p->planarRotation = i % 7 == 0 ? -0.0f : 0.3f * f - 2.0f; // beside the sizes, which runs take four at a time
        p->colour = Vec4(0.1f * f, 1.0f, 0.5f, 1.0f);
        p->cold().initialColour = Vec4(1.0f, 0.5f - 0.01f * f, 0.25f, 0.75f);
        p->sourceEmitter = i % 3 == 0 ? nullptr : (i % 3 == 1 ? e1 : e2);
        out.push_back(std::move(p));
    }
    return out;
}

PUDynamicAttribute* runCurve() {
    auto* a = new PUDynamicAttributeCurved();
    a->addCurvePoint(0.0f, 2.0f);
    a->addCurvePoint(0.4f, -3.0f);
    a->addCurvePoint(1.0f, 0.5f);
    a->prepareCurve();
    return a;
}

PUDynamicAttribute* runWave() {
    auto* a = new PUDynamicAttributeOscillate();
    a->setFrequency(1.5f);
    a->setAmplitude(4.0f);
    a->setBase(-1.0f);
    return a;
}

PUDynamicAttribute* runFixed(float value) { return new PUDynamicAttributeFixed(value); }

struct RunCase {
    const char* label;
    std::function<PUAffector*()> make;
    bool apart; // what affectsParticlesApart must say
};

PUColorAffector* runColours(std::initializer_list<std::pair<float, Vec4>> keys) {
    auto* a = PUColorAffector::create();
    for (const auto& key : keys) a->addColour(key.first, key.second);
    return a;
}

std::vector<RunCase> runCases() {
    std::vector<RunCase> cases;
    for (auto application : {PUBaseForceAffector::FORCE_ADD, PUBaseForceAffector::FORCE_AVERAGE}) {
        for (auto special : {SPECIAL_DEFAULT, SPECIAL_TTL_INCREASE, SPECIAL_TTL_DECREASE}) {
            cases.push_back({"linear force",
                             [=] {
                                 auto* a = PULinearForceAffector::create();
                                 a->setForceVector(Vec3(0.5f, -9.8f, 1.0f / 3.0f));
                                 a->setForceApplication(application);
                                 a->affectSpecialisation = special;
                                 return a;
                             },
                             true});
        }
    }
    const Vec4 red(1, 0, 0, 1), green(0, 1, 0, 0.5f), blue(0, 0, 1, 0);
    cases.push_back({"colour, empty map", [] { return runColours({}); }, true});
    cases.push_back({"colour, one key", [=] { return runColours({{0.3f, green}}); }, true});
    cases.push_back({"colour, three keys",
                     [=] {
                         return runColours({{0.0f, red}, {0.5f, green}, {1.0f, blue}});
                     },
                     true});
    cases.push_back({"colour, keys outside the life, multiply",
                     [=] {
                         PUColorAffector* a = runColours({{-0.5f, red}, {0.2f, green}, {1.5f, blue}});
                         a->setColourOperation(PUColorAffector::COLOUR_OP_MULTIPLY);
                         return a;
                     },
                     true});
    cases.push_back({"colour, two keys, multiply",
                     [=] {
                         PUColorAffector* a = runColours({{0.25f, green}, {0.75f, Vec4(-0.0f, 2.0f, 0.5f, 1.0f)}});
                         a->setColourOperation(PUColorAffector::COLOUR_OP_MULTIPLY);
                         return a;
                     },
                     true});
    // Eight keys are still searched one after another; nine are halved.
    for (int keys : {8, 9}) {
        cases.push_back({keys == 8 ? "colour, eight keys" : "colour, nine keys",
                         [=] {
                             PUColorAffector* a = PUColorAffector::create();
                             for (int i = 0; i < keys; ++i)
                                 a->addColour(0.15f * static_cast<float>(i) - 0.1f,
                                              i % 2 ? red : green * (0.3f * static_cast<float>(i)));
                             return a;
                         },
                         true});
    }
    cases.push_back({"colour, keys put in the map out of order",
                     [=] {
                         PUColorAffector* a = PUColorAffector::create();
                         a->colourMap = {{0.6f, red}, {0.1f, green}, {0.9f, blue}, {0.3f, red}};
                         return a;
                     },
                     true});
    cases.push_back({"colour, a long map",
                     [=] {
                         PUColorAffector* a = PUColorAffector::create();
                         for (int i = 0; i < 12; ++i)
                             a->addColour(0.1f * static_cast<float>(i),
                                          i % 2 ? red : blue * (0.1f * static_cast<float>(i)));
                         return a;
                     },
                     true});
    auto scale = [](std::function<void(PUScaleAffector*)> set) {
        return [set] {
            PUScaleAffector* a = PUScaleAffector::create();
            set(a);
            return a;
        };
    };
    cases.push_back(
        {"scale, fixed all axes", scale([](PUScaleAffector* a) { a->setDynamicScaleXYZ(runFixed(0.5f)); }), true});
    // Particle 2's width of 0.1 meets a first step of exactly -0.1: it stays at 0.1.
    cases.push_back({"scale, all axes, a step onto 0",
                     scale([](PUScaleAffector* a) { a->setDynamicScaleXYZ(runFixed(-1.0f)); }), true});
    cases.push_back({"scale, shrinking all axes, rescaled", scale([](PUScaleAffector* a) {
                         a->setDynamicScaleXYZ(runFixed(-4.0f));
                         a->onSystemRescaled(Vec3(2.0f, 0.5f, -1.0f));
                     }),
                     true});
    cases.push_back({"scale, shrinking all axes, by age, rescaled", scale([](PUScaleAffector* a) {
                         a->setDynamicScaleXYZ(runFixed(-40.0f));
                         a->affectSpecialisation = SPECIAL_TTL_DECREASE;
                         a->onSystemRescaled(Vec3(2.0f, 0.5f, 1.0f));
                     }),
                     true});
    cases.push_back(
        {"scale, curved all axes", scale([](PUScaleAffector* a) { a->setDynamicScaleXYZ(runCurve()); }), true});
    cases.push_back({"scale, width fixed, height oscillating", scale([](PUScaleAffector* a) {
                         a->setDynamicScaleX(runFixed(-3.0f));
                         a->setDynamicScaleY(runWave());
                     }),
                     true});
    cases.push_back({"scale, depth since the start of a system-less affector", scale([](PUScaleAffector* a) {
                         a->setDynamicScaleZ(runCurve());
                         a->sinceStartSystem = true;
                     }),
                     true});
    cases.push_back({"scale, random rate", scale([](PUScaleAffector* a) {
                         auto* r = new PUDynamicAttributeRandom();
                         r->setMinimum(-1.0f);
                         r->setMaximum(2.0f);
                         a->setDynamicScaleXYZ(r);
                     }),
                     false});
    cases.push_back({"scale, random rate on an axis not in use", scale([](PUScaleAffector* a) {
                         a->setDynamicScaleX(new PUDynamicAttributeRandom());
                         a->setDynamicScaleXYZ(runFixed(1.0f));
                     }),
                     true});
    return cases;
}

TEST(AffectorRuns, ARunLeavesEveryParticleAsOneByOneDoes) {
    ScriptedEmitter* e1 = ScriptedEmitter::create();
    e1->name = "e1";
    ScriptedEmitter* e2 = ScriptedEmitter::create();
    e2->name = "e2";
    for (bool excluding : {false, true}) {
        for (const RunCase& c : runCases()) {
            SCOPED_TRACE(std::string(c.label) + (excluding ? ", e1 excluded" : ""));
            PUAffector* byRun = c.make();
            PUAffector* oneByOne = c.make();
            EXPECT_EQ(byRun->affectsParticlesApart(), c.apart);
            if (excluding) {
                byRun->excludeEmitter("e1");
                oneByOne->excludeEmitter("e1");
            }
            auto a = runParticles(e1, e2);
            auto b = runParticles(e1, e2);
            std::vector<Particle3D*> run;
            for (auto& p : a) run.push_back(p.get());
            for (int frame = 0; frame < 3; ++frame) {
                const float dt = 0.1f + 0.05f * static_cast<float>(frame);
                std::srand(5);
                RandomSource::getEngine().seed(5);
                byRun->beginFrame(dt);
                // Two runs, as a technique hands them over around a particle that expires.
                byRun->processActiveRange(run.data(), 25, dt, true);
                byRun->processActiveRange(run.data() + 25, run.size() - 25, dt, false);
                byRun->endFrame(dt);
                std::srand(5);
                RandomSource::getEngine().seed(5);
                oneByOne->beginFrame(dt);
                for (size_t i = 0; i < b.size(); ++i) oneByOne->applyToParticle(b[i].get(), dt, i == 0);
                oneByOne->endFrame(dt);
            }
            for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(runBitsOf(*a[i]), runBitsOf(*b[i])) << "particle " << i;
        }
    }
}

TEST(AffectorRuns, TheDefaultRunIsTheParticleByParticleEntry) {
    RecordingAffector affector;
    PUParticle3D p[3];
    Particle3D* run[3] = {&p[0], &p[1], &p[2]};
    EXPECT_FALSE(affector.affectsParticlesApart());
    affector.processActiveRange(run, 3, 0.1f, true);
    affector.processActiveRange(run, 0, 0.1f, true);
    affector.processActiveRange(run, 2, 0.1f, false);
    EXPECT_EQ(affector.applied, 5);
    EXPECT_EQ(affector.firstFlags, 1);
}

// Takes its runs through the default loop, so a technique may hand it runs; counts them.
class RunCountingAffector : public PUAffector {
public:
    bool affectsParticlesApart() const override { return true; }
    void processActiveRange(Particle3D* const* particles, size_t count, float dt, bool first) override {
        ++runs;
        PUAffector::processActiveRange(particles, count, dt, first);
    }
    void onFirstParticle(PUParticle3D*, float) override { ++firsts; }
    void affectParticle(PUParticle3D* particle, float) override {
        ++affected;
        particle->direction.y += 1.0f;
    }
    int runs = 0;
    int firsts = 0;
    int affected = 0;
};

// Pushes every particle by its width and its green: it reads what a scale and a colour map before it wrote.
class SizeAndColourPushAffector : public PUAffector {
public:
    bool affectsParticlesApart() const override { return true; }
    void affectParticle(PUParticle3D* particle, float) override {
        particle->direction.x += particle->width;
        particle->direction.z += particle->colour.y;
    }
};

class TechniqueRunTest : public testkit::DirectorTest {
protected:
    struct Run {
        std::vector<std::vector<std::vector<uint32_t>>> frames; // every active particle of every frame
        int expired = 0;
        int emitted = 0;
        RunCountingAffector* counting = new RunCountingAffector(); // the technique holds a second reference
        ~Run() { counting->release(); }
    };

    // Force, colour and scale with particles of random lives, emitted over several frames so that some
    // expire amid the list; with `observed`, an enabled observer makes the technique go particle by particle.
    // With `crowded`, a quota of 300 fills in the first frame and lives outlast the play: runs longer than
    // the technique hands on at once.
    // With `countingFirst`, the counting affector (which pushes every particle up) comes before the force
    // rather than after the scale: nothing after the force then reads direction, so the technique may add
    // the force in its motion step.
    // With `scaled`, the system is drawn at half size in y, so motion goes through its derived scale.
    // `growth` gives the scale a fixed shrinking rate, which the technique may apply in its motion step when
    // nothing after the scale reads sizes, or that and then an affector that reads widths and colours (the
    // colour map, too, may be applied in the motion step when nothing after it reads colours).
    // Without `counted` there is no counting affector: with a fixed growth every affector then works in the
    // motion step, which finds each run as it finishes it.
    enum Growth { CURVED, FIXED, FIXED_THEN_READ };
    void play(Run& out, bool observed, bool keepLocal, bool crowded = false, bool countingFirst = false,
              bool scaled = false, Growth growth = CURVED, bool counted = true) {
        std::srand(3);
        RandomSource::getEngine().seed(3);
        auto* top = PUParticleSystem3D::create();
        top->retain();
        auto* t = PUParticleSystem3D::create();
        t->setParticleQuota(crowded ? 300 : 200);
        t->setKeepLocal(keepLocal);
        auto* emitter = ZQPUBoxEmitter::create();
        emitter->setBoxWidth(50);
        emitter->setEmissionRate(new PUDynamicAttributeFixed(crowded ? 9000.0f : 600.0f));
        auto* life = new PUDynamicAttributeRandom();
        life->setMinimum(0.05f);
        life->setMaximum(0.4f);
        if (crowded) {
            life->setMinimum(50.0f);
            life->setMaximum(60.0f);
        }
        emitter->setParticleTimeToLive(life);
        emitter->setParticleVelocity(new PUDynamicAttributeFixed(20.0f));
        t->addEmitter(emitter);
        if (counted && countingFirst) t->addAffector(out.counting);
        auto* force = PULinearForceAffector::create();
        force->setForceVector(Vec3(0, -9.8f, 0));
        t->addAffector(force);
        t->addAffector(runColours({{0.0f, Vec4(1, 1, 0, 1)}, {0.5f, Vec4(1, 0.5f, 0, 1)}, {1.0f, Vec4(1, 0, 0, 0)}}));
        auto* scale = PUScaleAffector::create();
        scale->setDynamicScaleXYZ(growth == CURVED ? runCurve() : runFixed(-6.0f));
        t->addAffector(scale);
        if (growth == FIXED_THEN_READ) {
            auto* push = new SizeAndColourPushAffector();
            t->addAffector(push);
            push->release();
        }
        if (counted && !countingFirst) t->addAffector(out.counting);
        RecordingObserver* observer = nullptr;
        if (observed) {
            observer = new RecordingObserver();
            t->addObserver(observer);
            observer->release();
        }
        RecordingListener listener;
        t->addListener(&listener);
        top->addChild(t);
        if (scaled) top->setScaleY(0.5f);
        top->startParticleSystem();
        for (int frame = 0; frame < 20; ++frame) {
            top->setPosition3D(Vec3(static_cast<float>(frame), 0.0f, 0.0f));
            t->forceUpdate(1.0f / 30.0f);
            std::vector<std::vector<uint32_t>> particles;
            for (Particle3D* record : t->getParticlePool().active())
                particles.push_back(runBitsOf(*static_cast<PUParticle3D*>(record)));
            out.frames.push_back(particles);
        }
        out.expired = listener.expired;
        out.emitted = listener.emitted;
        t->removeListener(&listener);
        top->release();
    }
};

TEST_F(TechniqueRunTest, RunsMatchTheParticleByParticlePathBitForBit) {
    const char* const growths[] = {"", ", fixed growth", ", fixed growth, sizes and colours read after it",
                                   ", fixed growth, nothing left outside the motion step"};
    for (int variant = 0; variant < 28; ++variant) {
        const bool counted = variant < 24;
        const bool keepLocal = variant & 1;
        const bool countingFirst = counted && (variant & 2);
        const bool scaled = counted ? (variant & 4) : (variant & 2);
        const auto growth = counted ? static_cast<Growth>(variant / 8) : FIXED;
        SCOPED_TRACE(std::string(keepLocal ? "keep local" : "world") +
                     (countingFirst ? ", force added in the motion step" : "") + (scaled ? ", scaled" : "") +
                     growths[counted ? growth : 3]);
        Run byRuns, oneByOne;
        play(byRuns, false, keepLocal, false, countingFirst, scaled, growth, counted);
        play(oneByOne, true, keepLocal, false, countingFirst, scaled, growth, counted);
        ASSERT_EQ(byRuns.frames.size(), oneByOne.frames.size());
        for (size_t f = 0; f < byRuns.frames.size(); ++f)
            EXPECT_EQ(byRuns.frames[f], oneByOne.frames[f]) << "frame " << f;
        EXPECT_GT(oneByOne.expired, 0);
        EXPECT_EQ(byRuns.expired, oneByOne.expired);
        EXPECT_EQ(byRuns.emitted, oneByOne.emitted);
        if (!counted) continue;
        // The runs were taken: fewer calls than particles, every particle affected once, one first particle
        // a frame.
        EXPECT_EQ(byRuns.counting->affected, oneByOne.counting->affected);
        EXPECT_GT(byRuns.counting->runs, 0);
        EXPECT_LT(byRuns.counting->runs, byRuns.counting->affected);
        EXPECT_EQ(oneByOne.counting->runs, 0);
        EXPECT_EQ(byRuns.counting->firsts, oneByOne.counting->firsts);
    }
}

TEST_F(TechniqueRunTest, LongRunsAreHandedOnInPiecesThatMissNoParticle) {
    Run byRuns, oneByOne;
    play(byRuns, false, false, true);
    play(oneByOne, true, false, true);
    ASSERT_EQ(byRuns.frames.size(), 20u);
    for (size_t f = 0; f < byRuns.frames.size(); ++f) {
        ASSERT_EQ(byRuns.frames[f].size(), 300u);
        EXPECT_EQ(byRuns.frames[f], oneByOne.frames[f]) << "frame " << f;
    }
    EXPECT_EQ(byRuns.expired, 0);
    EXPECT_EQ(byRuns.counting->affected, 300 * 20);
    EXPECT_EQ(oneByOne.counting->affected, 300 * 20);
    // 300 particles in pieces of at most 128: three calls a frame, the first particle once a frame.
    EXPECT_EQ(byRuns.counting->runs, 3 * 20);
    EXPECT_EQ(byRuns.counting->firsts, 20);
    EXPECT_EQ(oneByOne.counting->firsts, 20);
}

} // namespace

namespace {

// Switches an observer on when a particle expires.
class EnablingListener : public PUListener {
public:
    void onParticleEmitted(PUParticleSystem3D*, PUParticle3D*) override {}
    void onParticleExpired(PUParticleSystem3D*, PUParticle3D*) override { observer->setEnabled(true); }
    PUObserver* observer = nullptr;
};

TEST_F(TechniqueRunTest, AnObserverSwitchedOnByAnExpirySeesTheRestOfTheFrame) {
    auto* top = PUParticleSystem3D::create();
    top->retain();
    auto* t = PUParticleSystem3D::create();
    t->setParticleQuota(10);
    ScriptedEmitter* emitter = ScriptedEmitter::create();
    t->addEmitter(emitter);
    t->addAffector(PULinearForceAffector::create()); // particles go through it in runs while nothing observes
    auto* observer = new RecordingObserver();
    observer->setEnabled(false);
    t->addObserver(observer);
    observer->release();
    EnablingListener listener;
    listener.observer = observer;
    t->addListener(&listener);
    top->addChild(t);
    top->startParticleSystem();
    emitter->counts = {1, 3};
    emitter->life = 0.15f;
    t->forceUpdate(0.1f);
    emitter->life = 1.0f;
    t->forceUpdate(0.1f); // the first particle expires ahead of the three new ones
    EXPECT_EQ(observer->seen, (std::vector<std::string>{"expired*", "live", "live", "live"}));
    t->removeListener(&listener);
    top->release();
}

} // namespace

namespace {

// Emits as ScriptedEmitter does, then forgets that it did: its particles have no source emitter.
class UnsourcedEmitter : public ScriptedEmitter {
public:
    static UnsourcedEmitter* create() {
        auto* e = new UnsourcedEmitter();
        e->autorelease();
        return e;
    }
    void initEmittedParticle(PUParticle3D* particle) override {
        ScriptedEmitter::initEmittedParticle(particle);
        particle->sourceEmitter = nullptr;
    }
};

// Freezes every third particle it meets and thaws the others; counts the runs it is handed.
class FreezingAffector : public RunCountingAffector {
public:
    void affectParticle(PUParticle3D* particle, float) override { particle->frozen = ++affected % 3 == 0; }
};

struct MotionCase {
    const char* label;
    bool pushed; // a linear force last, added in the motion step
    bool scaled; // the system drawn at half size in y
};

// Particles from an emitter that carries them (keep local), one that does not and one that leaves no
// source, some frozen, some emitted this frame, some expiring, moving with the system.
std::vector<std::vector<std::vector<uint32_t>>> playMotion(const MotionCase& c, bool observed, int* runs) {
    auto* top = PUParticleSystem3D::create();
    top->retain();
    auto* t = PUParticleSystem3D::create();
    t->setParticleQuota(90);
    ScriptedEmitter* carrying = ScriptedEmitter::create();
    carrying->setKeepLocal(true);
    carrying->life = 0.25f;
    carrying->speed = Vec3(3.0f, -1.0f, 0.5f);
    ScriptedEmitter* plain = ScriptedEmitter::create();
    plain->life = 10.0f;
    plain->speed = Vec3(-2.0f, 4.0f, -0.0f);
    UnsourcedEmitter* unsourced = UnsourcedEmitter::create();
    unsourced->life = 0.4f;
    for (ScriptedEmitter* e :
         {static_cast<ScriptedEmitter*>(carrying), plain, static_cast<ScriptedEmitter*>(unsourced)}) {
        e->counts = {4, 3, 2, 3, 1, 2, 3, 2, 1, 2};
        t->addEmitter(e);
    }
    auto* freezing = new FreezingAffector();
    t->addAffector(freezing);
    freezing->release();
    if (c.pushed) {
        auto* force = PULinearForceAffector::create();
        force->setForceVector(Vec3(0.5f, -9.8f, 1.0f / 3.0f));
        t->addAffector(force);
    }
    if (observed) {
        auto* observer = new RecordingObserver();
        t->addObserver(observer);
        observer->release();
    }
    top->addChild(t);
    if (c.scaled) top->setScaleY(0.5f);
    top->startParticleSystem();
    std::vector<std::vector<std::vector<uint32_t>>> frames;
    for (int frame = 0; frame < 10; ++frame) {
        top->setPosition3D(Vec3(static_cast<float>(frame) * 1.5f, -static_cast<float>(frame), 0.25f));
        t->forceUpdate(1.0f / 30.0f);
        std::vector<std::vector<uint32_t>> particles;
        for (Particle3D* record : t->getParticlePool().active()) {
            auto* p = static_cast<PUParticle3D*>(record);
            particles.push_back(runBitsOf(*p));
            particles.back().push_back(p->frozen ? 1u : 0u);
        }
        frames.push_back(particles);
    }
    *runs = freezing->runs;
    top->release();
    return frames;
}

TEST_F(TechniqueRunTest, RunsMoveCarriedFrozenAndNewParticlesAsOneByOneDoes) {
    const MotionCase cases[] = {{"unpushed", false, false},
                                {"pushed", true, false},
                                {"pushed, scaled", true, true},
                                {"unpushed, scaled", false, true}};
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.label);
        int runs = 0, byOneRuns = 0;
        const auto byRuns = playMotion(c, false, &runs);
        const auto oneByOne = playMotion(c, true, &byOneRuns);
        EXPECT_GT(runs, 0);
        EXPECT_EQ(byOneRuns, 0);
        ASSERT_EQ(byRuns.size(), oneByOne.size());
        for (size_t f = 0; f < byRuns.size(); ++f) EXPECT_EQ(byRuns[f], oneByOne[f]) << "frame " << f;
        // Particles did live, freeze and move.
        EXPECT_GT(byRuns[5].size(), 10u);
    }
}

} // namespace
