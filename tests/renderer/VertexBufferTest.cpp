// Buffers, vertex streams and primitives against a real GL: uploads are checked through the calls they
// make, drawing through the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/GLRecorder.h"
#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshVertexData.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Primitive.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/VertexAttribBinding.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Configuration.h"
#include "runtime/Mat4.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;

class VertexBufferTest : public rendertest::RendererGLTest {
protected:
    void TearDown() override {
        GL::enableVertexAttribs(0);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        rendertest::RendererGLTest::TearDown();
    }
};

TEST_F(VertexBufferTest, BuffersNeedPositiveSizes) {
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(12, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(-12, 10), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::Short16, -1), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::Int32, 0), nullptr);

    GLRecorder recorder;
    VertexBuffer* vertices = VertexBuffer::create(12, 100, GL_DYNAMIC_DRAW);
    ASSERT_NE(vertices, nullptr);
    IndexBuffer* shorts = IndexBuffer::create(IndexBuffer::IndexType::Short16, 30);
    IndexBuffer* ints = IndexBuffer::create(IndexBuffer::IndexType::Int32, 30);
    ASSERT_TRUE(shorts && ints);
    EXPECT_EQ(shorts->getSizePerIndex(), 2);
    EXPECT_EQ(ints->getSizePerIndex(), 4);
    const std::vector<testkit::GLCall> data = recorder.callsTo("glBufferData");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].args, (std::vector<double>{GL_ARRAY_BUFFER, 1200, 0, GL_DYNAMIC_DRAW}));
    EXPECT_EQ(data[1].args, (std::vector<double>{GL_ELEMENT_ARRAY_BUFFER, 60, 0, GL_STATIC_DRAW}));
    EXPECT_EQ(data[2].args, (std::vector<double>{GL_ELEMENT_ARRAY_BUFFER, 120, 0, GL_STATIC_DRAW}));
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The last release deletes the GL buffer.
    vertices->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    const GLuint name = vertices->getVBO();
    EXPECT_EQ(gl().IsBuffer(name), GL_TRUE);
    vertices->release();
    EXPECT_EQ(gl().IsBuffer(name), GL_FALSE);
}

