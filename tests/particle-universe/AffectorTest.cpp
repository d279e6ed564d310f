#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "extensions/particle-universe/PUAffector.h"
#include "extensions/particle-universe/PUColliders.h"
#include "extensions/particle-universe/PUColourScaleAffectors.h"
#include "extensions/particle-universe/PUFollowerAffectors.h"
#include "extensions/particle-universe/PUForceAffectors.h"
#include "extensions/particle-universe/PUForceField.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PURotationTextureAffectors.h"
#include "kit/DirectorKit.h"
#include "kit/ImageCompare.h"
#include "runtime/RandomSource.h"
#include "SystemDoubles.h"

using namespace talvik2d;

namespace {

using Particles = std::vector<std::unique_ptr<PUParticle3D>>;

// One affector case: made in C++ with `configure`, and again from `script` (the block's body), both run
// over the same particles and checked by the same `check`.
struct AffectorCase {
    const char* label;
    const char* type;
    const char* script;
    std::function<void(PUAffector*)> configure;
    int particleCount;
    std::function<void(PUParticle3D&, int)> setup;
    float dt;
    int frames;
    bool initEmitted;
    std::function<void(const Particles&, PUAffector*)> check;
};

class AffectorTest : public testkit::DirectorTest {
protected:
    // The technique's affector of a one-affector script; the system is kept alive by the fixture.
    PUAffector* fromScript(const std::string& type, const std::string& body) {
        static int n = 0;
        const std::string path = testkit::testOutputDir() + "/pu_affector_" + std::to_string(++n) + ".pu";
        std::ofstream(path) << "system s {\n technique t {\n  affector " << type << " a {\n"
                            << body << "\n  }\n }\n}\n";
        PUParticleSystem3D* system = PUParticleSystem3D::create(path);
        if (!system) return nullptr;
        system->retain();
        systems.push_back(system);
        auto* technique = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
        if (technique->getAffectors().empty()) return nullptr;
        return static_cast<PUAffector*>(technique->getAffectors()[0]);
    }
    void TearDown() override {
        for (PUParticleSystem3D* s : systems) s->release();
        DirectorTest::TearDown();
    }
    static void run(const AffectorCase& c, PUAffector* affector, const char* how) {
        SCOPED_TRACE(std::string(c.label) + " (" + how + ")");
        std::srand(11);
        RandomSource::getEngine().seed(11);
        Particles particles;
        for (int i = 0; i < c.particleCount; ++i) {
            particles.emplace_back(new PUParticle3D());
            c.setup(*particles.back(), i);
            if (c.initEmitted) affector->initEmittedParticle(particles.back().get());
        }
        affector->prepareResources();
        for (int f = 0; f < c.frames; ++f) {
            affector->beginFrame(c.dt);
            for (size_t i = 0; i < particles.size(); ++i) affector->applyToParticle(particles[i].get(), c.dt, i == 0);
            affector->endFrame(c.dt);
        }
        c.check(particles, affector);
    }
    void runAll(const std::vector<AffectorCase>& cases);
    std::vector<PUParticleSystem3D*> systems;
};

void expectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}
void expectColour(const Vec4& got, const Vec4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    EXPECT_NEAR(got.w, want.w, 1e-4f);
}

auto at(Vec3 position, Vec3 direction) {
    return [position, direction](PUParticle3D& p, int) {
        p.position = position;
        p.direction = direction;
    };
}
auto direction(Vec3 want) {
    return [want](const Particles& ps, PUAffector*) { expectVec(ps[0]->direction, want); };
}
template <class A> std::function<void(PUAffector*)> as(std::function<void(A*)> f) {
    return [f](PUAffector* a) { f(static_cast<A*>(a)); };
}
auto lived(float total, float left) {
    return [total, left](PUParticle3D& p, int) {
        p.totalTimeToLive = total;
        p.timeToLive = left;
        p.timeFraction = (total - left) / total;
    };
}

