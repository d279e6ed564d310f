#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "device/FileUtils.h"
#include "extensions/particle-universe/PUBehaviour.h"
#include "extensions/particle-universe/PUMeshSurfaceEmitter.h"
#include "extensions/particle-universe/PUModelRender.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUSlaveEmitter.h"
#include "kit/DirectorKit.h"
#include "kit/ImageCompare.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/RandomSource.h"

using namespace talvik2d;

namespace {

using Key = std::tuple<float, float, float>;
Key keyOf(const Vec3& v) { return Key(v.x, v.y, v.z); }

std::vector<PUParticle3D*> activeOf(PUParticleSystem3D* t) {
    std::vector<PUParticle3D*> out;
    for (Particle3D* p : t->getParticlePool().active()) out.push_back(static_cast<PUParticle3D*>(p));
    return out;
}

class ScriptedSystems : public testkit::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        std::srand(77);
        RandomSource::getEngine().seed(77);
    }
    void TearDown() override {
        for (PUParticleSystem3D* s : systems) s->release();
        DirectorTest::TearDown();
    }
    PUParticleSystem3D* load(const std::string& body) {
        static int n = 0;
        const std::string path = testkit::testOutputDir() + "/pu_slave_mesh_" + std::to_string(++n) + ".pu";
        std::ofstream(path) << "system s {\n" << body << "\n}\n";
        PUParticleSystem3D* system = PUParticleSystem3D::create(path);
        if (system) {
            system->retain();
            systems.push_back(system);
        }
        return system;
    }
    static PUParticleSystem3D* technique(PUParticleSystem3D* system, size_t i) {
        return static_cast<PUParticleSystem3D*>(system->getChildren().at(i));
    }
    // Starts the system, prepares every technique, then steps each in child order.
    static void run(PUParticleSystem3D* system, int frames, float dt) {
        system->startParticleSystem();
        for (Node* child : system->getChildren()) static_cast<PUParticleSystem3D*>(child)->ensurePrepared();
        for (int i = 0; i < frames; ++i)
            for (Node* child : system->getChildren()) static_cast<PUParticleSystem3D*>(child)->forceUpdate(dt);
    }
    std::vector<PUParticleSystem3D*> systems;
};

const char* kMasterAndSlave = "technique master {\n visual_particle_quota 100\n"
                              " emitter Box a {\n  emission_rate 10\n  time_to_live 100\n  velocity 5\n"
                              "  box_width 100\n  box_height 100\n  box_depth 100\n  direction 0 1 0\n }\n"
                              " emitter Point b {\n  emission_rate %B%\n  time_to_live 100\n  velocity 3\n"
                              "  position 500 0 0\n }\n}\n"
                              "technique follower {\n visual_particle_quota 100\n"
                              " emitter Slave f {\n  master_technique_name master\n  time_to_live 100\n"
                              "  %SLAVE%\n }\n}\n";

std::string script(const std::string& bRate, const std::string& slaveLines) {
    std::string s = kMasterAndSlave;
    s.replace(s.find("%B%"), 3, bRate);
    s.replace(s.find("%SLAVE%"), 7, slaveLines);
    return s;
}

TEST_F(ScriptedSystems, SlaveParticlesStartWhereTheirMastersStarted) {
    PUParticleSystem3D* system = load(script("0", "velocity 1"));
    ASSERT_NE(system, nullptr);
    auto* slave = dynamic_cast<PUSlaveEmitter*>(technique(system, 1)->getEmitters().at(0));
    ASSERT_NE(slave, nullptr);
    run(system, 10, 0.1f);
    const auto masters = activeOf(technique(system, 0));
    const auto slaves = activeOf(technique(system, 1));
    ASSERT_GE(masters.size(), 9u);
    ASSERT_EQ(slaves.size(), masters.size());
    std::map<Key, Vec3> masterStarts;
    for (PUParticle3D* m : masters) masterStarts[keyOf(m->cold().initialPosition)] = m->direction;
    EXPECT_EQ(masterStarts.size(), masters.size()); // the box spreads them
    for (PUParticle3D* s : slaves) {
        auto found = masterStarts.find(keyOf(s->cold().initialPosition));
        ASSERT_NE(found, masterStarts.end());
        // Velocity 1: the slave starts with its master's velocity.
        EXPECT_EQ(s->direction, found->second);
    }
    EXPECT_EQ(slave->getListenedTechnique(), technique(system, 0));
}

