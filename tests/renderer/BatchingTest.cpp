// Triangles, quad and mesh commands through the renderer: which commands share a draw call, where a
// batch is cut, what happens at the limits of the renderer's arrays, and the pixels of the result, on
// both GL paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/GLRecorder.h"
#include "kit/LogCapture.h"
#include "device/DriverPacing.h"
#include "device/linux/EGLOffscreenContext.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshVertexData.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "renderer/VertexAttribBinding.h"
#include "renderer/MeshCommand.h"
#include "renderer/MeshVertexAttribute.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveDrawCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderQueueTestSupport.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "runtime/Configuration.h"

namespace {

using namespace talvik2d;
using rendertest::pixelOf;
using rendertest::quadAt;
using Rgba = std::array<uint8_t, 4>;

class BatchingTest : public rendertest::RendererDrawTest {
protected:
    void SetUp() override {
        rendertest::RendererDrawTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        white = rendertest::textureFromPng("batching-white.png", rendertest::solidImage(2, 2, {255, 255, 255, 255}));
        ASSERT_NE(white, nullptr);
        state = GLProgramState::create(texturedProgram());
        ASSERT_NE(state, nullptr);
        state->retain();
        ASSERT_EQ(state->getUniformCount(), 0);
    }
    void TearDown() override {
        quadCommands.clear();
        if (state) state->release();
        if (white) white->release();
        rendertest::RendererDrawTest::TearDown();
    }

    // A quad command over the pixel rectangle, queued.
    QuadCommand* queueQuad(VertexQuad* quad, BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED,
                           const Mat4& mv = Mat4::IDENTITY) {
        quadCommands.push_back(std::make_unique<QuadCommand>());
        QuadCommand* cmd = quadCommands.back().get();
        cmd->init(0.0f, white->getName(), state, blend, quad, 1, mv, 0);
        renderer->addCommand(cmd);
        return cmd;
    }

    Texture2D* white = nullptr;
    GLProgramState* state = nullptr;
    std::vector<std::unique_ptr<QuadCommand>> quadCommands;
};

TEST_P(BatchingTest, EqualMaterialsShareOneDrawCallAndVerticesArriveInWorldSpace) {
    VertexQuad red = quadAt(0, 0, 10, 10, {255, 0, 0, 255});
    VertexQuad green = quadAt(0, 0, 10, 10, {0, 255, 0, 255});
    Mat4 moved;
    Mat4::createTranslation(30, 20, 0, &moved);
    QuadCommand* a = queueQuad(&red);
    QuadCommand* b = queueQuad(&green, BlendFunc::ALPHA_PREMULTIPLIED, moved);
    EXPECT_EQ(a->getMaterialID(), b->getMaterialID());

    testkit::GLRecorder rec;
    renderer->render();
    const std::vector<testkit::GLCall> draws = rec.callsTo("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[1], 12);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(f, 35, 25), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelOf(f, 15, 5), (Rgba{0, 0, 0, 0}));

    // Only the blend destination differs: another material.
    QuadCommand other;
    other.init(0.0f, white->getName(), state, BlendFunc{GL_ONE, GL_ONE}, &red, 1, Mat4::IDENTITY, 0);
    EXPECT_NE(other.getMaterialID(), a->getMaterialID());
}

// A frame made only of quads (quad commands, or triangles commands holding one quad in the quad pattern)
// draws from the index buffer made once; any other triangles command makes the frame upload its own indices,
// moved to where each command's vertices land.
TEST_P(BatchingTest, QuadFramesUploadNoIndicesOtherFramesTheirOwn) {
    auto indexUploads = [](const testkit::GLRecorder& rec) {
        int uploads = 0;
        for (const testkit::GLCall& call : rec.callsTo("glBufferData"))
            if (call.args[0] == GL_ELEMENT_ARRAY_BUFFER) ++uploads;
        return uploads;
    };
    VertexQuad red = quadAt(0, 0, 10, 10, {255, 0, 0, 255});
    VertexQuad green = quadAt(0, 0, 10, 10, {0, 255, 0, 255});
    VertexQuad blue = quadAt(40, 0, 10, 10, {0, 0, 255, 255});
    unsigned short quadPattern[6] = {0, 1, 2, 3, 2, 1};
    TexturedVertex triangle[3] = {{{20, 20, 0}, {255, 255, 0, 255}, {0, 0}},
                                  {{30, 20, 0}, {255, 255, 0, 255}, {1, 0}},
                                  {{20, 30, 0}, {255, 255, 0, 255}, {0, 1}}};
    unsigned short triangleIndices[3] = {0, 1, 2};
    auto queueTriangles = [&](TrianglesCommand& cmd, TexturedVertex* verts, int vertCount, unsigned short* indices,
                              int indexCount, const Mat4& mv) {
        TrianglesCommand::Triangles t;
        t.verts = verts;
        t.indices = indices;
        t.vertCount = vertCount;
        t.indexCount = indexCount;
        cmd.init(0.0f, white->getName(), state, BlendFunc::ALPHA_PREMULTIPLIED, t, mv, 0);
        renderer->addCommand(&cmd);
    };
    Mat4 moved;
    Mat4::createTranslation(20, 0, 0, &moved);

    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        SCOPED_TRACE(frameNumber);
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        TrianglesCommand spriteLike;
        queueQuad(&red);
        queueTriangles(spriteLike, reinterpret_cast<TexturedVertex*>(&green), 4, quadPattern, 6, moved);
        queueQuad(&blue);
        testkit::GLRecorder rec;
        renderer->render();
        EXPECT_EQ(indexUploads(rec), 0);
        EXPECT_EQ(rec.count("glDrawElements"), 1);
        const testkit::RgbaImage f = frame();
        EXPECT_EQ(pixelOf(f, 5, 5), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelOf(f, 25, 5), (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(pixelOf(f, 45, 5), (Rgba{0, 0, 255, 255}));
    }

    // A triangle between the quads: the blue quad's vertices start at 7, so its indices must move.
    gl().ClearColor(0, 0, 0, 0);
    gl().Clear(GL_COLOR_BUFFER_BIT);
    TrianglesCommand single;
    queueQuad(&red);
    queueTriangles(single, triangle, 3, triangleIndices, 3, Mat4::IDENTITY);
    queueQuad(&blue);
    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(indexUploads(rec), 1);
    ASSERT_EQ(rec.count("glDrawElements"), 1);
    EXPECT_EQ(rec.callsTo("glDrawElements")[0].args[1], 15);
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(f, 22, 22), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(pixelOf(f, 45, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelOf(f, 28, 28), (Rgba{0, 0, 0, 0}));
}

// Saving the state around a queue needs no GL queries once the state cache knows it; after custom drawing,
// which may change GL directly, the cache asks GL again, so a group still restores what GL really had.
TEST_P(BatchingTest, QueuesSaveTheirStateFromTheCacheAndAskAgainAfterCustomDrawing) {
    VertexQuad q = quadAt(0, 0, 4, 4);
    auto queries = [](const testkit::GLRecorder& rec) { return rec.count("glIsEnabled") + rec.count("glGetBooleanv"); };
    renderer->render(); // an empty frame leaves the cache knowing the state
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        queueQuad(&q);
        testkit::GLRecorder rec;
        renderer->render();
        EXPECT_EQ(queries(rec), 0) << frameNumber;
    }

    CustomCommand cullOn, readCull;
    cullOn.init(0.0f);
    cullOn.func = [&] { gl().Enable(GL_CULL_FACE); };
    bool cullAfterGroup = false;
    readCull.init(0.0f);
    readCull.func = [&] { cullAfterGroup = gl().IsEnabled(GL_CULL_FACE) == GL_TRUE; };
    GroupCommand group;
    group.init(0.0f);
    renderer->addCommand(&cullOn);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    queueQuad(&q);
    renderer->popGroup();
    renderer->addCommand(&readCull);
    renderer->render();
    EXPECT_TRUE(cullAfterGroup);
    gl().Disable(GL_CULL_FACE);
    GL::forgetDepthAndCullState();
}

// The 2D lists switch blending on themselves; a command without blending must still draw unblended in
// every frame, also when the GL state cache holds its blend pair from the frame before.
TEST_P(BatchingTest, ACommandWithoutBlendingDrawsUnblendedEveryFrame) {
    VertexQuad half = quadAt(0, 0, 10, 10, {255, 0, 0, 128});
    VertexQuad blended = quadAt(20, 0, 10, 10, {255, 0, 0, 128});
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        SCOPED_TRACE(frameNumber);
        gl().ClearColor(0, 0, 1, 1);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        // The first frame leaves GL with a blending pair and the cache with the unblended one.
        if (frameNumber == 0) queueQuad(&blended);
        queueQuad(&half, BlendFunc::DISABLE);
        renderer->render();
        EXPECT_EQ(pixelOf(frame(), 5, 5), (Rgba{255, 0, 0, 128}));
    }
}

TEST_P(BatchingTest, CustomCommandsAndEmptyGroupsCutABatch) {
    VertexQuad q1 = quadAt(0, 0, 4, 4), q2 = quadAt(10, 0, 4, 4), q3 = quadAt(20, 0, 4, 4);
    std::vector<std::string> order;
    CustomCommand custom;
    custom.init(0.0f);
    custom.func = [&] { order.push_back("custom"); };
    GroupCommand emptyGroup;
    emptyGroup.init(0.0f);

    queueQuad(&q1);
    renderer->addCommand(&custom);
    queueQuad(&q2);
    renderer->addCommand(&emptyGroup);
    queueQuad(&q3);
    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"custom"}));
    const testkit::RgbaImage f = frame();
    for (int x : {1, 11, 21}) EXPECT_EQ(pixelOf(f, x, 1), (Rgba{255, 255, 255, 255})) << x;
}

