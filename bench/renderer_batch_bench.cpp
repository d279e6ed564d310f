// N moving textured quads a frame through the engine's renderer (one triangles command per quad, as
// sprites queue them) against a raw GLES2 batch of the same quads (one vertex buffer, one index buffer,
// one draw call) in the same process, on the offscreen view; the quads' poses, and on the renderer's side each quad's
// model-view matrix made from its pose, are the benchmark's own maths and made outside the timing. The renderer's
// commands read their matrix where it stands (initReading), as a sprite's command reads the sprite's model-view.
// "Frame" cases time the whole frame, the GL work waited for with glFinish; "CpuSide" cases time the same frame with
// the draw calls skipped (uploads and state changes still reach GL), which leaves each side's own CPU work.
// RawBunnymarkFrame is what samples/bunnymark's finished frames are weighed against (bench/run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "BenchDirector.h"
#include "BenchFrames.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TexturedVertex.h"
#include "renderer/TrianglesCommand.h"
#include "runtime/Director.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/MotionStreak.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/extras/RenderTexture.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/Label.h"

namespace {

using namespace talvik2d;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;

struct BatchWorld {
    Director* director = nullptr;
    Texture2D* texture = nullptr;
    GLProgramState* state = nullptr;
    unsigned int rawProgram = 0;
    int rawProjection = -1;
    unsigned int rawBuffers[2] = {0, 0};
};

const char* const kRawVertexShader = "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
                                     "uniform mat4 u_projection; varying vec4 v_color; varying vec2 v_texCoord;\n"
                                     "void main() { gl_Position = u_projection * a_position; v_color = a_color;"
                                     " v_texCoord = a_texCoord; }\n";
const char* const kRawFragmentShader = "precision mediump float; varying vec4 v_color; varying vec2 v_texCoord;\n"
                                       "uniform sampler2D u_texture;\n"
                                       "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";

unsigned int compileRawShader(GLenum type, const char* source) {
    GLDispatch& gl = glDispatch();
    unsigned int shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

BatchWorld* world() {
    static BatchWorld* made = [] {
        auto* w = new BatchWorld;
        w->director = bench::offscreenDirector(kViewWidth, kViewHeight);
        if (!w->director) return w;
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        w->texture = new Texture2D();
        w->texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888,
                                 8, 8, Size(8, 8));
        w->state = GLProgramState::getOrCreateWithGLProgram(
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        w->state->retain();

        GLDispatch& gl = glDispatch();
        w->rawProgram = gl.CreateProgram();
        gl.AttachShader(w->rawProgram, compileRawShader(GL_VERTEX_SHADER, kRawVertexShader));
        gl.AttachShader(w->rawProgram, compileRawShader(GL_FRAGMENT_SHADER, kRawFragmentShader));
        gl.BindAttribLocation(w->rawProgram, 0, "a_position");
        gl.BindAttribLocation(w->rawProgram, 1, "a_color");
        gl.BindAttribLocation(w->rawProgram, 2, "a_texCoord");
        gl.LinkProgram(w->rawProgram);
        w->rawProjection = gl.GetUniformLocation(w->rawProgram, "u_projection");
        gl.GenBuffers(2, w->rawBuffers);
        return w;
    }();
    return made;
}

// Where quad i is this frame: position, angle and tint move with the frame number.
struct QuadPose {
    float x, y, cosine, sine;
    unsigned char r, g, b;
};

QuadPose poseOf(int i, int frame) {
    const float t = static_cast<float>(frame) * 0.01f + static_cast<float>(i) * 0.37f;
    QuadPose p;
    p.x = std::fmod(static_cast<float>(i) * 7.3f + static_cast<float>(frame), static_cast<float>(kViewWidth));
    p.y = std::fmod(static_cast<float>(i) * 3.1f, static_cast<float>(kViewHeight));
    p.cosine = std::cos(t);
    p.sine = std::sin(t);
    p.r = static_cast<unsigned char>(i * 13);
    p.g = static_cast<unsigned char>(i * 29);
    p.b = 255;
    return p;
}

// Every quad's pose this frame, made before the timed part on both sides: the pose maths (sines, cosines,
// remainders) is the benchmark's own, not the renderer's.
void posesOf(std::vector<QuadPose>& poses, int frame) {
    for (size_t i = 0; i < poses.size(); ++i) poses[i] = poseOf(static_cast<int>(i), frame);
}

// Each quad's model-view from its pose, as a node keeps its own: made with the poses, outside the timing.
void matricesOf(const std::vector<QuadPose>& poses, std::vector<Mat4>& matrices) {
    for (size_t i = 0; i < poses.size(); ++i) {
        const QuadPose& p = poses[i];
        Mat4& mv = matrices[i];
        mv = Mat4();
        mv.m[0] = p.cosine;
        mv.m[1] = p.sine;
        mv.m[4] = -p.sine;
        mv.m[5] = p.cosine;
        mv.m[12] = p.x;
        mv.m[13] = p.y;
    }
}

VertexQuad localQuad(float size) {
    VertexQuad q;
    q.bl = {{0, 0, 0}, {255, 255, 255, 255}, {0, 1}};
    q.br = {{size, 0, 0}, {255, 255, 255, 255}, {1, 1}};
    q.tl = {{0, size, 0}, {255, 255, 255, 255}, {0, 0}};
    q.tr = {{size, size, 0}, {255, 255, 255, 255}, {1, 0}};
    return q;
}

const unsigned short kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

void setColour(VertexQuad& q, const QuadPose& p) {
    const Rgba8Color c(p.r, p.g, p.b, 255);
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
}

void checkWorld(benchmark::State& state, BatchWorld* w) {
    if (!w->director || !w->texture || !w->state) state.SkipWithError("no offscreen GL view");
}

using Clock = std::chrono::steady_clock;

void finishFrame(benchmark::State& state, Clock::time_point start) {
    glDispatch().Finish();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void skipDraw(GLenum, GLsizei, GLenum, const void*) {}
void skipArraysDraw(GLenum, GLint, GLsizei) {}

// Skips the draw calls while alive (of indices, and of arrays: draw nodes, progress timers and streaks).
class DrawsSkipped {
public:
    explicit DrawsSkipped(bool skip) : _saved(glDispatch().DrawElements), _savedArrays(glDispatch().DrawArrays) {
        if (!skip) return;
        glDispatch().DrawElements = &skipDraw;
        glDispatch().DrawArrays = &skipArraysDraw;
    }
    ~DrawsSkipped() {
        glDispatch().DrawElements = _saved;
        glDispatch().DrawArrays = _savedArrays;
    }

private:
    decltype(GLDispatch::DrawElements) _saved;
    decltype(GLDispatch::DrawArrays) _savedArrays;
};

// A renderer frame; rendererQuadsFrame below is the measured one.
__attribute__((always_inline)) inline void rendererQuadsFrameBody(BatchWorld* w, Renderer* renderer,
                                                                  std::vector<VertexQuad>& quads,
                                                                  std::vector<TrianglesCommand>& commands,
                                                                  const std::vector<QuadPose>& poses,
                                                                  const std::vector<Mat4>& matrices) {
    renderer->clearDrawStats();
    for (size_t i = 0; i < quads.size(); ++i) {
        setColour(quads[i], poses[i]);
        TrianglesCommand::Triangles triangles;
        triangles.verts = reinterpret_cast<TexturedVertex*>(&quads[i]);
        triangles.indices = const_cast<unsigned short*>(kQuadIndices);
        triangles.vertCount = 4;
        triangles.indexCount = 6;
        commands[i].initReading(0, w->texture->getName(), w->state, BlendFunc::ALPHA_PREMULTIPLIED, triangles,
                                matrices[i], 0);
        renderer->addCommand(&commands[i]);
    }
    renderer->render();
}

// The measured part of a renderer frame, out of line for callgrind.
__attribute__((noinline)) void rendererQuadsFrame(BatchWorld* w, Renderer* renderer, std::vector<VertexQuad>& quads,
                                                  std::vector<TrianglesCommand>& commands,
                                                  const std::vector<QuadPose>& poses,
                                                  const std::vector<Mat4>& matrices) {
    rendererQuadsFrameBody(w, renderer, quads, commands, poses, matrices);
}

// The engine: a command per quad with its own transform, queued and drawn by the renderer.
void rendererQuads(benchmark::State& state, bool cpuSideOnly) {
    BatchWorld* w = world();
    checkWorld(state, w);
    const int count = static_cast<int>(state.range(0));
    const float size = static_cast<float>(state.range(1));
    std::vector<VertexQuad> quads(static_cast<size_t>(count), localQuad(size));
    std::vector<TrianglesCommand> commands(static_cast<size_t>(count));
    Renderer* renderer = w->director ? w->director->getRenderer() : nullptr;
    DrawsSkipped skipped(cpuSideOnly);
    std::vector<QuadPose> poses(static_cast<size_t>(count));
    std::vector<Mat4> matrices(static_cast<size_t>(count));
    // Frames before the measured ones on both sides: material ids, the queue's room, and the first storage of
    // every buffer of the renderer's ring the frames take (each gets it at its first draw).
    for (int warm = 0; renderer && warm < Renderer::kVertexRingSize; ++warm) {
        posesOf(poses, 0);
        matricesOf(poses, matrices);
        rendererQuadsFrameBody(w, renderer, quads, commands, poses, matrices);
        glDispatch().Finish();
    }
    int frame = 0;
    for (auto _ : state) {
        if (!renderer) break;
        posesOf(poses, frame);
        matricesOf(poses, matrices);
        const Clock::time_point start = Clock::now();
        rendererQuadsFrame(w, renderer, quads, commands, poses, matrices);
        finishFrame(state, start);
        ++frame;
    }
    if (renderer) state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    state.SetItemsProcessed(state.iterations() * count);
}

// The raw side's GL work: one upload of every quad, one draw call.
__attribute__((always_inline)) inline void drawRawBatch(BatchWorld* w, const std::vector<VertexQuad>& world,
                                                        const Mat4& projection) {
    GLDispatch& gl = glDispatch();
    gl.UseProgram(w->rawProgram);
    gl.UniformMatrix4fv(w->rawProjection, 1, GL_FALSE, projection.m);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, w->texture->getName());
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.BindBuffer(GL_ARRAY_BUFFER, w->rawBuffers[0]);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(world.size() * sizeof(VertexQuad)), world.data(),
                  GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, w->rawBuffers[1]);
    for (unsigned int a = 0; a < 3; ++a) gl.EnableVertexAttribArray(a);
    Renderer::pointTexturedVertexAttribs();
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(world.size() * 6), GL_UNSIGNED_SHORT, nullptr);
}

