// 10,000 particles of one billboard-quad technique a frame: the technique's update (time to live,
// motion) and its render filling and uploading the vertex and index arrays, against a raw loop that
// moves the same particles and fills and uploads the same arrays. bench/run prints the ratio.
// Then 10,000 particles under a linear force, a colour map and a scale affector against a raw loop of the
// same arithmetic, and one ribbon-trail technique of 500 particles against the quad render of the same.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/OffscreenGLView.h"
#include "extensions/particle-universe/PUColourScaleAffectors.h"
#include "extensions/particle-universe/PUDynamicAttribute.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUQuadRender.h"
#include "extensions/particle-universe/PURibbonTrailRender.h"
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
        // The render's buffers and arrays are made by its first draw: outside the measured frames, as the
        // raw loop's are.
        w->render->drawParticles(w->renderer, Mat4(), w->technique);
        w->renderer->clean();
        w->ready = w->technique->getAliveParticleCount() == static_cast<int>(kParticles);
        return w;
    }();
    return made;
}

// Each measured frame is a function of its own, so an instruction profile can be confined to it:
//   valgrind --tool=callgrind --toggle-collect='*Frame*' bench_particle3d --benchmark_filter=...
[[gnu::noinline]] void quadFrame(World& w) {
    w.technique->forceUpdate(kDelta);
    w.render->drawParticles(w.renderer, Mat4(), w.technique);
    w.renderer->clean();
}

void QuadTechnique(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the quota did not fill");
        return;
    }
    for (auto _ : state) quadFrame(*w);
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

[[gnu::noinline]] void rawQuadFrame(std::vector<RawParticle>& particles, std::vector<ParticleVertex>& vertices,
                                    std::vector<uint16_t>& indices, const GLuint* buffers) {
    const Vec3 right(1, 0, 0);
    const Vec3 up(0, 1, 0);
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
}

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
    for (auto _ : state) {
        rawQuadFrame(particles, vertices, indices, buffers);
        benchmark::DoNotOptimize(vertices.data());
    }
    glDeleteBuffers(2, buffers);
    state.counters["alive"] = static_cast<double>(particles.size());
}
BENCHMARK(RawLoop)->Unit(benchmark::kMicrosecond);

// A technique of `count` particles emitted at once, living for the whole run, drawn by `render` (or none).
struct Technique {
    PUParticleSystem3D* top = nullptr;
    PUParticleSystem3D* technique = nullptr;
    bool ready = false;
};

Technique makeTechnique(unsigned int count, PURender* render, const std::vector<PUAffector*>& affectors) {
    Technique t;
    if (!world()->ready) return t;
    t.top = PUParticleSystem3D::create();
    t.top->retain();
    t.technique = PUParticleSystem3D::create();
    t.technique->setParticleQuota(count);
    auto* emitter = ZQPUBoxEmitter::create();
    emitter->setBoxWidth(900);
    emitter->setBoxHeight(600);
    emitter->setBoxDepth(10);
    emitter->setForceEmission(true);
    emitter->setEmissionRate(fixed(static_cast<float>(count)));
    emitter->setParticleTimeToLive(fixed(1.0e6f));
    emitter->setParticleVelocity(fixed(20.0f));
    emitter->setParticleWidth(fixed(6.0f));
    emitter->setParticleHeight(fixed(6.0f));
    t.technique->addEmitter(emitter);
    for (PUAffector* affector : affectors) t.technique->addAffector(affector);
    if (render) t.technique->setRender(render);
    t.top->addChild(t.technique);
    t.top->startParticleSystem();
    t.technique->forceUpdate(kDelta);
    t.ready = t.technique->getAliveParticleCount() == static_cast<int>(count);
    return t;
}

const Vec3 kForce(0.0f, -9.8f, 0.0f);
const float kGrowth = 0.5f;

Technique& affected() {
    static Technique made = [] {
        auto* force = PULinearForceAffector::create();
        force->setForceVector(kForce);
        auto* colour = PUColorAffector::create();
        colour->addColour(0.0f, Vec4(1, 1, 0, 1));
        colour->addColour(0.5f, Vec4(1, 0.5f, 0, 1));
        colour->addColour(1.0f, Vec4(1, 0, 0, 0));
        auto* scale = PUScaleAffector::create();
        scale->setDynamicScaleXYZ(fixed(kGrowth));
        return makeTechnique(kParticles, nullptr, {force, colour, scale});
    }();
    return made;
}

