// The vertex bytes batched triangles reach GL with: the one-pass quad writer against the general point
// transform, and whole frames through the renderer against the same records made command by command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/QuadVertexKernel.h"
#include "renderer/RenderQueueTestSupport.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"
#include "runtime/MatrixKernels.h"

namespace {

using namespace talvik2d;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Restores the hardware kernels whatever a test chose.
struct HardwareFmaScope {
    explicit HardwareFmaScope(bool allowed) { MatrixKernels::setHardwareFmaAllowed(allowed); }
    ~HardwareFmaScope() { MatrixKernels::setHardwareFmaAllowed(true); }
};

// Turned by angle, scaled, then moved: a node's transform in 2D.
Mat4 matrixOf(float angle, float sx, float sy, float tx, float ty, float tz) {
    Mat4 m;
    m.m[0] = sx * std::cos(angle);
    m.m[1] = sx * std::sin(angle);
    m.m[4] = -sy * std::sin(angle);
    m.m[5] = sy * std::cos(angle);
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[14] = tz;
    return m;
}

// The 2D matrices sprites are drawn with, values that round, zeros of both signs and overflow.
std::vector<Mat4> affineMatrices() {
    std::vector<Mat4> out = {Mat4::IDENTITY,
                             matrixOf(0.0f, 1.0f, 1.0f, 30.25f, -7.5f, 0.0f),
                             matrixOf(0.3f, 1.0f, 1.0f, 480.1f, 320.7f, 0.0f),
                             matrixOf(-2.7f, 0.37f, 1.9f, 1e-3f, 12345.678f, 0.0f),
                             matrixOf(1.1f, -1.0f, 1.0f, 0.1f, 0.2f, -3.5f),
                             matrixOf(3.14159265f, 1e19f, 1e19f, 0.0f, 0.0f, 0.0f)};
    Mat4 negativeZeros;
    negativeZeros.m[12] = -0.0f;
    negativeZeros.m[13] = -0.0f;
    negativeZeros.m[14] = -0.0f;
    negativeZeros.m[2] = -0.0f; // -0 == 0: still 2D
    out.push_back(negativeZeros);
    Mat4 skew = Mat4::IDENTITY;
    skew.m[4] = 0.577f;
    skew.m[1] = -0.1f;
    skew.m[12] = 1.0f / 3.0f;
    out.push_back(skew);
    return out;
}

// Matrices with a z column (a sprite scaled in z), perspective or a w other than 1: the full sum.
std::vector<Mat4> otherMatrices() {
    std::vector<Mat4> out;
    const int entries[] = {2, 3, 6, 7, 8, 9, 10, 11, 15};
    for (int entry : entries) {
        Mat4 m = matrixOf(0.4f, 2.0f, 2.0f, 5.0f, 6.0f, 0.0f);
        m.m[entry] += 0.25f;
        out.push_back(m);
    }
    Mat4 nan = Mat4::IDENTITY;
    nan.m[15] = std::numeric_limits<float>::quiet_NaN();
    out.push_back(nan);
    // Sprites scaled in z as setScale leaves them: turned, scaled in x and y, z scale s, moved in z or not;
    // z scales of both zero signs, and zeros of both signs in the other z terms and the translation.
    struct ZScaled {
        float angle, sx, sy, sz, tx, ty, tz;
        bool negativeZeros;
    } zScaled[] = {{0.0f, 0.5f, 0.5f, 0.5f, 100.25f, 50.5f, 0.0f, false},
                   {0.3f, 0.5f, 0.5f, 0.5f, 480.1f, 320.7f, -7.25f, false},
                   {-2.7f, 1.9f, 0.37f, 2.0f, 1e-3f, 12345.678f, 0.1f, false},
                   {1.1f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 3.0f, false},
                   {0.0f, 1.0f, 1.0f, -0.0f, 0.0f, 0.0f, 0.0f, true},
                   {0.3f, 0.5f, 0.5f, 0.5f, -0.0f, -0.0f, -0.0f, true},
                   {3.14159265f, 1e19f, 1e19f, 1e19f, 0.0f, 0.0f, 0.0f, false}};
    for (const ZScaled& z : zScaled) {
        Mat4 m = matrixOf(z.angle, z.sx, z.sy, z.tx, z.ty, z.tz);
        m.m[10] = z.sz;
        if (z.negativeZeros) {
            for (int entry : {2, 3, 6, 7, 8, 9, 11}) m.m[entry] = -0.0f;
        }
        out.push_back(m);
    }
    return out;
}

// Four vertices per quad, from a fixed sequence: positions of many sizes, both zero signs and infinities, colour bytes
// that read as a NaN float among them, texture coordinates.
std::vector<VertexQuad> sampleQuads() {
    const float xs[] = {0.0f, -0.0f, 1.0f, -13.75f, 0.1f, 1e-30f, 3.4e38f, -kInf, 255.5f, 1e7f + 1.0f};
    const float zs[] = {0.0f, -0.0f, 2.5f, -1e-20f, kInf};
    const Rgba8Color colours[] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {13, 200, 7, 128}, {1, 0, 192, 255}};
    std::vector<VertexQuad> quads;
    uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int q = 0; q < 40; ++q) {
        VertexQuad quad;
        TexturedVertex* v = &quad.tl;
        for (int k = 0; k < 4; ++k) {
            v[k].vertices = Vec3(xs[next() % 10], xs[next() % 10], zs[next() % 5]);
            v[k].colors = colours[next() % 4];
            v[k].texCoords = {static_cast<float>(next() % 1000) / 999.0f, static_cast<float>(k) * 0.25f};
        }
        quads.push_back(quad);
    }
    return quads;
}

