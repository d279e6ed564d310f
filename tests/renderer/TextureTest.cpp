// Textures uploaded from PNG files written here, read back after drawing them; the texture cache's
// synchronous and asynchronous loading with a director stepping frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "kit/DirectorKit.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"

namespace {

using namespace talvik2d;
using PF = Texture2D::PixelFormat;

std::string writeTestPng(const std::string& name, const testkit::RgbaImage& image) {
    const std::string path = testkit::testOutputDir() + "/" + name;
    EXPECT_TRUE(testkit::writePng(path, image)) << path;
    return path;
}

testkit::RgbaImage makeImage(int width, int height, const std::vector<std::array<uint8_t, 4>>& pixels) {
    testkit::RgbaImage image;
    image.width = width;
    image.height = height;
    for (const auto& p : pixels) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    image.pixels.resize(static_cast<size_t>(width) * height * 4, 255);
    return image;
}

// GL context, director with a headless view and its texture cache.
class TextureTest : public testkit::GLTest {
protected:
    void SetUp() override {
        testkit::GLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        director = testkit::directorOverGLSurface(width(), height());
        ASSERT_NE(director, nullptr);
        director->startAnimation();
        savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    }
    void TearDown() override {
        if (!director) return;
        Texture2D::setDefaultAlphaPixelFormat(savedDefault);
        Director* current = Director::getInstance();
        current->end();
        current->mainLoop();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
    }

    TextureCache* cache() { return Director::getInstance()->getTextureCache(); }

    // Draws the texture over the whole surface, upright, with nearest filtering and blending off.
    void drawFullScreen(Texture2D* texture) {
        GLDispatch& gl = glDispatch();
        gl.Disable(GL_DEPTH_TEST);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        GL::blendFunc(GL_ONE, GL_ZERO);
        texture->setAliasTexParameters();
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        director->loadIdentityMatrix(MatrixStackType::PROJECTION);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        // Rows are stored top first, so the top of the image is t = 0.
        const float coords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        const uint8_t colors[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        GL::enableVertexAttribs(7);
        GL::bindTexture2D(texture->getName());
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coords);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ASSERT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        GL::enableVertexAttribs(0);
    }

    // Steps frames until done() or a minute on the clock: the loader thread may be slow on a busy machine.
    template <class Done> void stepUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            director->mainLoop(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    Director* director = nullptr;
    PF savedDefault = PF::AUTO;
};

struct DrawCase {
    const char* name;
    std::vector<std::array<uint8_t, 4>> texels; // 2x2, rows top first
    int tolerance;
    bool premultiplied;
};

TEST_F(TextureTest, PngDrawnAsOneQuadReadsBack) {
    const DrawCase cases[] = {
        {"opaque.png", {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 200, 77, 255}}, 0, false},
        {"translucent.png", {{255, 0, 0, 128}, {0, 255, 0, 64}, {200, 100, 50, 200}, {255, 255, 255, 1}}, 1, true},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTestPng(c.name, makeImage(2, 2, c.texels));
        Texture2D* texture = cache()->addImage(path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
        EXPECT_EQ(texture->getPixelsWide(), 2);
        EXPECT_EQ(texture->getPath(), path);
        EXPECT_EQ(cache()->getTextureForKey(path), texture);
        drawFullScreen(texture);
        const int w = width(), h = height();
        const int centres[4][2] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        for (int i = 0; i < 4; ++i) {
            const std::vector<uint8_t> px = pixelAt(centres[i][0], centres[i][1]);
            const auto& t = c.texels[i];
            for (int ch = 0; ch < 4; ++ch) {
                int want = t[ch];
                if (c.premultiplied && ch < 3) want = t[ch] * t[3] / 255;
                EXPECT_NEAR(px[ch], want, c.tolerance) << "texel " << i << " channel " << ch;
            }
        }
        if (c.premultiplied) {
            EXPECT_TRUE(texture->hasPremultipliedAlpha());
        }
    }
}

TEST(Texture2DConversion, RgbPixelToEveryTarget) {
    const unsigned char rgb[3] = {255, 128, 0};
    struct Case {
        PF target;
        uint32_t value;
        int bytes;
    } cases[] = {
        {PF::RGB565, 0xFC00, 2}, {PF::RGBA4444, 0xF80F, 2},       {PF::RGB5A1, 0xFC01, 2},       {PF::I8, 151, 1},
        {PF::A8, 151, 1},        {PF::AI88, 151 | (255 << 8), 2}, {PF::RGBA8888, 0xFF0080FF, 4},
    };
    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        ssize_t len = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(rgb, 3, PF::RGB888, c.target, &out, &len), c.target);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out, rgb);
        ASSERT_EQ(len, c.bytes);
        uint32_t value = 0;
        for (int i = 0; i < c.bytes; ++i) value |= uint32_t(out[i]) << (8 * i); // little-endian host
        EXPECT_EQ(value, c.value) << int(c.target);
        free(out);
    }
}