// Takes GL from the engine for the raw side: its own index buffer of `count` quads, no vertex array object.
void takeGLForRawBatch(BatchWorld* w, size_t count) {
    std::vector<unsigned short> indices(count * 6);
    fillQuadIndices(indices.data(), count);
    GLDispatch& gl = glDispatch();
    GL::invalidateStateCache();
    if (w->director->getRenderer()) GL::bindVAO(0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, w->rawBuffers[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned short)),
                  indices.data(), GL_STATIC_DRAW);
}

// Hands GL back to the engine as its cache believes it is, with the director's projection again: forgetting the
// cache resets the matrix stacks, and the renderer's commands drawn through an identity projection fell outside the
// view (a renderer frame run after a raw one drew nothing).
void handGLBack(Director* director) {
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::invalidateStateCache();
    director->setProjection(director->getProjection());
}

// A raw frame; rawQuadsFrame below is the measured one.
__attribute__((always_inline)) inline void rawQuadsFrameBody(BatchWorld* w, const VertexQuad& local,
                                                             std::vector<VertexQuad>& world,
                                                             const std::vector<QuadPose>& poses,
                                                             const Mat4& projection) {
    const int count = static_cast<int>(world.size());
    for (int i = 0; i < count; ++i) {
        const QuadPose& p = poses[static_cast<size_t>(i)];
        const TexturedVertex* in = &local.tl;
        TexturedVertex* out = &world[static_cast<size_t>(i)].tl;
        const Rgba8Color c(p.r, p.g, p.b, 255);
        for (int k = 0; k < 4; ++k) {
            const float x = in[k].vertices.x;
            const float y = in[k].vertices.y;
            out[k].vertices = Vec3(p.cosine * x - p.sine * y + p.x, p.sine * x + p.cosine * y + p.y, 0);
            out[k].colors = c;
            out[k].texCoords = in[k].texCoords;
        }
    }
    drawRawBatch(w, world, projection);
}