const std::vector<AffectorCase>& forceAndColliderCases() {
    static const std::vector<AffectorCase> cases = {
        {"linear force adds force x dt", "LinearForce", "force_vector 0 -10 0",
         as<PULinearForceAffector>([](PULinearForceAffector* a) { a->setForceVector(Vec3(0, -10, 0)); }), 1,
         at(Vec3(), Vec3()), 0.1f, 1, false, direction(Vec3(0, -1, 0))},
        {"linear force weighted by the remaining life", "LinearForce",
         "force_vector 0 -10 0\naffect_specialisation special_ttl_decrease",
         as<PULinearForceAffector>([](PULinearForceAffector* a) {
             a->setForceVector(Vec3(0, -10, 0));
             a->affectSpecialisation = SPECIAL_TTL_DECREASE;
         }),
         1, [](PUParticle3D& p, int) { p.timeFraction = 0.75f; p.direction = Vec3(); }, 0.1f, 1, false,
         direction(Vec3(0, -0.25f, 0))},
        {"linear force averaged ignores dt", "LinearForce", "force_vector 2 0 0\nforce_application average",
         as<PULinearForceAffector>([](PULinearForceAffector* a) {
             a->setForceVector(Vec3(2, 0, 0));
             a->setForceApplication(PUBaseForceAffector::FORCE_AVERAGE);
         }),
         1, at(Vec3(), Vec3(4, 0, 0)), 7.0f, 1, false, direction(Vec3(3, 0, 0))},
        {"sine force: first frame past 2 pi restarts the angle", "SineForce", "force_vector 0 10 0",
         as<PUSineForceAffector>([](PUSineForceAffector* a) { a->setForceVector(Vec3(0, 10, 0)); }), 1,
         at(Vec3(), Vec3()), 0.5f, 1, false,
         [](const Particles& ps, PUAffector* a) {
             expectVec(ps[0]->direction, Vec3(0, 5.0f * std::sin(361.5f), 0));
             EXPECT_EQ(static_cast<PUSineForceAffector*>(a)->angle, 0.0f);
         }},
        {"gravity pulls by distance, not its square", "Gravity", "gravity 2",
         as<PUGravityAffector>([](PUGravityAffector* a) { a->setGravity(2); }), 1, at(Vec3(2, 0, 0), Vec3()), 1.0f,
         1, false, direction(Vec3(-1, 0, 0))},
        {"gravity on the centre leaves the particle", "Gravity", "gravity 2",
         as<PUGravityAffector>([](PUGravityAffector* a) { a->setGravity(2); }), 1, at(Vec3(), Vec3(1, 0, 0)), 1.0f,
         1, false, direction(Vec3(1, 0, 0))},
        {"jet starts a resting particle along its initial direction", "Jet", "acceleration 2",
         as<PUJetAffector>([](PUJetAffector* a) { a->setAcceleration(new PUDynamicAttributeFixed(2)); }), 1,
         [](PUParticle3D& p, int) { p.direction = Vec3(); p.cold().initialDirection = Vec3(0, 1, 0); }, 0.5f, 1, false,
         direction(Vec3(0, 1, 0))},
        {"vortex turns position, direction and orientation", "Vortex",
         "rotation_axis 0 1 0\nrotation_speed 1.5707964",
         as<PUVortexAffector>([](PUVortexAffector* a) {
             a->setRotationVector(Vec3(0, 1, 0));
             a->setRotationSpeed(new PUDynamicAttributeFixed(1.5707964f));
         }),
         2,
         [](PUParticle3D& p, int i) {
             p.position = Vec3(1, 0, 0);
             p.direction = Vec3(1, 0, 0);
             p.frozen = i == 1;
         },
         1.0f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3(0, 0, -1));
             expectVec(ps[0]->direction, Vec3(0, 0, -1));
             EXPECT_NEAR(ps[0]->cold().orientation.y, std::sin(0.7853982f), 1e-5f);
             expectVec(ps[1]->position, Vec3(1, 0, 0)); // frozen
             EXPECT_EQ(ps[1]->cold().orientation, Quaternion());
         }},
        {"box collider: predicted crossing bounces off the nearest face", "BoxCollider", "",
         [](PUAffector*) {}, 1, at(Vec3(0, 0, 55), Vec3(0, 0, -100)), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3(0, 0, 55));
             expectVec(ps[0]->direction, Vec3(0, 0, 100));
             EXPECT_TRUE(ps[0]->hasEventFlags(PUParticle3D::EVENT_COLLIDED));
         }},
        {"box collider: a particle inside is stepped back", "BoxCollider", "bouncyness 0.5",
         as<PUBoxCollider>([](PUBoxCollider* a) { a->setBouncyness(0.5f); }), 1,
         at(Vec3(0, 0, 45), Vec3(0, 0, 100)), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3(0, 0, 35));
             expectVec(ps[0]->direction, Vec3(0, 0, -50));
         }},
        {"box collider flow with no friction stops", "BoxCollider", "collision_type flow",
         as<PUBoxCollider>([](PUBoxCollider* a) { a->setCollisionType(PUBaseCollider::COLLIDE_FLOW); }), 1,
         at(Vec3(0, 0, 45), Vec3(0, 0, 100)), 0.1f, 1, false, direction(Vec3())},
        {"inner box collider leaves particles that stay inside", "BoxCollider", "inner_collision true",
         as<PUBoxCollider>([](PUBoxCollider* a) { a->setInnerCollision(true); }), 1, at(Vec3(0, 0, 0), Vec3(0, 0, 1)),
         0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->direction, Vec3(0, 0, 1));
             EXPECT_FALSE(ps[0]->hasEventFlags(PUParticle3D::EVENT_COLLIDED));
         }},
        {"\"none\" is no collision type a script sets", "BoxCollider", "collision_type none", [](PUAffector*) {}, 1,
         at(Vec3(0, 0, 45), Vec3(0, 0, 100)), 0.1f, 1, false, direction(Vec3(0, 0, -100))},
        {"sphere collider bounce keeps the speed", "SphereCollider", "bouncyness 0.5",
         as<PUSphereCollider>([](PUSphereCollider* a) { a->setBouncyness(0.5f); }), 1,
         at(Vec3(0, 0, -105), Vec3(0, 0, 10)), 1.0f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->direction, Vec3(0, 0, -5));
             EXPECT_TRUE(ps[0]->hasEventFlags(PUParticle3D::EVENT_COLLIDED));
         }},
        {"sphere radius carries the 0.3333 factor", "SphereCollider", "", [](PUAffector*) {}, 1,
         at(Vec3(0, 0, 99.995f), Vec3()), 1.0f, 1, false,
         [](const Particles& ps, PUAffector*) { EXPECT_FALSE(ps[0]->hasEventFlags(PUParticle3D::EVENT_COLLIDED)); }},
        {"plane collider steps back and bounces", "PlaneCollider", "normal 0 1 0",
         as<PUPlaneCollider>([](PUPlaneCollider* a) { a->setNormal(Vec3(0, 1, 0)); }), 1,
         at(Vec3(0, -1, 0), Vec3(0, -5, 0)), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3(0, -0.5f, 0));
             expectVec(ps[0]->direction, Vec3(0, 5, 0));
         }},
        {"plane collider flow raises along the normal", "PlaneCollider", "normal 0 1 0\ncollision_type flow",
         as<PUPlaneCollider>([](PUPlaneCollider* a) {
             a->setNormal(Vec3(0, 1, 0));
             a->setCollisionType(PUBaseCollider::COLLIDE_FLOW);
         }),
         1, at(Vec3(0, -1, 0), Vec3(0, -5, 0)), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3(0, 0, 0));
             expectVec(ps[0]->direction, Vec3(0, -5, 0));
         }},
        {"plane with a zero normal collides everywhere", "PlaneCollider", "", [](PUAffector*) {}, 1,
         at(Vec3(3, 3, 3), Vec3(1, 0, 0)), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3(2.9f, 3, 3));
             EXPECT_TRUE(ps[0]->hasEventFlags(PUParticle3D::EVENT_COLLIDED));
         }},
        {"flock centering steers to the affector first", "FlockCentering", "", [](PUAffector*) {}, 1,
         at(Vec3(10, 0, 0), Vec3()), 0.1f, 1, false, direction(Vec3(-1, 0, 0))},
        {"flock centering then steers to the last mean", "FlockCentering", "", [](PUAffector*) {}, 2,
         [](PUParticle3D& p, int i) { p.position = Vec3(4.0f * i, 0, 0); }, 1.0f, 2, false,
         [](const Particles& ps, PUAffector* a) {
             expectVec(static_cast<PUFlockCenteringAffector*>(a)->average, Vec3(2, 0, 0));
             expectVec(ps[0]->direction, Vec3(2, 0, 0)); // -0 then +2
         }},
        {"collision avoidance only holds its radius", "CollisionAvoidance", "avoidance_radius 7",
         as<PUCollisionAvoidanceAffector>([](PUCollisionAvoidanceAffector* a) { a->setRadius(7); }), 1,
         at(Vec3(1, 2, 3), Vec3(4, 5, 6)), 1.0f, 1, false,
         [](const Particles& ps, PUAffector* a) {
             EXPECT_EQ(static_cast<PURadiusAffector*>(a)->radius, 7.0f);
             expectVec(ps[0]->direction, Vec3(4, 5, 6));
         }},
        {"velocity matching only holds its radius", "VelocityMatching", "velocity_matching_radius 9",
         as<PUVelocityMatchingAffector>([](PUVelocityMatchingAffector* a) { a->setRadius(9); }), 1,
         at(Vec3(1, 2, 3), Vec3(4, 5, 6)), 1.0f, 1, false,
         [](const Particles& ps, PUAffector* a) {
             EXPECT_EQ(static_cast<PURadiusAffector*>(a)->radius, 9.0f);
             expectVec(ps[0]->position, Vec3(1, 2, 3));
         }},
    };
    return cases;
}