TEST_P(BatchingTest, SkippingBatchingDrawsAloneAndStartsANewBatch) {
    VertexQuad q1 = quadAt(0, 0, 4, 4), q2 = quadAt(10, 0, 4, 4), q3 = quadAt(20, 0, 4, 4), q4 = quadAt(30, 0, 4, 4);
    queueQuad(&q1);
    queueQuad(&q2)->setSkipBatching(true);
    queueQuad(&q3);
    queueQuad(&q4);
    testkit::GLRecorder rec;
    renderer->render();
    const std::vector<testkit::GLCall> draws = rec.callsTo("glDrawElements");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].args[1], 6);
    EXPECT_EQ(draws[1].args[1], 6);
    EXPECT_EQ(draws[2].args[1], 12) << "the two after the skipped one batch together";
    const testkit::RgbaImage f = frame();
    for (int x : {1, 11, 21, 31}) EXPECT_EQ(pixelOf(f, x, 1), (Rgba{255, 255, 255, 255})) << x;
}

// Runs of one-quad commands are cut where single commands are: by another material, a command that skips
// batching or a custom command; a quad whose indices are not the quad pattern, or a command refused for having
// no vertices, leaves the batch open for the quads after it.
TEST_P(BatchingTest, RunsOfQuadsAreCutWhereSingleCommandsAre) {
    // A letter a command: 'a' a quad of the usual blend, 'b' one of another blend, 's' one that skips
    // batching, 'o' one whose six indices draw its top-left triangle twice, 'n' one without vertices, 'c' a
    // custom command. Command i of case r covers the 4-pixel square at (6i, 6r).
    struct Case {
        const char* commands;
        std::vector<int> draws;
    } cases[] = {{"aaaab", {24, 6}}, {"aaaabbb", {24, 18}}, {"aasaaa", {12, 6, 18}},    {"aaaoaa", {36}},
                 {"aanaaa", {30}},   {"aacaaa", {12, 18}},  {"ababa", {6, 6, 6, 6, 6}}, {"aaoaaaba", {36, 6, 6}}};
    unsigned short quadPattern[6] = {0, 1, 2, 3, 2, 1};
    unsigned short outOfPattern[6] = {0, 1, 2, 0, 1, 2};
    for (size_t r = 0; r < std::size(cases); ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE(c.commands);
        const size_t n = std::strlen(c.commands);
        std::vector<VertexQuad> quads(n);
        std::vector<TrianglesCommand> commands(n);
        std::vector<CustomCommand> customs(n);
        for (size_t i = 0; i < n; ++i) {
            const char kind = c.commands[i];
            quads[i] = quadAt(static_cast<float>(6 * i), static_cast<float>(6 * r), 4, 4);
            if (kind == 'c') {
                customs[i].init(0.0f);
                customs[i].func = [] {};
                renderer->addCommand(&customs[i]);
                continue;
            }
            TrianglesCommand::Triangles t;
            t.verts = kind == 'n' ? nullptr : &quads[i].tl;
            t.indices = kind == 'o' ? outOfPattern : quadPattern;
            t.vertCount = 4;
            t.indexCount = 6;
            const BlendFunc blend = kind == 'b' ? BlendFunc{GL_ONE, GL_ONE} : BlendFunc::ALPHA_PREMULTIPLIED;
            commands[i].init(0.0f, white->getName(), state, blend, t, Mat4::IDENTITY, 0);
            if (kind == 's') commands[i].setSkipBatching(true);
            renderer->addCommand(&commands[i]);
        }
        testkit::GLRecorder rec;
        renderer->render();
        std::vector<int> draws;
        for (const testkit::GLCall& call : rec.callsTo("glDrawElements"))
            draws.push_back(static_cast<int>(call.args[1]));
        EXPECT_EQ(draws, c.draws);
        const testkit::RgbaImage f = frame();
        for (size_t i = 0; i < n; ++i) {
            const bool drawn = c.commands[i] != 'n' && c.commands[i] != 'c';
            const int x = static_cast<int>(6 * i), y = static_cast<int>(6 * r);
            EXPECT_EQ(pixelOf(f, x + 1, y + 2), drawn ? (Rgba{255, 255, 255, 255}) : (Rgba{0, 0, 0, 0}))
                << "command " << i;
            // The bottom-right triangle, missing from the one out of the pattern.
            const bool whole = drawn && c.commands[i] != 'o';
            EXPECT_EQ(pixelOf(f, x + 3, y + 1), whole ? (Rgba{255, 255, 255, 255}) : (Rgba{0, 0, 0, 0}))
                << "command " << i;
        }
    }
}

