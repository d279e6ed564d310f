// A sprite of the class itself with no children takes its own short visit; a subclass takes the general one.
// Both ways must draw the same: the same pixels and model-view matrices, for every kind of node and on both
// of the matrix kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "runtime/MatrixKernels.h"
#include "scene/graph/Camera.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;

namespace {

using MakeLeafSprite = std::function<Sprite*(Texture2D*)>;

struct LeafKind {
    const char* label;
    // Sets up the sprite made for the case inside its own parent (a plain node at its cell).
    std::function<void(Sprite* sprite, Node* parent, const MakeLeafSprite& make, Texture2D* texture)> apply;
};

const LeafKind kLeafKinds[] = {
    {"plain", [](Sprite*, Node*, const MakeLeafSprite&, Texture2D*) {}},
    {"turned, unevenly scaled with a mirror, off-centre anchor",
     [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) {
         s->setRotation(33.3f);
         s->setScale(0.4f, -0.3f);
         s->setAnchorPoint(Vec2(0.25f, 0.75f));
     }},
    {"turned past a half turn", [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) { s->setRotation(-137.5f); }},
    {"ignored anchor, depth and a z scale",
     [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) {
         s->ignoreAnchorPointForPosition(true);
         s->setPositionZ(-3.5f);
         s->setScaleZ(2.0f);
         s->setScale(0.5f);
     }},
    {"normalized position",
     [](Sprite* s, Node* parent, const MakeLeafSprite&, Texture2D*) {
         parent->setContentSize(Size(20, 10));
         s->setNormalizedPosition(Vec2(0.5f, 1.5f));
         s->setScale(0.3f);
     }},
    {"skewed",
     [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) {
         s->setSkewX(20);
         s->setScale(0.4f);
     }},
    {"turned about x and y",
     [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) {
         s->setRotation3D(Vec3(30, 20, 10));
         s->setScale(0.4f);
     }},
    {"skew rotations apart",
     [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) {
         s->setRotationSkewX(10);
         s->setRotationSkewY(40);
         s->setScale(0.4f);
     }},
    {"additional transform",
     [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) {
         s->setAdditionalTransform(makeAffineTransform(0.5f, 0.1f, -0.2f, 0.4f, 3, -2));
     }},
    {"under a turned and scaled parent",
     [](Sprite* s, Node* parent, const MakeLeafSprite&, Texture2D*) {
         parent->setRotation(-60);
         parent->setScale(0.5f, 0.75f);
         s->setRotation(15);
     }},
    {"with a child of its kind",
     [](Sprite* s, Node*, const MakeLeafSprite& make, Texture2D* texture) {
         s->setScale(0.3f);
         Sprite* child = make(texture);
         child->setPosition(40, 70);
         child->setRotation(45);
         s->addChild(child);
     }},
    {"hidden", [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) { s->setVisible(false); }},
    {"seen by another camera only", [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) { s->setCameraMask(2); }},
    {"off the surface", [](Sprite* s, Node*, const MakeLeafSprite&, Texture2D*) { s->setPosition(-400, 20); }},
};

class SpriteLeafVisitTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texture = cache()->addImage(spritetest::writeImage("leaf-visit-64.png", spritetest::gradientImage()));
        ASSERT_NE(texture, nullptr);
        hardware = MatrixKernels::usesHardwareFma();
    }
    void TearDown() override {
        MatrixKernels::setHardwareFmaAllowed(hardware);
        spritetest::SpriteRenderTest::TearDown();
    }

    // Every kind in a cell of its own, made by make; the sprites in the table's order.
    std::vector<Sprite*> populate(Node* root, const MakeLeafSprite& make) {
        std::vector<Sprite*> sprites;
        const int columns = 5;
        int cell = 0;
        for (const LeafKind& kind : kLeafKinds) {
            Node* parent = Node::create();
            parent->setPosition(static_cast<float>(cell % columns * 48 + 24),
                                static_cast<float>(cell / columns * 48 + 24));
            root->addChild(parent);
            Sprite* sprite = make(texture);
            EXPECT_NE(sprite, nullptr) << kind.label;
            if (!sprite) continue;
            sprite->setScale(0.5f);
            parent->addChild(sprite);
            kind.apply(sprite, parent, make, texture);
            sprites.push_back(sprite);
            ++cell;
        }
        return sprites;
    }

    // Three frames of the table made by make: as set up, then with some sprites moved, turned and tinted and the
    // others' parents moved (the second frame keeps those sprites' own matrices and visibility), then with only
    // the camera moved, far enough that most sprites leave the view and the one off the surface comes in (each
    // sprite's last cull answer is then stale). The model-views of the first two frames come too, the vertices
    // each frame drew (what the cull let through), and the node-to-parent and world transforms asked for only
    // after the second (the short visit makes a sprite's own matrix only when asked for).
    struct Frames {
        testkit::RgbaImage first, second, third;
        std::vector<Mat4> modelViews;
        std::vector<Mat4> nodeToParents;
        std::vector<uint64_t> drawnVertices;
    };
    testkit::RgbaImage countedFrame(Frames* frames) {
        testkit::RgbaImage image = renderFrame();
        frames->drawnVertices.push_back(director->getRenderer()->getDrawnVertices());
        return image;
    }
    Frames draw(const MakeLeafSprite& make) {
        Node* root = Node::create();
        scene->addChild(root);
        const std::vector<Sprite*> sprites = populate(root, make);
        Frames frames;
        frames.first = countedFrame(&frames);
        for (Sprite* s : sprites) frames.modelViews.push_back(s->getModelViewTransform());
        for (size_t i = 0; i < sprites.size(); i += 2) {
            sprites[i]->setPosition(sprites[i]->getPosition() + Vec2(3, -2));
            sprites[i]->setRotation(sprites[i]->getRotation() + 100);
            sprites[i]->setColor(Rgb8Color(200, 90, 40));
        }
        for (size_t i = 1; i < sprites.size(); i += 2)
            sprites[i]->getParent()->setPosition(sprites[i]->getParent()->getPosition() + Vec2(-1, 2));
        frames.second = countedFrame(&frames);
        for (Sprite* s : sprites) frames.modelViews.push_back(s->getModelViewTransform());
        for (Sprite* s : sprites) frames.nodeToParents.push_back(s->getNodeToParentTransform());
        for (Sprite* s : sprites) frames.nodeToParents.push_back(s->getNodeToWorldTransform());
        Camera* camera = scene->getDefaultCamera();
        const Vec3 cameraAt = camera->getPosition3D();
        camera->setPosition3D(cameraAt + Vec3(-300, 0, 0));
        frames.third = countedFrame(&frames);
        camera->setPosition3D(cameraAt);
        scene->removeChild(root, true);
        return frames;
    }

    Texture2D* texture = nullptr;
    bool hardware = false;
};

