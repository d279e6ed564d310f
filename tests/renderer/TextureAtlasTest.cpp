// The texture atlas: its quad array operations, resizing, and its quads drawn through a batch command on
// both GL paths (with and without vertex array objects), read back from the surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/GLRecorder.h"
#include "renderer/BatchCommand.h"
#include "renderer/BlendFunc.h"
#include "renderer/RenderQueueTestSupport.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace {

using namespace talvik2d;
using rendertest::pixelOf;
using rendertest::quadAt;

// A quad marked with a letter in its first x, so orders read as text.
VertexQuad marked(char letter) {
    VertexQuad q = quadAt(0, 0, 1, 1);
    q.tl.vertices.x = static_cast<float>(letter);
    return q;
}

std::string order(TextureAtlas* atlas) {
    std::string text;
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
        const float x = atlas->getQuads()[i].tl.vertices.x;
        text += x == 0.0f ? '.' : static_cast<char>(x);
    }
    return text;
}

class TextureAtlasTest : public rendertest::RendererDrawTest {
protected:
    void SetUp() override {
        rendertest::RendererDrawTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        white = rendertest::textureFromPng("atlas-white.png", rendertest::solidImage(2, 2, {255, 255, 255, 255}));
        ASSERT_NE(white, nullptr);
    }
    void TearDown() override {
        if (atlas) atlas->release();
        if (white) white->release();
        rendertest::RendererDrawTest::TearDown();
    }

    TextureAtlas* make(ssize_t capacity) {
        atlas = new TextureAtlas();
        EXPECT_TRUE(atlas->initWithTexture(white, capacity));
        return atlas;
    }

    TextureAtlas* filled(const std::string& letters) {
        make(static_cast<ssize_t>(letters.size()) + 4);
        for (size_t i = 0; i < letters.size(); ++i) {
            VertexQuad q = marked(letters[i]);
            atlas->updateQuad(&q, static_cast<ssize_t>(i));
        }
        return atlas;
    }

    // The atlas drawn alone through the renderer, premultiplied blending over a cleared surface.
    testkit::RgbaImage draw() {
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        BatchCommand command;
        command.init(0.0f, texturedProgram(), BlendFunc::ALPHA_PREMULTIPLIED, atlas, Mat4::IDENTITY, 0);
        renderer->addCommand(&command);
        renderer->render();
        return frame();
    }

    Texture2D* white = nullptr;
    TextureAtlas* atlas = nullptr;
};

TEST_F(TextureAtlasTest, IndicesFollowTheQuadPatternOverTheWholeCapacity) {
    make(3);
    const std::vector<unsigned short> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<unsigned short>(atlas->getIndices(), atlas->getIndices() + 18), expected);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");

    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getIndices()[24], 16);
    EXPECT_EQ(atlas->getIndices()[29], 17);
}

TEST_F(TextureAtlasTest, UpdateInsertAndRemoveKeepTheOtherQuadsInOrder) {
    filled("AB");
    VertexQuad e = marked('E');
    atlas->updateQuad(&e, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_EQ(order(atlas), "AB...E");

    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(order(atlas), "AB.");

    VertexQuad z = marked('Z');
    atlas->insertQuad(&z, 0);
    EXPECT_EQ(order(atlas), "ZAB.");
    atlas->insertQuad(&z, 4); // at the end: nothing to shift
    EXPECT_EQ(order(atlas), "ZAB.Z");

    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(order(atlas), "ZB.Z");
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(order(atlas), ".Z");

    atlas->fillWithEmptyQuadsFromIndex(1, 1);
    EXPECT_EQ(order(atlas), "..");
}

TEST_F(TextureAtlasTest, MovesABlockBetweenTheOthers) {
    struct Case {
        ssize_t from, amount, to;
        const char* expected;
    };
    const Case cases[] = {
        {5, 2, 1, "AFGBCDEH"},
        {1, 2, 5, "ADEFGBCH"},
        {3, 1, 3, "ABCDEFGH"},
        {0, 1, 7, "BCDEFGHA"},
    };
    for (const Case& c : cases) {
        if (atlas) atlas->release();
        filled("ABCDEFGH");
        atlas->moveQuadsFromIndex(c.from, c.amount, c.to);
        EXPECT_EQ(order(atlas), c.expected) << c.from << " x" << c.amount << " -> " << c.to;
    }

    // The tail moved whole to a later place (the capacity has room); the place it left keeps its quad.
    atlas->release();
    filled("ABCD");
    atlas->moveQuadsFromIndex(2, 3);
    atlas->increaseTotalQuadsWith(1);
    EXPECT_EQ(order(atlas), "ABCCD");
}

TEST_F(TextureAtlasTest, ResizingCutsOrKeepsTheQuadsInUse) {
    filled("ABCDE");
    ASSERT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(order(atlas), "ABC");

    ASSERT_TRUE(atlas->resizeCapacity(6));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(order(atlas), "ABC...") << "quads added by growing are empty";

    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getIndices()[11], 5);

    TextureAtlas refused;
    EXPECT_FALSE(refused.initWithTexture(white, -1));
    EXPECT_EQ(refused.getTexture(), nullptr);
}

class TextureAtlasDrawTest : public TextureAtlasTest {};

