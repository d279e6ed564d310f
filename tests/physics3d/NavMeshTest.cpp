#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include "kit/DirectorKit.h"
#include "kit/ImageCompare.h"
#include "kit/LogCapture.h"
#include "runtime/AutoreleasePool.h"
#include "physics3d-navigation/navmesh/FastLZ.h"
#include "physics3d-navigation/navmesh/NavMesh.h"
#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "physics3d-navigation/navmesh/NavMeshObstacle.h"
#include "kit/SceneRenderKit.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

std::string fixture(const std::string& name) { return testkit::fixturePath("navmesh/" + name); }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string writeTemp(const std::string& name, const std::string& content) {
    const std::string path = testkit::testOutputDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Byte offset of tile index's 8-byte header in a tile-cache file.
size_t tileOffset(const std::string& file, int index) {
    size_t at = sizeof(TileCacheFileHeader);
    for (int i = 0; i < index; ++i) {
        TileCacheFileTile tile;
        std::memcpy(&tile, file.data() + at, sizeof(tile));
        at += sizeof(tile) + static_cast<size_t>(tile.dataSize);
    }
    return at;
}

template <class T> void poke(std::string& file, size_t offset, T value) {
    std::memcpy(&file[offset], &value, sizeof(T));
}

float meshTileWidth(const std::string& file) {
    TileCacheFileHeader header;
    std::memcpy(&header, file.data(), sizeof(header));
    return std::min(header.tileWidth, header.tileHeight);
}

// Tile `index`'s first walkable cell on its layer's left edge connected in all four directions (two of them out of
// the grid), its grids compressed again.
void connectPastTheEdge(std::string& file, int index) {
    const size_t at = tileOffset(file, index);
    TileCacheFileTile tile;
    std::memcpy(&tile, file.data() + at, sizeof(tile));
    const size_t data = at + sizeof(tile);
    const int headerSize = (static_cast<int>(sizeof(dtTileCacheLayerHeader)) + 3) & ~3;
    dtTileCacheLayerHeader layer;
    std::memcpy(&layer, file.data() + data, sizeof(layer));
    const int cells = layer.width * layer.height;
    std::vector<unsigned char> grids(static_cast<size_t>(cells) * 4);
    const auto* packed = reinterpret_cast<const unsigned char*>(file.data() + data + headerSize);
    ASSERT_EQ(fastlz::decompress(packed, tile.dataSize - headerSize, grids.data(), cells * 4), cells * 3);
    int y = 0;
    while (y < layer.height && grids[static_cast<size_t>(cells + y * layer.width)] == DT_TILECACHE_NULL_AREA) ++y;
    ASSERT_LT(y, layer.height) << "a walkable cell on the left edge";
    grids[static_cast<size_t>(2 * cells + y * layer.width)] |= 0x0F;
    std::vector<unsigned char> repacked(static_cast<size_t>(cells) * 4 + 64);
    const int size = fastlz::compress(grids.data(), cells * 3, repacked.data(), static_cast<int>(repacked.size()));
    ASSERT_GT(size, 0);
    file.replace(data + headerSize, static_cast<size_t>(tile.dataSize - headerSize),
                 reinterpret_cast<const char*>(repacked.data()), static_cast<size_t>(size));
    poke<int32_t>(file, at + 4, headerSize + size);
}

float distance2D(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavMeshFileTest : public testkit::DirectorTest {};

TEST_F(NavMeshFileTest, TheBakedFloorLoadsWithItsCrowdCacheAndQuery) {
    NavMesh* mesh = NavMesh::create(fixture("floor_pillar.bin"), fixture("floor_pillar.gset"));
    ASSERT_NE(mesh, nullptr);
    TileCacheFileHeader header;
    const std::string file = readAll(fixture("floor_pillar.bin"));
    std::memcpy(&header, file.data(), sizeof(header));
    EXPECT_GE(header.numTiles, 9);
    EXPECT_EQ(mesh->getLoadedTileCount(), header.numTiles);
    EXPECT_NE(mesh->getCrowd(), nullptr);
    EXPECT_NE(mesh->getTileCache(), nullptr);
    EXPECT_NE(mesh->getNavMeshQuery(), nullptr);
    EXPECT_EQ(mesh->getAgents().size(), 128u);
    EXPECT_EQ(mesh->getObstacles().size(), static_cast<size_t>(header.maxObstacles));
    EXPECT_EQ(mesh->getGeometry()->linkCount, 0);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// Each damaged copy of the baked floor: refused, or loaded with fewer tiles, and never a read past it.
TEST_F(NavMeshFileTest, DamagedTileCacheFiles) {
    const std::string good = readAll(fixture("floor_pillar.bin"));
    ASSERT_GT(good.size(), sizeof(TileCacheFileHeader));
    TileCacheFileHeader header;
    std::memcpy(&header, good.data(), sizeof(header));
    const int all = header.numTiles;
    ASSERT_GE(all, 6);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        int tiles; // -1: no mesh
    };
    const Case cases[] = {
        {"magic in the other byte order", [](std::string& f) { std::memcpy(&f[0], "TSET", 4); }, -1},
        {"version 2", [](std::string& f) { poke<int32_t>(f, 4, 2); }, -1},
        {"shorter than its header", [](std::string& f) { f.resize(91); }, -1},
        {"negative tile count", [](std::string& f) { poke<int32_t>(f, 8, -3); }, -1},
        {"walkable radius not a number", [](std::string& f) { poke<float>(f, 72, std::nanf("")); }, -1},
        {"negative walkable radius", [](std::string& f) { poke<float>(f, 72, -0.6f); }, -1},
        {"zero cell size", [](std::string& f) { poke<float>(f, 52, 0.0f); }, -1},
        {"a walkable radius of 9 mesh tiles", [](std::string& f) { poke<float>(f, 72, 9.0f * meshTileWidth(f)); }, -1},
        {"mesh tiles a thousandth of the walkable radius",
         [](std::string& f) {
             float radius = 0;
             std::memcpy(&radius, &f[72], sizeof(radius));
             poke<float>(f, 24, radius / 1000.0f);
         },
         -1},
        {"a billion mesh tiles", [](std::string& f) { poke<int32_t>(f, 32, 1 << 30); }, -1},
        {"a billion cache tiles", [](std::string& f) { poke<int32_t>(f, 84, 1 << 30); }, -1},
        {"a million obstacles", [](std::string& f) { poke<int32_t>(f, 88, 1 << 20); }, -1},
        {"tiles 1000 cells wide", [](std::string& f) { poke<int32_t>(f, 60, 1000); }, -1},
        {"the sixth tile header zeroed",
         [](std::string& f) { std::memset(&f[tileOffset(f, 5)], 0, sizeof(TileCacheFileTile)); }, 5},
        {"the third tile running past the end",
         [](std::string& f) { poke<int32_t>(f, tileOffset(f, 2) + 4, static_cast<int32_t>(f.size())); }, 2},
        {"cut inside the fourth tile", [](std::string& f) { f.resize(tileOffset(f, 3) + 20); }, 3},
        {"cut inside the fourth tile's header", [](std::string& f) { f.resize(tileOffset(f, 3) + 5); }, 3},
        {"more tiles declared than present", [all](std::string& f) { poke<int32_t>(f, 8, all + 10); }, all},
        {"fewer tiles declared", [](std::string& f) { poke<int32_t>(f, 8, 4); }, 4},
        {"a tile smaller than a layer header",
         [](std::string& f) {
             // Tile 0 shrinks to 12 bytes; the rest of its data is skipped as a tile of its own size.
             const size_t at = tileOffset(f, 0);
             TileCacheFileTile tile;
             std::memcpy(&tile, &f[at], sizeof(tile));
             f.erase(at + 8 + 12, static_cast<size_t>(tile.dataSize) - 12);
             poke<int32_t>(f, at + 4, 12);
         },
         all - 1},
        {"a tile's data zeroed",
         [](std::string& f) {
             const size_t at = tileOffset(f, 1);
             TileCacheFileTile tile;
             std::memcpy(&tile, &f[at], sizeof(tile));
             std::memset(&f[at + 8], 0, static_cast<size_t>(tile.dataSize));
         },
         all - 1},
        {"a tile's compressed bytes damaged",
         [](std::string& f) {
             const size_t at = tileOffset(f, 1) + 8 + 48; // past the 44-byte layer header
             for (size_t i = 0; i < 16; ++i) f[at + i] = static_cast<char>(0xE0 | (i & 31));
         },
         all - 1},
        {"a layer's connection leaving its grid", [](std::string& f) { connectPastTheEdge(f, 1); }, all - 1},
        {"a layer's usable area past its width",
         [](std::string& f) {
             // The layer header's maxx byte (after magic, version, tx, ty, tlayer, bounds, hmin, hmax,
             // width, height, minx).
             const size_t at = tileOffset(f, 1) + 8 + 4 * 5 + 24 + 4 + 3;
             f[at] = static_cast<char>(0xFF);
         },
         all - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = good;
        c.damage(damaged);
        const std::string path = writeTemp("damaged.bin", damaged);
        NavMesh* mesh = nullptr;
        const std::string logged =
            testkit::capturedLog([&] { mesh = NavMesh::create(path, fixture("floor_pillar.gset")); });
        if (c.tiles < 0) {
            EXPECT_EQ(mesh, nullptr);
            EXPECT_NE(logged.find("NavMesh: "), std::string::npos) << "a refused file is logged";
        } else {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->getLoadedTileCount(), c.tiles);
            mesh->update(1.0f / 60.0f);
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(NavMesh::create(fixture("missing.bin"), fixture("floor_pillar.gset")), nullptr);
    EXPECT_EQ(NavMesh::create(fixture("floor_pillar.bin"), fixture("missing.gset")), nullptr);
}

TEST_F(NavMeshFileTest, TheGeometryFileGivesItsLinkLines) {
    struct Case {
        const char* name;
        std::string text;
        int links;
    };
    std::string many;
    for (int i = 0; i < 300; ++i) many += "c 0 0 0  1 0 1 0.5 1 0 1\n";
    std::string longLine = "c 1 2 3  4 5 6 0.5 1 0 1 " + std::string(2000, '9') + "\n";
    const Case cases[] = {
        {"blank lines and other letters", "v 1 2 3\n\n\r\nc 0 0 0  1 0 1 0.5 1 0 1\r\nf 1 2 3\n# c comment\n", 1},
        {"tab-indented", "\t \tc 0 0 0  1 0 1 0.5 1 0 1\n", 1},
        {"past 256 links", many, 256},
        {"missing values", "c 1 2\n", 1},
        {"a value that is not a number", "c nan 0 0  1 0 1 0.5 1 0 1\nc 0 0 0  inf 0 0 1 1 0 1\n", 0},
        {"a line longer than 511 characters", longLine, 1},
        {"no link at all", "v 0 0 0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemp("links.gset", c.text);
        NavMesh* mesh = nullptr;
        testkit::capturedLog([&] { mesh = NavMesh::create(fixture("floor_pillar.bin"), path); });
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getGeometry()->linkCount, c.links);
        mesh->update(1.0f / 60.0f);
    }
    NavMesh* mesh = NavMesh::create(fixture("floor_pillar.bin"), writeTemp("one.gset", cases[0].text));
    const NavMeshGeometryData& g = *mesh->getGeometry();
    EXPECT_EQ(g.linkVertices[3], 1.0f);
    EXPECT_EQ(g.linkVertices[5], 1.0f);
    EXPECT_EQ(g.linkRadii[0], 0.5f);
    EXPECT_EQ(g.linkDirections[0] & 1, 1);
    EXPECT_EQ(g.linkAreas[0], 0);
    EXPECT_EQ(g.linkFlags[0], 1);
    NavMesh* partial = NavMesh::create(fixture("floor_pillar.bin"), writeTemp("part.gset", "c 1 2\n"));
    EXPECT_EQ(partial->getGeometry()->linkVertices[1], 2.0f);
    EXPECT_EQ(partial->getGeometry()->linkVertices[2], 0.0f) << "missing values are 0";
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// ---- agents and obstacles in a running scene

class NavMeshAgentTest : public testkit::DirectorTest {
protected:
    void load(const std::string& level) { loadFiles(fixture(level + ".bin"), fixture(level + ".gset")); }
    void loadFiles(const std::string& tiles, const std::string& geometry) {
        mesh = NavMesh::create(tiles, geometry);
        ASSERT_NE(mesh, nullptr);
        scene = Scene::create();
        scene->retain();
        scene->setNavMesh(mesh);
        scene->onEnter();
    }
    void TearDown() override {
        if (scene) {
            scene->onExit();
            scene->release();
        }
        testkit::DirectorTest::TearDown();
    }
    NavMeshAgent* walker(const Vec3& at, Node** node = nullptr, Node* parent = nullptr) {
        Node* n = Node::create();
        n->setPosition3D(at);
        NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters());
        n->addComponent(agent);
        (parent ? parent : scene)->addChild(n);
        if (node) *node = n;
        return agent;
    }
    // Frames until done() or the budget is spent; the frames used.
    int frames(int budget, const std::function<bool()>& done = nullptr) {
        for (int i = 0; i < budget; ++i) {
            scene->stepPhysicsAndNavigation(1.0f / 60.0f);
            if (done && done()) return i + 1;
        }
        return budget;
    }
    static int budgetFor(float distance, float speed) {
        // The path's length over the speed, with room for turns, acceleration and detours.
        return static_cast<int>(distance / speed * 60.0f * 2.0f) + 60;
    }

    NavMesh* mesh = nullptr;
    Scene* scene = nullptr;
};

TEST_F(NavMeshAgentTest, DefaultParametersAndTheComponentName) {
    const NavMeshAgentParameters p;
    EXPECT_FLOAT_EQ(p.radius, 0.6f);
    EXPECT_FLOAT_EQ(p.height, 2.0f);
    EXPECT_FLOAT_EQ(p.maxAcceleration, 8.0f);
    EXPECT_FLOAT_EQ(p.maxSpeed, 3.5f);
    EXPECT_FLOAT_EQ(p.collisionQueryRange, 7.2f);
    EXPECT_FLOAT_EQ(p.pathOptimizationRange, 18.0f);
    EXPECT_FLOAT_EQ(p.separationWeight, 2.0f);
    EXPECT_EQ(p.updateFlags, 27);
    EXPECT_EQ(p.obstacleAvoidanceType, 3);
    EXPECT_EQ(p.queryFilterType, 0);
    EXPECT_EQ(NavMeshAgent::getNavMeshAgentComponentName(), "___NavMeshAgentComponent___");
    EXPECT_EQ(NavMeshObstacle::getNavMeshObstacleComponentName(), "___NavMeshObstacleComponent___");
    NavMeshAgent* loose = NavMeshAgent::create(p);
    EXPECT_EQ(loose->getName(), "___NavMeshAgentComponent___");
    EXPECT_EQ(loose->getVelocity(), Vec3());
    EXPECT_FALSE(loose->isOnOffMeshLink());
    loose->completeOffMeshLink(); // nothing without a crowd
    EXPECT_EQ(loose->getCurrentOffMeshLinkData().endPosition, Vec3());
}

// The crowd walks every grid cell an agent's radius and query range cover (its cells are a few of the file's
// walkable radii wide), the tile cache every tile an obstacle's circle covers: these frames used to run for
// hours.
TEST_F(NavMeshAgentTest, HugeAgentsAndObstaclesAndTinyFileSizesEndTheirFrames) {
    struct Case {
        const char* name;
        float fileRadius, fileCellSize; // 0: as baked
        float radius, queryRange, obstacleRadius;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"a file radius of a billionth", 1e-9f, 0.0f, 0.6f, 7.2f, 0.5f},
        {"a file cell size of a ten-millionth", 0.0f, 1.2e-7f, 0.6f, 7.2f, 0.5f},
        {"an agent and an obstacle a million wide", 0.0f, 0.0f, 1e6f, 1e8f, 1e6f},
        {"sizes not numbers", 0.0f, 0.0f, nan, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = readAll(fixture("floor_pillar.bin"));
        if (c.fileRadius > 0.0f) poke<float>(file, 72, c.fileRadius);
        if (c.fileCellSize > 0.0f) poke<float>(file, 52, c.fileCellSize);
        loadFiles(writeTemp("radius.bin", file), fixture("floor_pillar.gset"));
        NavMeshAgentParameters p;
        p.radius = c.radius;
        p.collisionQueryRange = c.queryRange;
        Node* node = Node::create();
        node->setPosition3D(Vec3(-6, 0, 0));
        NavMeshAgent* agent = NavMeshAgent::create(p);
        node->addComponent(agent);
        Node* block = Node::create();
        block->setPosition3D(Vec3(0, 0, 0));
        NavMeshObstacle* obstacle = NavMeshObstacle::create(c.obstacleRadius, 1.0f);
        block->addComponent(obstacle);
        scene->addChild(node);
        scene->addChild(block);
        ASSERT_GE(agent->getAgentID(), 0);
        agent->move(Vec3(6, 0, 0));
        frames(3);
        // The script's own values stand; only what the crowd is given is capped.
        if (std::isnan(c.radius)) {
            EXPECT_TRUE(std::isnan(agent->getRadius()));
        } else {
            EXPECT_EQ(agent->getRadius(), c.radius);
            EXPECT_EQ(obstacle->getRadius(), c.obstacleRadius);
        }
        scene->onExit();
        scene->release();
        scene = nullptr;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A value that is no number (or a radius of 0, which the crowd divides by), set by a script, must not reach
// the crowd: there it spreads to the positions of the agent and of every neighbour that avoids it.
TEST_F(NavMeshAgentTest, ValuesThatAreNoNumbersNeverReachTheCrowd) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* name;
        void (*spoil)(NavMeshAgentParameters&, float);
        float value;
        bool stands; // the spoilt agent never walks
    };
    const Case cases[] = {
        {"speed", [](NavMeshAgentParameters& p, float v) { p.maxSpeed = v; }, nan, true},
        {"infinite speed", [](NavMeshAgentParameters& p, float v) { p.maxSpeed = v; }, inf, true},
        {"acceleration", [](NavMeshAgentParameters& p, float v) { p.maxAcceleration = v; }, nan, true},
        {"radius", [](NavMeshAgentParameters& p, float v) { p.radius = v; }, nan, false},
        {"zero radius", [](NavMeshAgentParameters& p, float v) { p.radius = v; }, 0.0f, false},
        {"height", [](NavMeshAgentParameters& p, float v) { p.height = v; }, nan, false},
        {"query range", [](NavMeshAgentParameters& p, float v) { p.collisionQueryRange = v; }, nan, false},
        {"path optimisation range", [](NavMeshAgentParameters& p, float v) { p.pathOptimizationRange = v; }, nan,
         false},
        {"separation weight",
         [](NavMeshAgentParameters& p, float v) {
             p.separationWeight = v;
             p.updateFlags |= DT_CROWD_SEPARATION;
         },
         nan, false},
        {"node position", nullptr, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load("floor_pillar");
        NavMeshAgentParameters p;
        if (c.spoil) c.spoil(p, c.value);
        Node* node = Node::create();
        const Vec3 start(-6, 0, -6);
        node->setPosition3D(start);
        NavMeshAgent* spoilt = NavMeshAgent::create(p);
        node->addComponent(spoilt);
        scene->addChild(node);
        // A neighbour walking beside it, near enough to avoid it.
        Node* other = nullptr;
        NavMeshAgent* neighbour = walker(Vec3(-6, 0, -4.5f), &other);
        ASSERT_GE(spoilt->getAgentID(), 0);
        ASSERT_GE(neighbour->getAgentID(), 0);
        spoilt->move(Vec3(6, 0, -8));
        const Vec3 target(6, 0, -4.5f);
        neighbour->move(target);
        frames(20);
        if (!c.spoil) node->setPosition3D(Vec3(nan, nan, nan));
        frames(budgetFor(12.0f * 1.3f, 3.5f), [&] { return distance2D(other->getPosition3D(), target) < 0.3f; });
        dtCrowd* crowd = mesh->getCrowd();
        for (const NavMeshAgent* agent : {spoilt, neighbour}) {
            const dtCrowdAgent* a = crowd->getAgent(agent->getAgentID());
            EXPECT_TRUE(finite3(a->npos) && finite3(a->vel) && finite3(a->dvel)) << "agent " << agent->getAgentID();
        }
        EXPECT_LT(distance2D(other->getPosition3D(), target), 0.3f);
        if (c.stands) {
            EXPECT_LT(distance2D(node->getPosition3D(), start), 0.01f);
        }
        scene->onExit();
        scene->release();
        scene = nullptr;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(NavMeshAgentTest, AnAgentWalksAroundThePillarToItsTarget) {
    load("floor_pillar");
    Node* node = nullptr;
    NavMeshAgent* agent = walker(Vec3(-6, 0, 0), &node);
    ASSERT_GE(agent->getAgentID(), 0);
    const Vec3 target(6, 0, 0);
    float lastTime = 0.0f;
    int calls = 0;
    agent->move(target, [&](NavMeshAgent* a, float t) {
        EXPECT_EQ(a, agent);
        lastTime = t;
        ++calls;
    });
    float nearestToPillar = 100.0f;
    const int used = frames(budgetFor(12.0f * 1.3f, 3.5f), [&] {
        nearestToPillar =
            std::min(nearestToPillar, std::max(std::fabs(node->getPosition3D().x), std::fabs(node->getPosition3D().z)));
        return distance2D(node->getPosition3D(), target) < 0.3f;
    });
    EXPECT_LT(distance2D(node->getPosition3D(), target), 0.3f) << "frames used: " << used;
    // The pillar's half width is 1: the agent's centre stays at least about a radius outside it.
    EXPECT_GT(nearestToPillar, 1.0f + 0.4f);
    EXPECT_GT(calls, 10);
    EXPECT_NEAR(lastTime, (calls - 1) / 60.0f, 0.02f) << "the time since the move began";
    EXPECT_EQ(agent->getCurrentVelocity(), agent->getVelocity());
}

TEST_F(NavMeshAgentTest, AnAgentWalksAroundAnObstaclePlacedOnItsLine) {
    load("floor_pillar");
    Node* block = Node::create();
    block->setPosition3D(Vec3(0, 0, 6));
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.5f, 2.0f);
    block->addComponent(obstacle);
    scene->addChild(block);
    ASSERT_NE(obstacle->getObstacleID(), NavMeshObstacle::kNoObstacle);
    frames(10); // the tile cache carves it in
    const dtTileCacheObstacle* placed = mesh->getTileCache()->getObstacleByRef(obstacle->getObstacleID());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->state, DT_OBSTACLE_PROCESSED);

    Node* node = nullptr;
    NavMeshAgent* agent = walker(Vec3(-6, 0, 6), &node);
    const Vec3 target(6, 0, 6);
    agent->move(target);
    float nearest = 100.0f;
    frames(budgetFor(12.0f * 1.3f, 3.5f), [&] {
        nearest = std::min(nearest, distance2D(node->getPosition3D(), Vec3(0, 0, 6)));
        return distance2D(node->getPosition3D(), target) < 0.3f;
    });
    EXPECT_LT(distance2D(node->getPosition3D(), target), 0.3f);
    EXPECT_GT(nearest, 1.5f);
}

TEST_F(NavMeshAgentTest, AnAgentCrossesTheLinkBetweenThePlatforms) {
    load("platforms");
    ASSERT_EQ(mesh->getGeometry()->linkCount, 1);
    Node* node = nullptr;
    NavMeshAgent* agent = walker(Vec3(-6, 0, 0), &node);
    const Vec3 target(6, 0, 0);
    bool sawLink = false;
    agent->move(target, [&](NavMeshAgent* a, float) { sawLink = sawLink || a->isOnOffMeshLink(); });
    frames(budgetFor(12.0f * 1.5f, 3.5f), [&] { return distance2D(node->getPosition3D(), target) < 0.3f; });
    EXPECT_LT(distance2D(node->getPosition3D(), target), 0.3f);
    EXPECT_TRUE(sawLink);
}

TEST_F(NavMeshAgentTest, WithoutAutoTraverseTheAgentStaysOnTheLinkUntilCompleted) {
    load("platforms");
    Node* node = nullptr;
    NavMeshAgent* agent = walker(Vec3(-6, 0, 0), &node);
    const Vec3 target(6, 0, 0);
    agent->move(target, [](NavMeshAgent* a, float) {
        if (a->isOnOffMeshLink()) a->setAutoTraverseOffMeshLink(false);
    });
    frames(budgetFor(6.0f, 3.5f), [&] { return agent->isOnOffMeshLink(); });
    ASSERT_TRUE(agent->isOnOffMeshLink());
    const OffMeshLinkData link = agent->getCurrentOffMeshLinkData();
    EXPECT_NEAR(link.startPosition.x, -3.0f, 0.35f);
    EXPECT_NEAR(link.endPosition.x, 3.0f, 0.35f);
    frames(2); // the callback turns auto-traverse off
    const Vec3 held = node->getPosition3D();
    frames(180);
    EXPECT_TRUE(agent->isOnOffMeshLink()) << "held on the link";
    EXPECT_EQ(node->getPosition3D(), held);
    EXPECT_LT(node->getPosition3D().x, -2.0f);

    // A move asked for while on the link waits for the link to be completed.
    const Vec3 further(8, 0, 2);
    agent->move(further, nullptr);
    frames(10);
    EXPECT_TRUE(agent->isOnOffMeshLink());
    EXPECT_EQ(node->getPosition3D(), held);

    agent->completeOffMeshLink();
    frames(budgetFor(8.0f, 3.5f), [&] { return distance2D(node->getPosition3D(), further) < 0.3f; });
    EXPECT_FALSE(agent->isOnOffMeshLink());
    EXPECT_LT(distance2D(node->getPosition3D(), further), 0.3f);
}

TEST_F(NavMeshAgentTest, SlotsAreReusedAndAnAgentIsListedOnce) {
    load("floor_pillar");
    NavMeshAgent* first = walker(Vec3(-6, 0, -6));
    EXPECT_EQ(mesh->getAgents()[0], first);
    mesh->addNavMeshAgent(first);
    EXPECT_EQ(std::count(mesh->getAgents().begin(), mesh->getAgents().end(), first), 1);
    mesh->removeNavMeshAgent(first);
    EXPECT_EQ(first->getAgentID(), -1);
    EXPECT_EQ(first->getCrowd(), nullptr);
    NavMeshAgent* second = walker(Vec3(-6, 0, 6));
    EXPECT_EQ(mesh->getAgents()[0], second) << "slot 0 again";
    // A node that leaves takes its agent out of the crowd.
    second->getOwner()->removeFromParent();
    EXPECT_EQ(mesh->getAgents()[0], nullptr);
    EXPECT_EQ(mesh->getCrowd()->getAgent(0)->active, false);
}

TEST_F(NavMeshAgentTest, PauseResumeAndSyncFlags) {
    load("floor_pillar");
    Node* node = nullptr;
    NavMeshAgent* agent = walker(Vec3(-6, 0, -6), &node);
    EXPECT_EQ(agent->getState(), 1);
    agent->resume();
    EXPECT_EQ(agent->getState(), 1);
    agent->pause();
    EXPECT_EQ(agent->getState(), 0);
    agent->stop();
    EXPECT_EQ(agent->getState(), 0);
    agent->resume();
    EXPECT_EQ(agent->getState(), 1);

    // Agent to node cleared: the crowd moves, the node stays.
    agent->setSyncFlag(NavMeshAgent::AGENT_SYNC_NODE_TO_AGENT);
    agent->move(Vec3(6, 0, -6));
    frames(30);
    EXPECT_EQ(node->getPosition3D(), Vec3(-6, 0, -6));
    const dtCrowdAgent* crowdAgent = mesh->getCrowd()->getAgent(agent->getAgentID());
    // The node's position overrides the crowd's before each update, so it never gets far.
    EXPECT_LT(std::fabs(crowdAgent->npos[0] + 6.0f), 0.2f);

    agent->setSyncFlag(NavMeshAgent::AGENT_SYNC_AGENT_TO_NODE);
    frames(30);
    EXPECT_GT(node->getPosition3D().x, -5.0f);
}

TEST_F(NavMeshAgentTest, AgentsFollowInTheirParentsSpaceAndTurnAlongTheirVelocity) {
    load("floor_pillar");
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(2, 0, 0));
    scene->addChild(parent);
    Node* node = nullptr;
    NavMeshAgent* agent = walker(Vec3(-8, 0, -6), &node, parent); // world (-6, 0, -6)
    const dtCrowdAgent* crowdAgent = mesh->getCrowd()->getAgent(agent->getAgentID());
    EXPECT_NEAR(crowdAgent->npos[0], -6.0f, 0.01f);
    agent->move(Vec3(6, 0, -6));
    frames(40);
    EXPECT_NEAR(node->getPosition3D().x, crowdAgent->npos[0] - 2.0f, 1e-4f);
    // Walking along +x, the node's forward axis (+z) is turned onto +x.
    Vec3 forward;
    Mat4 rotation;
    Mat4::createRotation(node->getRotationQuat(), &rotation);
    rotation.transformVector(Vec3(0, 0, 1), &forward);
    EXPECT_GT(forward.x, 0.9f);
}

TEST_F(NavMeshAgentTest, ObstaclesFollowTheirNodesAndNodesTheirObstacles) {
    load("floor_pillar");
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(10, 0, 0));
    scene->addChild(parent);
    Node* node = Node::create();
    node->setPosition3D(Vec3(-4, 0, 5)); // world (6, 0, 5)
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.0f, 2.0f);
    node->addComponent(obstacle);
    parent->addChild(node);
    const dtObstacleRef first = obstacle->getObstacleID();
    ASSERT_NE(first, NavMeshObstacle::kNoObstacle);
    frames(3);
    EXPECT_EQ(obstacle->getObstacleID(), first) << "a node that stays keeps its obstacle";
    node->setPosition3D(Vec3(-3.5f, 0, 5));
    frames(1);
    EXPECT_NE(obstacle->getObstacleID(), first) << "a node moved along x re-places it";
    const dtTileCacheObstacle* placed = mesh->getTileCache()->getObstacleByRef(obstacle->getObstacleID());
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->cylinder.pos[0], 6.5f);

    obstacle->setSyncFlag(NavMeshObstacle::OBSTACLE_SYNC_OBSTACLE_TO_NODE);
    const dtObstacleRef kept = obstacle->getObstacleID();
    node->setPosition3D(Vec3(0, 0, 0));
    frames(1);
    EXPECT_EQ(obstacle->getObstacleID(), kept);
    EXPECT_EQ(node->getPosition3D(), Vec3(-3.5f, 0, 5)) << "put back where the obstacle is, in the parent's space";

    node->removeFromParent();
    EXPECT_EQ(obstacle->getTileCache(), nullptr);
    EXPECT_EQ(obstacle->getObstacleID(), NavMeshObstacle::kNoObstacle);
}

TEST_F(NavMeshAgentTest, AMeshFreedBeforeItsComponentsLetsThemGo) {
    NavMesh* own = NavMesh::create(fixture("floor_pillar.bin"), fixture("floor_pillar.gset"));
    own->retain();
    Node* node = Node::create();
    node->retain();
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters());
    node->addComponent(agent);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1, 1);
    node->addComponent(obstacle);
    own->addNavMeshAgent(agent);
    own->addNavMeshObstacle(obstacle);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    own->release();
    EXPECT_EQ(agent->getCrowd(), nullptr);
    EXPECT_EQ(obstacle->getTileCache(), nullptr);
    agent->syncToAgent(); // no crowd to reach: nothing
    obstacle->syncToObstacle();
    node->release();
}