uint32_t leafFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST_F(SpriteLeafVisitTest, PlainSpritesDrawAsTheGeneralVisitDoes) {
    const MakeLeafSprite plain = [](Texture2D* t) { return Sprite::createWithTexture(t); };
    std::vector<Mat4> hardwareModelViews;
    for (bool allowHardware : {true, false}) {
        SCOPED_TRACE(allowHardware ? "hardware kernels" : "portable kernels");
        if (MatrixKernels::setHardwareFmaAllowed(allowHardware) != allowHardware) continue;
        const Frames general = draw(spritetest::SubclassedSprite::create);
        const Frames own = draw(plain);
        ASSERT_EQ(own.modelViews.size(), general.modelViews.size());
        // The picture is not empty, and a frame's changes show.
        int covered = 0;
        for (size_t p = 0; p < own.first.pixels.size(); p += 4) covered += own.first.pixels[p + 1] != 0;
        EXPECT_GT(covered, 1000);
        EXPECT_NE(own.first.pixels, own.second.pixels);
        EXPECT_TRUE(testkit::imagesMatch(general.first, own.first, 0, "sprite-leaf-visit"));
        EXPECT_TRUE(testkit::imagesMatch(general.second, own.second, 0, "sprite-leaf-visit-changed"));
        EXPECT_TRUE(testkit::imagesMatch(general.third, own.third, 0, "sprite-leaf-visit-camera-moved"));
        EXPECT_NE(own.second.pixels, own.third.pixels);
        // The cull let the same sprites through; the camera's move took some out.
        EXPECT_EQ(own.drawnVertices, general.drawnVertices);
        ASSERT_EQ(own.drawnVertices.size(), 3u);
        EXPECT_LT(own.drawnVertices[2], own.drawnVertices[1]);
        EXPECT_GT(own.drawnVertices[2], 0u);
        // The same values (a zero's sign aside, which the short visit's product may not keep).
        for (size_t i = 0; i < own.modelViews.size(); ++i) {
            const size_t kind = i % (own.modelViews.size() / 2);
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(own.modelViews[i].m[e], general.modelViews[i].m[e])
                    << kLeafKinds[kind].label << ", frame " << i / (own.modelViews.size() / 2) + 1 << ", element " << e;
        }
        // The sprite's own matrix, asked for after the visits, bit for bit.
        ASSERT_EQ(own.nodeToParents.size(), general.nodeToParents.size());
        for (size_t i = 0; i < own.nodeToParents.size(); ++i) {
            const size_t kind = i % (own.nodeToParents.size() / 2);
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(leafFloatBits(own.nodeToParents[i].m[e]), leafFloatBits(general.nodeToParents[i].m[e]))
                    << kLeafKinds[kind].label
                    << (i < own.nodeToParents.size() / 2 ? ", to the parent" : ", to the world") << ", element " << e;
        }
        // Each kernel's steps give the same bits.
        if (allowHardware) {
            hardwareModelViews = own.modelViews;
        } else if (!hardwareModelViews.empty()) {
            for (size_t i = 0; i < own.modelViews.size(); ++i)
                for (int e = 0; e < 16; ++e)
                    EXPECT_EQ(leafFloatBits(own.modelViews[i].m[e]), leafFloatBits(hardwareModelViews[i].m[e]))
                        << kLeafKinds[i % (own.modelViews.size() / 2)].label << ", element " << e;
        }
    }
}

} // namespace
