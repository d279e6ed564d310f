#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "kit/DirectorKit.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "runtime/RandomSource.h"

using namespace talvik2d;

namespace {

class EmitterTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        std::srand(1234);
        RandomSource::getEngine().seed(1234);
        system = PUParticleSystem3D::create();
        system->setParticleQuota(400);
    }
    // Adds the emitter, starts, and returns the particle counts of the given frames.
    std::vector<unsigned int> counts(PUEmitter* emitter, const std::vector<float>& frames) {
        std::vector<unsigned int> out;
        for (float dt : frames) out.push_back(emitter->requestedParticleCount(dt));
        return out;
    }
    // Emits n particles from the emitter into the system's own pool and returns them.
    std::vector<PUParticle3D*> emit(PUEmitter* emitter, unsigned int n) {
        system->addEmitter(emitter);
        system->startParticleSystem();
        system->ensurePrepared();
        system->emitNow(emitter, n);
        std::vector<PUParticle3D*> out;
        for (Particle3D* p : system->getParticlePool().active()) out.push_back(static_cast<PUParticle3D*>(p));
        return out;
    }

    PUParticleSystem3D* system = nullptr;
};

TEST_F(EmitterTest, NewEmitterDefaults) {
    PUPointEmitter* e = PUPointEmitter::create();
    EXPECT_EQ(e->emissionRate->valueAt(0), 10.0f);
    EXPECT_EQ(e->timeToLive->valueAt(0), 3.0f);
    EXPECT_EQ(e->velocity->valueAt(0), 100.0f);
    EXPECT_EQ(e->mass->valueAt(0), 1.0f);
    EXPECT_EQ(e->angle->valueAt(0), 20.0f);
    EXPECT_EQ(e->direction, Vec3(0, 1, 0));
    EXPECT_TRUE(e->isEnabled());
    EXPECT_FALSE(e->durationSet || e->repeatDelaySet || e->forceEmission);
}

TEST_F(EmitterTest, RateCarriesTheRemainder) {
    PUPointEmitter* e = PUPointEmitter::create();
    system->addEmitter(e);
    e->onSystemStart();
    EXPECT_EQ(counts(e, {0.25f, 0.25f, 0.25f, 0.25f}), (std::vector<unsigned int>{2, 3, 2, 3}));
}

TEST_F(EmitterTest, NegativeRateEmitsNothing) {
    PUPointEmitter* e = PUPointEmitter::create();
    system->addEmitter(e);
    e->setEmissionRate(new PUDynamicAttributeFixed(-50.0f));
    e->onSystemStart();
    EXPECT_EQ(counts(e, {1.0f, 1.0f}), (std::vector<unsigned int>{0, 0}));
    e->setEmissionRate(new PUDynamicAttributeFixed(10.0f));
    EXPECT_EQ(counts(e, {0.5f}), (std::vector<unsigned int>{5})); // no debt left behind
}

// Steps a script may pass: none of them leaves a debt or a surplus behind for the next ordinary frames.
TEST_F(EmitterTest, OddStepsLeaveNoDebtOrSurplus) {
    struct Row {
        const char* what;
        float step;
        unsigned int first;
    };
    const Row rows[] = {
        {"negative", -1.0f, 0},         {"zero", 0.0f, 0},       {"not a number", std::nanf(""), 0},
        {"infinite", INFINITY, 100000}, {"huge", 1e30f, 100000},
    };
    for (const Row& row : rows) {
        PUPointEmitter* e = PUPointEmitter::create();
        system->addEmitter(e);
        e->onSystemStart();
        EXPECT_EQ(counts(e, {row.step, 0.5f, 0.5f}), (std::vector<unsigned int>{row.first, 5, 5})) << row.what;
        system->removeAllEmitter();
    }
}

TEST_F(EmitterTest, ForcedEmissionOncePerRun) {
    PUPointEmitter* e = PUPointEmitter::create();
    system->addEmitter(e);
    e->setForceEmission(true);
    e->onSystemStart();
    EXPECT_EQ(counts(e, {0.1f, 0.1f, 0.1f}), (std::vector<unsigned int>{10, 0, 0}));
    e->releaseResources();
    e->onSystemStart();
    EXPECT_EQ(counts(e, {0.1f, 0.1f}), (std::vector<unsigned int>{10, 0}));
}