TEST_F(ScriptedSystems, DefaultSlaveVelocityIsAHundredTimesTheMasters) {
    PUParticleSystem3D* system = load(script("0", ""));
    ASSERT_NE(system, nullptr);
    run(system, 3, 0.1f);
    const auto masters = activeOf(technique(system, 0));
    const auto slaves = activeOf(technique(system, 1));
    ASSERT_FALSE(masters.empty());
    ASSERT_EQ(slaves.size(), masters.size());
    EXPECT_NEAR(masters[0]->direction.length(), 5.0f, 1e-5f);
    EXPECT_NEAR(slaves[0]->direction.length(), 500.0f, 1e-2f);
}

TEST_F(ScriptedSystems, MasterEmitterNameFilters) {
    PUParticleSystem3D* system = load(script("20", "velocity 1\n  master_emitter_name b"));
    ASSERT_NE(system, nullptr);
    run(system, 10, 0.1f);
    int fromB = 0;
    for (PUParticle3D* m : activeOf(technique(system, 0)))
        if (m->sourceEmitter->name == "b") ++fromB;
    ASSERT_GE(fromB, 19);
    const auto slaves = activeOf(technique(system, 1));
    EXPECT_EQ(static_cast<int>(slaves.size()), fromB);
    for (PUParticle3D* s : slaves) EXPECT_EQ(s->cold().initialPosition, Vec3(500, 0, 0));
}

TEST_F(ScriptedSystems, ASlaveEmitsNothingByItsRate) {
    PUParticleSystem3D* system =
        load("technique follower {\n emitter Slave f {\n  master_technique_name nobody\n  emission_rate 50\n }\n}");
    ASSERT_NE(system, nullptr);
    run(system, 10, 0.1f);
    EXPECT_EQ(technique(system, 0)->getAliveParticleCount(), 0);
    auto* slave = static_cast<PUSlaveEmitter*>(technique(system, 0)->getEmitters().at(0));
    EXPECT_EQ(slave->getListenedTechnique(), nullptr);
    EXPECT_FALSE(slave->isEnabled());
}

TEST_F(ScriptedSystems, RestartsRegisterOnce) {
    PUParticleSystem3D* system = load(script("0", "velocity 1"));
    ASSERT_NE(system, nullptr);
    PUParticleSystem3D* master = technique(system, 0);
    for (int start = 0; start < 3; ++start) {
        run(system, 5, 0.1f);
        EXPECT_EQ(master->getListenerCount(), 1u);
        EXPECT_EQ(activeOf(technique(system, 1)).size(), activeOf(master).size());
        system->stopParticleSystem();
        for (Node* child : system->getChildren()) static_cast<PUParticleSystem3D*>(child)->haltParticleSystem();
    }
}