// ---- the debug draw's recording

// With a director, as a nav mesh is always made.
class NavMeshDebugDrawTest : public testkit::DirectorTest {};

TEST_F(NavMeshDebugDrawTest, PrimitivesAreRecordedAsDetourDrawsThem) {
    NavMeshDebugDraw draw;
    draw.vertex(1, 2, 3, 0xFFFFFFFFu); // outside begin and end: dropped
    EXPECT_TRUE(draw.getVertices().empty());
    draw.begin(DU_DRAW_LINES, 3.0f);
    draw.vertex(0, 0, 0, 0x80FF0000u);
    draw.begin(DU_DRAW_TRIS); // ignored while a line primitive is open
    const float p[3] = {1, 1, 1};
    draw.vertex(p, 0x80FF0000u);
    const float uv[2] = {0, 0};
    draw.vertex(p, 0x80FF0000u, uv); // textured vertices are dropped
    draw.end();
    draw.depthMask(false);
    draw.begin(DU_DRAW_QUADS);
    draw.vertex(0, 0, 0, 0);
    draw.end();
    draw.begin(DU_DRAW_POINTS);
    draw.end();
    ASSERT_EQ(draw.getPrimitives().size(), 3u);
    const NavDebugPrimitive& lines = draw.getPrimitives()[0];
    EXPECT_EQ(lines.type, 1u);
    EXPECT_EQ(lines.start, 0u);
    EXPECT_EQ(lines.end, 2u);
    EXPECT_EQ(lines.size, 3.0f);
    EXPECT_TRUE(lines.depthMask);
    EXPECT_EQ(draw.getPrimitives()[1].type, 0u) << "quads are kept but never drawn";
    EXPECT_FALSE(draw.getPrimitives()[1].depthMask);
    const DebugVertex& v = draw.getVertices()[1];
    EXPECT_EQ(v.r, 0.0f);
    EXPECT_EQ(v.g, 0.0f);
    EXPECT_EQ(v.b, 1.0f);
    EXPECT_NEAR(v.a, 0.502f, 0.001f);
    draw.begin(DU_DRAW_LINES);
    draw.clear();
    EXPECT_TRUE(draw.getPrimitives().empty());
    EXPECT_TRUE(draw.isPrimitiveOpen()) << "an open primitive stays open";
}

} // namespace