const std::vector<AffectorCase>& lookCases() {
    static const std::vector<AffectorCase> cases = {
        {"colour interpolates between keys", "Colour", "time_colour 0 1 0 0 1\ntime_colour 1 0 0 1 1",
         as<PUColorAffector>([](PUColorAffector* a) {
             a->addColour(0, Vec4(1, 0, 0, 1));
             a->addColour(1, Vec4(0, 0, 1, 1));
         }),
         1, lived(2, 1), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) { expectColour(ps[0]->colour, Vec4(0.5f, 0, 0.5f, 1)); }},
        {"colour extrapolates before the first key, unclamped", "Colour",
         "time_colour 0.2 1 1 1 1\ntime_colour 1 0 0 0 0", as<PUColorAffector>([](PUColorAffector* a) {
             a->addColour(0.2f, Vec4(1, 1, 1, 1));
             a->addColour(1, Vec4(0, 0, 0, 0));
         }),
         1, lived(2, 2), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) { expectColour(ps[0]->colour, Vec4(1.25f, 1.25f, 1.25f, 1.25f)); }},
        {"colour holds the last key after it", "Colour", "time_colour 0 1 1 1 1\ntime_colour 0.5 0 1 0 1",
         as<PUColorAffector>([](PUColorAffector* a) {
             a->addColour(0, Vec4(1, 1, 1, 1));
             a->addColour(0.5f, Vec4(0, 1, 0, 1));
         }),
         1, lived(10, 2), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) { expectColour(ps[0]->colour, Vec4(0, 1, 0, 1)); }},
        {"colour multiplies the emission colour", "Colour",
         "time_colour 0.5 0.5 0.5 0.5 0.5\ncolour_operation multiply", as<PUColorAffector>([](PUColorAffector* a) {
             a->addColour(0.5f, Vec4(0.5f, 0.5f, 0.5f, 0.5f));
             a->setColourOperation(PUColorAffector::COLOUR_OP_MULTIPLY);
         }),
         1, [](PUParticle3D& p, int) { p.cold().initialColour = Vec4(1, 0.5f, 0.5f, 1); }, 0.1f, 3, false,
         [](const Particles& ps, PUAffector*) { expectColour(ps[0]->colour, Vec4(0.5f, 0.25f, 0.25f, 0.5f)); }},
        {"four colour values leave alpha at 0; a repeated key replaces", "Colour",
         "time_colour 0.5 0 1 0 1\ntime_colour 0.5 1 0 0",
         as<PUColorAffector>([](PUColorAffector* a) { a->addColour(0.5f, Vec4(1, 0, 0, 0)); }), 1, lived(1, 1), 0.1f, 1,
         false,
         [](const Particles& ps, PUAffector* a) {
             EXPECT_EQ(static_cast<PUColorAffector*>(a)->colourMap.size(), 1u);
             expectColour(ps[0]->colour, Vec4(1, 0, 0, 0));
         }},
        {"x scale alone grows the width only", "Scale", "x_scale 2",
         as<PUScaleAffector>([](PUScaleAffector* a) { a->setDynamicScaleX(new PUDynamicAttributeFixed(2)); }), 1,
         [](PUParticle3D&, int) {}, 1.0f, 1, false,
         [](const Particles& ps, PUAffector*) {
             EXPECT_FLOAT_EQ(ps[0]->width, 3.0f);
             EXPECT_FLOAT_EQ(ps[0]->height, 1.0f);
             EXPECT_FLOAT_EQ(ps[0]->depth, 1.0f);
         }},
        {"shrinking stops at the last positive size; xyz wins over x", "Scale", "xyz_scale -10\nx_scale 5",
         as<PUScaleAffector>([](PUScaleAffector* a) {
             a->setDynamicScaleXYZ(new PUDynamicAttributeFixed(-10));
             a->setDynamicScaleX(new PUDynamicAttributeFixed(5));
         }),
         1, [](PUParticle3D&, int) {}, 0.05f, 3, false,
         [](const Particles& ps, PUAffector*) {
             EXPECT_FLOAT_EQ(ps[0]->width, 0.5f);
             EXPECT_FLOAT_EQ(ps[0]->height, 0.5f);
         }},
        {"velocity scale lengthens the direction", "ScaleVelocity", "velocity_scale 5",
         as<PUScaleVelocityAffector>(
             [](PUScaleVelocityAffector* a) { a->setDynamicScaleVelocity(new PUDynamicAttributeFixed(5)); }),
         1, at(Vec3(), Vec3(0, 3, 4)), 1.0f, 1, false, direction(Vec3(0, 6, 8))},
        {"stop at flip refuses a reversal", "ScaleVelocity", "velocity_scale -100\nstop_at_flip true",
         as<PUScaleVelocityAffector>([](PUScaleVelocityAffector* a) {
             a->setDynamicScaleVelocity(new PUDynamicAttributeFixed(-100));
             a->stopAtFlip = true;
         }),
         1, at(Vec3(), Vec3(2, 0, 0)), 1.0f, 1, false, direction(Vec3(2, 0, 0))},
        {"without stop at flip the direction reverses", "ScaleVelocity", "velocity_scale -100",
         as<PUScaleVelocityAffector>(
             [](PUScaleVelocityAffector* a) { a->setDynamicScaleVelocity(new PUDynamicAttributeFixed(-100)); }),
         1, at(Vec3(), Vec3(2, 0, 0)), 1.0f, 1, false, direction(Vec3(-98, 0, 0))},
        {"velocity scale leaves a resting particle at rest", "ScaleVelocity", "velocity_scale 5",
         as<PUScaleVelocityAffector>(
             [](PUScaleVelocityAffector* a) { a->setDynamicScaleVelocity(new PUDynamicAttributeFixed(5)); }),
         1, at(Vec3(), Vec3()), 1.0f, 1, false, direction(Vec3())},
        {"geometry rotator turns by speed x dt about its axis", "GeometryRotator", "rotation_axis 0 0 1",
         as<PUGeometryRotator>([](PUGeometryRotator* a) { a->setRotationAxis(Vec3(0, 0, 1)); }), 1,
         [](PUParticle3D&, int) {}, 0.1f, 1, true,
         [](const Particles& ps, PUAffector*) {
             EXPECT_NEAR(ps[0]->cold().orientation.z, std::sin(0.5f), 1e-5f);
             EXPECT_NEAR(ps[0]->cold().orientation.w, std::cos(0.5f), 1e-5f);
         }},
        {"geometry rotator without an axis randomises each particle", "GeometryRotator", "", [](PUAffector*) {}, 1,
         [](PUParticle3D&, int) {}, 0.0f, 0, true,
         [](const Particles& ps, PUAffector*) {
             const Quaternion& q = ps[0]->cold().orientation;
             EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
             EXPECT_NE(q, Quaternion());
             EXPECT_NEAR(ps[0]->cold().rotationAxis.length(), 1.0f, 1e-5f);
         }},
        {"texture rotator wraps once past two pi", "TextureRotator", "rotation 6",
         [](PUAffector* a) { static_cast<PUTextureRotator*>(a)->setRotation(new PUDynamicAttributeFixed(6)); }, 1,
         [](PUParticle3D&, int) {}, 0.1f, 1, true,
         [](const Particles& ps, PUAffector*) { EXPECT_NEAR(ps[0]->planarRotation, 7.0f - 6.2831855f, 1e-5f); }},
        {"texture animator loops 0..3, one frame a second of a 4 s life", "TextureAnimator",
         "texture_coords_start 0\ntexture_coords_end 3\ntexture_start_random false",
         as<PUTextureAnimator>([](PUTextureAnimator* a) {
             a->setTextureCoordsEnd(3);
             a->setStartRandom(false);
         }),
         1, lived(4, 4), 1.5f, 5, true,
         [](const Particles& ps, PUAffector*) {
             EXPECT_FLOAT_EQ(ps[0]->cold().textureAnimationTimeStep, 1.0f);
             EXPECT_EQ(ps[0]->textureCoordsCurrent, 1); // 1 2 3 0 1
         }},
        {"texture animator up and down turns at both ends", "TextureAnimator",
         "texture_coords_end 3\ntexture_start_random false\ntexture_animation_type up_down",
         as<PUTextureAnimator>([](PUTextureAnimator* a) {
             a->setTextureCoordsEnd(3);
             a->setStartRandom(false);
             a->setTextureAnimationType(PUTextureAnimator::ANIMATION_UP_DOWN);
         }),
         1, lived(4, 4), 1.0f, 6, true,
         [](const Particles& ps, PUAffector*) {
             EXPECT_FLOAT_EQ(ps[0]->cold().textureAnimationTimeStep, 4.0f / 7.0f);
             EXPECT_EQ(ps[0]->textureCoordsCurrent, 0); // 1 2 3 2 1 0
             EXPECT_FALSE(ps[0]->cold().textureAnimationUp);
         }},
        {"a one-frame up and down range stays on its frame", "TextureAnimator",
         "texture_coords_start 4\ntexture_coords_end 4\ntexture_animation_type up_down",
         as<PUTextureAnimator>([](PUTextureAnimator* a) {
             a->setTextureCoordsStart(4);
             a->setTextureCoordsEnd(4);
             a->setTextureAnimationType(PUTextureAnimator::ANIMATION_UP_DOWN);
         }),
         1, lived(4, 4), 5.0f, 4, true,
         [](const Particles& ps, PUAffector*) { EXPECT_EQ(ps[0]->textureCoordsCurrent, 4); }},
        {"a shared time step moves every particle together", "TextureAnimator",
         "time_step 0.5\ntexture_coords_end 3\ntexture_start_random false",
         as<PUTextureAnimator>([](PUTextureAnimator* a) {
             a->setAnimationTimeStep(0.5f);
             a->setTextureCoordsEnd(3);
             a->setStartRandom(false);
         }),
         3, lived(100, 100), 0.3f, 4, true,
         [](const Particles& ps, PUAffector*) {
             // 0.3 0.6* 0.4 0.7* : two steps, all alike
             for (const auto& p : ps) EXPECT_EQ(p->textureCoordsCurrent, 2);
         }},
        {"align points each particle at the one before", "Align", "resize true",
         as<PUAlignAffector>([](PUAlignAffector* a) { a->setResize(true); }), 2,
         [](PUParticle3D& p, int i) { p.position = Vec3(0, 3.0f * i, 0); }, 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             EXPECT_EQ(ps[0]->cold().orientation.y, 0.0f);
             EXPECT_FLOAT_EQ(ps[0]->height, 1.0f);
             EXPECT_FLOAT_EQ(ps[1]->cold().orientation.y, -1.0f);
             EXPECT_FLOAT_EQ(ps[1]->height, 3.0f);
         }},
    };
    return cases;
}