TEST_F(ScriptedSystems, ADestroyedCloneLeavesNoListener) {
    PUParticleSystem3D* system = load(script("0", "velocity 1"));
    ASSERT_NE(system, nullptr);
    PUParticleSystem3D* master = technique(system, 0);
    run(system, 1, 0.1f);
    ASSERT_EQ(master->getListenerCount(), 1u);
    {
        PUParticleSystem3D* copy = technique(system, 1)->clone();
        copy->setName("copy");
        system->addChild(copy);
        run(system, 1, 0.1f); // the copy's slave listens too
        EXPECT_EQ(master->getListenerCount(), 2u);
        // The copy goes while its slave is disabled, so no release runs for it.
        system->removeChild(copy, true);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(master->getListenerCount(), 1u);
    const size_t before = activeOf(technique(system, 1)).size();
    for (int i = 0; i < 5; ++i) master->forceUpdate(0.1f); // would call the dead copy's listener
    EXPECT_GT(activeOf(technique(system, 1)).size(), before);
}

TEST_F(ScriptedSystems, ASlaveAfterItsMasterHearsTheFirstFrame) {
    // No technique is prepared before the first step: the slave's comes after its master's.
    PUParticleSystem3D* system = load(script("0", "velocity 1"));
    ASSERT_NE(system, nullptr);
    system->startParticleSystem();
    PUParticleSystem3D* master = technique(system, 0);
    PUParticleSystem3D* follower = technique(system, 1);
    master->forceUpdate(0.5f);
    ASSERT_EQ(activeOf(master).size(), 5u);
    follower->forceUpdate(0.5f);
    EXPECT_EQ(activeOf(follower).size(), 5u);
    for (int i = 0; i < 5; ++i)
        for (PUParticleSystem3D* t : {master, follower}) t->forceUpdate(0.1f);
    EXPECT_EQ(activeOf(follower).size(), activeOf(master).size());
    EXPECT_EQ(master->getListenerCount(), 1u);
}

TEST_F(ScriptedSystems, RemovingTheMasterTechniqueLeavesSlavesInPlace) {
    std::string text = script("0", "velocity 1");
    const std::string follower = "technique follower {";
    text.replace(text.find(follower), follower.size(), follower + "\n behaviour Slave {\n }");
    PUParticleSystem3D* system = load(text);
    ASSERT_NE(system, nullptr);
    run(system, 5, 0.1f);
    PUParticleSystem3D* slaveTechnique = technique(system, 1);
    const auto slaves = activeOf(slaveTechnique);
    ASSERT_FALSE(slaves.empty());
    auto bound = [&] {
        int n = 0;
        for (PUParticle3D* p : slaves)
            for (PUBehaviour* b : p->behaviours())
                if (b->behaviourType == "Slave" && static_cast<PUSlaveBehaviour*>(b)->masterParticle) ++n;
        return n;
    };
    ASSERT_EQ(bound(), static_cast<int>(slaves.size()));
    // Game code takes the master technique out alone; nothing else holds it.
    system->removeChild(technique(system, 0), true);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(system->getChildrenCount(), 1);
    EXPECT_EQ(bound(), 0);
    std::vector<Vec3> before;
    for (PUParticle3D* p : slaves) before.push_back(p->position);
    slaveTechnique->forceUpdate(0.1f); // would read the freed master records
    for (size_t i = 0; i < slaves.size(); ++i)
        EXPECT_NEAR(slaves[i]->position.distance(before[i]), 0.5f, 1e-3f); // their own velocity of 5
    EXPECT_EQ(static_cast<PUSlaveEmitter*>(slaveTechnique->getEmitters().at(0))->getListenedTechnique(), nullptr);
}

TEST_F(ScriptedSystems, ASlaveOfItsOwnTechniqueDoesNotTriggerItself) {
    PUParticleSystem3D* system = load("technique t {\n visual_particle_quota 200\n"
                                      " emitter Point p {\n  emission_rate 10\n  time_to_live 100\n }\n"
                                      " emitter Slave f {\n  master_technique_name t\n  time_to_live 100\n }\n}");
    ASSERT_NE(system, nullptr);
    run(system, 10, 0.1f);
    int fromPoint = 0, fromSlave = 0;
    for (PUParticle3D* p : activeOf(technique(system, 0))) (p->sourceEmitter->name == "p" ? fromPoint : fromSlave)++;
    EXPECT_GE(fromPoint, 9);
    EXPECT_EQ(fromSlave, fromPoint);
}

TEST_F(ScriptedSystems, EntityRenderersTakeTheirLastMeshName) {
    PUParticleSystem3D* system =
        load("technique a {\n renderer Entity {\n  mesh_name first.obj\n  mesh_name models/rock.obj\n"
             "  mesh_name two words\n }\n}\ntechnique b {\n renderer Entity {\n }\n}");
    ASSERT_NE(system, nullptr);
    auto* model = dynamic_cast<PUParticle3DModelRender*>(technique(system, 0)->getPURender());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getModelFile(), "models/rock.z3b");
    EXPECT_TRUE(model->rotatesWithNode());
    EXPECT_EQ(technique(system, 1)->getPURender(), nullptr); // no mesh name, no render
}

