// Fifty skinned sprites of 60 bones, each played by its own animation action: the CPU time a frame to
// sample every bone's curves, blend them into the bones and refresh the bone matrices, against a raw loop
// that samples plain key arrays by hand and chains the same matrices. Also a 257x257 height-map terrain:
// grid, chunks and index lists made from the decoded image, and height look-ups over it; and a frame of that
// terrain under a still camera, the engine's CPU side against a raw GLES2 loop drawing the same buffers.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchDirector.h"
#include "device/Image.h"
#include "mesh3d/Animate3D.h"
#include "mesh3d/Animation3D.h"
#include "mesh3d/Bundle3DData.h"
#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3D.h"
#include "mesh3d/Terrain.h"
#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"
#include "scene/actions/ActionManager.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/actions/ActionComposite.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kSprites = 50;
constexpr int kBones = 60;
constexpr int kKeys = 16;
constexpr float kLength = 2.0f;
const char* const tipName = "j59";

std::string shifted(float x) { return "[1,0,0,0,0,1,0,0,0,0,1,0," + std::to_string(x) + ",0,0,1]"; }

// One quad a bone along x, every bone the child of the one before it.
std::string chainModel() {
    std::string vertices, indices, skin, nodes;
    for (int b = 0; b < kBones; ++b) {
        for (int corner = 0; corner < 4; ++corner) {
            const int x = b + (corner & 1), y = corner >> 1;
            vertices += std::string(vertices.empty() ? "" : ",") + std::to_string(x) + "," + std::to_string(y) +
                        ",0,1,0,0,0," + std::to_string(b) + ",0,0,0";
        }
        const std::string base = std::to_string(4 * b);
        const auto at = [&](int k) { return std::to_string(4 * b + k); };
        indices +=
            std::string(b ? "," : "") + base + "," + at(1) + "," + at(3) + "," + base + "," + at(3) + "," + at(2);
        skin += std::string(b ? "," : "") + "{\"node\":\"j" + std::to_string(b) +
                "\",\"transform\":" + shifted(-static_cast<float>(b)) + "}";
    }
    for (int b = kBones - 1; b >= 0; --b) {
        nodes = "{\"id\":\"j" + std::to_string(b) + "\",\"skeleton\":" + (b ? "false" : "true") +
                ",\"transform\":" + shifted(b ? 1.0f : 0.0f) + (nodes.empty() ? "" : ",\"children\":[" + nodes + "]") +
                "}";
    }
    return "{\"version\":\"0.7\",\"meshes\":[{\"attributes\":["
           "{\"size\":3,\"type\":\"GL_FLOAT\",\"attribute\":\"VERTEX_ATTRIB_POSITION\"},"
           "{\"size\":4,\"type\":\"GL_FLOAT\",\"attribute\":\"VERTEX_ATTRIB_BLEND_WEIGHT\"},"
           "{\"size\":4,\"type\":\"GL_FLOAT\",\"attribute\":\"VERTEX_ATTRIB_BLEND_INDEX\"}],\"vertices\":[" +
           vertices + "],\"parts\":[{\"id\":\"q\",\"indices\":[" + indices +
           "]}]}],\"materials\":[{\"id\":\"m\"}],\"nodes\":[" + nodes +
           ",{\"id\":\"body\",\"skeleton\":false,\"transform\":" + shifted(0) +
           ",\"parts\":[{\"meshpartid\":\"q\",\"materialid\":\"m\",\"bones\":[" + skin + "]}]}]}";
}

// Every bone swings about z and slides along x, with its own phase.
struct Keys {
    std::vector<float> times;
    std::vector<Vec3> moves;
    std::vector<Quaternion> turns;
};

std::vector<Keys> boneKeys() {
    std::vector<Keys> all(kBones);
    for (int b = 0; b < kBones; ++b) {
        for (int k = 0; k < kKeys; ++k) {
            const float t = kLength * static_cast<float>(k) / (kKeys - 1);
            all[b].times.push_back(t);
            all[b].moves.emplace_back(1.0f + 0.1f * std::sin(t * 3.0f + static_cast<float>(b)), 0.0f, 0.0f);
            all[b].turns.emplace_back(Vec3(0, 0, 1), 0.2f * std::sin(t * 2.0f + 0.1f * static_cast<float>(b)));
        }
    }
    return all;
}

struct World {
    Director* director = nullptr;
    Scene* scene = nullptr;
    std::vector<Sprite3D*> sprites;
    Animation3D* animation = nullptr;
    std::vector<Keys> keys;
    bool ready = false;
};

