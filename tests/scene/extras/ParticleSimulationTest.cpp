// Particle emission and simulation: seeded numbers in gravity and radius modes, emission limits,
// retiring and the bounds that keep the store safe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/FakeScriptEngine.h"
#include "runtime/AutoreleasePool.h"
#include "scene/extras/ParticleSystem.h"
#include "scene/graph/Node.h"

using namespace talvik2d;

namespace {

// The first rand() after srand(seed): the seed of the first emission batch.
uint32_t firstBatchSeed(unsigned seed) {
    std::srand(seed);
    const uint32_t s = static_cast<uint32_t>(std::rand());
    std::srand(seed);
    return s;
}

// The draws of one batch, in order, from the generator as the format defines it.
std::vector<float> batchDraws(uint32_t seed, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 134775813u + 1u;
        out.push_back(-1.0f + static_cast<float>(seed & 0x7FFF) / 16384.0f);
    }
    return out;
}

ParticleSystem* gravitySystem(int capacity) {
    ParticleSystem* ps = ParticleSystem::createWithTotalParticles(capacity);
    EXPECT_NE(ps, nullptr);
    ps->setDuration(ParticleSystem::DURATION_INFINITY);
    ps->setLife(2.0f);
    ps->setEmissionRate(10.0f);
    ps->setSpeed(10.0f);
    ps->setAngle(0.0f);
    ps->setGravity(Vec2(0.0f, -10.0f));
    ps->setStartSize(8.0f);
    ps->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    ps->setStartColor(RgbaFloatColor(1.0f, 0.0f, 0.0f, 1.0f));
    ps->setEndColor(RgbaFloatColor(0.0f, 0.0f, 1.0f, 0.0f));
    return ps;
}

class ParticleSimulationTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ParticleSimulationTest, GeneratorStepsInSixteenThousandthsFromTheSeed) {
    uint32_t seed = 0;
    EXPECT_FLOAT_EQ(ParticleSystem::nextSignedRandom(seed), -1.0f + 1.0f / 16384.0f);
    EXPECT_EQ(seed, 1u);
    EXPECT_FLOAT_EQ(ParticleSystem::nextSignedRandom(seed), -1.0f + 1030.0f / 16384.0f);
    uint32_t s2 = 0xFFFFFFFFu;
    for (float expected : batchDraws(0xFFFFFFFFu, 50)) {
        const float r = ParticleSystem::nextSignedRandom(s2);
        EXPECT_FLOAT_EQ(r, expected);
        EXPECT_GE(r, -1.0f);
        EXPECT_LT(r, 1.0f);
    }
}

TEST_F(ParticleSimulationTest, CreateGivesAnIdleSystemOf150) {
    auto* ps = new ParticleSystem();
    ASSERT_TRUE(ps->init());
    EXPECT_EQ(ps->getTotalParticles(), 150);
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(ps->getTexture(), nullptr);
    ps->update(1.0f);
    EXPECT_EQ(ps->getParticleCount(), 0);
    ps->release();
}

TEST_F(ParticleSimulationTest, GravityModeStepsMatchHandDerivedNumbers) {
    ParticleSystem* ps = gravitySystem(20);
    ps->setPosition(100.0f, 50.0f);
    std::srand(3);
    // 10 per second at dt 0.1: one particle per step.
    ps->update(0.1f);
    ASSERT_EQ(ps->getParticleCount(), 1);
    const ParticleData& d = ps->getParticleData();
    // Velocity (10, 0) then gravity: (10, -1); position += v dt.
    EXPECT_FLOAT_EQ(d.x[0], 1.0f);
    EXPECT_FLOAT_EQ(d.y[0], -0.1f);
    EXPECT_FLOAT_EQ(d.lifeLeft[0], 1.9f);
    EXPECT_FLOAT_EQ(d.birthX[0], 100.0f);
    EXPECT_FLOAT_EQ(d.birthY[0], 50.0f);
    // Colour moves (end - start) / life per second.
    EXPECT_FLOAT_EQ(d.red[0], 0.95f);
    EXPECT_FLOAT_EQ(d.blue[0], 0.05f);
    EXPECT_FLOAT_EQ(d.alpha[0], 0.95f);
    EXPECT_FLOAT_EQ(d.size[0], 8.0f);
    ps->update(0.1f);
    ps->update(0.1f);
    ASSERT_EQ(ps->getParticleCount(), 3);
    // The first particle after three steps: v = (10, -3), x = 1 + 1 + 1, y = -0.1 - 0.2 - 0.3.
    EXPECT_NEAR(d.x[0], 3.0f, 1e-5f);
    EXPECT_NEAR(d.y[0], -0.6f, 1e-5f);
    EXPECT_NEAR(d.red[0], 0.85f, 1e-5f);
}