// What the general kernel writes for the records: copied whole, positions through m.
void referenceRecords(const Mat4& m, const TexturedVertex* in, int count, TexturedVertex* out) {
    std::memcpy(out, in, sizeof(TexturedVertex) * static_cast<size_t>(count));
    MatrixKernels::transformPoints(m.m, &in->vertices, sizeof(TexturedVertex), &out->vertices, sizeof(TexturedVertex),
                                   static_cast<size_t>(count));
}

TEST(QuadVertexKernelTest, WritesTheBytesOfTheGeneralTransform) {
    const QuadVertexKernel::Writer write = QuadVertexKernel::writer();
    if (!write) GTEST_SKIP() << "no hardware fused multiply-add on this CPU";
    const std::vector<VertexQuad> quads = sampleQuads();
    std::vector<Mat4> matrices = affineMatrices();
    for (const Mat4& m : otherMatrices()) matrices.push_back(m);
    for (size_t i = 0; i < matrices.size(); ++i) {
        const Mat4& m = matrices[i];
        for (size_t q = 0; q < quads.size(); ++q) {
            VertexQuad expected, written;
            std::memset(static_cast<void*>(&written), 0xA5, sizeof(written));
            referenceRecords(m, &quads[q].tl, 4, &expected.tl);
            write(m.m, &quads[q].tl, &written.tl);
            EXPECT_EQ(std::memcmp(&expected, &written, sizeof(VertexQuad)), 0)
                << "quad " << q << " through matrix " << i << " (m[0]=" << m.m[0] << " m[10]=" << m.m[10] << ")";
        }
    }
}

TEST(QuadVertexKernelTest, FollowsTheMatrixKernelsInUse) {
    const bool hardware = MatrixKernels::usesHardwareFma();
    {
        HardwareFmaScope portable(false);
        EXPECT_EQ(QuadVertexKernel::writer(), nullptr) << "the portable path keeps to MatrixKernels";
    }
    if (hardware) {
        EXPECT_NE(QuadVertexKernel::writer(), nullptr) << "back on the hardware kernels";
    }
}