// A refused command's log says why: the counts past the limits, or the array that is missing.
TEST_P(BatchingTest, ARefusedCommandSaysWhyItIsNotDrawn) {
    VertexQuad q = quadAt(0, 0, 4, 4);
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    struct Case {
        const char* name;
        TexturedVertex* verts;
        unsigned short* indices;
        int vertCount;
        const char* expected;
    } cases[] = {
        {"no vertices", nullptr, indices, 4,
         "Renderer: a triangles command of 4 vertices and 6 indices is not drawn (no vertices given)"},
        {"no indices", &q.tl, nullptr, 4,
         "Renderer: a triangles command of 4 vertices and 6 indices is not drawn (no indices given)"},
        {"no indices and no vertices, none counted", nullptr, nullptr, 0,
         "Renderer: a triangles command of 0 vertices and 6 indices is not drawn (no indices given)"},
        {"too many vertices", &q.tl, indices, Renderer::VBO_SIZE + 1, "is not drawn (at most 65536 and 98304)"},
        {"a negative count", &q.tl, indices, -1,
         "Renderer: a triangles command of -1 vertices and 6 indices is not drawn (at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrianglesCommand cmd;
        cmd.init(0.0f, white->getName(), state, BlendFunc::ALPHA_PREMULTIPLIED, {c.verts, c.indices, c.vertCount, 6},
                 Mat4::IDENTITY, 0);
        renderer->addCommand(&cmd);
        testkit::GLRecorder rec;
        const std::string log = testkit::capturedLog([&] { renderer->render(); });
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_EQ(rec.count("glDrawElements"), 0);
    }
}

TEST_P(BatchingTest, ACommandBatchesOnlyWhileItsStateHasNoUniformsOfItsOwn) {
    GLProgram* tinted = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(tinted, nullptr);
    GLProgramState* own = GLProgramState::create(tinted);
    ASSERT_GT(own->getUniformCount(), 0);
    VertexQuad q = quadAt(0, 0, 4, 4);
    QuadCommand a, b;
    a.init(0.0f, white->getName(), own, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    b.init(0.0f, white->getName(), own, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(a.getMaterialID(), 0u);
    EXPECT_TRUE(a.isSkipBatching());
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    {
        testkit::GLRecorder rec;
        renderer->render();
        EXPECT_EQ(rec.count("glDrawElements"), 2);
    }
    // Given a shared state again, the same commands batch again.
    a.init(0.0f, white->getName(), state, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    b.init(0.0f, white->getName(), state, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    EXPECT_FALSE(a.isSkipBatching());
    EXPECT_NE(a.getMaterialID(), 0u);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 1);
}

TEST_P(BatchingTest, APrimitiveDrawsAloneBetweenBatches) {
    struct V {
        float x, y, z;
        uint8_t r, g, b, a;
    };
    const V verts[4] = {{20, 20, 0, 255, 0, 255, 255},
                        {30, 20, 0, 255, 0, 255, 255},
                        {30, 30, 0, 255, 0, 255, 255},
                        {20, 30, 0, 255, 0, 255, 255}};
    const unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
    VertexBuffer* vb = VertexBuffer::create(sizeof(V), 4);
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::Short16, 6);
    VertexData* data = VertexData::create();
    ASSERT_TRUE(vb && ib && data);
    vb->updateVertices(verts, 4, 0);
    ib->updateIndices(indices, 6, 0);
    MeshVertexAttribute position, colour;
    position.semantic = GLProgram::VERTEX_ATTRIB_POSITION;
    position.type = GL_FLOAT;
    position.size = 3;
    colour.semantic = GLProgram::VERTEX_ATTRIB_COLOR;
    colour.type = GL_UNSIGNED_BYTE;
    colour.size = 4;
    colour.offset = 12;
    colour.normalize = true;
    ASSERT_TRUE(data->setStream(vb, position));
    ASSERT_TRUE(data->setStream(vb, colour));
    Primitive* primitive = Primitive::create(data, ib, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    primitive->setCount(6);
    GLProgramState* colourState = GLProgramState::create(colourProgram());

    VertexQuad q1 = quadAt(0, 0, 4, 4), q2 = quadAt(10, 0, 4, 4);
    PrimitiveDrawCommand command;
    command.init(0.0f, 0, colourState, BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);
    queueQuad(&q1);
    renderer->addCommand(&command);
    queueQuad(&q2);
    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 3);
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 25, 25), (Rgba{255, 0, 255, 255}));
    EXPECT_EQ(pixelOf(f, 1, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(f, 11, 1), (Rgba{255, 255, 255, 255}));
}

// Triangles commands over big vertex arrays: the renderer's arrays hold 65536 vertices and 98304 indices.
class LimitTest : public BatchingTest {
protected:
    TrianglesCommand* queueTriangles(int vertexCount, int indexCount) {
        auto& verts = vertexArrays.emplace_back(static_cast<size_t>(vertexCount));
        auto& indices = indexArrays.emplace_back(static_cast<size_t>(indexCount), 0);
        // One visible quad at the start; every other index repeats vertex 0.
        const VertexQuad q = quadAt(static_cast<float>(2 * triangles.size()), 0, 1, 1);
        if (vertexCount >= 4) std::memcpy(static_cast<void*>(verts.data()), &q, sizeof(q));
        const unsigned short pattern[6] = {0, 1, 2, 3, 2, 1};
        for (int i = 0; i < indexCount && i < 6; ++i) indices[i] = pattern[i];
        triangles.push_back(std::make_unique<TrianglesCommand>());
        TrianglesCommand* cmd = triangles.back().get();
        TrianglesCommand::Triangles t;
        t.verts = verts.data();
        t.indices = indices.data();
        t.vertCount = vertexCount;
        t.indexCount = indexCount;
        cmd->init(0.0f, white->getName(), state, BlendFunc::ALPHA_PREMULTIPLIED, t, Mat4::IDENTITY, 0);
        renderer->addCommand(cmd);
        return cmd;
    }

    // The index counts of the frame's draw calls.
    std::vector<int> drawCounts() {
        testkit::GLRecorder rec;
        renderer->render();
        std::vector<int> counts;
        for (const testkit::GLCall& call : rec.callsTo("glDrawElements"))
            counts.push_back(static_cast<int>(call.args[1]));
        return counts;
    }

    std::vector<std::vector<TexturedVertex>> vertexArrays;
    std::vector<std::vector<unsigned short>> indexArrays;
    std::vector<std::unique_ptr<TrianglesCommand>> triangles;
};

TEST_P(LimitTest, TheArraysFillExactlyThenTheBatchIsDrawn) {
    queueTriangles(Renderer::VBO_SIZE - 4, 6);
    queueTriangles(4, 6);
    EXPECT_EQ(drawCounts(), (std::vector<int>{12})) << "65536 vertices still batch together";

    queueTriangles(Renderer::VBO_SIZE - 4, 6);
    queueTriangles(8, 6);
    EXPECT_EQ(drawCounts(), (std::vector<int>{6, 6})) << "one vertex more draws what came before first";

    queueTriangles(4, Renderer::INDEX_VBO_SIZE - 6);
    queueTriangles(4, 6);
    EXPECT_EQ(drawCounts(), (std::vector<int>{Renderer::INDEX_VBO_SIZE}));

    queueTriangles(4, Renderer::INDEX_VBO_SIZE - 6);
    queueTriangles(4, 9);
    EXPECT_EQ(drawCounts(), (std::vector<int>{Renderer::INDEX_VBO_SIZE - 6, 9}));

    // Every visible quad of those frames is on the surface (each at x = 2 * its command's number).
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 14, 0), (Rgba{255, 255, 255, 255}));
}

