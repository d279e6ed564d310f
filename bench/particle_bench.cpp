// 10,000 particles of one billboard-quad technique a frame: the technique's update (time to live,
// motion) and its render filling and uploading the vertex and index arrays, against a raw loop that
// moves the same particles and fills and uploads the same arrays. bench/run prints the ratio.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "app/OffscreenGLView.h"
#include "extensions/particle-universe/PUDynamicAttribute.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUQuadRender.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace {

using namespace talvik2d;

constexpr unsigned int kParticles = 10000;
constexpr float kDelta = 1.0f / 60.0f;

struct World {
    PUParticleSystem3D* top = nullptr;
    PUParticleSystem3D* technique = nullptr;
    PUParticle3DQuadRender* render = nullptr;
    Renderer* renderer = nullptr;
    bool ready = false;
};

PUDynamicAttribute* fixed(float value) { return new PUDynamicAttributeFixed(value); }

World* world() {
    static World* made = [] {
        auto* w = new World;
        OffscreenGLView* view = OffscreenGLView::create("bench", 960, 640);
        if (!view) return w;
        Director::getInstance()->setOpenGLView(view);
        w->top = PUParticleSystem3D::create();
        w->top->retain();
        w->technique = PUParticleSystem3D::create();
        w->technique->setParticleQuota(kParticles);
        // The whole quota at once, living for the length of the run.
        auto* emitter = ZQPUBoxEmitter::create();
        emitter->setBoxWidth(900);
        emitter->setBoxHeight(600);
        emitter->setBoxDepth(10);
        emitter->setForceEmission(true);
        emitter->setEmissionRate(fixed(kParticles));
        emitter->setParticleTimeToLive(fixed(1.0e6f));
        emitter->setParticleVelocity(fixed(20.0f));
        emitter->setParticleWidth(fixed(6.0f));
        emitter->setParticleHeight(fixed(6.0f));
        w->technique->addEmitter(emitter);
        w->render = PUParticle3DQuadRender::create("");
        w->technique->setRender(w->render);
        w->top->addChild(w->technique);
        w->top->startParticleSystem();
        w->technique->forceUpdate(kDelta);
        w->renderer = new Renderer();
        w->ready = w->technique->getAliveParticleCount() == static_cast<int>(kParticles);
        return w;
    }();
    return made;
}

void QuadTechnique(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the quota did not fill");
        return;
    }
    for (auto _ : state) {
        w->technique->forceUpdate(kDelta);
        w->render->drawParticles(w->renderer, Mat4(), w->technique);
        w->renderer->clean();
    }
    state.counters["alive"] = w->technique->getAliveParticleCount();
}
BENCHMARK(QuadTechnique)->Unit(benchmark::kMicrosecond);

// The same particles as plain records: move, fill the four corners facing the camera, upload.
struct RawParticle {
    Vec3 position;
    Vec3 velocity;
    float width;
    float height;
    float timeToLive;
    Vec4 colour;
};

void RawLoop(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view");
        return;
    }
    std::vector<RawParticle> particles;
    for (Particle3D* record : w->technique->getParticlePool().active()) {
        auto* p = static_cast<PUParticle3D*>(record);
        particles.push_back({p->position, p->direction, p->width, p->height, p->timeToLive, p->colour});
    }
    std::vector<ParticleVertex> vertices(4 * particles.size());
    std::vector<uint16_t> indices(6 * particles.size());
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(ParticleVertex)), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), nullptr, GL_DYNAMIC_DRAW);
    const Vec3 right(1, 0, 0);
    const Vec3 up(0, 1, 0);
    for (auto _ : state) {
        size_t v = 0;
        size_t k = 0;
        for (RawParticle& p : particles) {
            p.timeToLive -= kDelta;
            p.position += p.velocity * kDelta;
            const Vec3 hw = right * (p.width * 0.5f);
            const Vec3 hh = up * (p.height * 0.5f);
            const Vec3 corners[4] = {-hw - hh, hw - hh, -hw + hh, hw + hh};
            const Vec2 uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int j = 0; j < 4; ++j) vertices[v + j] = {p.position + corners[j], uvs[j], p.colour};
            const uint16_t quad[6] = {0, 1, 3, 0, 3, 2};
            for (int j = 0; j < 6; ++j) indices[k + j] = static_cast<uint16_t>((v + quad[j]) % 65536);
            v += 4;
            k += 6;
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(v * sizeof(ParticleVertex)), vertices.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(k * sizeof(uint16_t)), indices.data());
        benchmark::DoNotOptimize(vertices.data());
    }
    glDeleteBuffers(2, buffers);
    state.counters["alive"] = static_cast<double>(particles.size());
}
BENCHMARK(RawLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