// The measured part of a raw frame, out of line for callgrind.
__attribute__((noinline)) void rawQuadsFrame(BatchWorld* w, const VertexQuad& local, std::vector<VertexQuad>& world,
                                             const std::vector<QuadPose>& poses, const Mat4& projection) {
    rawQuadsFrameBody(w, local, world, poses, projection);
}

// The same quads placed by the script-less minimum: transform, one upload, one draw call.
void rawQuads(benchmark::State& state, bool cpuSideOnly) {
    BatchWorld* w = world();
    checkWorld(state, w);
    const int count = static_cast<int>(state.range(0));
    const float size = static_cast<float>(state.range(1));
    const VertexQuad local = localQuad(size);
    std::vector<VertexQuad> world(static_cast<size_t>(count));
    if (w->director) takeGLForRawBatch(w, world.size());
    DrawsSkipped skipped(cpuSideOnly);
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, kViewWidth, 0, kViewHeight, -1024, 1024, &projection);
    std::vector<QuadPose> poses(static_cast<size_t>(count));
    if (w->director) {
        posesOf(poses, 0);
        rawQuadsFrameBody(w, local, world, poses, projection);
        glDispatch().Finish();
    }
    int frame = 0;
    for (auto _ : state) {
        if (!w->director) break;
        posesOf(poses, frame);
        const Clock::time_point start = Clock::now();
        rawQuadsFrame(w, local, world, poses, projection);
        finishFrame(state, start);
        ++frame;
    }
    if (w->director) handGLBack(w->director);
    state.counters["draws"] = 1;
    state.SetItemsProcessed(state.iterations() * count);
}