// A run of one-quad commands stops where the arrays are full, by vertices or by indices, whichever comes
// first, and the quads after it start the next batch.
TEST_P(LimitTest, QuadsFillTheArraysExactlyByVerticesOrIndices) {
    struct Case {
        const char* name;
        int leadVertices, leadIndices; // 0: no command before the quads
        int quads;
        std::vector<int> draws;
    } cases[] = {
        {"only quads", 0, 0, Renderer::VBO_SIZE / 4 + 2, {Renderer::INDEX_VBO_SIZE, 12}},
        {"room for two by vertices", Renderer::VBO_SIZE - 8, 6, 3, {18, 6}},
        {"room for two by indices", 8, Renderer::INDEX_VBO_SIZE - 12, 3, {Renderer::INDEX_VBO_SIZE, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->clear();
        if (c.leadVertices > 0) queueTriangles(c.leadVertices, c.leadIndices);
        for (int q = 0; q < c.quads; ++q) queueTriangles(4, 6);
        EXPECT_EQ(drawCounts(), c.draws);
        // The last quad, drawn in the batch after the full one, is on the surface where it lies within it.
        const int lastX = 2 * (static_cast<int>(triangles.size()) - 1);
        if (lastX < width()) {
            EXPECT_EQ(pixelOf(frame(), lastX, 0), (Rgba{255, 255, 255, 255}));
        }
        triangles.clear();
        vertexArrays.clear();
        indexArrays.clear();
    }
}

TEST_P(LimitTest, ACommandLargerThanTheArraysIsRefusedAndTheRestDrawn) {
    queueTriangles(4, 6);
    queueTriangles(Renderer::VBO_SIZE + 1, 6);
    queueTriangles(4, Renderer::INDEX_VBO_SIZE + 3);
    queueTriangles(4, 6);
    EXPECT_EQ(drawCounts(), (std::vector<int>{12}));
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(f, 6, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(f, 2, 0), (Rgba{0, 0, 0, 0}));
}

TEST(TrianglesCommandTest, IndexCountsAreCutToWholeTriangles) {
    TexturedVertex verts[3];
    unsigned short indices[7] = {};
    for (auto [given, kept] : {std::pair{7, 6}, {2, 0}, {3, 3}, {0, 0}}) {
        TrianglesCommand cmd;
        cmd.init(0.0f, 0, nullptr, BlendFunc::DISABLE, {verts, indices, 3, given}, Mat4::IDENTITY, 0);
        EXPECT_EQ(cmd.getIndexCount(), kept) << given;
    }
}

TEST(QuadCommandTest, TheSharedIndicesGrowAndTheReplacedArrayLivesWithItsReplacer) {
    std::vector<VertexQuad> quads(64);
    const int before = QuadCommand::getSharedIndexCapacity();
    // Bigger than anything asked for before, twice over.
    const int first = std::max(before, 6) / 6 + 1;
    auto small = std::make_unique<QuadCommand>();
    small->init(0.0f, 0, nullptr, BlendFunc::DISABLE, quads.data(), first, Mat4::IDENTITY, 0);
    ASSERT_EQ(QuadCommand::getSharedIndexCapacity(), 6 * first);
    const unsigned short* old = QuadCommand::getSharedIndices();
    EXPECT_EQ(small->getIndices(), old);
    EXPECT_EQ(std::vector<unsigned short>(old, old + 6), (std::vector<unsigned short>{0, 1, 2, 3, 2, 1}));

    auto large = std::make_unique<QuadCommand>();
    large->init(0.0f, 0, nullptr, BlendFunc::DISABLE, quads.data(), first + 2, Mat4::IDENTITY, 0);
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), 6 * (first + 2));
    EXPECT_NE(QuadCommand::getSharedIndices(), old);
    const unsigned short* grown = QuadCommand::getSharedIndices();
    const int last = 6 * (first + 1);
    EXPECT_EQ(std::vector<unsigned short>(grown + last, grown + last + 6),
              (std::vector<unsigned short>{
                  static_cast<unsigned short>(4 * (first + 1)), static_cast<unsigned short>(4 * (first + 1) + 1),
                  static_cast<unsigned short>(4 * (first + 1) + 2), static_cast<unsigned short>(4 * (first + 1) + 3),
                  static_cast<unsigned short>(4 * (first + 1) + 2), static_cast<unsigned short>(4 * (first + 1) + 1)}));
    // The small command, queued before, still reads its indices (under the address sanitizer this read
    // fails if the array was freed with the growth).
    EXPECT_EQ(small->getIndices()[5], 1);
    small.reset();
    EXPECT_EQ(large->getIndexCount(), 6 * (first + 2));

    // Asking for fewer than the capacity keeps the shared array.
    QuadCommand fewer;
    fewer.init(0.0f, 0, nullptr, BlendFunc::DISABLE, quads.data(), 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(fewer.getIndices(), grown);
    EXPECT_EQ(fewer.getIndexCount(), 6);
}

// Mesh commands: a square of position and colour vertices in GL buffers of its own.
class MeshBatchTest : public BatchingTest {
protected:
    void SetUp() override {
        BatchingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        meshState = GLProgramState::create(colourProgram());
        ASSERT_NE(meshState, nullptr);
        meshState->retain();
        // Position at 0, colour at 12, stride 16: counter-clockwise seen from the front.
        struct V {
            float x, y, z;
            uint8_t r, g, b, a;
        };
        const V verts[4] = {{40, 40, 0, 0, 0, 255, 255},
                            {60, 40, 0, 0, 0, 255, 255},
                            {60, 60, 0, 0, 0, 255, 255},
                            {40, 60, 0, 0, 0, 255, 255}};
        const unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
        gl().GenBuffers(1, &vbo);
        gl().GenBuffers(1, &ibo);
        gl().BindBuffer(GL_ARRAY_BUFFER, vbo);
        gl().BufferData(GL_ARRAY_BUFFER, sizeof(verts), verts, GL_STATIC_DRAW);
        gl().BindBuffer(GL_ARRAY_BUFFER, 0);
        gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        gl().BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        meshState->setVertexAttribPointer("a_position", 3, GL_FLOAT, false, sizeof(V), nullptr);
        meshState->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, true, sizeof(V),
                                          reinterpret_cast<const void*>(12));
        block = RenderState::StateBlock::create();
        block->retain();
    }
    void TearDown() override {
        meshes.clear(); // their vertex array objects go before the buffers
        if (vbo) gl().DeleteBuffers(1, &vbo);
        if (ibo) gl().DeleteBuffers(1, &ibo);
        if (block) block->release();
        if (meshState) meshState->release();
        BatchingTest::TearDown();
    }

    MeshCommand* queueMesh() {
        meshes.push_back(std::make_unique<MeshCommand>());
        MeshCommand* cmd = meshes.back().get();
        cmd->init(0.0f, white->getName(), meshState, block, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                  Mat4::IDENTITY, 0);
        cmd->genMaterialID(white->getName(), meshState, vbo, ibo, BlendFunc::DISABLE);
        renderer->addCommand(cmd);
        return cmd;
    }

    GLProgramState* meshState = nullptr;
    RenderState::StateBlock* block = nullptr;
    GLuint vbo = 0, ibo = 0;
    std::vector<std::unique_ptr<MeshCommand>> meshes;
};

