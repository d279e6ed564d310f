// 100 instances of one skinned model of 60 bones drawn every frame on the offscreen view: the engine's
// main-thread CPU time a frame (bone matrices, palettes, materials, commands and their GL calls), against a
// raw GLES2 loop that computes the same bone chains, uploads the same palettes and draws the same buffers.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchDirector.h"
#include "mesh3d/Mesh.h"
#include "mesh3d/MeshSkin.h"
#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3D.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kInstances = 100;
constexpr int kBones = 60;

std::string matrix(float tx) { return "[1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(tx) + ",0,0,1]"; }

// A strip of 60 segments, each vertex column on its own bone of a chain.
std::string modelText() {
    std::string vertices, indices, bones, chain;
    for (int c = 0; c <= kBones; ++c) {
        const int bone = c < kBones ? c : kBones - 1;
        for (int r = 0; r < 2; ++r) {
            if (!vertices.empty()) vertices += ",";
            vertices += std::to_string(c) + "," + std::to_string(r) + ",0, 0,0,1, " + std::to_string(c / 60.0) + "," +
                        std::to_string(r) + ", 1,0,0,0, " + std::to_string(bone) + ",0,0,0";
        }
    }
    for (int c = 0; c < kBones; ++c) {
        const int a = 2 * c;
        indices += std::string(c ? "," : "") + std::to_string(a) + "," + std::to_string(a + 2) + "," +
                   std::to_string(a + 3) + "," + std::to_string(a) + "," + std::to_string(a + 3) + "," +
                   std::to_string(a + 1);
        bones += std::string(c ? "," : "") + "{\"node\": \"b" + std::to_string(c) +
                 "\", \"transform\": " + matrix(-static_cast<float>(c)) + "}";
    }
    for (int b = kBones - 1; b >= 0; --b) {
        const std::string children = chain.empty() ? "" : ", \"children\": [" + chain + "]";
        chain = "{\"id\": \"b" + std::to_string(b) + "\", \"skeleton\": " + (b == 0 ? "true" : "false") +
                ", \"transform\": " + matrix(b == 0 ? 0.0f : 1.0f) + children + "}";
    }
    return "{\"version\": \"0.7\", \"meshes\": [{\"attributes\": ["
           "{\"size\": 3, \"type\": \"GL_FLOAT\", \"attribute\": \"VERTEX_ATTRIB_POSITION\"},"
           "{\"size\": 3, \"type\": \"GL_FLOAT\", \"attribute\": \"VERTEX_ATTRIB_NORMAL\"},"
           "{\"size\": 2, \"type\": \"GL_FLOAT\", \"attribute\": \"VERTEX_ATTRIB_TEX_COORD\"},"
           "{\"size\": 4, \"type\": \"GL_FLOAT\", \"attribute\": \"VERTEX_ATTRIB_BLEND_WEIGHT\"},"
           "{\"size\": 4, \"type\": \"GL_FLOAT\", \"attribute\": \"VERTEX_ATTRIB_BLEND_INDEX\"}],"
           "\"vertices\": [" +
           vertices + "], \"parts\": [{\"id\": \"p\", \"indices\": [" + indices +
           "]}]}],"
           "\"materials\": [{\"id\": \"m\"}], \"nodes\": [" +
           chain + ", {\"id\": \"strip\", \"skeleton\": false, \"transform\": " + matrix(0) +
           ", \"parts\": [{\"meshpartid\": \"p\", \"materialid\": \"m\", \"bones\": [" + bones + "]}]}]}";
}

struct World {
    Director* director = nullptr;
    std::vector<Sprite3D*> sprites;
    bool ready = false;
};

World* world() {
    static World* made = [] {
        auto* w = new World;
        w->director = bench::offscreenDirector(960, 640);
        if (!w->director) return w;
        const std::string path = bench::scratchFolder("model3d") + "/model.z3t";
        bench::writeText(path, modelText());
        Scene* scene = Scene::create();
        for (int i = 0; i < kInstances; ++i) {
            Sprite3D* sprite = Sprite3D::create(path);
            if (!sprite || !sprite->getMesh() || !sprite->getMesh()->getSkin()) return w;
            sprite->setPosition3D(Vec3(40.0f + 9 * (i % 10), 60.0f + 50 * (i / 10), 0));
            sprite->setScale(1.5f);
            scene->addChild(sprite);
            w->sprites.push_back(sprite);
        }
        w->director->runWithScene(scene);
        w->director->mainLoop(1.0f / 60.0f);
        w->ready = true;
        return w;
    }();
    return made;
}

