// The batch node's atlas bookkeeping: capacity growth, the order of quads, removals, sprites leaving
// batch mode, and the children a batch refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"

using namespace talvik2d;

namespace {

class SpriteBatchNodeTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texture = cache()->addImage(spritetest::writeImage("batch-node.png", spritetest::gradientImage(16)));
        ASSERT_NE(texture, nullptr);
        batch = SpriteBatchNode::createWithTexture(texture, 0);
        ASSERT_NE(batch, nullptr);
        scene->addChild(batch);
    }
    Sprite* sprite(float x = 0) {
        Sprite* s = Sprite::createWithTexture(texture, Rect(0, 0, 4, 4));
        s->setPosition(x, 0);
        return s;
    }
    // The descendants in atlas order, by tag.
    std::vector<int> atlasOrder() const {
        std::vector<int> tags;
        for (Sprite* s : batch->getDescendants()) tags.push_back(s->getTag());
        return tags;
    }
    void expectIndicesConsistent() const {
        const auto& d = batch->getDescendants();
        for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i]->getAtlasIndex(), static_cast<ssize_t>(i));
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), static_cast<ssize_t>(d.size()));
    }

    Texture2D* texture = nullptr;
    SpriteBatchNode* batch = nullptr;
};

TEST_F(SpriteBatchNodeTest, CapacityStartsAt29AndGrowsByAThird) {
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i) batch->addChild(sprite());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(sprite());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    for (int i = 0; i < 11; ++i) batch->addChild(sprite());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    expectIndicesConsistent();
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
}

TEST_F(SpriteBatchNodeTest, ChildrenBehindTheirParentComeFirstAfterTheSort) {
    Sprite* parent = sprite();
    parent->setTag(1);
    Sprite* behind = sprite();
    behind->setTag(0);
    Sprite* front = sprite();
    front->setTag(2);
    batch->addChild(parent);
    parent->addChild(front, 1);
    parent->addChild(behind, -1);
    EXPECT_EQ(atlasOrder(), (std::vector<int>{1, 2, 0})); // order of arrival
    renderFrame();
    EXPECT_EQ(atlasOrder(), (std::vector<int>{0, 1, 2}));
    expectIndicesConsistent();

    // Reordering a batched sprite's child marks the chain and the batch, and the atlas follows.
    parent->reorderChild(front, -2);
    renderFrame();
    EXPECT_EQ(atlasOrder(), (std::vector<int>{2, 0, 1}));
    expectIndicesConsistent();
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteTakesItsChildrenAndShiftsTheRest) {
    Sprite* first = sprite();
    first->retain();
    Sprite* withChildren = sprite();
    Sprite* last = sprite();
    batch->addChild(first);
    batch->addChild(withChildren);
    withChildren->addChild(sprite(), 1);
    withChildren->addChild(sprite(), 2);
    batch->addChild(last);
    renderFrame();
    EXPECT_EQ(last->getAtlasIndex(), 4);
    batch->removeChild(withChildren, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(last->getAtlasIndex(), 1);
    expectIndicesConsistent();

    // A removed sprite is on its own again: no atlas, node-space vertices.
    Sprite* loose = sprite(30);
    loose->retain();
    batch->addChild(loose);
    renderFrame();
    EXPECT_NE(loose->getQuad().bl.vertices, Vec3(0, 0, 0));
    batch->removeChild(loose, true);
    EXPECT_EQ(loose->getAtlasIndex(), -1);
    EXPECT_EQ(loose->getBatchNode(), nullptr);
    EXPECT_EQ(loose->getTextureAtlas(), nullptr);
    EXPECT_EQ(loose->getQuad().bl.vertices, Vec3(0, 0, 0)); // offset position, not the batch-space corner
    EXPECT_EQ(loose->getQuad().tr.vertices, Vec3(4, 4, 0));
    loose->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(first->getReferenceCount(), 1u); // let go by the batch node
    EXPECT_EQ(first->getAtlasIndex(), -1);
    first->release();
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesCollapseWithTheirChildren) {
    Sprite* parent = sprite(8);
    Sprite* child = sprite(2);
    batch->addChild(parent);
    parent->addChild(child);
    renderFrame();
    VertexQuad* quads = batch->getTextureAtlas()->getQuads();
    EXPECT_NE(quads[child->getAtlasIndex()].tr.vertices, Vec3(0, 0, 0));
    parent->setVisible(false);
    renderFrame();
    quads = batch->getTextureAtlas()->getQuads();
    for (Sprite* s : {parent, child}) {
        const VertexQuad& q = quads[s->getAtlasIndex()];
        EXPECT_EQ(q.tl.vertices, Vec3(0, 0, 0));
        EXPECT_EQ(q.tr.vertices, Vec3(0, 0, 0));
    }

    // Moving the parent moves the child's quad too: both follow at the next draw.
    parent->setVisible(true);
    renderFrame();
    const Vec3 before = batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].bl.vertices;
    parent->setPosition(20, 10);
    renderFrame();
    const Vec3 after = batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].bl.vertices;
    EXPECT_EQ(after.x - before.x, 12);
    EXPECT_EQ(after.y - before.y, 10);
}