World* world() {
    static World* made = [] {
        auto* w = new World;
        w->director = bench::offscreenDirector(320, 240);
        if (!w->director) return w;
        const std::string path = bench::scratchFolder("anim3d") + "/chain.z3t";
        bench::writeText(path, chainModel());
        w->keys = boneKeys();
        SkeletalAnimationData data;
        data.length = kLength;
        for (int b = 0; b < kBones; ++b) {
            const std::string name = "j" + std::to_string(b);
            for (int k = 0; k < kKeys; ++k) {
                const float t = w->keys[b].times[k] / kLength;
                data.translations[name].push_back({t, w->keys[b].moves[k]});
                data.rotations[name].push_back({t, w->keys[b].turns[k]});
            }
        }
        w->animation = new Animation3D();
        w->animation->init(data);
        w->scene = Scene::create();
        w->scene->retain();
        for (int i = 0; i < kSprites; ++i) {
            Sprite3D* sprite = Sprite3D::create(path);
            if (!sprite || !sprite->getSkeleton() || sprite->getSkeleton()->getBoneCount() != kBones) return w;
            w->scene->addChild(sprite);
            w->sprites.push_back(sprite);
        }
        std::remove(path.c_str());
        // Actions run only on nodes of the running scene.
        w->director->runWithScene(w->scene);
        w->director->mainLoop(1.0f / 60.0f);
        w->ready = true;
        return w;
    }();
    return made;
}

// One frame of the measured loops, each in a function of its own so that bench/instructions can count it.
__attribute__((noinline)) float engineAnimationFrame(World* w, ActionManager* actions,
                                                     const std::vector<Bone3D*>& tips) {
    float sum = 0.0f;
    actions->update(1.0f / 60.0f);
    for (size_t i = 0; i < w->sprites.size(); ++i) {
        w->sprites[i]->getSkeleton()->updateBoneMatrix();
        sum += tips[i]->getWorldMatrix().m[12];
    }
    return sum;
}

void EngineAnimatedSprites(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the model did not load");
        return;
    }
    ActionManager* actions = w->director->getActionManager();
    std::vector<Bone3D*> tips;
    for (size_t i = 0; i < w->sprites.size(); ++i) {
        Animate3D* action = Animate3D::create(w->animation);
        // The raw loop interpolates; the configuration's default quality would only pick the nearer keys.
        action->setQuality(Animate3DQuality::High);
        action->setSpeed(1.0f + 0.01f * static_cast<float>(i));
        w->sprites[i]->runAction(RepeatForever::create(action));
        tips.push_back(w->sprites[i]->getSkeleton()->getBoneByName(tipName));
    }
    // The actions' first steps (progress 0, nothing between keys yet) are not the steady frame measured.
    for (int frame = 0; frame < 3; ++frame) {
        actions->update(1.0f / 60.0f);
        for (Sprite3D* sprite : w->sprites) sprite->getSkeleton()->updateBoneMatrix();
    }
    float sum = 0.0f;
    for (auto _ : state) sum += engineAnimationFrame(w, actions, tips);
    // At rest the tip is one unit a bone along x: still there means nothing was animated.
    const float tip = tips[0]->getWorldMatrix().m[12];
    if (std::fabs(tip - static_cast<float>(kBones - 1)) < 1e-3f) state.SkipWithError("the bones did not move");
    state.counters["tip_x"] = tip;
    for (Sprite3D* sprite : w->sprites) sprite->stopAllActions();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    benchmark::DoNotOptimize(sum);
    state.counters["sprites"] = kSprites;
    state.counters["bones"] = kBones;
}
BENCHMARK(EngineAnimatedSprites)->Unit(benchmark::kMicrosecond);

__attribute__((noinline)) float rawAnimationFrame(World* w, std::vector<float>& clock, std::vector<Mat4>& chain) {
    float sum = 0.0f;
    for (int s = 0; s < kSprites; ++s) {
        clock[s] = std::fmod(clock[s] + (1.0f + 0.01f * static_cast<float>(s)) / 60.0f, kLength);
        const float t = clock[s];
        for (int b = 0; b < kBones; ++b) {
            const Keys& keys = w->keys[b];
            int k = 0;
            while (k + 2 < kKeys && keys.times[k + 1] <= t) ++k;
            const float f = (t - keys.times[k]) / (keys.times[k + 1] - keys.times[k]);
            const Vec3 move = keys.moves[k] + (keys.moves[k + 1] - keys.moves[k]) * f;
            Quaternion turn;
            Quaternion::slerp(keys.turns[k], keys.turns[k + 1], f, &turn);
            Mat4 local;
            Mat4::createRotation(turn, &local);
            local.m[12] = move.x;
            local.m[13] = move.y;
            local.m[14] = move.z;
            chain[b] = b ? chain[b - 1] * local : local;
        }
        sum += chain[kBones - 1].m[12];
    }
    return sum;
}