// Without a material id (0) two meshes never share one binding: each may have other buffers.
TEST_P(MeshBatchTest, MeshesWithoutAMaterialIdAreNeverBatched) {
    for (int i = 0; i < 2; ++i) {
        meshes.push_back(std::make_unique<MeshCommand>());
        MeshCommand* cmd = meshes.back().get();
        cmd->init(0.0f, white->getName(), meshState, block, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                  Mat4::IDENTITY, 0);
        ASSERT_EQ(cmd->getMaterialID(), 0u);
        renderer->addCommand(cmd);
    }
    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 2);
    if (useVAO()) {
        EXPECT_EQ(rec.count("glGenVertexArraysOES"), 2) << "each mesh binds its own";
    } else {
        int vboBinds = 0;
        for (const testkit::GLCall& call : rec.callsTo("glBindBuffer")) {
            if (call.args[0] == GL_ARRAY_BUFFER && call.args[1] == vbo) ++vboBinds;
        }
        EXPECT_EQ(vboBinds, 2) << "each mesh binds its own";
    }
}

TEST_P(MeshBatchTest, EqualMaterialIdsBindOnceAndDrawEach) {
    MeshCommand* a = queueMesh();
    MeshCommand* b = queueMesh();
    EXPECT_TRUE(a->is3D());
    EXPECT_EQ(a->getMaterialID(), b->getMaterialID());
    VertexQuad q = quadAt(0, 0, 4, 4);
    queueQuad(&q); // order 0, 2D: drawn after the 3D lists, closing the mesh batch first

    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 3);
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    int vboBinds = 0;
    for (const testkit::GLCall& call : rec.callsTo("glBindBuffer")) {
        if (call.args[0] == GL_ARRAY_BUFFER && call.args[1] == vbo) ++vboBinds;
    }
    if (useVAO()) {
        EXPECT_EQ(rec.count("glGenVertexArraysOES"), 1) << "only the first command of the batch builds one";
        EXPECT_NE(a->getVertexArrayObject(), 0u);
        EXPECT_EQ(b->getVertexArrayObject(), 0u);
        EXPECT_EQ(vboBinds, 1) << "recorded in the vertex array object once";
    } else {
        EXPECT_EQ(rec.count("glGenVertexArraysOES"), 0);
        EXPECT_EQ(vboBinds, 1) << "one preBatchDraw for the two";
    }
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 50, 50), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelOf(f, 1, 1), (Rgba{255, 255, 255, 255}));

    // Skip batching: drawn alone through execute, binding its buffers itself.
    queueMesh()->setSkipBatching(true);
    rec.clear();
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 1);
    EXPECT_EQ(rec.count("glGenVertexArraysOES"), 0);
}