const std::vector<AffectorCase>& movementCases() {
    static const std::vector<AffectorCase> cases = {
        {"randomiser with no deviation changes nothing", "Randomiser", "", [](PUAffector*) {}, 1,
         at(Vec3(1, 1, 1), Vec3(2, 2, 2)), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->direction, Vec3(2, 2, 2));
             expectVec(ps[0]->position, Vec3(1, 1, 1));
         }},
        {"randomiser offsets the direction within the deviation", "Randomiser", "max_deviation_x 2",
         as<PURandomiser>([](PURandomiser* a) { a->setMaxDeviationX(2); }), 50, at(Vec3(), Vec3()), 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             bool moved = false;
             for (const auto& p : ps) {
                 EXPECT_GE(p->direction.x, -2.0f);
                 EXPECT_LT(p->direction.x, 2.0f);
                 EXPECT_EQ(p->direction.y, 0.0f);
                 moved = moved || p->direction.x != 0.0f;
             }
             EXPECT_TRUE(moved);
         }},
        {"position mode leaves frozen particles", "Randomiser", "max_deviation_y 3\nuse_direction false",
         as<PURandomiser>([](PURandomiser* a) {
             a->setMaxDeviationY(3);
             a->setRandomDirection(false);
         }),
         2, [](PUParticle3D& p, int i) { p.frozen = i == 0; }, 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3());
             EXPECT_NE(ps[1]->position.y, 0.0f);
             EXPECT_LE(std::fabs(ps[1]->position.y), 3.0f);
             expectVec(ps[1]->direction, Vec3());
         }},
        {"path follower moves by the path's share of this frame", "PathFollower",
         "path_follower_point 0 0 0\npath_follower_point 0 10 0\npath_follower_point 10 10 0",
         as<PUPathFollower>([](PUPathFollower* a) {
             a->addPoint(Vec3(0, 0, 0));
             a->addPoint(Vec3(0, 10, 0));
             a->addPoint(Vec3(10, 10, 0));
         }),
         2, [](PUParticle3D& p, int) { lived(2, 1)(p, 0); }, 0.5f, 1, false,
         [](const Particles& ps, PUAffector*) {
             PUHermiteSpline path;
             path.addPoint(Vec3(0, 0, 0));
             path.addPoint(Vec3(0, 10, 0));
             path.addPoint(Vec3(10, 10, 0));
             const Vec3 step = path.interpolate(0.75f) - path.interpolate(0.5f);
             EXPECT_GT(step.length(), 1.0f);
             expectVec(ps[0]->position, step);
             expectVec(ps[1]->position, step);
         }},
        {"path follower without points leaves positions", "PathFollower", "path_follower_point 1 2", [](PUAffector*) {},
         1, [](PUParticle3D& p, int) { lived(2, 1)(p, 0); }, 0.5f, 1, false,
         [](const Particles& ps, PUAffector*) { expectVec(ps[0]->position, Vec3()); }},
        {"force field pushes along the noise slopes", "ForceField", "delta 0.1",
         as<PUForceFieldAffector>([](PUForceFieldAffector* a) { a->setDelta(0.1f); }), 3,
         [](PUParticle3D& p, int i) {
             // Inside the 500-unit box about the origin; at its lowest corner; outside it.
             p.position = i == 0 ? Vec3(-100, 50, 25) : i == 1 ? Vec3(-250, -250, -250) : Vec3(300, 0, 0);
         },
         0.01f, 1, false,
         [](const Particles& ps, PUAffector*) {
             // From tests/particle-universe/noise_values.py, in the affector's single-precision steps.
             expectVec(ps[0]->direction, Vec3(0.35199910f, 0.52747685f, 1.4175713f), 1e-5f);
             expectVec(ps[2]->direction, Vec3());
         }},
        {"the lowest corner samples lattice points only", "ForceField", "", [](PUAffector*) {}, 1,
         at(Vec3(-250, -250, -250), Vec3()), 0.01f, 1, false, direction(Vec3())},
        {"ignore flags zero a component whatever its sign", "ForceField", "delta 0.1\nignore_negative_y true",
         as<PUForceFieldAffector>([](PUForceFieldAffector* a) {
             a->setDelta(0.1f);
             a->setIgnoreNegativeY(true);
         }),
         1, at(Vec3(-100, 50, 25), Vec3()), 0.01f, 1, false, direction(Vec3(0.35199910f, 0.0f, 1.4175713f))},
        {"the matrix type exerts no force", "ForceField", "delta 0.1\nforcefield_type matrix",
         as<PUForceFieldAffector>([](PUForceFieldAffector* a) {
             a->setDelta(0.1f);
             a->setForceFieldType(PUForceField::FORCE_FIELD_MATRIX);
         }),
         1, at(Vec3(-100, 50, 25), Vec3()), 0.01f, 1, false, direction(Vec3())},
        {"a zero world size maps everything onto the corner", "ForceField", "worldsize 0 0 0",
         as<PUForceFieldAffector>([](PUForceFieldAffector* a) { a->setWorldSize(Vec3()); }), 1,
         at(Vec3(-100, 50, 25), Vec3()), 0.01f, 1, false, direction(Vec3())},
        {"particle follower pulls to 0.3333 x 3 x the minimum", "ParticleFollower", "", [](PUAffector*) {}, 2,
         [](PUParticle3D& p, int i) { p.position = Vec3(20.0f * i, 0, 0); }, 0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[0]->position, Vec3());
             expectVec(ps[1]->position, Vec3(9.999f, 0, 0));
         }},
        {"particle follower leaves particles beyond the maximum", "ParticleFollower", "max_distance 50",
         as<PUParticleFollower>([](PUParticleFollower* a) { a->setMaxDistance(50); }), 3,
         [](PUParticle3D& p, int i) {
             p.position = Vec3(i == 0 ? 0.0f : i == 1 ? 60.0f : 109.0f, 0, 0);
         },
         0.1f, 1, false,
         [](const Particles& ps, PUAffector*) {
             expectVec(ps[1]->position, Vec3(60, 0, 0));
             expectVec(ps[2]->position, Vec3(69.999f, 0, 0));
         }},
    };
    return cases;
}

