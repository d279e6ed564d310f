// The hill-walk sample in the player: the figure walks across the terrain on the ground's height, turns at
// the edge, as its log lines tell, and its last frame read back against a golden.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

TEST(HillWalkSample, TheFigureWalksAcrossTheHillUnderTheSky) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/hill-walk";
    const std::string out = testkit::makeGameFolder("hill-walk", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 400 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // 2.5 units a second from x -7; past x 7 it turns back.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "walk: "), "walk: x -4.50, ground 0.21, heading east\n"
                                                              "walk: x -2.00, ground 1.09, heading east\n"
                                                              "walk: x 0.50, ground 1.08, heading east\n"
                                                              "walk: x 3.00, ground 0.54, heading east\n"
                                                              "walk: x 5.50, ground -0.09, heading east\n"
                                                              "walk: x 6.00, ground -0.22, heading west\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("hill_walk_160x120", image, 2, 0.002));
}

// The sky box's colour depends on how high a direction is, so two directions at the same height show the same
// colour wherever the faces meet. A level camera turned 45 degrees looks along the seam of two side faces (the
// middle column; higher up the seam runs into the top face): each point on it is compared with a point of the
// same height off the seam. The box maps the screen to directions (x, y, -1) in the camera's frame.
TEST(HillWalkSample, SkyBoxFacesMeetWithoutBands) {
    const std::string res = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/hill-walk/res/";
    std::string faces;
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
        faces += std::string(faces.empty() ? "" : ", ") + "\"" + res + "sky_" + face + ".png\"";
    const std::string out = testkit::makeGameFolder(
        "hill-walk-sky", {{"main.js", "var scene = zq.Scene.create();\n"
                                      "var camera = zq.Camera.createPerspective(90, 1, 0.5, 100);\n"
                                      "camera.setCameraFlag(2);\n"
                                      "camera.lookAt({x: -1, y: 0, z: -1});\n"
                                      "scene.addChild(camera);\n"
                                      "var sky = jsb.Skybox.create(" +
                                          faces +
                                          ");\n"
                                          "sky.setCameraMask(2);\n"
                                          "scene.addChild(sky);\n"
                                          "zq.Director.getInstance().runWithScene(scene);\n"}});
    const std::string shot = out + "/sky.png";
    const testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, out, "--frames 3 --size 256x256 --screenshot '" + shot + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    ASSERT_EQ(image.width, 256);
    const auto pixel = [&](int x, int y) { return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4]; };
    const auto rowAt = [](double y) { return static_cast<int>(std::lround((1 - y) * 128 - 0.5)); };
    const int seam = 127, off = 191;
    const double offX = (off + 0.5) / 128 - 1;
    // Heights on the seam: into the top face, on the sky's side faces, below the horizon on the ground's.
    for (double y : {0.85, 0.6, 0.3, -0.3, -0.6, -0.85}) {
        const int row = rowAt(y);
        const double seamY = 1 - (row + 0.5) / 128;
        const int offRow = rowAt(seamY * std::sqrt(1 + offX * offX));
        const uint8_t* a = pixel(seam, row);
        const uint8_t* b = pixel(off, offRow);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(a[c] - b[c]), 3) << "height " << y << ": seam (" << seam << ", " << row << ") against ("
                                                << off << ", " << offRow << "), channel " << c;
    }
}

} // namespace
