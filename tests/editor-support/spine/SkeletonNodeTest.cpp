#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "editor-support/spine/SkeletonAnimation.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

namespace skeleton_node_test {

using talvik2d::Director;
using talvik2d::FileUtils;

testkit::RgbaImage solid(int width, int height, const std::vector<std::array<uint8_t, 4>>& columns) {
    testkit::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = columns[size_t(x * int(columns.size()) / width)];
            std::copy(c.begin(), c.end(), image.pixels.begin() + (y * width + x) * 4);
        }
    return image;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* const kAtlas = R"(
page1.png
size: 32,32
format: RGBA8888
filter: Linear,Linear
repeat: none
red
  rotate: false
  xy: 0, 0
  size: 16, 32
  orig: 16, 32
  offset: 0, 0
  index: -1
green
  rotate: false
  xy: 16, 0
  size: 16, 32
  orig: 16, 32
  offset: 0, 0
  index: -1

page2.png
format: RGBA8888
filter: MipMap,Nearest
repeat: xy
blue
  rotate: true
  xy: 0, 0
  size: 8, 4
  split: 1, 2, 3, 4
  pad: 5, 6, 7, 8
  orig: 8, 4
  offset: 0, 0
  index: 3
)";

// Three bones: two region slots on the first page, one half-transparent slot on the second.
const char* const kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20}, {"name": "head", "parent": "root", "y": 30}],
  "slots": [{"name": "left", "bone": "root", "attachment": "red"}, {"name": "right", "bone": "arm", "attachment": "green"},
            {"name": "top", "bone": "head", "attachment": "blue", "color": "ffffff80"},
            {"name": "box", "bone": "root", "attachment": "hit"}],
  "skins": {"default": {
    "left": {"red": {"x": -20, "width": 16, "height": 32}},
    "right": {"green": {"width": 16, "height": 32}},
    "top": {"blue": {"width": 16, "height": 16}},
    "box": {"hit": {"type": "boundingbox", "vertices": [-100, -100, 100, 100]}}}},
  "events": {"step": {"int": 1, "string": "foot"}},
  "animations": {
    "walk": {"bones": {"arm": {"translate": [{"time": 0, "y": 0}, {"time": 1, "y": 10}]}},
             "events": [{"time": 0.5, "name": "step", "int": 4, "float": 0.25}]},
    "jump": {"bones": {"root": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 20}]}}}}
})";

class SkeletonNodeTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = testkit::DesignSize{"96x96", 96, 96, 1.0f};
        testkit::SceneRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        files = FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        scratch = testkit::testOutputDir() + "/skeleton";
        std::filesystem::create_directories(scratch + "/sub");
        // Page 1: red on the left half, green on the right; page 2 blue.
        ASSERT_TRUE(testkit::writePng(scratch + "/sub/page1.png", solid(32, 32, {{255, 0, 0, 255}, {0, 255, 0, 255}})));
        ASSERT_TRUE(testkit::writePng(scratch + "/sub/page2.png", solid(8, 8, {{0, 0, 255, 255}})));
        writeText(scratch + "/sub/hero.atlas", kAtlas);
        writeText(scratch + "/sub/hero.json", kSkeleton);
        files->addSearchPath(scratch + "/sub");
    }
    void TearDown() override {
        if (files) files->setSearchPaths(savedSearchPaths);
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        testkit::SceneRenderTest::TearDown();
    }
    FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
    std::string scratch;
};

