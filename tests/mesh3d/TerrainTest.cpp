// Height-map terrains: the grid, chunks and quad tree from each pixel format, every refusal, the index
// lists of both crack modes, heights, normals and rays (also for a moved and a turned terrain), and
// frames read back with detail, alpha and light maps, culling and reuse under a still camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "kit/GLRecorder.h"
#include "kit/LogCapture.h"
#include "mesh3d/Scene64Test.h"
#include "mesh3d/Terrain.h"
#include "renderer/Texture2D.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace terraintest {

std::string map(const std::string& name) { return testkit::fixturePath("terrain/" + name); }

TerrainData rampData(const std::string& file = "ramp_33_grey.png", float chunk = 16) {
    TerrainData data(map(file), map("detail_white.png"), Size(chunk, chunk), 32.0f, 1.0f);
    return data;
}

// The height of ramp column i: the byte round(i * 255 / 32) over a map height of 32.
float rampHeight(int i) {
    const int byte = static_cast<int>(std::nearbyint(i * 255.0 / 32.0));
    return static_cast<float>(byte / 255.0 * 32.0 - 16.0);
}

class TerrainTest : public modeltest::Scene64Test {
protected:
    // Every leaf of the tree, each with the chunk it holds.
    static void leaves(TerrainQuadTree* node, std::vector<TerrainQuadTree*>& out) {
        if (!node) return;
        if (node->isLeaf) {
            out.push_back(node);
            return;
        }
        for (TerrainQuadTree* child : {node->topLeft, node->topRight, node->bottomLeft, node->bottomRight})
            leaves(child, out);
    }
};