TEST(Texture2DConversion, NoConversionKeepsTheBuffer) {
    const unsigned char grey[2] = {7, 9};
    const unsigned char rgba[4] = {1, 2, 3, 4};
    struct Case {
        const unsigned char* data;
        ssize_t len;
        PF from, to, produced;
    } cases[] = {
        {grey, 2, PF::I8, PF::A8, PF::I8},
        {rgba, 4, PF::RGBA8888, PF::RGBA8888, PF::RGBA8888},
        {rgba, 4, PF::RGBA8888, PF::AUTO, PF::RGBA8888},
        {rgba, 4, PF::PVRTC4, PF::RGBA8888, PF::PVRTC4},
    };
    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        ssize_t len = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(c.data, c.len, c.from, c.to, &out, &len), c.produced);
        EXPECT_EQ(out, c.data);
        EXPECT_EQ(len, c.len);
    }
    // Sources with alpha give it to A8.
    const unsigned char ai[2] = {100, 33};
    unsigned char* out = nullptr;
    ssize_t len = 0;
    EXPECT_EQ(Texture2D::convertDataToFormat(ai, 2, PF::AI88, PF::A8, &out, &len), PF::A8);
    ASSERT_EQ(len, 1);
    EXPECT_EQ(out[0], 33);
    free(out);
}

TEST_F(TextureTest, UploadRulesAndUnpackAlignment) {
    struct Case {
        PF format;
        int wide, levels, alignment;
    } cases[] = {
        {PF::A8, 3, 1, 1},       {PF::RGB565, 3, 1, 2},   {PF::RGBA8888, 1, 1, 4},
        {PF::RGBA8888, 2, 1, 8}, {PF::RGBA8888, 8, 4, 1},
    };
    std::vector<unsigned char> pixels(8 * 2 * 4, 0x55);
    for (const Case& c : cases) {
        Texture2D texture;
        std::vector<MipmapInfo> levels(c.levels);
        for (auto& level : levels) {
            level.address = pixels.data();
            level.len = static_cast<int>(pixels.size());
        }
        ASSERT_TRUE(texture.initWithMipmaps(levels.data(), c.levels, c.format, c.wide, 2)) << int(c.format);
        GLint alignment = 0;
        glDispatch().GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << int(c.format) << " wide " << c.wide;
        EXPECT_EQ(texture.hasMipmaps(), c.levels > 1);
        EXPECT_NE(texture.getName(), 0u);
        EXPECT_EQ(texture.getMaxS(), 1.0f);
    }
    // Refused before GL is touched: nothing changes.
    Texture2D texture;
    MipmapInfo level{pixels.data(), 4};
    EXPECT_FALSE(texture.initWithMipmaps(&level, 0, PF::RGBA8888, 1, 1));
    EXPECT_FALSE(texture.initWithMipmaps(&level, 1, PF::ETC, 1, 1));
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelFormat(), PF::AUTO);
}

TEST_F(TextureTest, ImageFormatFollowsTheDefaultAlphaFormat) {
    const std::string path = writeTestPng("formats.png", makeImage(2, 2, {{255, 128, 0, 255}}));
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    ASSERT_EQ(image->getRenderFormat(), PF::RGBA8888);
    struct Case {
        PF defaultFormat, requested, expected;
        int bpp;
    } cases[] = {
        {PF::AUTO, PF::AUTO, PF::RGBA8888, 32},
        {PF::RGBA4444, PF::AUTO, PF::RGBA4444, 16},
        {PF::RGB5A1, PF::NONE, PF::RGBA8888, 32}, // an explicit NONE keeps the image's own
        {PF::RGBA4444, PF::RGB888, PF::RGB888, 24},
    };
    for (const Case& c : cases) {
        Texture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
        Texture2D texture;
        const bool ok =
            c.requested == PF::AUTO ? texture.initWithImage(image) : texture.initWithImage(image, c.requested);
        EXPECT_TRUE(ok);
        EXPECT_EQ(texture.getPixelFormat(), c.expected) << int(c.defaultFormat) << " " << int(c.requested);
        EXPECT_EQ(texture.getBitsPerPixelForFormat(), c.bpp);
        EXPECT_TRUE(texture.hasPremultipliedAlpha());
    }
    image->release();
}