// Catches what the renderer uploads: vertex and index bytes of every buffer upload with data, and (on the
// mapped path) what was written through a mapping.
class UploadCapture {
public:
    UploadCapture() : _saved(glDispatch()) {
        s_current = this;
        GLDispatch& gl = glDispatch();
        gl.BufferData = &bufferData;
        if (gl.MapBufferOES && gl.UnmapBufferOES) {
            gl.MapBufferOES = &mapBuffer;
            gl.UnmapBufferOES = &unmapBuffer;
        }
    }
    ~UploadCapture() {
        GLDispatch& gl = glDispatch();
        gl.BufferData = _saved.BufferData;
        gl.MapBufferOES = _saved.MapBufferOES;
        gl.UnmapBufferOES = _saved.UnmapBufferOES;
        s_current = nullptr;
    }
    std::vector<unsigned char> vertices;
    std::vector<unsigned char> indices;
    // A mapping hands back the whole store, the frame's vertices first.
    bool mapped = false;

private:
    static void bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        std::vector<unsigned char>& into = target == GL_ARRAY_BUFFER ? s_current->vertices : s_current->indices;
        if (data) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            into.insert(into.end(), bytes, bytes + size);
        } else {
            s_current->_staging.assign(static_cast<size_t>(size), 0);
        }
        s_current->_saved.BufferData(target, size, data, usage);
    }
    // Written into a staging copy of the whole store, handed to the real buffer at the unmap.
    static void* mapBuffer(GLenum target, GLenum) {
        GLint size = 0;
        s_current->_saved.GetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        s_current->_staging.assign(static_cast<size_t>(size), 0);
        s_current->mapped = true;
        return s_current->_staging.data();
    }
    static GLboolean unmapBuffer(GLenum target) {
        std::vector<unsigned char>& staging = s_current->_staging;
        std::vector<unsigned char>& into = target == GL_ARRAY_BUFFER ? s_current->vertices : s_current->indices;
        into.insert(into.end(), staging.begin(), staging.end());
        void* real = s_current->_saved.MapBufferOES(target, GL_WRITE_ONLY_OES);
        if (real) std::memcpy(real, staging.data(), staging.size());
        return real ? s_current->_saved.UnmapBufferOES(target) : GL_FALSE;
    }
    GLDispatch _saved;
    std::vector<unsigned char> _staging;
    static UploadCapture* s_current;
};
UploadCapture* UploadCapture::s_current = nullptr;

class QuadFrameTest : public rendertest::RendererDrawTest {
protected:
    void SetUp() override {
        rendertest::RendererDrawTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texture = rendertest::textureFromPng("quad-frame.png", rendertest::solidImage(2, 2, {255, 255, 255, 255}));
        ASSERT_NE(texture, nullptr);
        state = GLProgramState::create(texturedProgram());
        ASSERT_NE(state, nullptr);
        state->retain();
    }
    void TearDown() override {
        if (state) state->release();
        if (texture) texture->release();
        rendertest::RendererDrawTest::TearDown();
    }

    // One command per entry, queued in order; the expected vertex bytes and (moved to where each
    // command's vertices land) indices appended as the general kernel makes them.
    struct Entry {
        TexturedVertex* verts;
        int vertCount;
        unsigned short* indices;
        int indexCount;
        Mat4 mv;
    };
    void queueAll(const std::vector<Entry>& entries, std::vector<unsigned char>* vertexBytes,
                  std::vector<unsigned short>* indexValues) {
        commands.clear();
        int base = 0;
        for (const Entry& e : entries) {
            commands.push_back(std::make_unique<TrianglesCommand>());
            TrianglesCommand::Triangles t;
            t.verts = e.verts;
            t.vertCount = e.vertCount;
            t.indices = e.indices;
            t.indexCount = e.indexCount;
            commands.back()->init(0.0f, texture->getName(), state, BlendFunc::ALPHA_PREMULTIPLIED, t, e.mv, 0);
            renderer->addCommand(commands.back().get());
            std::vector<TexturedVertex> records(static_cast<size_t>(e.vertCount));
            referenceRecords(e.mv, e.verts, e.vertCount, records.data());
            const auto* bytes = reinterpret_cast<const unsigned char*>(records.data());
            vertexBytes->insert(vertexBytes->end(), bytes, bytes + records.size() * sizeof(TexturedVertex));
            for (int i = 0; i < e.indexCount; ++i)
                indexValues->push_back(static_cast<unsigned short>(base + e.indices[i]));
            base += e.vertCount;
        }
    }