// A triangle in the z = 0 plane whose three edges carry their own normals, so the normal shows the edge used.
PUSurfaceTriangle taggedTriangle() {
    PUSurfaceTriangle t;
    t.corner1 = Vec3(0, 0, 0);
    t.corner2 = Vec3(10, 0, 0);
    t.corner3 = Vec3(0, 10, 0);
    t.faceNormal = Vec3(0, 0, 1);
    t.area = 50;
    t.cornerNormal1 = Vec3(-1, 0, 0);
    t.cornerNormal2 = Vec3(0, -1, 0);
    t.cornerNormal3 = Vec3(0, 0, -1);
    t.edgeNormal1 = Vec3(0, -1, 0);            // corner 2 to corner 1: y = 0
    t.edgeNormal2 = Vec3(0.7071f, 0.7071f, 0); // corner 3 to corner 2: x + y = 10
    t.edgeNormal3 = Vec3(-1, 0, 0);            // corner 1 to corner 3: x = 0
    return t;
}

TEST(SurfaceTriangles, NormalsAreAveragedOverSharedCornersAndEdges) {
    const float nan = std::nanf("");
    // Two faces folded a quarter turn along the x axis, a flat one, one that is no number, two loose corners.
    const std::vector<Vec3> corners = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 0),
                                       Vec3(0, 0, 1), Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2), Vec3(nan, 0, 0),
                                       Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(5, 5, 5), Vec3(6, 6, 6)};
    const auto triangles = puSurfaceTriangles(corners);
    ASSERT_EQ(triangles.size(), 2u);
    const PUSurfaceTriangle& floor = triangles[0];
    const PUSurfaceTriangle& wall = triangles[1];
    EXPECT_FLOAT_EQ(floor.area, 0.5f);
    EXPECT_EQ(floor.faceNormal, Vec3(0, 0, 1));
    EXPECT_EQ(wall.faceNormal, Vec3(0, 1, 0));
    const float h = std::sqrt(0.5f);
    auto near = [](const Vec3& a, const Vec3& b) { return (a - b).length() < 1e-5f; };
    EXPECT_TRUE(near(floor.edgeNormal1, Vec3(0, h, h))); // the fold: both faces
    EXPECT_TRUE(near(wall.edgeNormal1, Vec3(0, h, h)));
    EXPECT_TRUE(near(floor.edgeNormal2, Vec3(0, 0, 1))); // the floor's own edges
    EXPECT_TRUE(near(floor.cornerNormal1, Vec3(0, h, h)));
    EXPECT_TRUE(near(floor.cornerNormal3, Vec3(0, 0, 1)));
    EXPECT_TRUE(near(wall.cornerNormal3, Vec3(0, 1, 0)));
}

class MeshSurfaceTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        std::srand(99);
        system = PUParticleSystem3D::create();
        system->setParticleQuota(3000);
    }
    std::vector<PUParticle3D*> emit(PUMeshSurfaceEmitter* e, unsigned int n) {
        e->setParticleVelocity(new PUDynamicAttributeFixed(1.0f));
        // The default angle (20) would turn automatic directions away from the normals.
        e->setParticleAngle(new PUDynamicAttributeFixed(0.0f));
        system->addEmitter(e);
        system->startParticleSystem();
        system->ensurePrepared();
        system->emitNow(e, n);
        return activeOf(system);
    }
    PUParticleSystem3D* system = nullptr;
};