// samples/bunnymark's script done in C++ for the raw batch it is weighed against: the same seeded bunnies of
// the same size (its 26x37 image at scale 0.1, centred on its position) in the same view, moved, spun and
// tinted by the same arithmetic every frame (the script's numbers are doubles; a node's angle is a float in
// degrees, clockwise).
struct RawBunnies {
    static constexpr double kGravity = 0.5;
    static constexpr float kHalfWidth = 26 * 0.1f / 2;
    static constexpr float kHalfHeight = 37 * 0.1f / 2;
    std::vector<double> x, y, vx, vy, spin, angle;
    std::vector<int> tint;
    double seed = 12345;

    double random() {
        seed = std::fmod(seed * 1103515245 + 12345, 2147483648.0);
        return seed / 2147483648.0;
    }
    explicit RawBunnies(int count) {
        for (int i = 0; i < count; ++i) {
            x.push_back(random() * kViewWidth);
            y.push_back(kViewHeight - random() * kViewHeight / 4.0);
            vx.push_back(random() * 10 - 5);
            vy.push_back(random() * 10 - 5);
            spin.push_back(random() * 8 - 4);
            angle.push_back(0);
            tint.push_back(i % 5);
        }
    }
};

const Rgba8Color kBunnyTints[5] = {
    {255, 255, 255, 255}, {255, 160, 160, 255}, {160, 255, 160, 255}, {160, 160, 255, 255}, {255, 255, 120, 255}};

