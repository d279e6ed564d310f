// Cube textures from six PNG files written here, sampled along each axis by a small cube-map
// program and read back.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "device/linux/EGLOffscreenContext.h"
#include "kit/ImageCompare.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/TextureCube.h"
#include "runtime/AutoreleasePool.h"

namespace {

using namespace talvik2d;

using CubeRgba = std::array<uint8_t, 4>;
using CubePixel = std::vector<uint8_t>;

// PNG colour layouts, as libpng's simplified API names them.
enum class Layout { Gray, GrayAlpha, Rgb, Rgba };

int channelsOf(Layout layout) {
    switch (layout) {
    case Layout::Gray:
        return 1;
    case Layout::GrayAlpha:
        return 2;
    case Layout::Rgb:
        return 3;
    default:
        return 4;
    }
}

// One face file: its layout, size and one colour per row (top row first); grey layouts take red as
// the grey.
struct FaceSpec {
    Layout layout;
    int size;
    std::vector<CubeRgba> rows;
};

FaceSpec cubeSolid(Layout layout, int size, CubeRgba color) { return FaceSpec{layout, size, {color}}; }

bool writeFace(const std::string& path, const FaceSpec& face, int height = -1) {
    const int h = height < 0 ? face.size : height;
    const int channels = channelsOf(face.layout);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < h; ++y) {
        const CubeRgba& c = face.rows[std::min<size_t>(static_cast<size_t>(y), face.rows.size() - 1)];
        for (int x = 0; x < face.size; ++x) {
            switch (face.layout) {
            case Layout::Gray:
                bytes.push_back(c[0]);
                break;
            case Layout::GrayAlpha:
                bytes.insert(bytes.end(), {c[0], c[3]});
                break;
            case Layout::Rgb:
                bytes.insert(bytes.end(), {c[0], c[1], c[2]});
                break;
            case Layout::Rgba:
                bytes.insert(bytes.end(), c.begin(), c.end());
                break;
            }
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(face.size);
    png.height = static_cast<png_uint_32>(h);
    const png_uint_32 formats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    png.format = formats[static_cast<int>(face.layout)];
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), face.size * channels, nullptr) != 0;
}

// What the shader reads for a texel of the face's colour.
CubePixel sampled(Layout layout, CubeRgba c) {
    switch (layout) {
    case Layout::Gray:
        return {c[0], c[0], c[0], 255};
    case Layout::GrayAlpha:
        return {c[0], c[0], c[0], c[3]};
    case Layout::Rgb:
        return {c[0], c[1], c[2], 255};
    default:
        return {c[0], c[1], c[2], c[3]};
    }
}

using Direction = std::array<float, 3>;
// Face order +X, -X, +Y, -Y, +Z, -Z.
const Direction kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const char* const kFaceNames[6] = {"px", "nx", "py", "ny", "pz", "nz"};

class TextureCubeTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        gl().Disable(GL_DEPTH_TEST);
        GL::blendFunc(GL_ONE, GL_ZERO);
        program = GLProgram::createWithByteArrays(R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)",
                                                  R"(
uniform samplerCube u_cube;
uniform vec3 u_direction;
void main() { gl_FragColor = textureCube(u_cube, u_direction); }
)");
        ASSERT_NE(program, nullptr);
        program->retain();
    }
    void TearDown() override {
        if (program) program->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        rendertest::RendererGLTest::TearDown();
    }

    std::vector<std::string> writeFaces(const std::string& prefix, const std::vector<FaceSpec>& faces) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < faces.size(); ++i) {
            paths.push_back(testkit::testOutputDir() + "/cube-" + prefix + "-" + kFaceNames[i] + ".png");
            EXPECT_TRUE(writeFace(paths.back(), faces[i])) << paths.back();
        }
        return paths;
    }

    static TextureCube* create(const std::vector<std::string>& p) {
        return TextureCube::create(p[0], p[1], p[2], p[3], p[4], p[5]);
    }

    // The colour the cube gives along a direction, drawn over the whole surface and read at its centre.
    CubePixel sample(TextureCube* cube, const Direction& direction) {
        program->use();
        program->setUniformLocationWith1i(program->getUniformLocation("u_cube"), 0);
        program->setUniformLocationWith3f(program->getUniformLocation("u_direction"), direction[0], direction[1],
                                          direction[2]);
        GL::bindTextureN(0, cube->getName(), GL_TEXTURE_CUBE_MAP);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
        gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, quad);
        gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GL::enableVertexAttribs(0);
        GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
        return pixelAt(width() / 2, height() / 2);
    }

    int cubeParameter(TextureCube* cube, GLenum name) {
        GL::bindTextureN(0, cube->getName(), GL_TEXTURE_CUBE_MAP);
        GLint value = 0;
        gl().GetTexParameteriv(GL_TEXTURE_CUBE_MAP, name, &value);
        GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
        return value;
    }

    GLProgram* program = nullptr;
};