// A GL that refuses every texture image, as it does for sizes beyond its limits.
class RefusingUpload {
public:
    RefusingUpload() : _saved(glDispatch().TexImage2D) {
        glDispatch().TexImage2D = [](GLenum target, GLint level, GLint internalformat, GLsizei, GLsizei, GLint border,
                                     GLenum format, GLenum type, const void* pixels) {
            GLint max = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
            glTexImage2D(target, level, internalformat, max + 1, 1, border, format, type, pixels);
        };
    }
    ~RefusingUpload() { glDispatch().TexImage2D = _saved; }

private:
    decltype(GLDispatch::TexImage2D) _saved;
};

TEST_F(TextureTest, FailedUploadIsFailureAndIsNotCached) {
    const std::string path = writeTestPng("refused.png", makeImage(2, 2, {{1, 2, 3, 255}}));
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    {
        RefusingUpload refusing;
        Texture2D texture;
        EXPECT_FALSE(texture.initWithImage(image));
        EXPECT_EQ(cache()->addImage(image, "refused-key"), nullptr);
        EXPECT_EQ(cache()->getTextureForKey("refused-key"), nullptr);
        EXPECT_EQ(cache()->addImage(path), nullptr);
        EXPECT_EQ(cache()->getTextureForKey(path), nullptr);

        int calls = 0;
        Texture2D* result = reinterpret_cast<Texture2D*>(1);
        cache()->addImageAsync(path, [&](Texture2D* t) {
            ++calls;
            result = t;
        });
        stepUntil([&] { return calls > 0; });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(cache()->getTextureCount(), 0u);
    }
    // Once GL takes it, the same key loads.
    Texture2D* texture = cache()->addImage(image, "refused-key");
    EXPECT_NE(texture, nullptr);
    image->release();
}

TEST_F(TextureTest, ImageBeyondTheMaximumSizeFails) {
    const int max = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(max, 0);
    const std::string path = writeTestPng("too-wide.png", makeImage(max + 1, 1, {}));
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    Texture2D texture;
    EXPECT_FALSE(texture.initWithImage(image));
    EXPECT_EQ(texture.getPath(), image->getFilePath());
    EXPECT_EQ(texture.getName(), 0u);
    image->release();
    EXPECT_EQ(cache()->addImage(path), nullptr);
    EXPECT_EQ(cache()->getTextureCount(), 0u);
}

TEST_F(TextureTest, AsyncLoadsCompleteInRequestOrderOnTheMainThread) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(
            writeTestPng("async" + std::to_string(i) + ".png", makeImage(4, 4, {{uint8_t(i * 50), 0, 0, 255}})));
    }
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, Texture2D*>> done;
    bool offMain = false;
    const int order[] = {0, 1, 2, 1};
    for (int i : order) {
        cache()->addImageAsync(paths[i], [&, i](Texture2D* t) {
            offMain |= std::this_thread::get_id() != mainThread;
            done.emplace_back(i, t);
        });
    }
    EXPECT_TRUE(done.empty()); // nothing before a frame
    stepUntil([&] { return done.size() == 4; });
    ASSERT_EQ(done.size(), 4u);
    EXPECT_FALSE(offMain);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(done[k].first, order[k]);
        ASSERT_NE(done[k].second, nullptr);
        EXPECT_EQ(done[k].second, cache()->getTextureForKey(paths[order[k]]));
    }
    EXPECT_EQ(done[1].second, done[3].second); // duplicates share one texture
    EXPECT_EQ(cache()->getTextureCount(), 3u);

    // Cached and missing files answer inside the call.
    int immediate = 0;
    cache()->addImageAsync(paths[0], [&](Texture2D* t) { immediate += t == done[0].second; });
    cache()->addImageAsync(testkit::testOutputDir() + "/no-such.png", [&](Texture2D* t) { immediate += !t; });
    EXPECT_EQ(immediate, 2);

    // Only the cache holds them once the frame's pool is drained.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Texture2D* kept = done[0].second;
    kept->retain();
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->getTextureCount(), 1u);
    EXPECT_EQ(cache()->getTextureForKey(paths[0]), kept);
    EXPECT_NE(cache()->getCachedTextureInfo().find("1 textures"), std::string::npos);
    kept->release();
}