// The same keys sampled by a plain search and blend, the matrices chained into a flat array.
void RawAnimatedSprites(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the model did not load");
        return;
    }
    std::vector<float> clock(kSprites, 0.0f);
    std::vector<Mat4> chain(kBones);
    float sum = 0.0f;
    for (auto _ : state) sum += rawAnimationFrame(w, clock, chain);
    state.counters["tip_x"] = chain[kBones - 1].m[12];
    benchmark::DoNotOptimize(sum);
    state.counters["sprites"] = kSprites;
    state.counters["bones"] = kBones;
}
BENCHMARK(RawAnimatedSprites)->Unit(benchmark::kMicrosecond);

constexpr int kSide = 257;

// A 257x257 grey ramp with ridges, RGBA.
std::vector<unsigned char> rampPixels() {
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4, 0xff);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const auto grey = static_cast<unsigned char>((x + y + 40 * ((x / 16 + y / 16) & 1)) & 0xff);
            for (int c = 0; c < 3; ++c) pixels[(static_cast<size_t>(y) * kSide + x) * 4 + c] = grey;
        }
    }
    return pixels;
}

// The ramp made into chunks of 32 and then sampled at 4,096 points.
void Terrain257(benchmark::State& state) {
    const std::vector<unsigned char> pixels = rampPixels();
    float sum = 0.0f;
    for (auto _ : state) {
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSide, kSide, 8);
        auto* terrain = new Terrain();
        TerrainData description;
        description.chunkSize = Size(32, 32);
        description.mapHeight = 20.0f;
        terrain->setDescription(description, CrackFixMode::EdgeStitching);
        if (!terrain->initHeightMapImage(image)) {
            state.SkipWithError("the height map was refused");
            break;
        }
        for (int i = 0; i < 4096; ++i)
            sum += terrain->getHeight(static_cast<float>(i % 64) * 2.0f, static_cast<float>(i / 64) * 2.0f);
        terrain->release();
        image->release();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["side"] = kSide;
}
BENCHMARK(Terrain257)->Unit(benchmark::kMillisecond);

// The ramp as a drawn terrain (one detail texture, chunks of 32, stitched edges) under a perspective camera
// that stays still above its near edge, in a scene of its own.
struct TerrainWorld {
    Scene* scene = nullptr;
    Terrain* terrain = nullptr;
    Camera* camera = nullptr;
    bool ready = false;
};

TerrainWorld* terrainWorld() {
    static TerrainWorld* made = [] {
        auto* t = new TerrainWorld;
        World* w = world();
        if (!w->director) return t;
        const std::vector<unsigned char> pixels = rampPixels();
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSide, kSide, 8);
        t->terrain = new Terrain();
        TerrainData description;
        description.chunkSize = Size(32, 32);
        description.mapHeight = 20.0f;
        description.mapScale = 1.0f;
        t->terrain->setDescription(description, CrackFixMode::EdgeStitching);
        const bool accepted = t->terrain->initHeightMapImage(image);
        image->release();
        if (!accepted) return t;
        t->terrain->initTextures();
        t->terrain->initProperties();
        t->scene = Scene::create();
        t->scene->retain();
        t->camera = Camera::createPerspective(60, 320.0f / 240.0f, 1, 1000);
        t->camera->setCameraFlag(CameraFlag::USER1);
        t->camera->setDepth(1);
        t->camera->setPosition3D(Vec3(0, 60, 150));
        t->camera->lookAt(Vec3(0, 0, 0));
        t->scene->addChild(t->camera);
        t->terrain->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
        t->scene->addChild(t->terrain);
        w->director->replaceScene(t->scene);
        // The switch, then a frame that picks the levels of detail and the culled chunks.
        for (int frame = 0; frame < 3; ++frame) w->director->mainLoop(1.0f / 60.0f);
        t->ready = t->terrain->getChunkRows() == 8 && t->terrain->getChunk(0, 0)->vertexBuffer != 0;
        return t;
    }();
    return made;
}