struct SkyBoxCase {
    const char* name;
    std::vector<FaceSpec> faces;
};

class TextureCubeSkyBoxTest : public TextureCubeTest, public ::testing::WithParamInterface<SkyBoxCase> {};

TEST_P(TextureCubeSkyBoxTest, EachDirectionSamplesItsOwnFace) {
    const SkyBoxCase& c = GetParam();
    TextureCube* cube = create(writeFaces(c.name, c.faces));
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube->getName(), 0u);
    EXPECT_EQ(cube->getPixelsWide(), 0);
    EXPECT_EQ(cube->getPixelsHigh(), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sample(cube, kAxes[i]), sampled(c.faces[i].layout, c.faces[i].rows[0])) << "face " << kFaceNames[i];
    }
}

const CubeRgba kCubeRed{230, 20, 20, 255}, kCubeGreen{20, 210, 40, 255}, kCubeBlue{10, 30, 220, 255},
    kYellow{240, 230, 10, 255}, kCyan{0, 200, 210, 255}, kMagenta{200, 0, 190, 255};

INSTANTIATE_TEST_SUITE_P(
    Faces, TextureCubeSkyBoxTest,
    ::testing::Values(
        SkyBoxCase{"AllRgba",
                   {cubeSolid(Layout::Rgba, 4, kCubeRed), cubeSolid(Layout::Rgba, 4, kCubeGreen),
                    cubeSolid(Layout::Rgba, 4, kCubeBlue), cubeSolid(Layout::Rgba, 4, kYellow),
                    cubeSolid(Layout::Rgba, 4, kCyan), cubeSolid(Layout::Rgba, 4, kMagenta)}},
        SkyBoxCase{"AllRgbOddSize",
                   {cubeSolid(Layout::Rgb, 5, kCubeRed), cubeSolid(Layout::Rgb, 5, kCubeGreen),
                    cubeSolid(Layout::Rgb, 5, kCubeBlue), cubeSolid(Layout::Rgb, 5, kYellow),
                    cubeSolid(Layout::Rgb, 5, kCyan), cubeSolid(Layout::Rgb, 5, kMagenta)}},
        SkyBoxCase{"AllGrey",
                   {cubeSolid(Layout::Gray, 2, {10, 0, 0, 255}), cubeSolid(Layout::Gray, 2, {50, 0, 0, 255}),
                    cubeSolid(Layout::Gray, 2, {90, 0, 0, 255}), cubeSolid(Layout::Gray, 2, {130, 0, 0, 255}),
                    cubeSolid(Layout::Gray, 2, {170, 0, 0, 255}), cubeSolid(Layout::Gray, 2, {210, 0, 0, 255})}},
        // GL samples a cube only when its faces share one format, whatever each file held.
        SkyBoxCase{"MixedFormats",
                   {cubeSolid(Layout::Rgb, 4, kCubeRed), cubeSolid(Layout::Rgba, 4, kCubeGreen),
                    cubeSolid(Layout::Gray, 4, {128, 0, 0, 255}), cubeSolid(Layout::GrayAlpha, 4, {200, 0, 0, 255}),
                    cubeSolid(Layout::Rgb, 4, kCyan), cubeSolid(Layout::Rgba, 4, kMagenta)}}),
    [](const ::testing::TestParamInfo<SkyBoxCase>& info) { return info.param.name; });