void AffectorTest::runAll(const std::vector<AffectorCase>& cases) {
    for (const AffectorCase& c : cases) {
        PUAffector* made = PUAffectorRegistry::getInstance()->makeAffector(c.type);
        ASSERT_NE(made, nullptr) << c.label;
        c.configure(made);
        run(c, made, "C++");
        PUAffector* scripted = fromScript(c.type, c.script);
        ASSERT_NE(scripted, nullptr) << c.label;
        EXPECT_EQ(scripted->affectorType, c.type);
        EXPECT_EQ(scripted->name, "a");
        run(c, scripted, "script");
    }
}

TEST_F(AffectorTest, ForcesCollidersAndFlocking) { runAll(forceAndColliderCases()); }
TEST_F(AffectorTest, ColourScaleRotationAndTexture) { runAll(lookCases()); }
TEST_F(AffectorTest, RandomiserAndFollowers) { runAll(movementCases()); }

TEST_F(AffectorTest, RegistryKnowsTheTypesByExactName) {
    PUAffectorRegistry* registry = PUAffectorRegistry::getInstance();
    EXPECT_EQ(registry->makeAffector("gravity"), nullptr);
    PUAffector* gravity = registry->makeAffector("Gravity");
    ASSERT_NE(dynamic_cast<PUGravityAffector*>(gravity), nullptr);
    EXPECT_EQ(gravity->getReferenceCount(), 1u);
    EXPECT_NE(registry->translatorFor("Dummy01"), nullptr);
    EXPECT_EQ(registry->makeAffector("Dummy01"), nullptr);
    EXPECT_EQ(registry->makeAffector("Dummy02"), nullptr);
    const char* types[] = {"Align",
                           "BoxCollider",
                           "CollisionAvoidance",
                           "Colour",
                           "FlockCentering",
                           "ForceField",
                           "GeometryRotator",
                           "Gravity",
                           "InterParticleCollider",
                           "Jet",
                           "Line",
                           "LinearForce",
                           "ParticleFollower",
                           "PathFollower",
                           "PlaneCollider",
                           "Randomiser",
                           "Scale",
                           "ScaleVelocity",
                           "SineForce",
                           "SphereCollider",
                           "TextureAnimator",
                           "TextureRotator",
                           "VelocityMatching",
                           "Vortex"};
    for (const char* type : types) {
        EXPECT_NE(registry->translatorFor(type), nullptr) << type;
        EXPECT_NE(registry->makeAffector(type), nullptr) << type;
    }
}