TEST_F(EmitterTest, DurationAndRepeatDelayCycle) {
    PUPointEmitter* e = PUPointEmitter::create();
    system->addEmitter(e);
    e->setEmissionRate(new PUDynamicAttributeFixed(10.0f));
    e->setDuration(new PUDynamicAttributeFixed(2.0f));
    e->setRepeatDelay(new PUDynamicAttributeFixed(1.0f));
    e->onSystemStart();
    // 0.5 s frames: four frames emit (the fourth disables), two rest, then emission again.
    EXPECT_EQ(counts(e, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}), (std::vector<unsigned int>{5, 5, 5, 5, 0, 0, 5}));
}

TEST_F(EmitterTest, DurationWithoutRepeatIsDoneUntilRestart) {
    PUPointEmitter* e = PUPointEmitter::create();
    system->addEmitter(e);
    e->setDuration(new PUDynamicAttributeFixed(1.0f));
    e->onSystemStart();
    EXPECT_EQ(counts(e, {0.5f, 0.5f, 0.5f}), (std::vector<unsigned int>{5, 5, 0}));
    EXPECT_TRUE(e->isDone());
    e->onSystemStart();
    EXPECT_FALSE(e->isDone());
    EXPECT_EQ(counts(e, {0.5f}), (std::vector<unsigned int>{5}));
}

TEST_F(EmitterTest, DisabledByScriptStaysOffAfterEveryStart) {
    PUPointEmitter* e = PUPointEmitter::create();
    system->addEmitter(e);
    e->setEnabled(false);
    e->onSystemStart();
    EXPECT_EQ(counts(e, {1.0f}), (std::vector<unsigned int>{0}));
    e->setEnabled(true);
    EXPECT_EQ(counts(e, {1.0f}), (std::vector<unsigned int>{10}));
    e->onSystemStart();
    EXPECT_EQ(counts(e, {1.0f}), (std::vector<unsigned int>{0}));
}

TEST_F(EmitterTest, ZeroAngleKeepsTheDirectionAndSpeed) {
    PUPointEmitter* e = PUPointEmitter::create();
    e->setParticleAngle(new PUDynamicAttributeFixed(0.0f));
    e->setParticleDirection(Vec3(0, 0, 2));
    for (PUParticle3D* p : emit(e, 20)) {
        EXPECT_NEAR(p->direction.x, 0, 1e-5);
        EXPECT_NEAR(p->direction.z, 100, 1e-3);
        EXPECT_FLOAT_EQ(p->timeToLive, 3.0f);
        EXPECT_FLOAT_EQ(p->width, 50.0f); // the technique's default size
    }
}

TEST_F(EmitterTest, FixedAngleSpreadsUpToTheAngle) {
    PUPointEmitter* e = PUPointEmitter::create();
    e->setParticleAngle(new PUDynamicAttributeFixed(90.0f));
    float widest = 0;
    for (PUParticle3D* p : emit(e, 200)) {
        Vec3 d = p->direction;
        d.normalize();
        const float degrees = std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.y))) * 57.29578f;
        EXPECT_LE(degrees, 90.01f);
        widest = std::fmax(widest, degrees);
    }
    EXPECT_GT(widest, 80.0f);
}

TEST_F(EmitterTest, ColourAndTextureRanges) {
    PUPointEmitter* e = PUPointEmitter::create();
    e->setParticleColourRangeStart(Vec4(1, 0, 0, 1));
    e->setParticleColourRangeEnd(Vec4(0, 0, 1, 1));
    e->setParticleTextureCoordsRangeStart(2);
    e->setParticleTextureCoordsRangeEnd(5);
    std::map<int, int> indices;
    for (PUParticle3D* p : emit(e, 400)) {
        EXPECT_GE(p->colour.x, 0.0f);
        EXPECT_LE(p->colour.x, 1.0f);
        EXPECT_EQ(p->colour.w, 1.0f);
        EXPECT_EQ(p->colour, p->cold().initialColour);
        ++indices[p->textureCoordsCurrent];
    }
    EXPECT_EQ(indices.size(), 4u);
    EXPECT_EQ(indices.begin()->first, 2);
    EXPECT_EQ(indices.rbegin()->first, 5);
    for (const auto& entry : indices) EXPECT_GT(entry.second, 60);
}