TEST_F(TerrainTest, BuildsTheGridAndChunksFromEachPixelFormat) {
    for (const char* file : {"ramp_33_grey.png", "ramp_33_rgb.png", "ramp_33_rgba.png"}) {
        SCOPED_TRACE(file);
        Terrain* terrain = Terrain::create(rampData(file), CrackFixMode::EdgeStitching);
        ASSERT_NE(terrain, nullptr);
        EXPECT_FLOAT_EQ(terrain->getTerrainSize().width, 33);
        EXPECT_EQ(terrain->getChunkRows(), 2);
        EXPECT_EQ(terrain->getChunkColumns(), 2);
        const auto& vertices = terrain->getVertices();
        ASSERT_EQ(vertices.size(), 33u * 33u);
        EXPECT_FLOAT_EQ(vertices[0].position.x, -16);
        EXPECT_FLOAT_EQ(vertices[0].position.z, -16);
        EXPECT_FLOAT_EQ(vertices[32].position.x, 16);
        EXPECT_FLOAT_EQ(vertices[0].position.y, -16) << "byte 0";
        EXPECT_FLOAT_EQ(vertices[32].position.y, 16) << "byte 255";
        EXPECT_FLOAT_EQ(vertices[5 * 33 + 16].position.y, rampHeight(16)) << "byte 128, the first of its pixel";
        EXPECT_NEAR(rampHeight(16) / 32, 0.0020, 1e-4);
        EXPECT_FLOAT_EQ(vertices[32].texCoord.x, 32.0f / 33.0f);
        EXPECT_FLOAT_EQ(terrain->getMinHeight(), -16);
        EXPECT_FLOAT_EQ(terrain->getMaxHeight(), 16);
        EXPECT_EQ(terrain->getChunk(1, 1)->baseVertices.size(), 17u * 17u);
        EXPECT_EQ(terrain->getChunk(1, 1)->left, terrain->getChunk(1, 0));
        EXPECT_EQ(terrain->getChunk(1, 1)->back, terrain->getChunk(0, 1));
        EXPECT_EQ(terrain->getChunk(1, 1)->front, nullptr);
        EXPECT_EQ(terrain->getHeightData().size(), vertices.size());
        EXPECT_FLOAT_EQ(terrain->getHeightData()[33 + 32], 16);
    }

    // Skirts hang 8 x mapScale x ratio below the four edges.
    Terrain* skirted = Terrain::create(rampData(), CrackFixMode::Skirts);
    ASSERT_NE(skirted, nullptr);
    TerrainChunk* chunk = skirted->getChunk(0, 0);
    EXPECT_EQ(chunk->baseVertices.size(), 17u * 17u + 4u * 17u);
    const int* offsets = skirted->getSkirtOffsets();
    EXPECT_EQ(offsets[0], 289);
    EXPECT_EQ(offsets[1], 306);
    EXPECT_EQ(offsets[2], 323);
    EXPECT_EQ(offsets[3], 340);
    EXPECT_FLOAT_EQ(chunk->baseVertices[offsets[2]].position.y, chunk->baseVertices[0].position.y - 8.0f);
    EXPECT_FLOAT_EQ(chunk->aabb._min.y, -24.0f) << "the box holds the skirts";

    // A 2^n map: the last chunks repeat the map's last samples instead of reading past it.
    Terrain* even = Terrain::create(rampData("ramp_32_grey.png"), CrackFixMode::Skirts);
    ASSERT_NE(even, nullptr);
    TerrainChunk* last = even->getChunk(1, 1);
    ASSERT_EQ(last->baseVertices.size(), 17u * 17u + 4u * 17u);
    const auto& grid = even->getVertices();
    EXPECT_FLOAT_EQ(last->baseVertices[17 * 17 - 1].position.x, grid.back().position.x);
    EXPECT_FLOAT_EQ(last->baseVertices[17 * 17 - 1].position.z, grid.back().position.z);

    // Every chunk is exactly one leaf of the quad tree.
    Terrain* hill = Terrain::create(rampData("hill_65_grey.png", 8));
    ASSERT_NE(hill, nullptr);
    std::vector<TerrainQuadTree*> found;
    leaves(hill->getQuadRoot(), found);
    ASSERT_EQ(found.size(), 64u);
    for (TerrainQuadTree* leaf : found) {
        ASSERT_NE(leaf->chunk, nullptr);
        EXPECT_EQ(leaf->chunk->quadNode, leaf);
    }
    Terrain* single = Terrain::create(rampData("ramp_33_grey.png", 32));
    ASSERT_NE(single, nullptr);
    found.clear();
    leaves(single->getQuadRoot(), found);
    EXPECT_EQ(found.size(), 1u) << "one chunk, one leaf";
}

struct Refusal {
    const char* file;
    float chunk;
    const char* logged; // part of the log line, or null for none
};

TEST_F(TerrainTest, RefusesWhatTheGridCannotHold) {
    const Refusal cases[] = {
        {"refused_30_grey.png", 16, nullptr},
        {"missing.png", 16, "Terrain: cannot load"},
        {"refused_33_grey_alpha.png", 16, "format"},
        {"ramp_33_grey.png", 0, "power of two"},
        {"ramp_33_grey.png", 12, "power of two"},
        {"ramp_33_grey.png", 64, "square"},
        {"wide_65x33_grey.png", 16, "square"},
        {"flat_512_grey.png", 1, "square"},
        {"flat_129_grey.png", 128, "65,535"},
        // 32 bytes a sample: past 1025 x 1025 samples a file of a few kilobytes could ask for gigabytes.
        {"flat_1025x2049_grey.png", 16, "samples a terrain may hold"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " by " + std::to_string(c.chunk));
        Terrain* terrain = nullptr;
        const std::string out = testkit::capturedLog([&] { terrain = Terrain::create(rampData(c.file, c.chunk)); });
        EXPECT_EQ(terrain, nullptr);
        if (c.logged) {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("Terrain:"), std::string::npos) << out;
        }
    }
    // The largest chunks that fit.
    EXPECT_NE(Terrain::create(rampData("flat_129_grey.png", 64)), nullptr);

    TerrainData many = rampData();
    many.alphaMap = map("alpha_halves.png");
    many.detailMapAmount = 9;
    Terrain* terrain = nullptr;
    const std::string out = testkit::capturedLog([&] { terrain = Terrain::create(many); });
    ASSERT_NE(terrain, nullptr);
    EXPECT_NE(out.find("4 used"), std::string::npos) << out;
    EXPECT_EQ(terrain->getMaxDetailMapAmount(), 4);
    terrain->setMaxDetailMapAmount(7);
    EXPECT_EQ(terrain->getMaxDetailMapAmount(), 4) << "no more than were made";

    // A refused replacement leaves a terrain that answers and draws nothing.
    Terrain* reset = Terrain::create(rampData());
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->resetHeightMap(map("refused_30_grey.png")));
    EXPECT_EQ(reset->getQuadRoot(), nullptr);
    EXPECT_FLOAT_EQ(reset->getHeight(0, 0), 0);
    EXPECT_FLOAT_EQ(reset->getImageHeight(3, 3), 0);
    EXPECT_FALSE(reset->getIntersectionPoint(Ray(Vec3(0, 50, 0), Vec3(0, -1, 0))).length() > 0);
    Scene* scene = Scene::create();
    scene->addChild(reset);
    drawFrame(scene);
    EXPECT_TRUE(reset->resetHeightMap(map("ramp_33_grey.png")));
    EXPECT_EQ(reset->getChunkRows(), 2);
}