TEST_F(SpriteBatchNodeTest, OnlySpritesOfTheBatchTextureAreTaken) {
    Texture2D* other = cache()->addImage(spritetest::writeImage("batch-other.png", spritetest::gradientImage(8)));
    Sprite* member = sprite();
    batch->addChild(member);
    const std::string logged = spritetest::captureLog([&] {
        batch->addChild(Node::create());
        batch->addChild(Sprite::createWithTexture(other));
        member->addChild(Node::create());
        batch->removeChildAtIndex(7, true);
    });
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(member->getChildrenCount(), 0);
    EXPECT_EQ(batch->getDescendants().size(), 1u);
    EXPECT_NE(logged.find("only sprites can be batched"), std::string::npos) << logged;
    EXPECT_NE(logged.find("uses another texture"), std::string::npos) << logged;
    EXPECT_NE(logged.find("takes only sprites as children"), std::string::npos) << logged;
    EXPECT_NE(logged.find("no child at 7"), std::string::npos) << logged;

    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
    spritetest::captureLog([] { EXPECT_EQ(SpriteBatchNode::create(spritetest::outputPath("gone.png")), nullptr); });
    SpriteBatchNode* empty = SpriteBatchNode::create(spritetest::outputPath("batch-node.png"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), texture);
}

// An atlas that cannot grow, as when memory runs out.
class StuckBatchNode : public SpriteBatchNode {
public:
    static StuckBatchNode* create(Texture2D* texture) {
        auto* node = new StuckBatchNode();
        node->initWithTexture(texture, 2);
        node->autorelease();
        return node;
    }
    bool increaseAtlasCapacity() override { return false; }
};

TEST_F(SpriteBatchNodeTest, AnAtlasThatCannotGrowRefusesTheInsert) {
    StuckBatchNode* stuck = StuckBatchNode::create(texture);
    scene->addChild(stuck);
    stuck->addChild(sprite());
    Sprite* second = sprite();
    stuck->addChild(second);
    std::string logged = spritetest::captureLog([&] {
        stuck->addChild(sprite());  // a third does not fit
        second->addChild(sprite()); // nor does a child of a batched sprite
        Sprite* family = sprite();
        family->addChild(sprite());
        stuck->removeChild(second, true);
        stuck->addChild(family); // one place is free, the family needs two
    });
    EXPECT_NE(logged.find("cannot grow"), std::string::npos) << logged;
    EXPECT_EQ(stuck->getTextureAtlas()->getCapacity(), 2);
    EXPECT_EQ(stuck->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(stuck->getChildrenCount(), 1);
    stuck->insertQuadFromSprite(sprite(), 1);
    EXPECT_EQ(stuck->getTextureAtlas()->getTotalQuads(), 2); // the last free place
    logged = spritetest::captureLog([&] {
        stuck->insertQuadFromSprite(sprite(), 0);
        stuck->insertQuadFromSprite(sprite(), 5);
    });
    EXPECT_NE(logged.find("quad 0 not inserted"), std::string::npos) << logged;
    EXPECT_NE(logged.find("quad 5 not inserted"), std::string::npos) << logged;
    EXPECT_EQ(stuck->getTextureAtlas()->getTotalQuads(), 2);
    renderFrame(); // draws within the capacity
}

TEST_F(SpriteBatchNodeTest, IndexQueriesAndQuadsWithoutTheTree) {
    for (int i : {2, 7}) {
        Sprite* s = sprite();
        s->setTag(i);
        batch->addSpriteWithoutQuad(s, i, i);
    }
    Sprite* five = sprite();
    five->setTag(5);
    batch->addSpriteWithoutQuad(five, 5, 5);
    EXPECT_EQ(atlasOrder(), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(five->getAtlasIndex(), 5);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);

    SpriteBatchNode* tree = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = sprite();
    Sprite* b = sprite();
    Sprite* bBack = sprite();
    Sprite* bFront = sprite();
    tree->addChild(a);
    tree->addChild(b);
    b->addChild(bBack, -1);
    b->addChild(bFront, 1);
    EXPECT_EQ(tree->rebuildIndexInOrder(tree, 0), 4);
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(bBack->getAtlasIndex(), 1);
    EXPECT_EQ(b->getAtlasIndex(), 2);
    EXPECT_EQ(bFront->getAtlasIndex(), 3);
    EXPECT_EQ(tree->highestAtlasIndexInChild(b), 3);
    EXPECT_EQ(tree->lowestAtlasIndexInChild(b), 1);
    EXPECT_EQ(tree->atlasIndexForChild(a, 0), 0);
    EXPECT_EQ(tree->atlasIndexForChild(b, 0), 1);
    EXPECT_EQ(tree->atlasIndexForChild(bBack, -1), 2); // first child: the parent's index
    EXPECT_EQ(tree->atlasIndexForChild(bFront, 1), 3); // other side of zero from its sibling
}

} // namespace