TEST_F(VertexBufferTest, UpdatesAreCutToTheBuffer) {
    struct Case {
        bool withData;
        int count;
        int begin;
        bool written;
        int firstElement;
        int elements;
    } cases[] = {
        {true, 10, 95, true, 95, 5}, {true, 10, 0, true, 0, 10},  {true, 10, -3, true, 0, 10},
        {true, 0, 0, false, 0, 0},   {false, 10, 0, false, 0, 0}, {true, -1, 0, false, 0, 0},
        {true, 5, 100, false, 0, 0}, {true, 5, 120, false, 0, 0},
    };
    std::vector<uint8_t> bytes(100 * 12, 7);
    VertexBuffer* vertices = VertexBuffer::create(12, 100);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::Int32, 100);
    ASSERT_TRUE(vertices && indices);
    for (const Case& c : cases) {
        const void* data = c.withData ? bytes.data() : nullptr;
        struct Target {
            std::function<bool()> update;
            int elementSize;
            GLenum target;
        } targets[] = {
            {[&] { return vertices->updateVertices(data, c.count, c.begin); }, 12, GL_ARRAY_BUFFER},
            {[&] { return indices->updateIndices(data, c.count, c.begin); }, 4, GL_ELEMENT_ARRAY_BUFFER},
        };
        for (const Target& t : targets) {
            GLRecorder recorder;
            EXPECT_EQ(t.update(), c.written) << c.count << " at " << c.begin;
            const std::vector<testkit::GLCall> sub = recorder.callsTo("glBufferSubData");
            if (!c.written) {
                EXPECT_TRUE(recorder.calls().empty()) << c.count << " at " << c.begin;
                continue;
            }
            ASSERT_EQ(sub.size(), 1u);
            EXPECT_EQ(sub[0].args[0], t.target);
            EXPECT_EQ(sub[0].args[1], c.firstElement * t.elementSize) << c.count << " at " << c.begin;
            EXPECT_EQ(sub[0].args[2], c.elements * t.elementSize) << c.count << " at " << c.begin;
            EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

TEST_F(VertexBufferTest, OneStreamPerSemantic) {
    VertexBuffer* first = VertexBuffer::create(16, 4);
    VertexBuffer* second = VertexBuffer::create(16, 4);
    VertexData* data = VertexData::create();
    ASSERT_TRUE(first && second && data);
    MeshVertexAttribute position;
    position.semantic = GLProgram::VERTEX_ATTRIB_POSITION;
    position.size = 2;
    position.type = GL_FLOAT;
    const unsigned int before = first->getReferenceCount();
    EXPECT_TRUE(data->setStream(first, position));
    EXPECT_EQ(first->getReferenceCount(), before + 1);
    EXPECT_TRUE(data->setStream(second, position));
    EXPECT_EQ(data->getStreamCount(), 1u);
    EXPECT_EQ(data->getStreamBuffer(GLProgram::VERTEX_ATTRIB_POSITION), second);
    EXPECT_EQ(first->getReferenceCount(), before);
    EXPECT_FALSE(data->setStream(nullptr, position));
    EXPECT_EQ(data->getStreamBuffer(GLProgram::VERTEX_ATTRIB_POSITION), second);
}

TEST_F(VertexBufferTest, StreamsRebindOnlyWhenTheBufferChanges) {
    VertexBuffer* interleaved = VertexBuffer::create(24, 4);
    VertexBuffer* separate = VertexBuffer::create(8, 4);
    VertexData* data = VertexData::create();
    ASSERT_TRUE(interleaved && separate && data);
    auto stream = [](int semantic, int offset, int size) {
        MeshVertexAttribute a;
        a.semantic = semantic;
        a.offset = offset;
        a.size = size;
        a.type = GL_FLOAT;
        return a;
    };
    data->setStream(interleaved, stream(GLProgram::VERTEX_ATTRIB_POSITION, 0, 2));
    data->setStream(interleaved, stream(GLProgram::VERTEX_ATTRIB_COLOR, 8, 4));
    data->setStream(separate, stream(GLProgram::VERTEX_ATTRIB_TEX_COORD, 0, 2));
    GLRecorder recorder;
    data->use();
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"glEnableVertexAttribArray", "glEnableVertexAttribArray",
                                        "glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer",
                                        "glVertexAttribPointer", "glBindBuffer", "glVertexAttribPointer"}));
    const std::vector<testkit::GLCall> pointers = recorder.callsTo("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 3u);
    EXPECT_EQ(pointers[1].args, (std::vector<double>{GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 24, 0}));
    EXPECT_EQ(pointers[2].args[4], 8) << "each stream's stride is its own buffer's vertex size";
}