TEST_F(AffectorTest, BaseFiltersExcludedEmittersAfterTheFirstParticleHook) {
    PULinearForceAffector* a = PULinearForceAffector::create();
    a->setForceVector(Vec3(1, 0, 0));
    a->excludeEmitter("e1");
    a->excludeEmitter("e1");
    EXPECT_EQ(a->excludedEmitters.size(), 1u);
    putest::ScriptedEmitter* e1 = putest::ScriptedEmitter::create();
    e1->name = "e1";
    putest::ScriptedEmitter* e2 = putest::ScriptedEmitter::create();
    e2->name = "e2";
    PUParticle3D p1, p2, p3;
    p1.sourceEmitter = e1;
    p2.sourceEmitter = e2;
    a->beginFrame(1.0f);
    a->applyToParticle(&p1, 1.0f, true);
    a->applyToParticle(&p2, 1.0f, false);
    a->applyToParticle(&p3, 1.0f, false);
    EXPECT_EQ(p1.direction, Vec3());
    EXPECT_EQ(p2.direction, Vec3(1, 0, 0));
    EXPECT_EQ(p3.direction, Vec3(1, 0, 0));
    // The first-particle hook runs even for an excluded first particle.
    PUParticleFollower* follower = PUParticleFollower::create();
    follower->excludeEmitter("e1");
    follower->applyToParticle(&p1, 0.1f, true);
    EXPECT_TRUE(follower->firstParticle);

    PUParticle3D q;
    q.timeFraction = 0.25f;
    const std::pair<PUAffectSpecialisation, float> factors[] = {
        {SPECIAL_TTL_INCREASE, 0.25f}, {SPECIAL_TTL_DECREASE, 0.75f}, {SPECIAL_DEFAULT, 1.0f}};
    for (const auto& f : factors) {
        a->affectSpecialisation = f.first;
        EXPECT_FLOAT_EQ(a->affectSpecialisationFactor(&q), f.second);
        EXPECT_FLOAT_EQ(a->affectSpecialisationFactor(nullptr), 1.0f);
    }
}