TEST_F(ParticleSimulationTest, RadiusModeCirclesAtTheStartRadius) {
    ParticleSystem* ps = gravitySystem(5);
    ps->setEmitterMode(ParticleSystem::Mode::RADIUS);
    ps->setStartRadius(100.0f);
    ps->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    ps->setRotatePerSecond(90.0f);
    ps->setEmissionRate(2.0f);
    std::srand(11);
    ps->update(0.5f);
    ASSERT_EQ(ps->getParticleCount(), 1);
    const ParticleData& d = ps->getParticleData();
    EXPECT_NEAR(d.angle[0], 0.785398f, 1e-5f);
    EXPECT_FLOAT_EQ(d.radius[0], 100.0f);
    EXPECT_NEAR(d.x[0], -70.7107f, 1e-3f);
    EXPECT_NEAR(d.y[0], -70.7107f, 1e-3f);
    ps->setYCoordFlipped(-1);
    ps->update(0.5f);
    // Angle pi / 2 now: x = -cos * r = 0, y flipped: +sin * r.
    EXPECT_NEAR(d.x[0], 0.0f, 1e-3f);
    EXPECT_NEAR(d.y[0], 100.0f, 1e-3f);
    // Shrinking radius: (end - start) / life per second.
    ps->setEndRadius(20.0f);
    ps->resetSystem();
    ps->update(0.5f);
    ASSERT_EQ(ps->getParticleCount(), 1);
    EXPECT_NEAR(d.radius[0], 100.0f - 40.0f * 0.5f, 1e-3f);
}

TEST_F(ParticleSimulationTest, DrawsRunStepByStepOverAllParticles) {
    ParticleSystem* ps = gravitySystem(8);
    ps->setLifeVar(1.0f);
    ps->setPosVar(Vec2(3.0f, 0.0f));
    const uint32_t seed = firstBatchSeed(42);
    ps->addParticles(4);
    const std::vector<float> r = batchDraws(seed, 8);
    const ParticleData& d = ps->getParticleData();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.lifeLeft[i], std::max(2.0f + r[i], 0.0f)) << i;
        EXPECT_FLOAT_EQ(d.x[i], 3.0f * r[4 + i]) << i;
    }
}

TEST_F(ParticleSimulationTest, RotationIsDirStartsAlongTheMotion) {
    ParticleSystem* ps = gravitySystem(4);
    ps->setAngle(90.0f);
    ps->setRotationIsDir(true);
    ps->addParticles(1);
    EXPECT_NEAR(ps->getParticleData().spin[0], -90.0f, 1e-3f);
}