// A quad of four differently coloured corners (bottom-left, bottom-right, top-left, top-right) with a
// normal between position and colour that the program does not read.
class PrimitiveDrawTest : public VertexBufferTest {
protected:
    void SetUp() override {
        VertexBufferTest::SetUp();
        if (HasFatalFailure()) return;
        gl().Disable(GL_DEPTH_TEST);
        GL::blendFunc(GL_ONE, GL_ZERO);
        program = GLProgram::createWithByteArrays(R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_color;
void main() { gl_Position = a_position; v_color = a_color; }
)",
                                                  "varying lowp vec4 v_color; void main() { gl_FragColor = v_color; }");
        ASSERT_NE(program, nullptr);
        program->retain(); // kept across the pool clears of the tests
        const std::vector<float> vertices = {
            -1, -1, 0, 9, 9, 9, 1, 0, 0, 1, //
            1,  -1, 0, 9, 9, 9, 0, 1, 0, 1, //
            -1, 1,  0, 9, 9, 9, 0, 0, 1, 1, //
            1,  1,  0, 9, 9, 9, 1, 1, 1, 1,
        };
        mesh = MeshVertexData::create(vertices, {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                                 {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12},
                                                 {4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_COLOR, 16}});
        ASSERT_NE(mesh, nullptr);
        indices = MeshIndexData::create(mesh, {0, 1, 2, 2, 1, 3});
        ASSERT_NE(indices, nullptr);
        indices->retain();
    }
    void TearDown() override {
        safeRelease(indices);
        safeRelease(program);
        VertexBufferTest::TearDown();
    }

    std::vector<uint8_t> clearFrame() {
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        return readPixels();
    }

    // Pixel centres sit half a pixel inside the corners, so colours are near the corner's own.
    static void expectNear(const std::vector<uint8_t>& pixel, std::vector<int> expected, const std::string& what) {
        ASSERT_EQ(pixel.size(), 4u);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], expected[i], 3) << what << " channel " << i;
    }

    // Bottom-left, bottom-right, top-left and top-right pixels (read-back rows start at the top).
    void expectCorners(const std::string& what) {
        const int w = width() - 1;
        const int h = height() - 1;
        expectNear(pixelAt(0, h), {255, 0, 0, 255}, what);
        expectNear(pixelAt(w, h), {0, 255, 0, 255}, what);
        expectNear(pixelAt(0, 0), {0, 0, 255, 255}, what);
        expectNear(pixelAt(w, 0), {255, 255, 255, 255}, what);
    }

    GLProgram* program = nullptr;
    MeshVertexData* mesh = nullptr;
    MeshIndexData* indices = nullptr;
};