TEST_P(TextureAtlasDrawTest, QuadsDrawInOneCallAndFollowEveryChange) {
    {
        testkit::GLRecorder made;
        make(2);
        // Nothing in GL until the first draw: an atlas that is never drawn costs no buffers.
        EXPECT_EQ(made.count("glGenVertexArraysOES"), 0);
        EXPECT_EQ(made.count("glGenBuffers"), 0);
    }
    const VertexQuad red = quadAt(10, 10, 20, 20, {255, 0, 0, 255});
    const VertexQuad green = quadAt(40, 10, 20, 20, {0, 255, 0, 255});
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&green, 1);

    testkit::GLRecorder rec;
    testkit::RgbaImage f = draw();
    EXPECT_EQ(rec.count("glDrawElements"), 1);
    EXPECT_EQ(rec.count("glBindVertexArrayOES") > 0, useVAO());
    // The buffers are made with the quads in them, so the first draw uploads nothing more.
    EXPECT_EQ(rec.count("glGenVertexArraysOES"), useVAO() ? 1 : 0);
    EXPECT_EQ(rec.count("glGenBuffers"), 1);
    EXPECT_EQ(rec.count("glMapBufferOES"), 0);
    EXPECT_EQ(rec.count("glBufferSubData"), 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    EXPECT_EQ(pixelOf(f, 15, 15), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixelOf(f, 35, 15), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // Removed: the green quad moves down and is the only one drawn.
    atlas->removeQuadAtIndex(0);
    rec.clear();
    f = draw();
    EXPECT_EQ(rec.count("glGenBuffers"), 0);
    EXPECT_EQ(rec.count("glMapBufferOES"), useVAO() ? 1 : 0);
    EXPECT_EQ(rec.count("glBufferSubData"), useVAO() ? 0 : 1);
    EXPECT_EQ(pixelOf(f, 15, 15), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{0, 255, 0, 255}));

    // Written through getQuads alone: uploaded again at the next draw.
    atlas->getQuads()[0].tl.colors = atlas->getQuads()[0].bl.colors = atlas->getQuads()[0].tr.colors =
        atlas->getQuads()[0].br.colors = Rgba8Color(0, 0, 255, 255);
    f = draw();
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{0, 0, 255, 255}));

    // Grown past the first capacity and inserted in front: every quad of the new storage is drawn.
    ASSERT_TRUE(atlas->resizeCapacity(4));
    const VertexQuad white = quadAt(70, 10, 20, 20);
    const VertexQuad half = quadAt(100, 10, 20, 20, {128, 0, 0, 128});
    atlas->insertQuad(&red, 0);
    atlas->updateQuad(&white, 2);
    atlas->updateQuad(&half, 3);
    rec.clear();
    f = draw();
    EXPECT_EQ(rec.count("glDrawElements"), 1);
    EXPECT_EQ(pixelOf(f, 15, 15), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixelOf(f, 75, 15), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(f, 105, 15), (std::array<uint8_t, 4>{128, 0, 0, 128}));

    // A part of the atlas: quads 1 and 2 only.
    gl().Clear(GL_COLOR_BUFFER_BIT);
    atlas->drawNumberOfQuads(2, 1);
    f = frame();
    EXPECT_EQ(pixelOf(f, 15, 15), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixelOf(f, 75, 15), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(f, 105, 15), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// What the atlas hands GL to upload from client memory: each array's first byte and length.
struct Upload {
    const void* data;
    GLsizeiptr bytes;
};
std::vector<Upload> g_uploads;
decltype(GLDispatch::BufferData) g_bufferData = nullptr;
decltype(GLDispatch::BufferSubData) g_bufferSubData = nullptr;
void recordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    if (data) g_uploads.push_back({data, size});
    g_bufferData(target, size, data, usage);
}
void recordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    if (data) g_uploads.push_back({data, size});
    g_bufferSubData(target, offset, size, data);
}

// Quads of another array (a batch node's copy, drawn by a later command) through an atlas never drawn before, which
// makes its buffers then: the copy is read no further than its end, it is what is drawn, and the atlas's own quads
// are drawn again after it.
TEST_P(TextureAtlasDrawTest, QuadsOfAnotherArrayAreReadNoFurtherThanTheirEnd) {
    make(8);
    const VertexQuad own = quadAt(10, 10, 20, 20, {0, 255, 0, 255});
    atlas->updateQuad(&own, 0);
    const std::vector<VertexQuad> copy = {quadAt(40, 10, 20, 20, {255, 0, 0, 255})};
    g_uploads.clear();
    g_bufferData = glDispatch().BufferData;
    g_bufferSubData = glDispatch().BufferSubData;
    glDispatch().BufferData = &recordBufferData;
    glDispatch().BufferSubData = &recordBufferSubData;
    gl().ClearColor(0, 0, 0, 0);
    gl().Clear(GL_COLOR_BUFFER_BIT);
    BatchCommand::draw(texturedProgram(), Mat4::IDENTITY, white->getName(), BlendFunc::ALPHA_PREMULTIPLIED, atlas,
                       copy.data(), static_cast<ssize_t>(copy.size()));
    glDispatch().BufferData = g_bufferData;
    glDispatch().BufferSubData = g_bufferSubData;
    const char* first = reinterpret_cast<const char*>(copy.data());
    const char* end = first + sizeof(VertexQuad) * copy.size();
    for (const Upload& upload : g_uploads) {
        const char* from = static_cast<const char*>(upload.data);
        if (from >= first && from < end) {
            EXPECT_LE(from + upload.bytes, end) << "read " << upload.bytes << " bytes from the copy's one quad";
        }
    }
    testkit::RgbaImage f = frame();
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(f, 15, 15), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    f = draw();
    EXPECT_EQ(pixelOf(f, 15, 15), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixelOf(f, 45, 15), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_P(TextureAtlasDrawTest, AnAtlasWithoutQuadsDrawsNothing) {
    make(4);
    testkit::GLRecorder rec;
    draw();
    EXPECT_EQ(rec.count("glDrawElements"), 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);
}

INSTANTIATE_TEST_SUITE_P(GLPaths, TextureAtlasDrawTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

} // namespace