TEST_F(TextureCubeTest, SamplingDefaultsAreLinearAndClamped) {
    TextureCube* cube = create(writeFaces("params", std::vector<FaceSpec>(6, cubeSolid(Layout::Rgba, 4, kCubeRed))));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    cube->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(cubeParameter(cube, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

// Rows of three RGB pixels are 9 bytes; read with a 4-byte row alignment the last row would come from
// past the end of the face.
TEST_F(TextureCubeTest, RowsOfAnOddSizedRgbFaceStayInPlace) {
    std::vector<FaceSpec> faces(6, cubeSolid(Layout::Rgb, 3, kYellow));
    faces[4] = FaceSpec{Layout::Rgb, 3, {kCubeRed, kCubeGreen, kCubeBlue}};
    gl().PixelStorei(GL_UNPACK_ALIGNMENT, 8);
    TextureCube* cube = create(writeFaces("rows", faces));
    ASSERT_NE(cube, nullptr);
    cube->setTexParameters({GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    // On the +Z face t grows with -y, and t = 0 is the first row of the file.
    EXPECT_EQ(sample(cube, {0, 0.8f, 1}), sampled(Layout::Rgb, kCubeRed));
    EXPECT_EQ(sample(cube, {0, 0, 1}), sampled(Layout::Rgb, kCubeGreen));
    EXPECT_EQ(sample(cube, {0, -0.8f, 1}), sampled(Layout::Rgb, kCubeBlue));
    EXPECT_EQ(sample(cube, {-0.8f, -0.8f, 1}), sampled(Layout::Rgb, kCubeBlue));
    EXPECT_EQ(sample(cube, {0.8f, -0.8f, 1}), sampled(Layout::Rgb, kCubeBlue));
}

struct BrokenFaceCase {
    const char* name;
    int face;
    enum { Missing, Garbage, NotSquare, OtherSize } fault;
};

class TextureCubeBrokenFaceTest : public TextureCubeTest, public ::testing::WithParamInterface<BrokenFaceCase> {};

TEST_P(TextureCubeBrokenFaceTest, CubeFailsWithTheFace) {
    const BrokenFaceCase& c = GetParam();
    std::vector<std::string> paths = writeFaces(c.name, std::vector<FaceSpec>(6, cubeSolid(Layout::Rgba, 4, kCyan)));
    const std::string& path = paths[c.face];
    switch (c.fault) {
    case BrokenFaceCase::Missing:
        std::remove(path.c_str());
        break;
    case BrokenFaceCase::Garbage: {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("\x89PNG\r\n\x1a\n but nothing after the signature", f);
        std::fclose(f);
        break;
    }
    case BrokenFaceCase::NotSquare:
        ASSERT_TRUE(writeFace(path, cubeSolid(Layout::Rgba, 4, kCyan), 2));
        break;
    case BrokenFaceCase::OtherSize:
        ASSERT_TRUE(writeFace(path, cubeSolid(Layout::Rgba, 8, kCyan)));
        break;
    }
    GLuint before = 0;
    gl().GenTextures(1, &before);
    EXPECT_EQ(create(paths), nullptr);
    GLuint after = 0;
    gl().GenTextures(1, &after);
    // Names in between were handed back: no texture is left behind by a failed cube.
    for (GLuint name = before + 1; name < after; ++name) EXPECT_EQ(gl().IsTexture(name), GL_FALSE) << name;
    gl().DeleteTextures(1, &before);
    gl().DeleteTextures(1, &after);
}

INSTANTIATE_TEST_SUITE_P(Faults, TextureCubeBrokenFaceTest,
                         ::testing::Values(BrokenFaceCase{"MissingPositiveX", 0, BrokenFaceCase::Missing},
                                           BrokenFaceCase{"MissingNegativeZ", 5, BrokenFaceCase::Missing},
                                           BrokenFaceCase{"UndecodableNegativeY", 3, BrokenFaceCase::Garbage},
                                           BrokenFaceCase{"NotSquarePositiveY", 2, BrokenFaceCase::NotSquare},
                                           BrokenFaceCase{"OtherSizeNegativeX", 1, BrokenFaceCase::OtherSize}),
                         [](const ::testing::TestParamInfo<BrokenFaceCase>& info) { return info.param.name; });

TEST_F(TextureCubeTest, ReloadReadsTheFilesAgainAndKeepsTheCubeWhenItFails) {
    std::vector<std::string> paths =
        writeFaces("reload", std::vector<FaceSpec>(6, cubeSolid(Layout::Rgba, 4, kCubeRed)));
    TextureCube* cube = create(paths);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getImagePaths(), paths);
    const GLuint first = cube->getName();

    ASSERT_TRUE(writeFace(paths[0], cubeSolid(Layout::Rgb, 4, kCubeGreen)));
    ASSERT_TRUE(cube->reloadTexture());
    EXPECT_NE(cube->getName(), first);
    EXPECT_EQ(gl().IsTexture(first), GL_FALSE) << "the replaced cube map is deleted";
    EXPECT_EQ(sample(cube, kAxes[0]), sampled(Layout::Rgb, kCubeGreen));
    EXPECT_EQ(sample(cube, kAxes[1]), sampled(Layout::Rgba, kCubeRed));

    const GLuint second = cube->getName();
    std::remove(paths[0].c_str());
    EXPECT_FALSE(cube->reloadTexture());
    EXPECT_EQ(cube->getName(), second);
    EXPECT_EQ(sample(cube, kAxes[0]), sampled(Layout::Rgb, kCubeGreen));
}

} // namespace