TEST_P(MeshBatchTest, AMaterialDrawsEveryPassOfItsCurrentTechnique) {
    // A square over the middle of the surface, through two passes of one colour each: the second adds
    // its colour to the first.
    const std::vector<float> positions = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    MeshVertexData* vertices =
        MeshVertexData::create(positions, {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}});
    ASSERT_NE(vertices, nullptr);
    MeshIndexData* mesh = MeshIndexData::create(vertices, {0, 1, 2, 2, 1, 3});
    ASSERT_NE(mesh, nullptr);
    GLProgram* uniformColour = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(uniformColour, nullptr);
    GLProgramState* red = GLProgramState::create(uniformColour);
    GLProgramState* green = GLProgramState::create(uniformColour);
    red->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    green->setUniformVec4("u_color", Vec4(0, 1, 0, 1));
    Material* material = Material::createWithGLStateProgram(red);
    ASSERT_NE(material, nullptr);
    Technique* technique = material->getTechnique();
    Pass* second = Pass::createWithGLProgramState(technique, green);
    ASSERT_NE(second, nullptr);
    technique->addPass(second);
    second->getStateBlock()->setBlend(true);
    second->getStateBlock()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    for (Pass* pass : technique->getPasses()) {
        pass->setVertexAttribBinding(VertexAttribBinding::create(mesh, pass->getGLProgramState()));
    }

    Mat4 mv;
    Mat4::createTranslation(50, 50, 0, &mv);
    mv.scale(10, 10, 1);
    MeshCommand batched, alone;
    for (MeshCommand* cmd : {&batched, &alone}) {
        cmd->init(0.0f, material, mesh->getVertexBuffer()->getVBO(), mesh->getIndexBuffer()->getVBO(), GL_TRIANGLES,
                  GL_UNSIGNED_SHORT, 6, mv, 0);
    }
    alone.setSkipBatching(true);
    renderer->addCommand(&batched);
    renderer->addCommand(&alone);
    testkit::GLRecorder rec;
    renderer->render();
    EXPECT_EQ(rec.count("glDrawElements"), 4) << "two passes for each command";
    EXPECT_EQ(renderer->getDrawnBatches(), 4u);
    EXPECT_EQ(renderer->getDrawnVertices(), 24u);
    const testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 50, 50), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(pixelOf(f, 30, 30), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(batched.getVertexArrayObject(), 0u) << "the material's passes bind their own attributes";
}

// Stand-ins for a GL that refuses a mapping, or loses what was written through one.
void* refuseMapping(GLenum, GLenum) { return nullptr; }
PFNGLUNMAPBUFFEROESPROC s_realUnmap = nullptr;
GLboolean loseMappedContents(GLenum target) {
    s_realUnmap(target);
    return GL_FALSE;
}