TEST_F(TerrainTest, SkirtIndexListsPerLevelAreShared) {
    Terrain* terrain = Terrain::create(rampData("flat_17_grey.png", 4), CrackFixMode::Skirts);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getMaxLod(), 2);
    struct Level {
        int lod;
        int indices;
    };
    // 4 x 4 cells: 32 grid and 4 x 8 skirt triangles at LOD 0; 8 + 4 x 4 at LOD 1; 2 + 4 x 2 at LOD 2.
    const Level levels[] = {{0, 192}, {1, 72}, {2, 30}};
    for (const Level& l : levels) {
        SCOPED_TRACE("LOD " + std::to_string(l.lod));
        TerrainChunk* a = terrain->getChunk(1, 1);
        TerrainChunk* b = terrain->getChunk(2, 3);
        a->currentLod = b->currentLod = l.lod;
        a->buildSkirtIndices();
        b->buildSkirtIndices();
        EXPECT_EQ(a->indices.count, l.indices);
        EXPECT_NE(a->indices.buffer, 0u);
        EXPECT_EQ(a->indices.buffer, b->indices.buffer) << "one element buffer for the level";
        for (uint16_t index : a->lodIndexLists[l.lod].empty() ? b->lodIndexLists[l.lod] : a->lodIndexLists[l.lod])
            ASSERT_LT(index, a->baseVertices.size());
    }
    EXPECT_EQ(terrain->getSkirtIndexSetSize(), 3u);
}