    Texture2D* texture = nullptr;
    GLProgramState* state = nullptr;
    std::vector<std::unique_ptr<TrianglesCommand>> commands;
};

// A frame of sprite quads under every kind of matrix, with a triangle and a two-quad command among them
// in one case: the uploaded vertices are byte for byte those of the general transform, on the hardware
// and the portable kernels, and the indices (when the frame needs its own) point at them.
TEST_P(QuadFrameTest, UploadedVerticesAreThoseOfTheGeneralTransform) {
    std::vector<VertexQuad> quads = sampleQuads();
    std::vector<Mat4> matrices = affineMatrices();
    for (const Mat4& m : otherMatrices()) matrices.push_back(m);
    unsigned short quadPattern[6] = {0, 1, 2, 3, 2, 1};
    unsigned short triangleIndices[3] = {2, 0, 1};
    TexturedVertex triangle[3] = {{{20, 20, 0}, {255, 255, 0, 255}, {0, 0}},
                                  {{30.5f, 20, 0}, {255, 255, 0, 255}, {1, 0}},
                                  {{20, 30, 0.5f}, {255, 255, 0, 255}, {0, 1}}};
    std::vector<unsigned short> twoQuadIndices(12);
    fillQuadIndices(twoQuadIndices.data(), 2);
    twoQuadIndices[6] = 5; // not the quad pattern: the frame uploads its own indices
    twoQuadIndices[11] = 4;

    // Where the triangle goes (-1: nowhere); the two-quad command follows quad 29 whenever there is one.
    // A frame led by the triangle leaves every index slot moved for the frames after it.
    struct Case {
        const char* name;
        bool hardwareKernels;
        int triangleAt;
    } cases[] = {{"quads, hardware kernels", true, -1},
                 {"quads, portable kernels", false, -1},
                 {"a triangle first, hardware kernels", true, 0},
                 {"quads and others, hardware kernels", true, 17},
                 {"quads and others, portable kernels", false, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareFmaScope kernels(c.hardwareKernels);
        std::vector<Entry> entries;
        const bool mixed = c.triangleAt >= 0;
        for (size_t q = 0; q < quads.size(); ++q) {
            if (static_cast<int>(q) == c.triangleAt) entries.push_back({triangle, 3, triangleIndices, 3, matrices[2]});
            entries.push_back({&quads[q].tl, 4, quadPattern, 6, matrices[q % matrices.size()]});
            if (mixed && q == 29) entries.push_back({&quads[3].tl, 8, twoQuadIndices.data(), 12, matrices[3]});
        }
        std::vector<unsigned char> expectedVertices;
        std::vector<unsigned short> expectedIndices;
        queueAll(entries, &expectedVertices, &expectedIndices);
        UploadCapture capture;
        renderer->render();
        if (capture.mapped)
            ASSERT_GE(capture.vertices.size(), expectedVertices.size());
        else
            ASSERT_EQ(capture.vertices.size(), expectedVertices.size());
        EXPECT_EQ(std::memcmp(capture.vertices.data(), expectedVertices.data(), expectedVertices.size()), 0);
        if (!mixed) {
            EXPECT_TRUE(capture.indices.empty()) << "a frame of quads draws from the quad index buffer";
            continue;
        }
        ASSERT_EQ(capture.indices.size(), expectedIndices.size() * sizeof(unsigned short));
        std::vector<unsigned short> uploaded(expectedIndices.size());
        std::memcpy(uploaded.data(), capture.indices.data(), capture.indices.size());
        EXPECT_EQ(uploaded, expectedIndices);
    }
}

auto quadFramePath = [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithVAO" : "WithoutVAO"; };
INSTANTIATE_TEST_SUITE_P(GLPaths, QuadFrameTest, ::testing::Values(true, false), quadFramePath);

} // namespace