TEST_F(EmitterTest, OwnWidthScalesAndKeepsTheOtherAxes) {
    PUPointEmitter* e = PUPointEmitter::create();
    e->setParticleWidth(new PUDynamicAttributeFixed(4.0f));
    system->addEmitter(e);
    e->onSystemRescaled(Vec3(2, 2, 2));
    PUParticle3D p;
    e->initParticleDimensions(&p);
    EXPECT_EQ(p.width, 8.0f);
    EXPECT_EQ(p.height, 1.0f);
    EXPECT_TRUE(p.ownSize);
}

TEST_F(EmitterTest, BoxBounds) {
    ZQPUBoxEmitter* e = ZQPUBoxEmitter::create();
    e->setBoxWidth(20);
    float maxX = 0, maxY = 0;
    for (PUParticle3D* p : emit(e, 300)) {
        EXPECT_LE(std::fabs(p->position.x), 10.0f);
        EXPECT_LE(std::fabs(p->position.y), 50.0f);
        EXPECT_LE(std::fabs(p->position.z), 50.0f);
        EXPECT_EQ(p->position, p->cold().initialPosition);
        maxX = std::fmax(maxX, std::fabs(p->position.x));
        maxY = std::fmax(maxY, std::fabs(p->position.y));
    }
    EXPECT_GT(maxX, 9.0f);
    EXPECT_GT(maxY, 45.0f);
}

TEST_F(EmitterTest, CircleStepsAndWraps) {
    PUCircleEmitter* e = PUCircleEmitter::create();
    e->setEmitRandom(false);
    e->setStep(0.1f);
    e->setRadius(10);
    e->setNormal(Vec3(0, 1, 0));
    const std::vector<PUParticle3D*> particles = emit(e, 70);
    for (int i = 0; i < 3; ++i) {
        const float a = 0.1f * (i + 1);
        EXPECT_NEAR(particles[i]->position.x, 10 * std::cos(a), 1e-3) << i;
        EXPECT_NEAR(particles[i]->position.z, 10 * std::sin(a), 1e-3) << i;
        EXPECT_NEAR(particles[i]->position.y, 0, 1e-4);
    }
    // The 63rd step passes 2 pi and wraps to the sum minus 2 pi.
    EXPECT_LT(e->getCircleAngle(), 2 * M_PI);
    EXPECT_NEAR(particles[62]->position.x, 10 * std::cos(6.3 - 2 * M_PI), 1e-2);
}

TEST_F(EmitterTest, CircleWithADurationRestartsLikeTheOthers) {
    PUCircleEmitter* e = PUCircleEmitter::create();
    system->addEmitter(e);
    e->setDuration(new PUDynamicAttributeFixed(0.5f));
    e->onSystemStart();
    EXPECT_EQ(counts(e, {0.5f, 0.5f}), (std::vector<unsigned int>{5, 0}));
    e->onSystemStart();
    EXPECT_EQ(counts(e, {0.5f}), (std::vector<unsigned int>{5}));
}

TEST_F(EmitterTest, CircleNormalDownTurnsHalfAboutX) {
    PUCircleEmitter* e = PUCircleEmitter::create();
    e->setEmitRandom(false);
    e->setStep(0.5f);
    e->setRadius(10);
    e->setNormal(Vec3(0, -1, 0));
    const PUParticle3D* p = emit(e, 1).front();
    EXPECT_NEAR(p->position.x, 10 * std::cos(0.5f), 1e-3);
    EXPECT_NEAR(p->position.y, 0, 1e-3);
    EXPECT_NEAR(p->position.z, -10 * std::sin(0.5f), 1e-3);
}

TEST_F(EmitterTest, LineWalksByIncrementsThenFallsSilent) {
    PULineEmitter* e = PULineEmitter::create();
    e->setEnd(Vec3(100, 0, 0));
    e->setMinIncrement(10);
    e->setMaxIncrement(20);
    system->addEmitter(e);
    system->startParticleSystem();
    system->ensurePrepared(); // sends the scale, which fixes the scaled increments
    e->setEmissionRate(new PUDynamicAttributeFixed(1000.0f));
    float last = -1;
    int emitted = 0;
    for (int frame = 0; frame < 20; ++frame) {
        const unsigned int n = e->requestedParticleCount(0.001f);
        system->emitNow(e, n);
        emitted += static_cast<int>(n);
    }
    ASSERT_GT(emitted, 2);
    bool firstOne = true;
    for (Particle3D* p : system->getParticlePool().active()) {
        if (firstOne) {
            EXPECT_EQ(p->position.x, 0.0f);
            firstOne = false;
        } else {
            // Increments scale by the length of the technique's scale vector, sqrt(3) for a unit scale.
            const float step = p->position.x - last;
            EXPECT_GE(step, 10.0f * std::sqrt(3.0f) - 0.01f);
            EXPECT_LE(step, 20.0f * std::sqrt(3.0f) + 0.01f);
        }
        last = p->position.x;
    }
    EXPECT_LE(emitted, 7);
    EXPECT_EQ(e->requestedParticleCount(0.1f), 0u);
}