TEST_F(TerrainTest, StitchedIndexListsMatchCoarserNeighbours) {
    Terrain* terrain = Terrain::create(rampData("hill_65_grey.png", 8), CrackFixMode::EdgeStitching);
    ASSERT_NE(terrain, nullptr);
    TerrainChunk* left = terrain->getChunk(3, 2);
    TerrainChunk* right = terrain->getChunk(3, 4);
    TerrainChunk* back = terrain->getChunk(2, 3);
    TerrainChunk* front = terrain->getChunk(4, 3);
    struct Case {
        const char* name;
        TerrainChunk* l;
        TerrainChunk* r;
        TerrainChunk* b;
        TerrainChunk* f;
        int neighbourLod;
        int ownLod;
        int indices;
    };
    const Case cases[] = {
        {"no neighbours: the full grid", nullptr, nullptr, nullptr, nullptr, 1, 0, 384},
        {"a coarser left neighbour alone", left, nullptr, nullptr, nullptr, 1, 0, 372},
        {"coarser front and back, no sides", nullptr, nullptr, back, front, 1, 0, 360},
        {"equal neighbours all round", left, right, back, front, 0, 0, 384},
        {"LOD 3 is a single cell", left, right, back, front, 3, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainChunk* chunk = terrain->getChunk(3, 3);
        chunk->left = c.l;
        chunk->right = c.r;
        chunk->back = c.b;
        chunk->front = c.f;
        for (TerrainChunk* n : {left, right, back, front}) n->currentLod = c.neighbourLod;
        chunk->currentLod = c.ownLod;
        chunk->buildStitchedIndices();
        EXPECT_EQ(chunk->indices.count, c.indices);
        for (uint16_t index : chunk->lodIndexLists[c.ownLod]) ASSERT_LT(index, 81u);
    }
    const size_t stored = terrain->getLodIndexSetSize();
    // Another chunk with the same combination takes the stored buffer.
    TerrainChunk* other = terrain->getChunk(5, 5);
    for (TerrainChunk* n : {other->left, other->right, other->back, other->front}) n->currentLod = 3;
    other->currentLod = 3;
    other->buildStitchedIndices();
    EXPECT_EQ(terrain->getLodIndexSetSize(), stored);
    EXPECT_EQ(other->indices.buffer, terrain->getChunk(3, 3)->indices.buffer);
}

struct HeightCase {
    const char* name;
    float x, z;
    bool inside;
};

TEST_F(TerrainTest, HeightsAndNormalsUnderWorldPositions) {
    Terrain* terrain = Terrain::create(rampData());
    ASSERT_NE(terrain, nullptr);
    EXPECT_FLOAT_EQ(terrain->getImageHeight(0, 0), -16);
    EXPECT_FLOAT_EQ(terrain->getImageHeight(32, 7), 16);
    EXPECT_FLOAT_EQ(terrain->getImageHeight(-3, 1000), terrain->getImageHeight(0, 32)) << "clamped";
    EXPECT_FLOAT_EQ(terrain->getImageHeight(99, 0), 16);
    const Vec3 clampedNormal = terrain->getNormal(-5, 1000);
    const Vec3 cornerNormal = terrain->getNormal(0, 31);
    EXPECT_FLOAT_EQ(clampedNormal.x, cornerNormal.x);
    EXPECT_FLOAT_EQ(clampedNormal.y, cornerNormal.y);

    // The query grid is the vertex grid (the 33-wide map's vertex 16 at x 0): ix = x + 16, so a height is
    // the drawn triangles' height under the point.
    const HeightCase cases[] = {
        {"the first column", -16.0f, 0, true},
        {"the centre", 0, 0, true},
        {"a quarter into a cell", 3.75f, -7, true},
        {"the last column answers 0", 16.0f, 0, false},
        {"left of the map", -17, 0, false},
        {"past the far row", 0, 16.6f, false},
        {"no number", NAN, 0, false},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 normal(9, 9, 9);
        const float height = terrain->getHeight(c.x, c.z, &normal);
        if (!c.inside) {
            EXPECT_FLOAT_EQ(height, 0);
            EXPECT_FLOAT_EQ(normal.length(), 0);
            continue;
        }
        const float ix = c.x + 16.0f, iz = c.z + 16.0f;
        const int i = static_cast<int>(ix), j = static_cast<int>(iz);
        const float u = ix - i;
        EXPECT_NEAR(height, (1 - u) * rampHeight(i) + u * rampHeight(i + 1), 1e-4f);
        const Vec3 cell = terrain->getNormal(i, j);
        EXPECT_NEAR(normal.x, cell.x, 1e-6f);
        EXPECT_NEAR(normal.y, cell.y, 1e-6f);
        EXPECT_NEAR(normal.length(), 1, 1e-5f);
    }
    const float flat = terrain->getHeight(3.75f, -7);
    terrain->setPositionY(5);
    EXPECT_FLOAT_EQ(terrain->getHeight(3.75f, -7), flat) << "a lift in y changes no height";
    terrain->setScaleY(2);
    EXPECT_NEAR(terrain->getHeight(3.75f, -7), 2 * flat, 1e-4f);
    Vec3 steep, gentle;
    terrain->getHeight(3.75f, -7, &steep);
    terrain->setScaleY(1);
    terrain->getHeight(3.75f, -7, &gentle);
    EXPECT_LT(steep.y, gentle.y) << "a taller terrain has steeper normals";
    terrain->setPosition3D(Vec3(10, 0, 0));
    EXPECT_FLOAT_EQ(terrain->getHeight(13.75f, -7), flat);
}

TEST_F(TerrainTest, RaysHitTheNearestTriangleInNodeSpace) {
    Terrain* terrain = Terrain::create(rampData());
    ASSERT_NE(terrain, nullptr);
    // On the vertex grid, column j = x + 16; the ramp is plane across each cell.
    const float j = 3.25f + 16;
    const float expectedY = rampHeight(19) + (j - 19) * (rampHeight(20) - rampHeight(19));
    struct RayCase {
        const char* name;
        std::function<void()> setUp;
        Ray ray;
        bool hit;
        Vec3 point;
    };
    const RayCase cases[] = {
        {"straight down", [] {}, Ray(Vec3(3.25f, 100, 2), Vec3(0, -1, 0)), true, Vec3(3.25f, expectedY, 2)},
        {"down at a slant across two chunks", [] {}, Ray(Vec3(-20, 40, 1), Vec3(1, -1, 0)), true, Vec3(10, 10, 1)},
        {"from far away", [] {}, Ray(Vec3(-1e6f, 0.5f, 1), Vec3(1, 0, 0)), true, Vec3(0.5f, 0.5f, 1)},
        {"pointing up from above", [] {}, Ray(Vec3(3, 50, 2), Vec3(0, 1, 0)), false, Vec3()},
        {"level above the terrain", [] {}, Ray(Vec3(-40, 30, 2), Vec3(1, 0, 0)), false, Vec3()},
        {"no direction that is a number", [] {}, Ray(Vec3(3, 50, 2), Vec3(NAN, -1, 0)), false, Vec3()},
        {"a moved terrain", [&] { terrain->setPosition3D(Vec3(100, 5, 0)); },
         Ray(Vec3(103.25f, 100, 2), Vec3(0, -1, 0)), true, Vec3(103.25f, expectedY + 5, 2)},
        {"a turned terrain",
         [&] {
             terrain->setPosition3D(Vec3(0, 0, 0));
             terrain->setRotation3D(Vec3(0, 90, 0));
         },
         Ray(Vec3(2, 100, -3.25f), Vec3(0, -1, 0)), true, Vec3(2, expectedY, -3.25f)},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        Vec3 point(7, 7, 7);
        ASSERT_EQ(terrain->getIntersectionPoint(c.ray, point), c.hit);
        if (!c.hit) {
            EXPECT_FLOAT_EQ(point.x, 7) << "untouched";
            EXPECT_FLOAT_EQ(terrain->getIntersectionPoint(c.ray).length(), 0);
            continue;
        }
        const float tolerance = c.ray._direction.y == -1 ? 1e-3f : 0.3f;
        EXPECT_NEAR(point.x, c.point.x, tolerance);
        EXPECT_NEAR(point.y, c.point.y, tolerance);
        EXPECT_NEAR(point.z, c.point.z, 1e-3f);
    }
}

// ---- frames

class TerrainFrameTest : public TerrainTest {
protected:
    // A perspective camera above the near edge looking down at the terrain's centre.
    Scene* sceneWith(Terrain* terrain, Camera** cameraOut = nullptr) {
        Scene* scene = Scene::create();
        Camera* camera = Camera::createPerspective(60, 1, 0.5f, 500);
        camera->setCameraFlag(CameraFlag::USER1);
        camera->setDepth(1);
        camera->setPosition3D(Vec3(0, 14, 18));
        camera->lookAt(Vec3(0, 0, 0));
        scene->addChild(camera);
        terrain->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
        scene->addChild(terrain);
        if (cameraOut) *cameraOut = camera;
        return scene;
    }
};

TEST_F(TerrainFrameTest, DetailAlphaAndLightMapsMatchTheGolden) {
    TerrainData data(map("flat_17_grey.png"), map("detail_red.png"), Size(8, 8), 4.0f, 1.0f);
    data.alphaMap = map("alpha_halves.png");
    data.detailMaps[1] = DetailMap(map("detail_green.png"), 1.0f);
    data.detailMaps[2] = DetailMap(map("detail_blue.png"), 1.0f);
    data.detailMaps[0].size = 1.0f;
    data.detailMapAmount = 3;
    Terrain* terrain = Terrain::create(data, CrackFixMode::Skirts);
    ASSERT_NE(terrain, nullptr);
    terrain->setScale(1.5f);
    drawFrame(sceneWith(terrain));
    const testkit::RgbaImage unlit = readFrame();
    // The alpha map weighs red on the left half and green on the right.
    EXPECT_GT(at(unlit, 14, 40)[0], 200);
    EXPECT_LT(at(unlit, 14, 40)[1], 40);
    EXPECT_GT(at(unlit, 50, 40)[1], 200);
    EXPECT_LT(at(unlit, 50, 40)[0], 40);

    terrain->setLightMap(map("light_rows.png"));
    drawFrame();
    const testkit::RgbaImage frame = readFrame();
    int darker = 0;
    for (int y = 20; y < 50; ++y) darker += at(frame, 14, y)[0] + 20 < at(unlit, 14, y)[0];
    EXPECT_GT(darker, 10) << "the light map darkens part of the terrain";
    EXPECT_EQ(at(frame, 14, 40)[1], 0) << "and tints nothing";
    EXPECT_TRUE(testkit::matchesGoldenImage("terrain_alpha_light_64x64", frame, 8, 0.01));
}

TEST_F(TerrainFrameTest, AStillCameraReusesLevelsAndCulling) {
    TerrainData data(map("hill_65_grey.png"), map("detail_white.png"), Size(8, 8), 4.0f, 1.0f);
    Terrain* terrain = Terrain::create(data, CrackFixMode::EdgeStitching);
    ASSERT_NE(terrain, nullptr);
    Camera* camera = nullptr;
    Scene* scene = sceneWith(terrain, &camera);
    // Above the centre, looking along +x: the chunks on the -x side are behind the camera.
    camera->setPosition3D(Vec3(0, 10, 0));
    camera->lookAt(Vec3(12, 0, 0));
    drawFrame(scene);
    testkit::GLRecorder recorder;
    // What the rest of the frame draws, with the terrain hidden (its camera stays as it is).
    terrain->setVisible(false);
    drawFrame();
    const int others = recorder.count("glDrawElements");
    terrain->setVisible(true);
    auto terrainDraws = [&] {
        recorder.clear();
        drawFrame();
        return recorder.count("glDrawElements") - others;
    };
    const int culled = terrainDraws();
    EXPECT_GT(culled, 0);
    EXPECT_LT(culled, 64) << "chunks behind the camera are culled";
    EXPECT_EQ(recorder.count("glBufferData") + recorder.count("glBufferSubData"), 0)
        << "no level rebuilt and no vertices sent again";
    EXPECT_EQ(recorder.count("glGenBuffers"), 0);

    terrain->setIsEnableFrustumCull(false);
    EXPECT_EQ(terrainDraws(), culled) << "the culling is kept until the camera moves";
    camera->setPosition3D(Vec3(0, 10.5f, 0));
    EXPECT_EQ(terrainDraws(), 64);

    // A reload deletes the buffers it replaces.
    recorder.clear();
    terrain->reload();
    EXPECT_GE(recorder.count("glDeleteBuffers"), 64);
    EXPECT_GE(recorder.count("glDeleteTextures"), 1);
}

} // namespace terraintest