TEST_F(MeshSurfaceTest, EdgeDistributionPlacesOnEdgesAlongTheirNormals) {
    auto* e = PUMeshSurfaceEmitter::create();
    e->setDistribution(PU_MSD_EDGE);
    e->setTriangles({taggedTriangle()});
    e->setAutoDirection(true);
    std::map<int, int> perEdge;
    for (PUParticle3D* p : emit(e, 600)) {
        const Vec3& at = p->position;
        ASSERT_EQ(at.z, 0.0f);
        const Vec3& d = p->direction;
        if (d == Vec3(0, -1, 0)) {
            EXPECT_EQ(at.y, 0.0f);
            ++perEdge[1];
        } else if (d == Vec3(-1, 0, 0)) {
            EXPECT_EQ(at.x, 0.0f);
            ++perEdge[3];
        } else {
            EXPECT_EQ(d, Vec3(0.7071f, 0.7071f, 0));
            EXPECT_NEAR(at.x + at.y, 10.0f, 1e-4f);
            ++perEdge[2];
        }
        EXPECT_GE(std::min(at.x, at.y), 0.0f);
    }
    for (int edge = 1; edge <= 3; ++edge) EXPECT_GT(perEdge[edge], 150) << edge;
}

TEST_F(MeshSurfaceTest, VertexDistributionUsesCornersAndTheirNormals) {
    auto* e = PUMeshSurfaceEmitter::create();
    e->setDistribution(PU_MSD_VERTEX);
    e->setTriangles({taggedTriangle()});
    e->setAutoDirection(true);
    std::set<Key> corners;
    for (PUParticle3D* p : emit(e, 300)) {
        corners.insert(keyOf(p->position));
        const Vec3 expected = p->position == Vec3(0, 0, 0)    ? Vec3(-1, 0, 0)
                              : p->position == Vec3(10, 0, 0) ? Vec3(0, -1, 0)
                                                              : Vec3(0, 0, -1);
        EXPECT_EQ(p->direction, expected);
    }
    EXPECT_EQ(corners, (std::set<Key>{Key(0, 0, 0), Key(10, 0, 0), Key(0, 10, 0)}));
}

TEST_F(MeshSurfaceTest, HomogeneousFavoursTheFirstTriangles) {
    std::vector<PUSurfaceTriangle> five;
    for (int i = 0; i < 5; ++i) {
        PUSurfaceTriangle t = taggedTriangle();
        for (Vec3* c : {&t.corner1, &t.corner2, &t.corner3}) c->z = static_cast<float>(i);
        five.push_back(t);
    }
    PUTriangleSet set(five, PU_MSD_HOMOGENEOUS);
    std::vector<int> picked(5, 0);
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) ++picked.at(set.pickTriangle());
    // Index g: below 1 in about 68 draws of 100, 4 only for g >= 4.
    EXPECT_NEAR(picked[0] / static_cast<double>(draws), 0.6827, 0.015);
    EXPECT_NEAR(picked[1] / static_cast<double>(draws), 0.2718, 0.015);
    EXPECT_LT(picked[4], 10);
    // Points stay inside their triangle (the plane of z = index).
    auto* e = PUMeshSurfaceEmitter::create();
    e->setTriangles(five);
    for (PUParticle3D* p : emit(e, 500)) {
        EXPECT_NEAR(p->position.z, std::round(p->position.z), 1e-5f);
        EXPECT_GE(p->position.x, 0.0f);
        EXPECT_GE(p->position.y, 0.0f);
        EXPECT_LE(p->position.x + p->position.y, 10.0001f);
    }
}