TEST_F(EmitterTest, ZeroLengthLineWithIncrementsEmitsAtItsStart) {
    PULineEmitter* e = PULineEmitter::create();
    e->setMinIncrement(1);
    e->setMaxIncrement(2);
    e->position = Vec3(3, 0, 0);
    for (PUParticle3D* p : emit(e, 2)) {
        EXPECT_FALSE(std::isnan(p->position.x));
        EXPECT_EQ(p->position, Vec3(3, 0, 0));
    }
}

TEST_F(EmitterTest, SphereSurfaceRadiusAndOutwardDirection) {
    PUSphereSurfaceEmitter* e = PUSphereSurfaceEmitter::create();
    e->setRadius(10);
    e->setAutoDirection(true);
    e->setParticleAngle(new PUDynamicAttributeFixed(0.0f));
    for (PUParticle3D* p : emit(e, 100)) {
        EXPECT_NEAR(p->position.length(), 10.0f, 1e-3);
        Vec3 outward = p->position;
        outward.normalize();
        Vec3 d = p->direction;
        d.normalize();
        EXPECT_NEAR(outward.dot(d), 1.0f, 1e-4);
    }
}

TEST_F(EmitterTest, PositionListInOrderThenUsedUp) {
    PUPositionEmitter* e = PUPositionEmitter::create();
    e->addPosition(Vec3(1, 0, 0));
    e->addPosition(Vec3(2, 0, 0));
    e->addPosition(Vec3(3, 0, 0));
    e->setRandomized(false);
    const std::vector<PUParticle3D*> particles = emit(e, 3);
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles[0]->position.x, 1.0f);
    EXPECT_EQ(particles[1]->position.x, 2.0f);
    EXPECT_EQ(particles[2]->position.x, 3.0f);
    // Used up: no more particles are asked for, whatever the rate, until the next start.
    EXPECT_EQ(counts(e, {1.0f}), (std::vector<unsigned int>{0}));
    e->onSystemStart();
    EXPECT_EQ(counts(e, {1.0f}), (std::vector<unsigned int>{3}));
}

TEST_F(EmitterTest, RandomPositionsReachTheLastOne) {
    PUPositionEmitter* e = PUPositionEmitter::create();
    e->addPosition(Vec3(1, 0, 0));
    e->addPosition(Vec3(2, 0, 0));
    std::map<float, int> seen;
    for (PUParticle3D* p : emit(e, 300)) ++seen[p->position.x];
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[2.0f], 100);
    EXPECT_GT(seen[1.0f], 100);
}

TEST_F(EmitterTest, CopyKeepsSettingsAndTiming) {
    ZQPUBoxEmitter* e = ZQPUBoxEmitter::create();
    e->name = "b";
    e->emitterType = "Box";
    e->setBoxDepth(4);
    e->setDuration(new PUDynamicAttributeFixed(2.0f));
    e->setParticleColour(Vec4(1, 0, 0, 1));
    e->setForceEmission(true);
    auto* copy = static_cast<ZQPUBoxEmitter*>(e->clone());
    EXPECT_EQ(copy->name, "b");
    EXPECT_EQ(copy->getBoxDepth(), 4.0f);
    EXPECT_TRUE(copy->durationSet);
    EXPECT_NE(copy->duration, e->duration);
    EXPECT_EQ(copy->duration->valueAt(0), 2.0f);
    EXPECT_TRUE(copy->forceEmissionAtStart);
    EXPECT_EQ(copy->colour, Vec4(1, 0, 0, 1));
    EXPECT_EQ(copy->emitsEntity, nullptr);
}

} // namespace