namespace {

const testkit::DesignSize kNavDesign64{"D64", 64, 64, 1.0f};

class NavMeshFrameTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = kNavDesign64;
        testkit::SceneRenderTest::SetUp();
    }
};

TEST_F(NavMeshFrameTest, TheDebugDrawShowsTheMeshTheLinkAndAnAgent) {
    NavMesh* mesh = NavMesh::create(fixture("platforms.bin"), fixture("platforms.gset"));
    ASSERT_NE(mesh, nullptr);
    Scene* scene = Scene::create();
    scene->setNavMesh(mesh);
    Camera* camera = Camera::createPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    camera->setPosition3D(Vec3(0, 16, 10));
    camera->lookAt(Vec3(0, 0, 0));
    camera->setCameraFlag(CameraFlag::USER1);
    scene->addChild(camera);
    scene->setNavMeshDebugCamera(camera);
    Node* node = Node::create();
    node->setPosition3D(Vec3(-6, 0, 0));
    node->addComponent(NavMeshAgent::create(NavMeshAgentParameters()));
    scene->addChild(node);

    drawFrame(scene);
    EXPECT_TRUE(mesh->getDebugDraw().getPrimitives().empty()) << "nothing is drawn while it is off";
    mesh->setDebugDrawEnable(true);
    drawFrame();
    EXPECT_FALSE(mesh->getDebugDraw().getPrimitives().empty());
    const testkit::RgbaImage frame = readFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("navmesh_debug_platforms_64x64", frame, 8, 0.01));
}

} // namespace
