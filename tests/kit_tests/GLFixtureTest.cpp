#include <GLES2/gl2.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "device/linux/EGLOffscreenContext.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"

namespace {

using testkit::RgbaImage;

RgbaImage solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaImage img{w, h, {}};
    for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {r, g, b, a});
    return img;
}

class GLFixture : public testkit::GLTest {};

TEST_F(GLFixture, RunsOnMesaSoftwareRenderer) {
    EXPECT_NE(context->renderer().find("llvmpipe"), std::string::npos) << context->renderer();
    GLint depth = 0, stencil = 0, red = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);
}

TEST_F(GLFixture, ClearColourReadsBack) {
    struct Case {
        float r, g, b, a;
        uint8_t expect[4];
    } cases[] = {
        {1, 0, 0, 1, {255, 0, 0, 255}},
        {0, 0.5f, 1, 1, {0, 128, 255, 255}},
        {0.2f, 0.4f, 0.6f, 0.8f, {51, 102, 153, 204}},
    };
    for (const Case& c : cases) {
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
        RgbaImage actual{width(), height(), readPixels()};
        RgbaImage expected = solid(width(), height(), c.expect[0], c.expect[1], c.expect[2], c.expect[3]);
        EXPECT_TRUE(testkit::imagesMatch(expected, actual, 1, "clear"));
    }
}

TEST_F(GLFixture, ReadBackIsTopRowFirst) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height() - 10, width(), 10); // the top ten GL rows
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(pixelAt(5, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(5, height() - 1), (std::vector<uint8_t>{0, 0, 0, 0}));
    auto all = readPixels();
    EXPECT_EQ(all[1], 255);
    EXPECT_EQ(all[(static_cast<size_t>(height()) - 1) * width() * 4 + 1], 0);
}

TEST(ImageCompare, WithinToleranceMatches) {
    RgbaImage a = solid(4, 4, 100, 100, 100, 255);
    RgbaImage b = solid(4, 4, 102, 99, 100, 255);
    EXPECT_TRUE(testkit::imagesMatch(a, b, 2, "within"));
    EXPECT_FALSE(testkit::imagesMatch(a, b, 1, "beyond"));
}

TEST(ImageCompare, FailureWritesActualAndDiffImages) {
    RgbaImage expected = solid(8, 8, 0, 0, 0, 255);
    RgbaImage actual = expected;
    actual.pixels[(3 * 8 + 2) * 4 + 1] = 200; // one green pixel at (2, 3)
    const std::string base = testkit::testOutputDir() + "/kit_diff_case";
    std::filesystem::remove(base + ".actual.png");
    std::filesystem::remove(base + ".diff.png");
    auto result = testkit::imagesMatch(expected, actual, 10, "kit_diff_case");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("1 pixels differ"), std::string::npos) << result.message();
    RgbaImage writtenActual, diff;
    ASSERT_TRUE(testkit::readPng(base + ".actual.png", writtenActual));
    ASSERT_TRUE(testkit::readPng(base + ".diff.png", diff));
    EXPECT_EQ(writtenActual.pixels, actual.pixels);
    const uint8_t* marked = &diff.pixels[(3 * 8 + 2) * 4];
    EXPECT_EQ(marked[0], 255);
    EXPECT_EQ(marked[1], 0);
    EXPECT_EQ(diff.pixels[1], 0); // an unchanged pixel is not marked
}

TEST(ImageCompare, SizeMismatchFails) {
    EXPECT_FALSE(testkit::imagesMatch(solid(4, 4, 0, 0, 0, 0), solid(4, 5, 0, 0, 0, 0), 255, "size"));
}

TEST(ImageCompare, GoldenRoundTrip) {
    RgbaImage img = solid(3, 2, 10, 20, 30, 40);
    const std::string path = testkit::testOutputDir() + "/kit_golden.png";
    ASSERT_TRUE(testkit::writePng(path, img));
    EXPECT_TRUE(testkit::matchesGolden(path, img, 0));
    EXPECT_FALSE(testkit::matchesGolden(path + ".missing", img, 0));
}

} // namespace
