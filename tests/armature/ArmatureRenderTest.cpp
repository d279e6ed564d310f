// Read-back frames from the GL: an armature drawn matches the same sprites placed by hand, and a batch
// node draws its armatures and other children exactly as a plain node does, one render group per run.
#include <gtest/gtest.h>

#include <string>

#include "armature/ArmatureTestSupport.h"
#include "editor-support/scene-editor/armature/BatchNode.h"
#include "editor-support/scene-editor/armature/Skin.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

using namespace talvik2d;
using namespace talvikstudio;
using namespace armaturetest;

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ArmatureRenderTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registry()->addArmatureFileInfo("hero_v15.json");
    }
    // The hero at frame 0 of its walk, standing still.
    static Armature* hero(const Vec2& position, float scale) {
        Armature* armature = Armature::create("hero");
        armature->getAnimation()->play("walk");
        armature->getAnimation()->gotoAndPause(0);
        armature->setPosition(position);
        armature->setScale(scale);
        return armature;
    }
    // The same three sprites placed by hand: bone positions, the pieces' pivots, the head's colour.
    static Node* heroByHand(const Vec2& position, float scale) {
        Node* place = Node::create();
        place->setPosition(position);
        place->setScale(scale);
        struct Part {
            const char* frame;
            Vec2 at, anchor;
            int z;
        };
        const Part parts[] = {{"body.png", {0, 0}, {0.5f, 0.5f}, 0},
                              {"arm.png", {6, 2}, {0, 0.5f}, 1},
                              {"head.png", {0, 12}, {0.5f, 0.5f}, 2}};
        for (const Part& part : parts) {
            Sprite* sprite = Sprite::createWithSpriteFrameName(part.frame);
            sprite->setAnchorPoint(part.anchor);
            sprite->setPosition(part.at);
            place->addChild(sprite, part.z);
            if (std::string(part.frame) == "head.png") {
                sprite->setColor(Rgb8Color(255, 128, 0));
                sprite->setOpacity(200);
            }
        }
        return place;
    }
    testkit::RgbaImage frameOf(Node* content) {
        Scene* scene = Scene::create();
        scene->addChild(content);
        drawFrame(scene);
        return readFrame();
    }
    static int coloured(const testkit::RgbaImage& image) {
        int count = 0;
        for (size_t p = 0; p < image.pixels.size(); p += 4)
            count += image.pixels[p] + image.pixels[p + 1] + image.pixels[p + 2] > 0;
        return count;
    }
};

TEST_F(ArmatureRenderTest, AnArmatureMatchesItsSpritesPlacedByHand) {
    const testkit::RgbaImage byHand = frameOf(heroByHand(Vec2(40, 36), 2));
    const testkit::RgbaImage drawn = frameOf(hero(Vec2(40, 36), 2));
    EXPECT_TRUE(testkit::imagesMatch(byHand, drawn, 1, "armature_by_hand"));
    // Body 32 x 32, arm 16 x 16, head 16 x 16 overlapping the body by a quarter.
    EXPECT_GT(coloured(drawn), 1300);
    testkit::writePng(testkit::testOutputDir() + "/armature/hero_frame0.png", drawn);
}

TEST_F(ArmatureRenderTest, ABatchNodeDrawsAsAPlainNodeWithOneGroupPerRun) {
    auto fill = [](Node* parent) {
        parent->addChild(hero(Vec2(18, 20), 1));
        parent->addChild(hero(Vec2(48, 20), 1));
        Label* label = Label::createWithTTF("Ab", kFont, 16);
        label->setPosition(Vec2(48, 62));
        parent->addChild(label);
        parent->addChild(hero(Vec2(76, 70), 1));
    };
    Node* plain = Node::create();
    fill(plain);
    const testkit::RgbaImage expected = frameOf(plain);
    BatchNode* batch = BatchNode::create();
    fill(batch);
    const testkit::RgbaImage actual = frameOf(batch);
    EXPECT_TRUE(testkit::imagesMatch(expected, actual, 1, "armature_batch_node"));
    EXPECT_GT(coloured(actual), 1100);
    EXPECT_EQ(batch->groupCommandCount(), 2u) << "armature, armature | label | armature";
    for (Node* child : batch->getChildren()) {
        if (auto* armature = dynamic_cast<Armature*>(child)) {
            EXPECT_EQ(armature->getBatchNode(), batch);
        }
    }
    testkit::writePng(testkit::testOutputDir() + "/armature/batch_node.png", actual);
}

} // namespace
