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

void EngineSkinnedInstances(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the model did not load");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        poseBones(w, ++frame);
        w->director->mainLoop(1.0f / 60.0f);
    }
    state.counters["instances"] = kInstances;
    state.counters["bones"] = kBones;
}
BENCHMARK(EngineSkinnedInstances)->Unit(benchmark::kMillisecond);

void RawSkinnedInstances(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the model did not load");
        return;
    }
    Mesh* mesh = w->sprites[0]->getMesh();
    GLProgram* program = mesh->getGLProgramState()->getGLProgram();
    const int palette = program->getUniformLocationForName("u_matrixPalette");
    const int mvp = program->getUniformLocationForName("ZQ_MVPMatrix");
    const int color = program->getUniformLocationForName("u_color");
    const unsigned int vbo = mesh->getVertexBuffer(), ibo = mesh->getIndexBuffer();
    const int stride = mesh->getVertexSizeInBytes();
    struct Attribute {
        const char* name;
        int size;
        int offset;
    } attributes[] = {{"a_position", 3, 0}, {"a_texCoord", 2, 24}, {"a_blendWeight", 4, 32}, {"a_blendIndex", 4, 48}};
    std::vector<Mat4> inverseBind(kBones), world(kBones);
    for (int b = 0; b < kBones; ++b) Mat4::createTranslation(-static_cast<float>(b), 0, 0, &inverseBind[b]);
    std::vector<Vec4> rows(kBones * 3);
    const Mat4 projection = w->director->getMatrix(MatrixStackType::PROJECTION);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        program->use();
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        for (const Attribute& a : attributes) {
            const int location = program->getAttribLocation(a.name);
            if (location < 0) continue;
            glEnableVertexAttribArray(static_cast<unsigned int>(location));
            glVertexAttribPointer(static_cast<unsigned int>(location), a.size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(static_cast<intptr_t>(a.offset)));
        }
        const Quaternion turn(Vec3(0, 0, 1), 0.01f * static_cast<float>(frame % 20));
        glUniform4f(color, 1, 1, 1, 1);
        for (Sprite3D* sprite : w->sprites) {
            // Each bone's local matrix made from its own sample, as the engine must.
            world[0] = Mat4::IDENTITY;
            for (int b = 1; b < kBones; ++b) {
                Mat4 local;
                Mat4::createRotation(turn, &local);
                local.m[12] = 1;
                world[b] = world[b - 1] * local;
            }
            for (int b = 0; b < kBones; ++b) {
                const Mat4 m = world[b] * inverseBind[b];
                for (int r = 0; r < 3; ++r) rows[b * 3 + r] = Vec4(m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]);
            }
            const Mat4 model = projection * sprite->getNodeToWorldTransform();
            glUniformMatrix4fv(mvp, 1, GL_FALSE, model.m);
            glUniform4fv(palette, kBones * 3, &rows[0].x);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->getIndexCount()), GL_UNSIGNED_SHORT, nullptr);
        }
        w->director->getOpenGLView()->swapBuffers();
    }
    state.counters["instances"] = kInstances;
}
BENCHMARK(RawSkinnedInstances)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