TEST_F(AffectorTest, DerivedPositionFollowsTheSystem) {
    PUGravityAffector* a = PUGravityAffector::create();
    a->position = Vec3(1, 2, 3);
    EXPECT_EQ(a->getDerivedPosition(), Vec3(1, 2, 3));
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    system->setPosition3D(Vec3(10, 0, 0));
    system->addAffector(a);
    a->onSystemRescaled(Vec3(2, 2, 2));
    expectVec(a->getDerivedPosition(), Vec3(12, 4, 6));
}

TEST_F(AffectorTest, CommonScriptAttributes) {
    PUAffector* a = fromScript("Gravity", "position 1 2\nenabled TRUE\naffect_specialisation SPECIAL_TTL_INCREASE\n"
                                          "exclude_emitter a b a\nmass_affector 1 2");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position, Vec3());
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->affectSpecialisation, SPECIAL_DEFAULT);
    EXPECT_EQ(a->excludedEmitters, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->getMass(), 1.0f);
    a = fromScript("Gravity", "position 1 2 3\nenabled true\naffect_specialisation special_ttl_increase\n"
                              "mass_affector 4\ngravity 3 3");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position, Vec3(1, 2, 3));
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(a->affectSpecialisation, SPECIAL_TTL_INCREASE);
    EXPECT_EQ(a->getMass(), 4.0f);
    EXPECT_EQ(static_cast<PUGravityAffector*>(a)->gravity, 1.0f); // two values: not read
    auto* technique = static_cast<PUParticleSystem3D*>(systems.back()->getChildren().at(0));
    EXPECT_EQ(technique->getAffector("a"), a);
    EXPECT_EQ(fromScript("Dummy01", "force_vector 1 1 1"), nullptr);
    EXPECT_EQ(fromScript("gravity", ""), nullptr);
}

TEST_F(AffectorTest, LineAffectorStepsAndZeroStepsDoNotHang) {
    putest::ScriptedEmitter* emitter = putest::ScriptedEmitter::create();
    emitter->counts = {3};
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    technique->setParticleQuota(10);
    technique->addEmitter(emitter);
    PULineAffector* line = PULineAffector::create();
    technique->addAffector(line);
    technique->startParticleSystem();
    technique->forceUpdate(0.01f);
    ASSERT_GT(technique->getAliveParticleCount(), 0);
    line->timeSinceLastUpdate = 0.0f;
    line->updateDue = false;
    line->beginFrame(0.25f);
    EXPECT_TRUE(line->updateDue);
    EXPECT_FLOAT_EQ(line->timeSinceLastUpdate, 0.25f - 0.1f - 0.1f);
    const float steps[] = {0.0f, -1.0f, NAN, 1e-30f};
    for (float step : steps) {
        line->setTimeStep(step);
        line->timeSinceLastUpdate = 1e6f;
        line->updateDue = false;
        line->beginFrame(0.5f);
        EXPECT_TRUE(line->updateDue) << step;
    }
    // The affector's whole frame runs without moving the first particle.
    line->setTimeStep(0.0f);
    line->setMaxDeviation(5.0f);
    line->setEnd(Vec3(0, 1, 0));
    line->setDrift(1.0f);
    for (int i = 0; i < 5; ++i) technique->forceUpdate(0.01f);
    technique->stopParticleSystem();
}