TEST_F(MeshSurfaceTest, SecondHeterogeneousDrawsEvenlyAndNeverTheLast) {
    PUTriangleSet set(std::vector<PUSurfaceTriangle>(5, taggedTriangle()), PU_MSD_HETEROGENEOUS_2);
    std::vector<int> picked(5, 0);
    for (int i = 0; i < 20000; ++i) ++picked.at(set.pickTriangle());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(picked[i], 5000, 300) << i;
    EXPECT_EQ(picked[4], 0);
}

TEST_F(MeshSurfaceTest, TrianglesOfAModelFile) {
    FileUtils::getInstance()->addSearchPath(testkit::fixturePath("models/"));
    for (const char* model : {"cube.obj", "cube_v07.z3b"}) {
        SCOPED_TRACE(model);
        auto* e = PUMeshSurfaceEmitter::create();
        e->setMeshName(model, true);
        ASSERT_NE(e->getTriangleSet(), nullptr);
        const auto& triangles = e->getTriangleSet()->triangles;
        ASSERT_EQ(triangles.size(), 12u);
        float area = 0;
        for (const PUSurfaceTriangle& t : triangles) area += t.area;
        EXPECT_NEAR(area, 6.0f, 1e-4f);
    }
    // Edge normals of the cube: a face's inner diagonal belongs to that face alone; its outer edges lean
    // half way to the neighbouring face.
    auto* e = PUMeshSurfaceEmitter::create();
    e->setMeshName("cube.obj", true);
    e->setAutoDirection(true);
    e->setDistribution(PU_MSD_HOMOGENEOUS);
    system->setPosition3D(Vec3(100, 0, 0));
    for (PUParticle3D* p : emit(e, 400)) {
        const Vec3 local = p->position - Vec3(100, 0, 0);
        const float biggest = std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)});
        ASSERT_NEAR(biggest, 0.5f, 1e-5f); // on the surface
        // Along the outward normal of the face it lies on.
        EXPECT_NEAR(p->direction.x, std::fabs(local.x) == biggest ? local.x * 2 : 0.0f, 1e-5f);
        EXPECT_NEAR(p->direction.y, std::fabs(local.y) == biggest ? local.y * 2 : 0.0f, 1e-5f);
    }
}

TEST_F(MeshSurfaceTest, ScriptWordsAndAModelThatCannotBeRead) {
    const std::string path = testkit::testOutputDir() + "/pu_mesh_surface.pu";
    std::ofstream(path) << "system s {\n technique t {\n  emitter MeshSurface m {\n   mesh_name missing_model.obj\n"
                           "   mesh_surface_distribution edge\n   mesh_surface_distribution vertex\n"
                           "   mesh_surface_scale 2 3 4\n   position 3 4 5\n   emission_rate 10\n  }\n }\n}\n";
    PUParticleSystem3D* loaded = PUParticleSystem3D::create(path);
    ASSERT_NE(loaded, nullptr);
    auto* t = static_cast<PUParticleSystem3D*>(loaded->getChildren().at(0));
    auto* e = dynamic_cast<PUMeshSurfaceEmitter*>(t->getEmitters().at(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->distribution, PU_MSD_EDGE); // "vertex" is no script word
    EXPECT_EQ(e->meshScale, Vec3(2, 3, 4));
    ASSERT_NE(e->getTriangleSet(), nullptr);
    EXPECT_TRUE(e->getTriangleSet()->triangles.empty());
    loaded->startParticleSystem();
    t->forceUpdate(0.5f);
    const auto particles = activeOf(t);
    ASSERT_GE(particles.size(), 4u);
    for (PUParticle3D* p : particles) EXPECT_EQ(p->cold().initialPosition, Vec3(3, 4, 5)); // at the emitter
    // Without a mesh name there is no set, and no particle is asked for.
    auto* bare = PUMeshSurfaceEmitter::create();
    bare->setEmissionRate(new PUDynamicAttributeFixed(100));
    EXPECT_EQ(bare->requestedParticleCount(1.0f), 0u);
}

} // namespace