// A raw bunnymark frame; rawBunniesFrame below is the measured one. The frame is cleared as the engine's is.
__attribute__((always_inline)) inline void rawBunniesFrameBody(BatchWorld* w, RawBunnies& b,
                                                               std::vector<VertexQuad>& world, const Mat4& projection) {
    const double width = kViewWidth, height = kViewHeight;
    for (size_t i = 0; i < world.size(); ++i) {
        b.x[i] += b.vx[i];
        b.y[i] += b.vy[i];
        b.vy[i] -= RawBunnies::kGravity;
        if (b.x[i] > width) {
            b.vx[i] = -b.vx[i];
            b.x[i] = width;
        } else if (b.x[i] < 0) {
            b.vx[i] = -b.vx[i];
            b.x[i] = 0;
        }
        if (b.y[i] < 0) {
            b.vy[i] = -b.vy[i] * 0.85;
            b.y[i] = 0;
            if (b.random() > 0.5) b.vy[i] += b.random() * 6;
            b.tint[i] = (b.tint[i] + 1) % 5;
        } else if (b.y[i] > height) {
            b.vy[i] = 0;
            b.y[i] = height;
        }
        b.angle[i] += b.spin[i];
        float sine = 0, cosine = 1;
        sincosf(-static_cast<float>(b.angle[i]) * static_cast<float>(M_PI) / 180.0f, &sine, &cosine);
        const float px = static_cast<float>(b.x[i]), py = static_cast<float>(b.y[i]);
        const Rgba8Color c = kBunnyTints[b.tint[i]];
        TexturedVertex* out = &world[i].tl;
        const float corners[4][4] = {{-RawBunnies::kHalfWidth, RawBunnies::kHalfHeight, 0, 0},
                                     {-RawBunnies::kHalfWidth, -RawBunnies::kHalfHeight, 0, 1},
                                     {RawBunnies::kHalfWidth, RawBunnies::kHalfHeight, 1, 0},
                                     {RawBunnies::kHalfWidth, -RawBunnies::kHalfHeight, 1, 1}};
        for (int k = 0; k < 4; ++k) {
            const float cx = corners[k][0], cy = corners[k][1];
            out[k].vertices = Vec3(cosine * cx - sine * cy + px, sine * cx + cosine * cy + py, 0);
            out[k].colors = c;
            out[k].texCoords = {corners[k][2], corners[k][3]};
        }
    }
    GLDispatch& gl = glDispatch();
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawRawBatch(w, world, projection);
}

// The measured part of a raw bunnymark frame, out of line for callgrind.
__attribute__((noinline)) void rawBunniesFrame(BatchWorld* w, RawBunnies& b, std::vector<VertexQuad>& world,
                                               const Mat4& projection) {
    rawBunniesFrameBody(w, b, world, projection);
}

// What bunnymark's frame at `count` sprites is weighed against, finished the same way (its --finish-frames):
// the script's own work without script or engine, one upload and one draw call.
void RawBunnymarkFrame(benchmark::State& state) {
    BatchWorld* w = world();
    checkWorld(state, w);
    RawBunnies bunnies(static_cast<int>(state.range(0)));
    std::vector<VertexQuad> quads(bunnies.x.size());
    if (w->director) takeGLForRawBatch(w, quads.size());
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, kViewWidth, 0, kViewHeight, -1024, 1024, &projection);
    for (auto _ : state) {
        if (!w->director) break;
        const Clock::time_point start = Clock::now();
        rawBunniesFrame(w, bunnies, quads, projection);
        finishFrame(state, start);
    }
    if (w->director) handGLBack(w->director);
    state.counters["draws"] = 1;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The measured part of an engine frame, out of line for callgrind (bench/instructions ... '*engineSpritesFrame*').
__attribute__((noinline)) void engineSpritesFrame(Director* director, const std::vector<Sprite*>& sprites,
                                                  const std::vector<QuadPose>& poses, int frame) {
    for (size_t i = 0; i < sprites.size(); ++i) {
        const QuadPose& p = poses[i];
        Sprite* sprite = sprites[i];
        sprite->setPosition(p.x, p.y);
        sprite->setRotation(static_cast<float>(frame + static_cast<int>(i)));
        sprite->setColor(Rgb8Color(p.r, p.g, p.b));
    }
    director->drawScene();
}