__attribute__((noinline)) void engineTerrainFrame(Director* director) { director->mainLoop(1.0f / 60.0f); }

void EngineTerrainFrame(benchmark::State& state) {
    TerrainWorld* t = terrainWorld();
    if (!t->ready) {
        state.SkipWithError("no offscreen view or the terrain was refused");
        return;
    }
    Director* director = world()->director;
    for (auto _ : state) engineTerrainFrame(director);
    state.counters["chunks"] = t->terrain->getChunkRows() * t->terrain->getChunkColumns();
}
BENCHMARK(EngineTerrainFrame)->Unit(benchmark::kMillisecond);

struct RawTerrain {
    GLProgram* program = nullptr;
    int mvp = -1, lightDir = -1, texture = -1, hasAlpha = -1, hasLightMap = -1;
    int position = -1, texCoord = -1, normal = -1;
    unsigned int detail = 0;
    struct Chunk {
        unsigned int vertices, indices;
        int count;
    };
    std::vector<Chunk> chunks;
    Mat4 mvpMatrix;
};

__attribute__((noinline)) void rawTerrainFrame(const RawTerrain& raw, GLView* view) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    raw.program->use();
    glUniformMatrix4fv(raw.mvp, 1, GL_FALSE, raw.mvpMatrix.m);
    glUniform3f(raw.lightDir, 0, -1, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, raw.detail);
    glUniform1i(raw.texture, 0);
    glUniform1i(raw.hasAlpha, 0);
    glUniform1i(raw.hasLightMap, 0);
    for (int location : {raw.position, raw.texCoord, raw.normal})
        if (location >= 0) glEnableVertexAttribArray(static_cast<unsigned int>(location));
    for (const RawTerrain::Chunk& chunk : raw.chunks) {
        glBindBuffer(GL_ARRAY_BUFFER, chunk.vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.indices);
        glVertexAttribPointer(static_cast<unsigned int>(raw.position), 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        glVertexAttribPointer(static_cast<unsigned int>(raw.texCoord), 2, GL_FLOAT, GL_FALSE, 32,
                              reinterpret_cast<const void*>(12));
        glVertexAttribPointer(static_cast<unsigned int>(raw.normal), 3, GL_FLOAT, GL_FALSE, 32,
                              reinterpret_cast<const void*>(20));
        glDrawElements(GL_TRIANGLES, chunk.count, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    view->swapBuffers();
}

// The chunks the engine's frame drew (those its culling kept), with the index lists it chose.
void RawTerrainFrame(benchmark::State& state) {
    TerrainWorld* t = terrainWorld();
    if (!t->ready) {
        state.SkipWithError("no offscreen view or the terrain was refused");
        return;
    }
    RawTerrain raw;
    raw.program = t->terrain->getGLProgram();
    raw.mvp = raw.program->getUniformLocationForName("ZQ_MVPMatrix");
    raw.lightDir = raw.program->getUniformLocationForName("u_lightDir");
    raw.texture = raw.program->getUniformLocationForName("u_texture0");
    raw.hasAlpha = raw.program->getUniformLocationForName("u_has_alpha");
    raw.hasLightMap = raw.program->getUniformLocationForName("u_has_light_map");
    raw.position = raw.program->getAttribLocation("a_position");
    raw.texCoord = raw.program->getAttribLocation("a_texCoord");
    raw.normal = raw.program->getAttribLocation("a_normal");
    raw.detail = t->terrain->getDetailTexture(0) ? t->terrain->getDetailTexture(0)->getName() : 0;
    for (int r = 0; r < t->terrain->getChunkRows(); ++r) {
        for (int c = 0; c < t->terrain->getChunkColumns(); ++c) {
            TerrainChunk* chunk = t->terrain->getChunk(r, c);
            if (chunk->quadNode && !chunk->quadNode->needDraw) continue;
            raw.chunks.push_back({chunk->vertexBuffer, chunk->indices.buffer, chunk->indices.count});
        }
    }
    raw.mvpMatrix = t->camera->getViewProjectionMatrix() * t->terrain->getNodeToWorldTransform();
    GLView* view = world()->director->getOpenGLView();
    for (auto _ : state) rawTerrainFrame(raw, view);
    state.counters["chunks"] = static_cast<double>(raw.chunks.size());
}
BENCHMARK(RawTerrainFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