TEST_F(SkeletonNodeTest, AtlasPagesAndRegions) {
    spAtlas* atlas = spAtlas_createFromFile((scratch + "/sub/hero.atlas").c_str(), nullptr);
    ASSERT_TRUE(atlas);
    const spAtlasPage* first = atlas->pages;
    const spAtlasPage* second = first->next;
    ASSERT_TRUE(second);
    EXPECT_STREQ(first->name, "page1.png");
    EXPECT_EQ(first->format, SP_ATLAS_RGBA8888);
    EXPECT_EQ(first->minFilter, SP_ATLAS_LINEAR);
    EXPECT_EQ(first->uWrap, SP_ATLAS_MIRROREDREPEAT);
    EXPECT_EQ(first->width, 32);
    // "MipMap" begins longer names: it reads as the last of them.
    EXPECT_EQ(second->minFilter, SP_ATLAS_MIPMAP_LINEAR_LINEAR);
    EXPECT_EQ(second->magFilter, SP_ATLAS_NEAREST);
    EXPECT_EQ(second->uWrap, SP_ATLAS_REPEAT);
    EXPECT_EQ(second->vWrap, SP_ATLAS_CLAMPTOEDGE);
    EXPECT_EQ(second->width, 8); // the texture's size, without a size line

    const spAtlasRegion* green = spAtlas_findRegion(atlas, "green");
    ASSERT_TRUE(green);
    EXPECT_FLOAT_EQ(green->u, 0.5f);
    EXPECT_FLOAT_EQ(green->u2, 1);
    EXPECT_FLOAT_EQ(green->v2, 1);
    EXPECT_EQ(green->page, first);
    const spAtlasRegion* blue = spAtlas_findRegion(atlas, "blue");
    ASSERT_TRUE(blue);
    EXPECT_TRUE(blue->rotate);
    // Rotated: the stored width runs along v.
    EXPECT_FLOAT_EQ(blue->u2, 4 / 8.0f);
    EXPECT_FLOAT_EQ(blue->v2, 8 / 8.0f);
    ASSERT_TRUE(blue->splits && blue->pads);
    EXPECT_EQ(blue->splits[3], 4);
    EXPECT_EQ(blue->pads[0], 5);
    EXPECT_EQ(blue->originalWidth, 8);
    EXPECT_EQ(blue->index, 3);
    EXPECT_EQ(spAtlas_findRegion(atlas, "Green"), nullptr);
    spAtlas_dispose(atlas);

    // A bare file name has no directory: its pages are found on the search path.
    atlas = spAtlas_createFromFile("hero.atlas", nullptr);
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(atlas->pages->rendererObject);
    spAtlas_dispose(atlas);
}

TEST_F(SkeletonNodeTest, MalformedAtlasesAreRefused) {
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"page without format", "page1.png\n"},
        {"no filter line", "page1.png\nformat: RGBA8888\n"},
        {"no repeat line", "page1.png\nformat: RGBA8888\nfilter: Linear,Linear\n"},
        {"missing image", "nothere.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"},
        {"region without rotate", "page1.png\nformat: A\nfilter: L,L\nrepeat: none\nr\n"},
        {"position of one value", "page1.png\nformat: A\nfilter: L,L\nrepeat: none\nr\nrotate: 1\nxy: 1\n"},
        {"size of three values",
         "page1.png\nformat: A\nfilter: L,L\nrepeat: none\nr\nrotate: 1\nxy: 1,2\nsize: 1,2,3\n"},
        {"no index", "page1.png\nformat: A\nfilter: L,L\nrepeat: none\nr\nrotate: 1\nxy: 1,2\nsize: 1,2\norig: 1,1\n"
                     "offset: 0,0\n"},
    };
    const std::string dir = scratch + "/sub";
    for (const auto& c : cases)
        EXPECT_EQ(spAtlas_create(c.text, int(strlen(c.text)), dir.c_str(), nullptr), nullptr) << c.what;
    const char* ok = "page1.png\nformat: A\nfilter: L,L\nrepeat: none\nr\nrotate: \nxy: 1,2\nsize: 1,2\norig: 1,1\n"
                     "offset: 0,0\nindex: 7";
    spAtlas* atlas = spAtlas_create(ok, int(strlen(ok)), dir.c_str(), nullptr);
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(atlas->regions->rotate); // an empty rotation value
    EXPECT_EQ(atlas->regions->index, 7);
    EXPECT_EQ(atlas->pages->format, SP_ATLAS_ALPHA);
    spAtlas_dispose(atlas);
    // An empty value is a prefix of every name: the last, as for any prefix.
    const char* empty = "page1.png\nformat:\nfilter: ,L\nrepeat: none\n";
    spAtlas* last = spAtlas_create(empty, int(strlen(empty)), dir.c_str(), nullptr);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pages->format, SP_ATLAS_RGBA8888);
    spAtlas_dispose(last);
}

int pixelAt(const testkit::RgbaImage& image, int x, int yUp, int channel) {
    const int row = image.height - 1 - yUp;
    return image.pixels[size_t((row * image.width + x) * 4 + channel)];
}

TEST_F(SkeletonNodeTest, DrawsSlotsInOrderWithOneCallPerPageAndBlend) {
    auto* node = spine::SkeletonRenderer::createWithFile("hero.json", "hero.atlas");
    ASSERT_TRUE(node && node->getSkeleton());
    node->setPosition(48, 48);
    node->updateWorldTransform();
    auto* scene = talvik2d::Scene::create();
    scene->addChild(node);
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    // The red quad left of the root, the green one on the arm, blue at half strength above.
    EXPECT_GT(pixelAt(frame, 28, 48, 0), 240);
    EXPECT_LT(pixelAt(frame, 28, 48, 1), 16);
    EXPECT_GT(pixelAt(frame, 68, 48, 1), 240);
    EXPECT_NEAR(pixelAt(frame, 48, 78, 2), 128, 3);
    EXPECT_LT(pixelAt(frame, 48, 78, 0), 8);
    EXPECT_LT(pixelAt(frame, 5, 5, 0) + pixelAt(frame, 5, 5, 1) + pixelAt(frame, 5, 5, 2), 8);
    EXPECT_TRUE(testkit::matchesGoldenImage("skeleton_three_bones", frame, 2, 0.002));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2u);

    // The second page between the two of the first: three calls.
    spSkeleton* skeleton = node->getSkeleton();
    std::swap(skeleton->drawOrder[1], skeleton->drawOrder[2]);
    drawFrame();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 3u);

    // The bounding box covers the drawn quads only (the box attachment is not drawn).
    const talvik2d::Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 48 - 28);
    EXPECT_FLOAT_EQ(box.size.width, 56);
    node->setScale(2);
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, 112);
}