// Batches take the renderer's vertex buffers, each the idle one drawn from last, and are written straight into
// it, mapped; with none idle (each drawn from in this render or the one before: a mapping would wait for those
// draws) the batch is copied from the renderer's array into the one drawn from longest ago. Both ways draw the same
// pixels, a mapped batch larger than the copied one that last cut its buffer too; a batch whose mapping lost its
// contents is dropped, not drawn.
TEST_P(BatchingTest, RingBuffersAreMappedOnlyWhenNoDrawMayStillReadThem) {
    if (!Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer") || !gl().MapBufferOES)
        GTEST_SKIP() << "this GL maps no buffers";
    // Rows of 4x4 quads in shades of red, with a yellow triangle among them: a frame with its own indices.
    std::vector<VertexQuad> quads;
    for (int i = 0; i < 60; ++i)
        quads.push_back(quadAt(static_cast<float>(i % 10 * 6), static_cast<float>(i / 10 * 6), 4, 4,
                               {static_cast<uint8_t>(40 + i * 3), 0, static_cast<uint8_t>(i % 2 * 255), 255}));
    TexturedVertex triangle[3] = {{{2, 50, 0}, {255, 255, 0, 255}, {0, 0}},
                                  {{12, 50, 0}, {255, 255, 0, 255}, {1, 0}},
                                  {{2, 60, 0}, {255, 255, 0, 255}, {0, 1}}};
    unsigned short triangleIndices[3] = {0, 1, 2};
    TrianglesCommand triangleCommand;
    // One batch more than the ring has buffers.
    const int many = Renderer::kVertexRingSize + 1;
    const int every = 60 / many;
    CustomCommand cuts[Renderer::kVertexRingSize];
    for (CustomCommand& cut : cuts) cut.init(0.0f);
    // Quads and the triangle in one batch, or cut into many by custom commands.
    auto drawFrame = [&](int batches, int* maps) {
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        quadCommands.clear();
        for (int i = 0; i < 60; ++i) {
            queueQuad(&quads[static_cast<size_t>(i)]);
            if (i == 30) {
                TrianglesCommand::Triangles t;
                t.verts = triangle;
                t.indices = triangleIndices;
                t.vertCount = 3;
                t.indexCount = 3;
                triangleCommand.init(0.0f, white->getName(), state, BlendFunc::ALPHA_PREMULTIPLIED, t, Mat4::IDENTITY,
                                     0);
                renderer->addCommand(&triangleCommand);
            }
            if (batches == many && i % every == every - 1 && i < 59) renderer->addCommand(&cuts[i / every]);
        }
        renderer->clearDrawStats();
        testkit::GLRecorder rec;
        renderer->render();
        *maps = rec.count("glMapBufferOES");
        EXPECT_EQ(renderer->getDrawnBatches(), static_cast<uint64_t>(batches));
        return frame();
    };

    // Renders 1 to 5: 1 maps the first buffer; 2 maps all the others, and copies its last two batches into the
    // first (drawn from in render 1), then the first again (all drawn from in render 2); 3 copies into the first
    // (all drawn from in render 2); 4 maps the second, idle since render 2; 5 maps the first, drawn from in render
    // 3, grown back from the copy's size.
    struct Step {
        int batches;
        int maps;
    } steps[] = {{1, 1}, {many, Renderer::kVertexRingSize - 1}, {1, 0}, {1, 1}, {1, 1}};
    std::vector<testkit::RgbaImage> mapped;
    for (const Step& step : steps) {
        int maps = -1;
        mapped.push_back(drawFrame(step.batches, &maps));
        EXPECT_EQ(maps, step.maps) << "render " << mapped.size();
    }
    EXPECT_EQ(pixelOf(mapped[0], 2, 2), (Rgba{40, 0, 0, 255}));
    EXPECT_EQ(pixelOf(mapped[0], 5, 53), (Rgba{255, 255, 0, 255}));

    // Renders 6 and 7, every mapping refused: copied.
    const PFNGLMAPBUFFEROESPROC realMap = gl().MapBufferOES;
    gl().MapBufferOES = &refuseMapping;
    int maps = -1;
    const testkit::RgbaImage copiedOne = drawFrame(1, &maps);
    const testkit::RgbaImage copiedMany = drawFrame(many, &maps);
    gl().MapBufferOES = realMap;
    for (size_t i = 0; i < mapped.size(); ++i)
        EXPECT_EQ(mapped[i].pixels, (steps[i].batches == 1 ? copiedOne : copiedMany).pixels) << "render " << i + 1;

    // Render 9 maps a buffer last drawn from in render 7 (render 8 draws nothing).
    renderer->render();
    s_realUnmap = gl().UnmapBufferOES;
    gl().UnmapBufferOES = &loseMappedContents;
    {
        testkit::GLRecorder rec;
        renderer->clearDrawStats();
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        quadCommands.clear();
        for (VertexQuad& quad : quads) queueQuad(&quad);
        renderer->render();
        EXPECT_EQ(rec.count("glMapBufferOES"), 1);
    }
    gl().UnmapBufferOES = s_realUnmap;
    EXPECT_EQ(renderer->getDrawnBatches(), 0u) << "nothing drawn from a lost mapping";
    EXPECT_EQ(pixelOf(frame(), 2, 2), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(drawFrame(1, &maps).pixels, copiedOne.pixels) << "the next render draws again";
}

// Frames of one batch each keep to two of the ring's buffers, mapping each in turn: the others get no storage
// until a frame needs more batches, and every frame still draws its own quad.
TEST_P(BatchingTest, FramesOfOneBatchKeepToTwoBuffers) {
    if (!Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer") || !gl().MapBufferOES)
        GTEST_SKIP() << "this GL maps no buffers";
    std::set<double> mappedBuffers;
    int storageMade = 0;
    for (int render = 0; render < 6; ++render) {
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        quadCommands.clear();
        const Rgba8Color colour{255, static_cast<uint8_t>(render * 40), 0, 255};
        VertexQuad quad = quadAt(static_cast<float>(render * 8), 0, 6, 6, colour);
        queueQuad(&quad);
        testkit::GLRecorder rec;
        renderer->render();
        double bound = 0;
        int maps = 0;
        for (const testkit::GLCall& call : rec.calls()) {
            if (call.name == "glBindBuffer" && call.args[0] == GL_ARRAY_BUFFER) bound = call.args[1];
            if (call.name == "glBufferData" && call.args[0] == GL_ARRAY_BUFFER) ++storageMade;
            if (call.name != "glMapBufferOES") continue;
            ++maps;
            mappedBuffers.insert(bound);
        }
        EXPECT_EQ(maps, 1) << "render " << render + 1;
        EXPECT_EQ(pixelOf(frame(), render * 8 + 3, 3), (Rgba{colour.r, colour.g, 0, 255})) << "render " << render + 1;
    }
    EXPECT_EQ(mappedBuffers.size(), 2u);
    EXPECT_EQ(mappedBuffers.count(0), 0u);
    EXPECT_EQ(storageMade, 2);
}

// Paced draws through the test context's fences, counted: how many chunks the driver held undrawn when each
// was handed over, and whether every fence was waited for.
class PacedBatchTest : public BatchingTest {
protected:
    void TearDown() override {
        DriverPacing::uninstall();
        BatchingTest::TearDown();
    }

    struct Count {
        EGLOffscreenContext* context = nullptr;
        int outstanding = 0;
        int mostBeforeAFence = 0;
        int fences = 0;
    };

    // Without fences the hook only flushes, as a context without them does.
    void pace(int chunkTriangles, int inFlight, bool withFences = true) {
        count = Count{context};
        DriverPacing::Fences fences;
        fences.owner = &count;
        fences.fence = [](void* owner) -> void* {
            auto* c = static_cast<Count*>(owner);
            c->mostBeforeAFence = std::max(c->mostBeforeAFence, c->outstanding);
            void* fence = c->context->fenceDrawing();
            ++c->outstanding;
            ++c->fences;
            return fence;
        };
        if (!withFences)
            fences.fence = [](void*) -> void* {
                glDispatch().Flush();
                return nullptr;
            };
        fences.wait = [](void* owner, void* fence) {
            auto* c = static_cast<Count*>(owner);
            c->context->finishFence(fence);
            --c->outstanding;
        };
        DriverPacing::install(fences, chunkTriangles, inFlight);
    }

    // Overlapping half-transparent quads of changing colours over the surface, blended: any quad drawn out of
    // its place, twice or not at all shows in the pixels.
    void queueOverlappingQuads(int number) {
        quads.clear();
        quads.reserve(static_cast<size_t>(number));
        for (int i = 0; i < number; ++i) {
            const Rgba8Color colour{static_cast<uint8_t>(i * 37 % 128), static_cast<uint8_t>(i * 11 % 128),
                                    static_cast<uint8_t>(i * 5 % 128), 128};
            quads.push_back(quadAt(static_cast<float>(i * 13 % (width() - 12)),
                                   static_cast<float>(i * 7 % (height() - 12)), 12, 12, colour));
            queueQuad(&quads.back());
        }
    }

    // The index counts of the frame's draw calls, and the frame.
    std::vector<int> render(testkit::RgbaImage* drawn) {
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        testkit::GLRecorder rec;
        renderer->render();
        std::vector<int> counts;
        for (const testkit::GLCall& call : rec.callsTo("glDrawElements"))
            counts.push_back(static_cast<int>(call.args[1]));
        flushes = rec.count("glFlush");
        *drawn = frame();
        return counts;
    }

    Count count;
    int flushes = 0;
    std::vector<VertexQuad> quads;
};

// A batch past a chunk reaches the driver in chunks of the chunk's triangles (the last one what is left, the
// count going on into the next batch until the frame ends), still one batch, and draws what one draw of it drew.
TEST_P(PacedBatchTest, ABatchLargerThanAChunkDrawsWhatOneDrawDrew) {
    queueOverlappingQuads(1500);
    testkit::RgbaImage whole;
    EXPECT_EQ(render(&whole), (std::vector<int>{9000}));

    pace(1024, 2);
    queueOverlappingQuads(1500);
    testkit::RgbaImage paced;
    renderer->clear();
    EXPECT_EQ(render(&paced), (std::vector<int>{3072, 3072, 2856}));
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(DriverPacing::chunksHandedOver(), 2u);
    EXPECT_EQ(whole.pixels, paced.pixels) << "the chunks drew other pixels than the whole batch";

    // The frame before left 952 triangles of a chunk: the next batch is cut where that chunk fills, and the
    // one after it (another blend) goes on counting.
    quadCommands.clear();
    renderer->clear();
    queueOverlappingQuads(300);
    VertexQuad last = quadAt(0, 0, 4, 4);
    queueQuad(&last, BlendFunc::DISABLE);
    EXPECT_EQ(render(&paced), (std::vector<int>{216, 1584, 6}));
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(DriverPacing::chunksHandedOver(), 3u);

    // A frame's end hands the driver all there is: the next frame starts a chunk afresh.
    context->finishFence(context->fenceDrawing());
    quadCommands.clear();
    renderer->clear();
    queueOverlappingQuads(300);
    queueQuad(&last, BlendFunc::DISABLE);
    EXPECT_EQ(render(&paced), (std::vector<int>{1800, 6}));
}

// However many chunks a frame hands over, the driver never holds more than the bound of them undrawn when the
// next is handed over; every fence is waited for by the time the pacing ends. Without fences each chunk is
// flushed and nothing waited for.
TEST_P(PacedBatchTest, TheDriverHoldsAtMostTheBoundOfChunksUndrawn) {
    if (!context->pacesWithFence()) GTEST_SKIP() << "this EGL has no fences";
    for (int inFlight : {1, 2, 3}) {
        SCOPED_TRACE("chunks in flight " + std::to_string(inFlight));
        renderer->clear();
        quadCommands.clear();
        pace(100, inFlight);
        queueOverlappingQuads(1000); // 20 chunks
        testkit::RgbaImage drawn;
        EXPECT_EQ(render(&drawn).size(), 20u);
        EXPECT_EQ(count.fences, 20);
        EXPECT_EQ(count.mostBeforeAFence, inFlight);
        EXPECT_EQ(DriverPacing::chunkWaits(), static_cast<uint64_t>(20 - inFlight));
        EXPECT_LE(DriverPacing::mostChunksInFlight(), inFlight);
        DriverPacing::uninstall();
        EXPECT_EQ(count.outstanding, 0);
    }
    renderer->clear();
    quadCommands.clear();
    pace(100, 2, false);
    queueOverlappingQuads(1000);
    testkit::RgbaImage drawn;
    EXPECT_EQ(render(&drawn).size(), 20u);
    EXPECT_EQ(flushes, 20);
    EXPECT_EQ(DriverPacing::chunkWaits(), 0u);
}

auto pathName = [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithVAO" : "WithoutVAO"; };
INSTANTIATE_TEST_SUITE_P(GLPaths, BatchingTest, ::testing::Values(true, false), pathName);
INSTANTIATE_TEST_SUITE_P(GLPaths, LimitTest, ::testing::Values(true, false), pathName);
INSTANTIATE_TEST_SUITE_P(GLPaths, MeshBatchTest, ::testing::Values(true, false), pathName);
INSTANTIATE_TEST_SUITE_P(GLPaths, PacedBatchTest, ::testing::Values(true, false), pathName);

} // namespace