// Every bone turned a little each frame, as an animation would leave it.
void poseBones(World* w, int frame) {
    const Quaternion turn(Vec3(0, 0, 1), 0.01f * static_cast<float>(frame % 20));
    const float rotation[4] = {turn.x, turn.y, turn.z, turn.w};
    const float move[3] = {1, 0, 0};
    for (Sprite3D* sprite : w->sprites) {
        Skeleton3D* skeleton = sprite->getSkeleton();
        for (ssize_t b = 1; b < skeleton->getBoneCount(); ++b)
            skeleton->getBoneByIndex(static_cast<unsigned int>(b))->setBlendValue(move, rotation, nullptr, w, 1.0f);
    }
}

// One frame of each measured loop, in a function of its own so that bench/instructions can count it.
__attribute__((noinline)) void engineSkinnedFrame(World* w, int frame) {
    poseBones(w, frame);
    w->director->mainLoop(1.0f / 60.0f);
}

void EngineSkinnedInstances(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the model did not load");
        return;
    }
    int frame = 0;
    for (auto _ : state) engineSkinnedFrame(w, ++frame);
    state.counters["instances"] = kInstances;
    state.counters["bones"] = kBones;
}
BENCHMARK(EngineSkinnedInstances)->Unit(benchmark::kMillisecond);

// What the raw loop reads, found once.
struct RawSkinned {
    Mesh* mesh = nullptr;
    GLProgram* program = nullptr;
    int palette = -1, mvp = -1, color = -1;
    unsigned int vbo = 0, ibo = 0;
    int stride = 0;
    std::vector<Mat4> inverseBind = std::vector<Mat4>(kBones);
    std::vector<Mat4> world = std::vector<Mat4>(kBones);
    std::vector<Vec4> rows = std::vector<Vec4>(kBones * 3);
    Mat4 projection;
};

__attribute__((noinline)) void rawSkinnedFrame(World* w, RawSkinned& raw, int frame) {
    struct Attribute {
        const char* name;
        int size;
        int offset;
    } attributes[] = {{"a_position", 3, 0}, {"a_texCoord", 2, 24}, {"a_blendWeight", 4, 32}, {"a_blendIndex", 4, 48}};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    raw.program->use();
    glBindBuffer(GL_ARRAY_BUFFER, raw.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.ibo);
    for (const Attribute& a : attributes) {
        const int location = raw.program->getAttribLocation(a.name);
        if (location < 0) continue;
        glEnableVertexAttribArray(static_cast<unsigned int>(location));
        glVertexAttribPointer(static_cast<unsigned int>(location), a.size, GL_FLOAT, GL_FALSE, raw.stride,
                              reinterpret_cast<const void*>(static_cast<intptr_t>(a.offset)));
    }
    const Quaternion turn(Vec3(0, 0, 1), 0.01f * static_cast<float>(frame % 20));
    glUniform4f(raw.color, 1, 1, 1, 1);
    for (Sprite3D* sprite : w->sprites) {
        // Each bone's local matrix made from its own sample, as the engine must.
        raw.world[0] = Mat4::IDENTITY;
        for (int b = 1; b < kBones; ++b) {
            Mat4 local;
            Mat4::createRotation(turn, &local);
            local.m[12] = 1;
            raw.world[b] = raw.world[b - 1] * local;
        }
        for (int b = 0; b < kBones; ++b) {
            const Mat4 m = raw.world[b] * raw.inverseBind[b];
            for (int r = 0; r < 3; ++r) raw.rows[b * 3 + r] = Vec4(m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]);
        }
        const Mat4 model = raw.projection * sprite->getNodeToWorldTransform();
        glUniformMatrix4fv(raw.mvp, 1, GL_FALSE, model.m);
        glUniform4fv(raw.palette, kBones * 3, &raw.rows[0].x);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(raw.mesh->getIndexCount()), GL_UNSIGNED_SHORT, nullptr);
    }
    w->director->getOpenGLView()->swapBuffers();
}

void RawSkinnedInstances(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the model did not load");
        return;
    }
    RawSkinned raw;
    raw.mesh = w->sprites[0]->getMesh();
    raw.program = raw.mesh->getGLProgramState()->getGLProgram();
    raw.palette = raw.program->getUniformLocationForName("u_matrixPalette");
    raw.mvp = raw.program->getUniformLocationForName("ZQ_MVPMatrix");
    raw.color = raw.program->getUniformLocationForName("u_color");
    raw.vbo = raw.mesh->getVertexBuffer();
    raw.ibo = raw.mesh->getIndexBuffer();
    raw.stride = raw.mesh->getVertexSizeInBytes();
    for (int b = 0; b < kBones; ++b) Mat4::createTranslation(-static_cast<float>(b), 0, 0, &raw.inverseBind[b]);
    raw.projection = w->director->getMatrix(MatrixStackType::PROJECTION);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        rawSkinnedFrame(w, raw, frame);
    }
    state.counters["instances"] = kInstances;
}
BENCHMARK(RawSkinnedInstances)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