// The engine's whole path a sprite: N sprites moved, turned and tinted through the nodes' setters (as a
// script's calls end up), then the director's frame (visit, transforms, batching, upload). With the draw
// calls skipped, the time a sprite is the engine's CPU cost a sprite.
void engineSprites(benchmark::State& state, bool cpuSideOnly) {
    BatchWorld* w = world();
    checkWorld(state, w);
    const int count = static_cast<int>(state.range(0));
    Scene* scene = w->director ? Scene::create() : nullptr;
    std::vector<Sprite*> sprites;
    for (int i = 0; scene && i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(w->texture);
        sprite->setScale(static_cast<float>(state.range(1)) / 8.0f);
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    if (scene) {
        w->director->runWithScene(scene);
        // A frame for each buffer of the renderer's ring, so that every buffer the frames take has its storage
        // (made at its first draw).
        for (int warm = 0; warm < Renderer::kVertexRingSize; ++warm) w->director->drawScene();
    }
    std::vector<QuadPose> poses(static_cast<size_t>(count));
    DrawsSkipped skipped(cpuSideOnly);
    int frame = 0;
    for (auto _ : state) {
        if (!scene) break;
        posesOf(poses, frame);
        const Clock::time_point start = Clock::now();
        engineSpritesFrame(w->director, sprites, poses, frame);
        finishFrame(state, start);
        ++frame;
    }
    if (scene) scene->removeAllChildren();
    state.SetItemsProcessed(state.iterations() * count);
}

// The nodes that queue a command of their own reading what they draw: a particle system of 50 particles, a
// char-map label of 10 letters, a draw node of a rectangle, a line and a point, a bar progress timer, a motion
// streak of 5 points and a sprite batch of 10 sprites; `count` of each under one parent.
Node* brushes(Texture2D* texture, int count) {
    Node* parent = Node::create();
    for (int i = 0; i < count; ++i) {
        const Vec2 at(static_cast<float>(20 + (i * 37) % 900), static_cast<float>(20 + (i * 23) % 600));
        ParticleSystemQuad* particles = ParticleSystemQuad::createWithTotalParticles(50);
        particles->setTexture(texture);
        particles->setEmissionRate(0.0f);
        particles->setLife(1.0e6f);
        particles->setStartSize(6.0f);
        particles->setPosVar(Vec2(20, 20));
        particles->addParticles(50);
        particles->update(0.0f);
        Label* label = Label::createWithCharMap(texture, 8, 8, '0');
        label->setString("0000000000");
        DrawNode* shapes = DrawNode::create();
        shapes->drawSolidRect(Vec2(-6, -4), Vec2(6, 4), RgbaFloatColor(1.0f, 0.5f, 0.2f, 0.9f));
        shapes->drawLine(Vec2(-9, -7), Vec2(9, 7), RgbaFloatColor(0.2f, 0.9f, 0.4f, 1.0f));
        shapes->drawPoint(Vec2(0, 8), 3.0f, RgbaFloatColor(0.3f, 0.4f, 1.0f, 1.0f));
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture));
        timer->setType(ProgressTimer::Type::BAR);
        timer->setPercentage(70.0f);
        // Kept as made: its points would fade.
        MotionStreak* streak = MotionStreak::create(5.0f, 1, 6, Rgb8Color(255, 230, 120), texture);
        streak->unscheduleUpdate();
        for (int point = 0; point < 5; ++point) {
            streak->setPosition(Vec2(static_cast<float>(point * 9), static_cast<float>((point % 2) * 6)));
            streak->update(0.0f);
        }
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        for (int k = 0; k < 10; ++k) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(static_cast<float>(k * 9), 0);
            batch->addChild(sprite);
        }
        for (Node* node : std::initializer_list<Node*>{particles, label, shapes, timer, streak, batch}) {
            node->setPosition(at);
            parent->addChild(node);
        }
    }
    return parent;
}