struct NoiseCase {
    double x, y, z;
    uint16_t octaves;
    double frequency, amplitude, persistence, value;
};

TEST_F(AffectorTest, NoiseMatchesTheIndependentScript) {
    // Printed by tests/particle-universe/noise_values.py.
    const NoiseCase cases[] = {
        {0.3, 0.6, 0.9, 1, 1.0, 1.0, 1.0, 0.36831246776033266},
        {1.25, 2.5, 3.75, 1, 1.0, 1.0, 1.0, 0.038363456726074219},
        {0.1, 0.2, 0.7, 2, 1.0, 1.0, 3.0, 1.0633229937061892},
        {10.5, -3.25, 0.125, 3, 0.5, 2.0, 0.5, 0.84933586222106783},
        {-0.7, 250.3, 511.9, 2, 1.0, 1.0, 1.0, 0.58608400646637793},
    };
    for (const NoiseCase& c : cases) {
        PUNoise3D noise;
        noise.initialise(c.octaves, c.frequency, c.amplitude, c.persistence);
        EXPECT_NEAR(noise.noise(c.x, c.y, c.z), c.value, 1e-12) << c.x << " " << c.y << " " << c.z;
    }
    PUNoise3D noise;
    noise.initialise(0, 1, 1, 1);
    EXPECT_EQ(noise.noise(0.3, 0.6, 0.9), 0.0);
    noise.initialise(40000, 1e300, 1, 1); // frequencies overflow: the sum stops, no huge cells
    EXPECT_TRUE(std::isfinite(noise.noise(0.3, 0.6, 0.9)));
}

TEST_F(AffectorTest, ForceFieldBoxSwingsAlongTheMovement) {
    PUForceFieldAffector* field = PUForceFieldAffector::create();
    field->setMovementFrequency(2.0f);
    field->prepareResources();
    field->onSystemStart();
    EXPECT_EQ(field->forceField.getPositionBase(), Vec3(-250, -250, -250));
    field->beginFrame(0.5f);
    expectVec(field->forceField.getPositionBase(), Vec3(250, -250, -250), 1e-2f);
    field->beginFrame(0.5f);
    expectVec(field->forceField.getPositionBase(), Vec3(-250, -250, -250), 1e-2f);
    field->beginFrame(0.5f);
    expectVec(field->forceField.getPositionBase(), Vec3(-750, -250, -250), 1e-2f);
    field->beginFrame(3.0f); // longer than a period: nothing moves
    expectVec(field->forceField.getPositionBase(), Vec3(-750, -250, -250), 1e-2f);
    field->setMovement(Vec3());
    EXPECT_FALSE(field->movementSet);
    field->setMovementFrequency(1.0f);
    EXPECT_TRUE(field->movementSet);

    PUForceFieldAffector* copy = PUForceFieldAffector::create();
    field->setDelta(0.1f);
    field->copyAttributesTo(copy);
    EXPECT_EQ(copy->forceField.calculationFactory, nullptr); // built when prepared
    copy->prepareResources();
    ASSERT_NE(copy->forceField.calculationFactory, nullptr);
    EXPECT_NE(copy->forceField.calculationFactory, field->forceField.calculationFactory);
}

TEST_F(AffectorTest, ClonesKeepTheTypeAttributes) {
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    PUSineForceAffector* sine = PUSineForceAffector::create();
    sine->affectorType = "SineForce";
    sine->setForceVector(Vec3(1, 2, 3));
    sine->setForceApplication(PUBaseForceAffector::FORCE_AVERAGE);
    sine->setMaxFrequency(4);
    sine->setMinFrequency(2);
    sine->setMass(7);
    system->addAffector(sine);
    PUSphereCollider* sphere = PUSphereCollider::create();
    sphere->affectorType = "SphereCollider";
    sphere->setFriction(0.3f);
    sphere->setBouncyness(0.2f);
    sphere->setIntersectionType(PUBaseCollider::INTERSECT_BOX);
    sphere->setCollisionType(PUBaseCollider::COLLIDE_FLOW);
    system->addAffector(sphere);
    PUParticleSystem3D* copy = system->clone();
    ASSERT_EQ(copy->getAffectors().size(), 2u);
    auto* sineCopy = dynamic_cast<PUSineForceAffector*>(copy->getAffectors()[0]);
    ASSERT_NE(sineCopy, nullptr);
    EXPECT_EQ(sineCopy->forceVector, Vec3(1, 2, 3));
    EXPECT_EQ(sineCopy->forceApplication, PUBaseForceAffector::FORCE_AVERAGE);
    EXPECT_EQ(sineCopy->frequencyMin, 2.0f);
    EXPECT_EQ(sineCopy->frequencyMax, 4.0f);
    EXPECT_EQ(sineCopy->getMass(), 1.0f); // the mass is not copied
    EXPECT_EQ(sineCopy->particleSystem, copy);
    auto* sphereCopy = dynamic_cast<PUSphereCollider*>(copy->getAffectors()[1]);
    ASSERT_NE(sphereCopy, nullptr);
    EXPECT_EQ(sphereCopy->friction, 0.3f);
    EXPECT_EQ(sphereCopy->bouncyness, 0.2f);
    EXPECT_EQ(sphereCopy->intersectionType, PUBaseCollider::INTERSECT_BOX);
    EXPECT_EQ(sphereCopy->collisionType, PUBaseCollider::COLLIDE_FLOW);
}

} // namespace