[[gnu::noinline]] void affectedFrame(Technique& t) { t.technique->forceUpdate(kDelta); }

void AffectedTechnique(benchmark::State& state) {
    Technique& t = affected();
    if (!t.ready) {
        state.SkipWithError("no offscreen view or the quota did not fill");
        return;
    }
    for (auto _ : state) affectedFrame(t);
    state.counters["alive"] = t.technique->getAliveParticleCount();
}
BENCHMARK(AffectedTechnique)->Unit(benchmark::kMicrosecond);

// The same three effects on plain records: velocity plus force, the colour of the map at the life
// fraction, every size grown and kept at zero or above, then time to live and motion.
struct AffectedParticle {
    Vec3 position;
    Vec3 velocity;
    Vec3 size;
    float timeToLive;
    float totalTimeToLive;
    Vec4 colour;
};

[[gnu::noinline]] void rawAffectedFrame(std::vector<AffectedParticle>& particles) {
    const float keys[3] = {0.0f, 0.5f, 1.0f};
    const Vec4 colours[3] = {Vec4(1, 1, 0, 1), Vec4(1, 0.5f, 0, 1), Vec4(1, 0, 0, 0)};
    const Vec3 step = kForce * kDelta;
    for (AffectedParticle& p : particles) {
        p.timeToLive -= kDelta;
        const float fraction = 1.0f - p.timeToLive / p.totalTimeToLive;
        p.velocity += step;
        const int k = fraction < keys[1] ? 0 : 1;
        const float f = (fraction - keys[k]) / (keys[k + 1] - keys[k]);
        p.colour = colours[k] + (colours[k + 1] - colours[k]) * f;
        const float grow = kGrowth * kDelta;
        p.size =
            Vec3(std::max(p.size.x + grow, 0.0f), std::max(p.size.y + grow, 0.0f), std::max(p.size.z + grow, 0.0f));
        p.position += p.velocity * kDelta;
    }
}

void RawAffectedLoop(benchmark::State& state) {
    Technique& t = affected();
    if (!t.ready) {
        state.SkipWithError("no offscreen view");
        return;
    }
    std::vector<AffectedParticle> particles;
    for (Particle3D* record : t.technique->getParticlePool().active()) {
        auto* p = static_cast<PUParticle3D*>(record);
        particles.push_back({p->position, p->direction, Vec3(p->width, p->height, p->depth), p->timeToLive,
                             p->totalTimeToLive, p->colour});
    }
    for (auto _ : state) {
        rawAffectedFrame(particles);
        benchmark::DoNotOptimize(particles.data());
    }
    state.counters["alive"] = static_cast<double>(particles.size());
}
BENCHMARK(RawAffectedLoop)->Unit(benchmark::kMicrosecond);

constexpr unsigned int kTrailParticles = 500;

void updateAndDraw(Technique& t, PURender* render, Renderer* renderer) {
    t.technique->forceUpdate(kDelta);
    render->drawParticles(renderer, Mat4(), t.technique);
    renderer->clean();
}

[[gnu::noinline]] void drawnFrame(Technique& t, PURender* render, Renderer* renderer) {
    updateAndDraw(t, render, renderer);
}

void drawnTechnique(benchmark::State& state, Technique& t) {
    if (!t.ready) {
        state.SkipWithError("no offscreen view or the quota did not fill");
        return;
    }
    Renderer* renderer = world()->renderer;
    PURender* render = t.technique->getPURender();
    for (auto _ : state) drawnFrame(t, render, renderer);
    state.counters["alive"] = t.technique->getAliveParticleCount();
}

// Drawn a second's frames before it is measured: the trails follow their particles from the first draw on, so
// the first frames have none (and a run of a single frame, as under callgrind, would count that).
Technique drawnTechniqueOf(PURender* render) {
    Technique t = makeTechnique(kTrailParticles, render, {});
    if (t.ready)
        for (int frame = 0; frame < 60; ++frame) updateAndDraw(t, render, world()->renderer);
    return t;
}

void RibbonTrailTechnique(benchmark::State& state) {
    static Technique t = drawnTechniqueOf(PURibbonTrailRender::create(""));
    drawnTechnique(state, t);
}
BENCHMARK(RibbonTrailTechnique)->Unit(benchmark::kMicrosecond);

void QuadTechnique500(benchmark::State& state) {
    static Technique t = drawnTechniqueOf(PUParticle3DQuadRender::create(""));
    drawnTechnique(state, t);
}
BENCHMARK(QuadTechnique500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