TEST_F(ParticleSimulationTest, EmissionLimits) {
    struct Case {
        const char* what;
        float rate;
        float duration;
        std::vector<float> steps;
        int expectedCount;
        float expectedElapsed;
        bool active;
    };
    const Case cases[] = {
        {"rate 0 emits nothing and keeps time", 0.0f, -1.0f, {0.5f, 0.5f}, 0, 0.0f, true},
        {"capacity bounds emission", 1000.0f, -1.0f, {1.0f}, 6, 1.0f, true},
        {"negative dt never makes time negative", 10.0f, -1.0f, {-1.0f, -1.0f}, 0, 0.0f, true},
        {"a finite duration stops", 10.0f, 0.1f, {0.1f, 0.1f, 0.1f}, 2, 0.1f, false},
        {"infinite rate before time passes emits nothing", INFINITY, -1.0f, {0.0f}, 0, 0.0f, true},
        {"infinite rate fills at once", INFINITY, -1.0f, {0.0f, 0.1f}, 6, 0.1f, true},
        {"a negative rate emits nothing", -10.0f, -1.0f, {0.5f, 0.5f}, 0, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* ps = gravitySystem(6);
        ps->setEmissionRate(c.rate);
        ps->setDuration(c.duration);
        std::srand(1);
        for (float dt : c.steps) ps->update(dt);
        EXPECT_EQ(ps->getParticleCount(), c.expectedCount);
        EXPECT_NEAR(ps->getElapsed(), c.expectedElapsed, 1e-5f);
        EXPECT_EQ(ps->isActive(), c.active);
    }
}

TEST_F(ParticleSimulationTest, ResetKillsLiveParticlesAtTheNextUpdate) {
    ParticleSystem* ps = gravitySystem(10);
    ps->addParticles(5);
    ps->setEmissionRate(0.0f);
    ps->resetSystem();
    ps->update(0.01f);
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(ParticleSimulationTest, RetiringSwapsTheLastLiveParticleIn) {
    ParticleSystem* ps = gravitySystem(10);
    ps->setEmissionRate(0.0f);
    ps->addParticles(4);
    ParticleData& d = const_cast<ParticleData&>(ps->getParticleData());
    for (int i = 0; i < 4; ++i) {
        d.lifeLeft[i] = i == 1 ? 0.05f : 1.0f;
        d.size[i] = static_cast<float>(10 + i);
    }
    ps->update(0.1f);
    ASSERT_EQ(ps->getParticleCount(), 3);
    EXPECT_FLOAT_EQ(d.size[0], 10.0f);
    EXPECT_FLOAT_EQ(d.size[1], 13.0f);
    EXPECT_FLOAT_EQ(d.size[2], 12.0f);
    // Dead particles at the end and in the middle: every live one stays in the live range.
    for (int i = 0; i < 3; ++i) d.lifeLeft[i] = i == 0 ? 1.0f : 0.05f;
    ps->update(0.1f);
    ASSERT_EQ(ps->getParticleCount(), 1);
    EXPECT_FLOAT_EQ(d.size[0], 10.0f);
    d.lifeLeft[0] = 0.05f;
    ps->addParticles(1);
    d.lifeLeft[1] = 5.0f;
    ps->update(0.1f);
    ASSERT_EQ(ps->getParticleCount(), 1);
    EXPECT_GT(d.lifeLeft[0], 4.0f);
}

TEST_F(ParticleSimulationTest, AutoRemoveLeavesTheParentWhenTheLastParticleDies) {
    Node* parent = Node::create();
    ParticleSystem* ps = gravitySystem(10);
    ps->setEmissionRate(0.0f);
    ps->setAutoRemoveOnFinish(true);
    parent->addChild(ps);
    ps->update(1.0f);
    EXPECT_EQ(ps->getParent(), parent) << "a system that never emitted stays";
    ps->addParticles(2);
    ps->update(1.0f);
    EXPECT_EQ(ps->getParent(), parent);
    ps->update(1.5f);
    EXPECT_EQ(ps->getParent(), nullptr);
}

TEST_F(ParticleSimulationTest, CountsNeverPassTheAllocatedArrays) {
    ParticleSystem* ps = gravitySystem(8);
    ps->setTotalParticles(1000);
    EXPECT_EQ(ps->getTotalParticles(), 8);
    ps->setEmissionRate(10000.0f);
    ps->update(1.0f);
    EXPECT_EQ(ps->getParticleCount(), 8);
    ps->addParticles(100);
    EXPECT_EQ(ps->getParticleCount(), 8);
    // Lowering the total below the live count drops particles from the end.
    ps->setTotalParticles(3);
    ps->update(0.0f);
    EXPECT_EQ(ps->getParticleCount(), 3);
    EXPECT_TRUE(ps->isFull());
}

TEST_F(ParticleSimulationTest, EnterAndExitAreOfferedToScriptsFirst) {
    testkit::ScopedFakeScriptEngine engine;
    ParticleSystem* claimed = gravitySystem(4);
    claimed->setName("claimed");
    ParticleSystem* open = gravitySystem(4);
    open->setName("open");
    engine->claimNodeEvent("claimed", kNodeOnEnter);
    claimed->onEnter();
    open->onEnter();
    EXPECT_FALSE(claimed->isRunning()) << "a handled enter replaces the native one";
    EXPECT_TRUE(open->isRunning());
    open->onExit();
    EXPECT_FALSE(open->isRunning());
    // An unhandled offer reaches the node's own offer too, which the script side also declines.
    EXPECT_EQ(engine->texts(kNodeEvent),
              (std::vector<std::string>{"claimed:0", "open:0", "open:0", "open:1", "open:1"}));
}

TEST_F(ParticleSimulationTest, BlendRules) {
    ParticleSystem* ps = gravitySystem(2);
    EXPECT_FALSE(ps->isBlendAdditive());
    ps->setBlendAdditive(true);
    EXPECT_TRUE(ps->isBlendAdditive());
    ps->setBlendAdditive(false);
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

} // namespace