// A brushes frame: every node moved, then drawn by the scene's walk, or painted by the game into a canvas (the
// copies' case); engineBrushesFrame below is the measured one.
__attribute__((always_inline)) inline void engineBrushesFrameBody(Director* director, Node* parent,
                                                                  RenderTexture* canvas, int frame) {
    const float step = static_cast<float>(frame % 2);
    for (Node* node : parent->getChildren()) node->setPosition(node->getPosition() + Vec2(step - 0.5f, 0));
    if (canvas) {
        canvas->begin();
        parent->visit();
        canvas->end();
    }
    director->drawScene();
}

// The measured part, out of line for callgrind (bench/instructions ... '*engineBrushesFrame*').
__attribute__((noinline)) void engineBrushesFrame(Director* director, Node* parent, RenderTexture* canvas, int frame) {
    engineBrushesFrameBody(director, parent, canvas, frame);
}

void engineBrushes(benchmark::State& state, bool intoCanvas) {
    BatchWorld* w = world();
    checkWorld(state, w);
    Scene* scene = w->director ? Scene::create() : nullptr;
    Node* parent = scene ? brushes(w->texture, static_cast<int>(state.range(0))) : nullptr;
    RenderTexture* canvas = intoCanvas && scene ? RenderTexture::create(kViewWidth, kViewHeight) : nullptr;
    if (canvas) canvas->retain();
    if (scene) {
        parent->retain();
        if (!intoCanvas) scene->addChild(parent);
        w->director->runWithScene(scene);
    }
    DrawsSkipped skipped(true);
    // The first frames make the nodes' buffers, programs and the renderer ring's storage.
    for (int warm = 0; scene && warm < Renderer::kVertexRingSize; ++warm)
        engineBrushesFrameBody(w->director, parent, canvas, warm);
    int frame = 0;
    for (auto _ : state) {
        if (!scene) break;
        const Clock::time_point start = Clock::now();
        engineBrushesFrame(w->director, parent, canvas, frame);
        finishFrame(state, start);
        ++frame;
    }
    if (scene) {
        scene->removeAllChildren();
        parent->release();
    }
    if (canvas) canvas->release();
    state.SetItemsProcessed(state.iterations() * state.range(0) * 6);
}

void EngineBrushesCpuSide(benchmark::State& state) { engineBrushes(state, false); }
void EngineBrushesIntoCanvasCpuSide(benchmark::State& state) { engineBrushes(state, true); }

// 10,000 quads of 4 pixels are CPU-bound on llvmpipe, 26x37-pixel ones fill-bound; 1,000 and 10,000 cover
// the renderer's batch sizes (one vertex buffer holds 16,384 quads).
void quadArguments(benchmark::internal::Benchmark* b) {
    b->Args({1000, 4})->Args({10000, 4})->Args({10000, 31})->Unit(benchmark::kMillisecond)->UseManualTime();
    bench::fixedFrames(b);
}

void RendererFrame(benchmark::State& state) { rendererQuads(state, false); }
void RawFrame(benchmark::State& state) { rawQuads(state, false); }
void RendererCpuSide(benchmark::State& state) { rendererQuads(state, true); }
void RawCpuSide(benchmark::State& state) { rawQuads(state, true); }

BENCHMARK(RendererFrame)->Apply(quadArguments);
BENCHMARK(RawFrame)->Apply(quadArguments);
BENCHMARK(RendererCpuSide)->Apply(quadArguments);
BENCHMARK(RawCpuSide)->Apply(quadArguments);
BENCHMARK(RawBunnymarkFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

void EngineSpritesFrame(benchmark::State& state) { engineSprites(state, false); }
void EngineSpritesCpuSide(benchmark::State& state) { engineSprites(state, true); }

BENCHMARK(EngineSpritesFrame)->Args({10000, 4})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(EngineSpritesCpuSide)->Args({10000, 4})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(EngineBrushesCpuSide)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(EngineBrushesIntoCanvasCpuSide)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