TEST_F(TextureTest, TeardownDuringALoadJoinsTheLoader) {
    const std::string path = writeTestPng("big.png", makeImage(1024, 1024, {}));
    int calls = 0;
    for (int i = 0; i < 8; ++i) cache()->addImageAsync(path, [&](Texture2D*) { ++calls; });
    director->end();
    director->mainLoop(); // purges: joins the loader, drops the pending requests
    EXPECT_EQ(calls, 0);
    director = Director::getInstance();
    EXPECT_EQ(director->getTextureCache()->getTextureCount(), 0u);
}

} // namespace

namespace {

int texParameterCalls = 0;

TEST_F(TextureTest, FilterChangesReachGLOnlyWhenTheyChangeSomething) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixel, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    auto saved = glDispatch().TexParameteri;
    texParameterCalls = 0;
    glDispatch().TexParameteri = [](GLenum target, GLenum name, GLint value) {
        ++texParameterCalls;
        glTexParameteri(target, name, value);
    };
    texture.setAliasTexParameters();
    texture.setAliasTexParameters();
    const int afterAlias = texParameterCalls;
    texture.setAntiAliasTexParameters();
    glDispatch().TexParameteri = saved;
    EXPECT_EQ(afterAlias, 2);
    EXPECT_EQ(texParameterCalls, 4);
    GLint mag = 0;
    GL::bindTexture2D(texture.getName());
    glDispatch().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_LINEAR);

    // Without a GL texture only the flag changes, and the next upload uses it.
    Texture2D bare;
    bare.setAliasTexParameters();
    ASSERT_TRUE(bare.initWithData(pixel, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    GL::bindTexture2D(bare.getName());
    glDispatch().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &mag);
    EXPECT_EQ(mag, GL_NEAREST);
}

// A ".9.png" file's border markers become the whole texture's cap insets, loaded either way.
TEST_F(TextureTest, NinePatchFilesCarryTheirCapInsets) {
    testkit::RgbaImage image = makeImage(10, 8, {});
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;
    for (int x = 3; x < 7; ++x) image.pixels[static_cast<size_t>(x) * 4 + 3] = 255;
    for (int y = 2; y < 5; ++y) image.pixels[static_cast<size_t>(y) * 10 * 4 + 3] = 255;
    const std::string ninePatch = writeTestPng("button.9.png", image);
    const std::string plain = writeTestPng("button-plain.png", image);

    auto expectInsets = [](Texture2D* texture) {
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->isContain9PatchInfo());
        const Rect insets = texture->getSpriteFrameCapInset(nullptr);
        EXPECT_EQ(insets.origin.x, 3.0f);
        EXPECT_EQ(insets.origin.y, 2.0f);
        EXPECT_EQ(insets.size.width, 4.0f);
        EXPECT_EQ(insets.size.height, 3.0f);
    };
    expectInsets(cache()->addImage(ninePatch));
    Texture2D* other = cache()->addImage(plain);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isContain9PatchInfo());

    cache()->removeAllTextures();
    Texture2D* loaded = nullptr;
    cache()->addImageAsync(ninePatch, [&](Texture2D* texture) { loaded = texture; });
    stepUntil([&] { return loaded != nullptr; });
    expectInsets(loaded);
}

// A file found by fuzzing: PVRTC data behind a ".9.png" name, with a block grid that is not a power of two.
TEST_F(TextureTest, HostileNinePatchFileIsRefused) {
    const std::string path = testkit::testOutputDir() + "/hostile.9.png";
    std::filesystem::copy_file(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/ninepatch/ninepatch-1.bin", path,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(cache()->addImage(path), nullptr);
}

} // namespace

namespace {

// Renaming moves the cache's one reference with the texture; renaming to its own key changes nothing.
TEST_F(TextureTest, RenamingKeepsTheCachesReference) {
    const std::string first = writeTestPng("rename-first.png", makeImage(2, 2, {{9, 9, 9, 255}}));
    const std::string second = writeTestPng("rename-second.png", makeImage(4, 1, {{7, 7, 7, 255}}));
    Texture2D* texture = cache()->addImage(first);
    ASSERT_NE(texture, nullptr);
    texture->retain(); // to watch it
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    cache()->renameTextureWithKey(first, first);
    EXPECT_EQ(cache()->getTextureForKey(first), texture);
    EXPECT_EQ(cache()->getTextureCount(), 1u);
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    cache()->renameTextureWithKey(first, second);
    EXPECT_EQ(cache()->getTextureForKey(first), nullptr);
    EXPECT_EQ(cache()->getTextureForKey(second), texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    cache()->removeTextureForKey(second);
    EXPECT_EQ(cache()->getTextureCount(), 0u);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}

} // namespace