TEST_F(SkeletonNodeTest, SkinsAttachmentsAndUnreadableFiles) {
    auto* node = spine::SkeletonRenderer::createWithFile("hero.json", "hero.atlas");
    ASSERT_TRUE(node && node->getSkeleton());
    EXPECT_TRUE(node->setSkin(std::string()));
    EXPECT_FALSE(node->setSkin("nothing"));
    EXPECT_TRUE(node->setAttachment("left", std::string()));
    EXPECT_EQ(node->findSlot("left")->attachment, nullptr);
    EXPECT_FALSE(node->setAttachment("nowhere", "red"));
    EXPECT_TRUE(node->setAttachment("left", "red"));
    EXPECT_TRUE(node->getAttachment("left", "red"));
    EXPECT_TRUE(node->findBone("arm"));

    // A missing skeleton or atlas leaves an empty node that draws and answers nothing.
    auto* empty = spine::SkeletonAnimation::createWithFile("nothing.json", "hero.atlas");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getSkeleton(), nullptr);
    EXPECT_EQ(empty->setAnimation(0, "walk", true), nullptr);
    EXPECT_FALSE(empty->setSkin("x"));
    empty->update(0.1f);
    auto* noAtlas = spine::SkeletonRenderer::createWithFile("hero.json", "nothing.atlas");
    ASSERT_TRUE(noAtlas);
    EXPECT_EQ(noAtlas->getSkeleton(), nullptr);
    auto* scene = talvik2d::Scene::create();
    scene->addChild(empty);
    scene->addChild(noAtlas);
    drawFrame(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0u);
}

TEST_F(SkeletonNodeTest, AnimationListenersHearTracksLoopsAndEvents) {
    auto* node = spine::SkeletonAnimation::createWithFile("hero.json", "hero.atlas");
    ASSERT_TRUE(node && node->getState());
    std::vector<std::string> heard;
    node->setStartListener([&](int track) { heard.push_back("start " + std::to_string(track)); });
    node->setEndListener([&](int track) { heard.push_back("end " + std::to_string(track)); });
    node->setCompleteListener([&](int track, int loops) {
        heard.push_back("complete " + std::to_string(track) + " " + std::to_string(loops));
    });
    node->setEventListener([&](int track, spEvent* event) {
        heard.push_back("event " + std::to_string(track) + " " + std::to_string(event->intValue) + " " +
                        std::to_string(event->floatValue) + " " + event->stringValue);
    });
    EXPECT_EQ(node->setAnimation(1, "fly", true), nullptr);
    EXPECT_EQ(node->getCurrent(1), nullptr);
    ASSERT_TRUE(node->setAnimation(1, "walk", true));
    for (int i = 0; i < 140; ++i) node->update(1 / 60.0f);
    ASSERT_TRUE(node->setAnimation(1, "jump", false));
    const std::vector<std::string> expected = {
        "start 1", "event 1 4 0.250000 foot", "complete 1 1", "event 1 4 0.250000 foot", "complete 1 2", "end 1",
        "start 1"};
    EXPECT_EQ(heard, expected);
    node->onTrackEntryEvent(5, SP_ANIMATION_START, nullptr, 0);

    // Node time scale 2 with state time scale 0.5: the animation runs at its own speed.
    node->setTimeScale(2);
    node->getState()->timeScale = 0.5f;
    node->update(0.25f);
    EXPECT_NEAR(node->getCurrent(1)->time, 0.25f, 1e-5f);
    EXPECT_NEAR(node->findBone("root")->y, 10, 1e-3f);

    // A listener that starts the track again while the tracks are cleared.
    node->setEndListener([node](int track) { node->setAnimation(track, "walk", true); });
    node->clearTracks();
    ASSERT_TRUE(node->getCurrent(1));
    EXPECT_STREQ(node->getCurrent(1)->animation->name, "walk");
}

} // namespace skeleton_node_test