TEST_F(PrimitiveDrawTest, IndexedAndPlainDrawsGiveTheSamePixels) {
    clearFrame();
    program->use();
    Primitive* strip = Primitive::create(mesh->getVertexData(), nullptr, GL_TRIANGLE_STRIP);
    strip->setCount(4);
    strip->draw();
    ASSERT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectCorners("strip");
    const std::vector<uint8_t> reference = readPixels();

    const uint32_t wide[6] = {0, 1, 2, 2, 1, 3};
    IndexBuffer* ints = IndexBuffer::create(IndexBuffer::IndexType::Int32, 6);
    ASSERT_TRUE(ints && ints->updateIndices(wide, 6, 0));
    struct Case {
        const char* name;
        IndexBuffer* buffer;
    } cases[] = {{"16-bit indices", indices->getIndexBuffer()}, {"32-bit indices", ints}};
    for (const Case& c : cases) {
        clearFrame();
        Primitive* triangles = Primitive::create(mesh->getVertexData(), c.buffer, GL_TRIANGLES);
        triangles->setCount(6);
        triangles->draw();
        ASSERT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(readPixels(), reference) << c.name;

        // The second triangle alone: the start is counted in indices.
        clearFrame();
        triangles->setStart(3);
        triangles->setCount(3);
        triangles->draw();
        expectNear(pixelAt(0, height() - 1), {0, 0, 0, 0}, c.name);
        expectNear(pixelAt(width() - 1, 0), {255, 255, 255, 255}, c.name);
    }
    EXPECT_EQ(getInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(getInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    GLRecorder recorder;
    Primitive::create(nullptr, ints, GL_TRIANGLES)->draw();
    EXPECT_TRUE(recorder.calls().empty()) << "no vertex data, nothing drawn";
}

// Makes the engine take its path without vertex array objects while alive.
class WithoutVAOs {
public:
    WithoutVAOs()
        : _supported(glCapabilities().supportsShareableVAO), _disabled(Configuration::isShareableVAODisabled()) {
        Configuration::setShareableVAODisabled(true);
        glCapabilities().supportsShareableVAO = false;
    }
    ~WithoutVAOs() {
        glCapabilities().supportsShareableVAO = _supported;
        Configuration::setShareableVAODisabled(_disabled);
    }

private:
    bool _supported;
    bool _disabled;
};

class VertexAttribBindingTest : public PrimitiveDrawTest {
protected:
    void TearDown() override {
        GL::bindVAO(0);
        PrimitiveDrawTest::TearDown();
    }

    // Draws the mesh's two triangles through a new binding; the frame.
    std::vector<uint8_t> drawThroughBinding(bool expectVAO) {
        clearFrame();
        MeshIndexData* fresh = MeshIndexData::create(mesh, {0, 1, 2, 2, 1, 3});
        GLProgramState* state = GLProgramState::create(program);
        VertexAttribBinding* binding = nullptr;
        {
            GLRecorder recorder;
            binding = VertexAttribBinding::create(fresh, state);
            EXPECT_EQ(recorder.count("glGenVertexArraysOES"), expectVAO ? 1 : 0);
        }
        if (!binding) {
            ADD_FAILURE() << "no binding";
            return {};
        }
        EXPECT_EQ(binding->getVAO() != 0, expectVAO);
        EXPECT_EQ(binding->getVertexAttribsFlags(),
                  (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR))
            << "the program has no normal";
        state->applyGLProgram(Mat4::IDENTITY);
        state->applyUniforms();
        {
            GLRecorder recorder;
            binding->bind();
            if (expectVAO) {
                EXPECT_EQ(recorder.names(), std::vector<std::string>{"glBindVertexArrayOES"});
            } else {
                EXPECT_EQ(recorder.count("glBindVertexArrayOES"), 0);
                EXPECT_EQ(recorder.count("glVertexAttribPointer"), 2);
            }
        }
        gl().DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        binding->unbind();
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        expectCorners(expectVAO ? "with a vertex array object" : "without one");
        return readPixels();
    }
};

TEST_F(VertexAttribBindingTest, BothPathsDrawTheSamePixels) {
    if (!glCapabilities().supportsShareableVAO) GTEST_SKIP() << "the GL has no vertex array objects";
    const std::vector<uint8_t> withVAO = drawThroughBinding(true);
    std::vector<uint8_t> withoutVAO;
    {
        WithoutVAOs forced;
        withoutVAO = drawThroughBinding(false);
    }
    EXPECT_EQ(withVAO, withoutVAO);
    EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);

    // Both draw what the streams draw on their own.
    clearFrame();
    program->use();
    Primitive* triangles = Primitive::create(mesh->getVertexData(), indices->getIndexBuffer(), GL_TRIANGLES);
    triangles->setCount(6);
    triangles->draw();
    EXPECT_EQ(readPixels(), withVAO);
}

TEST_F(VertexAttribBindingTest, OneLiveBindingPerPair) {
    GLProgramState* state = GLProgramState::create(program);
    GLProgramState* other = GLProgramState::create(program);
    VertexAttribBinding* binding = VertexAttribBinding::create(indices, state);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(VertexAttribBinding::create(indices, state), binding);
    EXPECT_NE(VertexAttribBinding::create(indices, other), binding);
    EXPECT_EQ(binding->getMeshIndexData(), indices);
    EXPECT_EQ(binding->getGLProgramState(), state);
    EXPECT_EQ(VertexAttribBinding::create(nullptr, state), nullptr);
    EXPECT_EQ(VertexAttribBinding::create(indices, nullptr), nullptr);

    // The mesh attribute the program lacks still moves the colour to its place in the vertex.
    const VertexAttributeSetting* color = binding->getVertexAttributeSetting("a_color");
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->isEnabled());
    EXPECT_EQ(color->getPointer().pointer, reinterpret_cast<const void*>(24));
    EXPECT_EQ(color->getPointer().stride, 40);
    EXPECT_EQ(color->getPointer().size, 4);

    // A destroyed binding leaves the list: the pair gets a new one, and the binding's references go.
    state->retain();
    binding->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(state->getReferenceCount(), 2u);
    const unsigned int vao = binding->getVAO();
    binding->release();
    EXPECT_EQ(state->getReferenceCount(), 1u);
    if (vao) {
        EXPECT_EQ(gl().IsVertexArrayOES(vao), GL_FALSE);
    }
    VertexAttribBinding* again = VertexAttribBinding::create(indices, state);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getGLProgramState(), state);
    EXPECT_EQ(state->getReferenceCount(), 2u);
    state->release();
}

} // namespace
