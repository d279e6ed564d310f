// Where a node's and a sprite's members lie, the side record of what few nodes set, and nodes from the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#endif

#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Scheduler.h"
#include "scene/graph/Component.h"
#include "scene/actions/ActionManager.h"
#include "runtime/NodePool.h"
#include "scene/SpriteRenderSupport.h"
#include "renderer/TextureAtlas.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/graph/SpriteFrame.h"

using namespace talvik2d;

namespace {

struct Member {
    const char* name;
    size_t at;
    size_t size;
};

// Reads the protected members' places, from the node's start.
struct SpriteProbe : Sprite {
    SpriteProbe() = default;
    size_t at(const void* member) const {
        return static_cast<size_t>(static_cast<const char*>(member) -
                                   reinterpret_cast<const char*>(static_cast<const Node*>(this)));
    }
    // What position, turn and tint setters write, with a sprite's marks of its quad.
    std::vector<Member> setterMembers() const {
        return {
            {"position", at(&_position), sizeof(Vec2)},
            {"rotation x", at(&_rotationZ_X), sizeof(float)},
            {"rotation y", at(&_rotationZ_Y), sizeof(float)},
            {"transform updated", at(&_transformUpdated), 1},
            {"transform dirty", at(&_transformDirty), 1},
            {"inverse dirty", at(&_inverseDirty), 1},
            {"displayed colour", at(&_displayedColor), sizeof(Rgb8Color)},
            {"real colour", at(&_realColor), sizeof(Rgb8Color)},
            {"visible", at(&_visible), 1},
            {"quad dirty", at(&_dirty), 1},
            {"quad dirty recursively", at(&_recursiveDirty), 1},
        };
    }
    // What a sprite's visit, draw and colour read and write, with the pointers to the command it makes once it
    // draws through one and to its side record (the batch node, and the polygon it draws instead of its quad).
    std::vector<Member> drawMembers() const {
        return {
            {"inside bounds", at(&_insideBounds), 1},
            {"opacity modifies colour", at(&_opacityModifyRGB), 1},
            {"blend", at(&_blendFunc), sizeof(BlendFunc)},
            {"texture", at(&_texture), sizeof(_texture)},
            {"command", at(&_trianglesCommand), sizeof(_trianglesCommand)},
            {"quad", at(&_quad), sizeof(VertexQuad)},
            {"side record", at(&_spriteExtras), sizeof(_spriteExtras)},
        };
    }
    size_t modelViewAt() const { return at(&_modelViewTransform); }
    size_t visitTail() const { return _visitTailOffset; }
    size_t firstDrawInputAt() const { return at(&_insideBounds); }
    size_t quadAt() const { return at(&_quad); }
    bool hasExtras() const { return _extras != nullptr; }
    bool hasSpriteExtras() const { return _spriteExtras != nullptr; }
    bool hasInverse() const { return _extras && _extras->inverse; }
};

// The heap's bytes in use: the sanitizer's allocator where it replaces the C library's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
long long heapInUse() { return static_cast<long long>(__sanitizer_get_current_allocated_bytes()); }
#else
long long heapInUse() { return static_cast<long long>(mallinfo2().uordblks); }
#endif

class NodeMemoryTest : public spritetest::SpriteRenderTest {};

TEST_F(NodeMemoryTest, WhatASetterWritesSharesTheFirstLineAndWhatADrawReadsTheThreeLinesFetchedAhead) {
    auto* probe = new SpriteProbe();
    for (const Member& m : probe->setterMembers()) EXPECT_LE(m.at + m.size, 64u) << m.name;
    // The matrix a visit rebuilds follows the visit's inputs at once, on the fourth line.
    EXPECT_EQ(probe->modelViewAt(), 192u);
    // The draw inputs, on the three lines the walk over plain siblings fetches ahead, from the line the first of
    // them is on: the quad starts a line, so it spans no more lines than it must.
    EXPECT_EQ(probe->visitTail(), probe->firstDrawInputAt() / 64 * 64);
    EXPECT_EQ(probe->quadAt() % 64, 0u);
    for (const Member& m : probe->drawMembers()) {
        EXPECT_GE(m.at, probe->visitTail()) << m.name;
        EXPECT_LE(m.at + m.size, probe->visitTail() + 3 * 64) << m.name;
    }
    delete probe;
}

// A plain sprite carries no command (it is made on its first draw through one), no batch node, polygon record
// (its triangles are its quad), frame, offsets or atlas slot (in its side record), no cached node-to-parent
// matrix (made when first asked for), no inverse transform, name hash nor physics body (in the node's side
// record), no copy of its file's name, and one pointer to the services it shares with the other nodes: seven
// lines, node included.
TEST_F(NodeMemoryTest, ASpriteWithItsNodeTakesAtMostSevenCacheLines) {
    EXPECT_LE(sizeof(Sprite), 7 * 64u);
    EXPECT_LE(sizeof(Node), 5 * 64u);
}

// Sprites made from one file or frame name share one copy of it, and read it back as given.
TEST_F(NodeMemoryTest, SpritesMadeFromOneNameShareItsOneCopy) {
    const std::string path = spritetest::writeImage("named-64.png", spritetest::gradientImage());
    const std::string other = spritetest::writeImage("other-64.png", spritetest::gradientImage());
    Sprite* a = Sprite::create(path);
    Sprite* b = Sprite::create(std::string(path));
    Sprite* c = Sprite::create(other);
    Sprite* bare = Sprite::create();
    ASSERT_TRUE(a && b && c && bare);
    EXPECT_EQ(a->getResourceName(), path);
    EXPECT_EQ(c->getResourceName(), other);
    EXPECT_EQ(&a->getResourceName(), &b->getResourceName());
    EXPECT_NE(&a->getResourceName(), &c->getResourceName());
    EXPECT_EQ(bare->getResourceName(), "");
    EXPECT_EQ(bare->getResourceType(), 0);
}

TEST_F(NodeMemoryTest, OnlyANodeThatSetsARareFieldCarriesTheSideRecord) {
    auto* parent = new SpriteProbe();
    auto* plain = new SpriteProbe();
    // What a scene's sprites do: added unnamed, moved, turned, tinted, drawn.
    parent->addChild(plain);
    plain->setPosition(3, 4);
    plain->setRotation(30);
    plain->setColor(Rgb8Color(10, 20, 30));
    plain->setUserData(nullptr);
    plain->setUserObject(nullptr);
    plain->setOnEnterCallback(nullptr);
    plain->setAdditionalTransform(nullptr);
    plain->setNormalizedPosition(plain->getNormalizedPosition());
    EXPECT_FALSE(plain->removeComponent("none"));
    EXPECT_EQ(plain->getComponent("none"), nullptr);
    // Its angles give the quaternion, kept nowhere.
    const Quaternion turned = plain->getRotationQuat();
    EXPECT_NEAR(turned.z, -std::sin(15 * MATH_DEGREES_TO_RADIANS), 1e-6);
    EXPECT_FALSE(plain->hasExtras());
    EXPECT_FALSE(plain->hasSpriteExtras());
    EXPECT_EQ(plain->getName(), "");
    // Added, a child has the empty name: a search for it finds the child.
    EXPECT_EQ(parent->getChildByName(""), plain);
    EXPECT_FALSE(plain->hasExtras());
    // Moving, drawing and converting to the world never invert the transform; asking for the inverse does.
    parent->visit(director->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    const Vec2 local = plain->convertToNodeSpace(plain->convertToWorldSpace(Vec2(5, 6)));
    EXPECT_NEAR(local.x, 5, 1e-3);
    EXPECT_NEAR(local.y, 6, 1e-3);
    EXPECT_FALSE(plain->hasInverse());
    EXPECT_FALSE(plain->hasSpriteExtras());
    const Mat4 product = plain->getNodeToParentTransform() * plain->getParentToNodeTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Mat4::IDENTITY.m[i], 1e-5) << i;
    EXPECT_TRUE(plain->hasInverse());

    int entered = 0;
    int data = 7;
    Ref* object = Node::create();
    // A parent of one child at a time, for the searches by name.
    Node* shelf = Node::create();
    struct Setter {
        const char* name;
        std::function<void(SpriteProbe*)> set;
        std::function<bool(SpriteProbe*)> kept;
    };
    const Setter setters[] = {
        {"name",
         [&](SpriteProbe* n) {
             shelf->addChild(n);
             n->setName("named");
         },
         [&](SpriteProbe* n) {
             const bool found = n->getName() == "named" && shelf->getChildByName("named") == n &&
                                !shelf->getChildByName("");
             n->removeFromParent();
             return found;
         }},
        {"user data, under the empty name",
         [&](SpriteProbe* n) {
             shelf->addChild(n);
             n->setUserData(&data);
         },
         [&](SpriteProbe* n) {
             const bool found = n->getUserData() == &data && shelf->getChildByName("") == n;
             n->removeFromParent();
             return found;
         }},
        {"inverse",
         [](SpriteProbe* n) {
             n->setPosition(7, 9);
             n->getParentToNodeTransform();
         },
         [](SpriteProbe* n) {
             const Mat4 before = n->getParentToNodeTransform();
             n->setPosition(1, 2);
             return n->hasInverse() && before.m[12] == -7 && n->getParentToNodeTransform().m[12] == -1 &&
                    n->getParentToNodeTransform().m[13] == -2;
         }},
        {"user data", [&](SpriteProbe* n) { n->setUserData(&data); },
         [&](SpriteProbe* n) { return n->getUserData() == &data; }},
        {"user object", [&](SpriteProbe* n) { n->setUserObject(object); },
         [&](SpriteProbe* n) { return n->getUserObject() == object && object->getReferenceCount() == 2; }},
        {"enter callback", [&](SpriteProbe* n) { n->setOnEnterCallback([&] { ++entered; }); },
         [&](SpriteProbe* n) {
             const int before = entered;
             n->onEnter();
             n->onExit();
             return entered == before + 1;
         }},
        {"additional transform",
         [](SpriteProbe* n) {
             Mat4 shift;
             shift.m[12] = 5;
             n->setAdditionalTransform(&shift);
         },
         [](SpriteProbe* n) { return n->getNodeToParentTransform().m[12] == 5; }},
        {"normalized position",
         [&](SpriteProbe* n) {
             parent->setContentSize(Size(40, 60));
             parent->addChild(n);
             n->setNormalizedPosition(Vec2(0.5f, 0.25f));
         },
         [&](SpriteProbe* n) {
             parent->visit(director->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
             const bool placed = n->getNormalizedPosition() == Vec2(0.5f, 0.25f) && n->getPosition() == Vec2(20, 15);
             n->removeFromParent();
             return placed;
         }},
        {"rotation quaternion",
         [](SpriteProbe* n) { n->setRotationQuat(Quaternion(0.5f, 0.5f, 0.5f, 0.5f)); },
         [](SpriteProbe* n) {
             const Quaternion q = n->getRotationQuat();
             return q == Quaternion(0.5f, 0.5f, 0.5f, 0.5f) && n->getRotation3D().x != 0.0f;
         }},
        {"component",
         [](SpriteProbe* n) {
             Component* part = Component::create();
             part->setName("part");
             n->addComponent(part);
         },
         [](SpriteProbe* n) {
             Component* part = n->getComponent("part");
             return part && part->getOwner() == n && n->removeComponent(part) && !n->getComponent("part");
         }},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        auto* node = new SpriteProbe();
        s.set(node);
        EXPECT_TRUE(node->hasExtras());
        EXPECT_TRUE(s.kept(node));
        node->release();
    }
    // The node gave its user object back.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    parent->release();
    plain->release();
}

// The atlas, the index there and the transform into the batch are made when a sprite enters a batch; once out
// of it, the sprite reads as one outside any atlas and holds the atlas no more.
TEST_F(NodeMemoryTest, ASpriteTakesItsAtlasSlotOnEnteringABatchAndGivesTheAtlasBackOnLeaving) {
    Texture2D* texture = cache()->addImage(spritetest::writeImage("slot-64.png", spritetest::gradientImage()));
    ASSERT_NE(texture, nullptr);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    TextureAtlas* atlas = batch->getTextureAtlas();
    const unsigned int atlasRefs = atlas->getReferenceCount();
    auto* sprite = new SpriteProbe();
    ASSERT_TRUE(sprite->initWithTexture(texture));
    sprite->setAtlasIndex(-1);
    EXPECT_FALSE(sprite->hasSpriteExtras());
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    EXPECT_EQ(sprite->getAtlasIndex(), -1);

    batch->addChild(sprite);
    EXPECT_TRUE(sprite->hasSpriteExtras());
    EXPECT_EQ(sprite->getTextureAtlas(), atlas);
    EXPECT_EQ(sprite->getAtlasIndex(), 0);
    EXPECT_EQ(atlas->getReferenceCount(), atlasRefs + 1);
    sprite->setPosition(40, 50);
    sprite->setRotation(30);
    sprite->updateTransform();
    ASSERT_EQ(atlas->getTotalQuads(), 1);
    const VertexQuad& written = atlas->getQuads()[0];
    EXPECT_NE(sprite->getQuad().tl.vertices.x, 0.0f);
    EXPECT_EQ(std::memcmp(&written, &sprite->getQuad(), sizeof(VertexQuad)), 0);

    batch->removeChild(sprite, true);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    EXPECT_EQ(sprite->getAtlasIndex(), -1);
    EXPECT_EQ(atlas->getReferenceCount(), atlasRefs);
    sprite->release();
}

// Nodes made under the director's scheduler, action manager and event dispatcher share one hold on the three: a
// thousand nodes add at most one reference to each. A node given one of its own uses it while the others keep the
// director's; nodes made before the director changes one keep the old one alive; once the nodes are gone, every
// reference they took is given back.
TEST_F(NodeMemoryTest, NodesMadeUnderTheSameServicesShareOneHoldOnThem) {
    Scheduler* scheduler = director->getScheduler();
    ActionManager* actions = director->getActionManager();
    EventDispatcher* events = director->getEventDispatcher();
    ASSERT_TRUE(scheduler && actions && events);
    // What the first sprite sets up for the process holds on to the dispatcher of its own.
    Sprite::create();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    const unsigned int before[3] = {scheduler->getReferenceCount(), actions->getReferenceCount(),
                                    events->getReferenceCount()};
    std::vector<Node*> nodes;
    for (int i = 0; i < 1000; ++i) {
        nodes.push_back(i % 2 ? Node::create() : Sprite::create());
        nodes.back()->retain();
    }
    EXPECT_LE(scheduler->getReferenceCount(), before[0] + 1);
    EXPECT_LE(actions->getReferenceCount(), before[1] + 1);
    EXPECT_LE(events->getReferenceCount(), before[2] + 1);

    auto* ownScheduler = new Scheduler();
    auto* ownActions = new ActionManager();
    auto* ownEvents = new EventDispatcher();
    struct Service {
        const char* name;
        Ref* own;
        Ref* directors;
        std::function<void(Node*, bool)> set; // the node's own, or the director's again
        std::function<Ref*(Node*)> get;
    };
    const Service services[] = {
        {"scheduler", ownScheduler, scheduler,
         [&](Node* n, bool own) { n->setScheduler(own ? ownScheduler : scheduler); },
         [](Node* n) -> Ref* { return n->getScheduler(); }},
        {"action manager", ownActions, actions,
         [&](Node* n, bool own) { n->setActionManager(own ? ownActions : actions); },
         [](Node* n) -> Ref* { return n->getActionManager(); }},
        {"event dispatcher", ownEvents, events,
         [&](Node* n, bool own) { n->setEventDispatcher(own ? ownEvents : events); },
         [](Node* n) -> Ref* { return n->getEventDispatcher(); }},
    };
    for (const Service& s : services) {
        SCOPED_TRACE(s.name);
        s.set(nodes[0], true);
        EXPECT_EQ(s.get(nodes[0]), s.own);
        EXPECT_EQ(s.own->getReferenceCount(), 2u);
        for (const Service& other : services) {
            if (&other == &s) continue;
            EXPECT_EQ(other.get(nodes[0]), other.directors) << other.name;
        }
        EXPECT_EQ(s.get(nodes[1]), s.directors);
        EXPECT_EQ(s.get(nodes[2]), s.directors);
        // A node made after it still runs under the director's.
        Node* later = Node::create();
        EXPECT_EQ(s.get(later), s.directors);
        s.set(nodes[0], false);
        EXPECT_EQ(s.get(nodes[0]), s.directors);
        EXPECT_EQ(s.own->getReferenceCount(), 1u);
    }
    // All three of its own at once, then one node made from the second's: each keeps its own.
    for (const Service& s : services) s.set(nodes[2], true);
    for (const Service& s : services) {
        EXPECT_EQ(s.get(nodes[2]), s.own) << s.name;
        EXPECT_EQ(s.own->getReferenceCount(), 2u) << s.name;
    }

    // The director takes another scheduler: nodes made before keep the old one, and keep it alive.
    scheduler->retain();
    director->setScheduler(ownScheduler);
    Node* after = Node::create();
    EXPECT_EQ(after->getScheduler(), ownScheduler);
    EXPECT_EQ(after->getActionManager(), actions);
    EXPECT_EQ(nodes[1]->getScheduler(), scheduler);
    EXPECT_GE(scheduler->getReferenceCount(), 2u);
    director->setScheduler(scheduler);
    scheduler->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    for (Node* n : nodes) n->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(scheduler->getReferenceCount(), before[0]);
    EXPECT_EQ(actions->getReferenceCount(), before[1]);
    EXPECT_EQ(events->getReferenceCount(), before[2]);
    for (const Service& s : services) EXPECT_EQ(s.own->getReferenceCount(), 1u) << s.name;
    ownScheduler->release();
    ownActions->release();
    ownEvents->release();
}

// Every node holds a services record: nodes made under the director's three share one, a node given one of its
// own takes a record of its own. A record is given back when its last node lets it go, released or given other
// services: thousands of nodes that come and go in each of these ways leave the heap as it was. The director runs
// on a scheduler of the test's while they do, so that the shared record is held by the test's nodes alone (the
// scene's nodes hold the one of the director's own).
TEST_F(NodeMemoryTest, AServicesRecordIsGivenBackWithItsLastNode) {
    auto* ownScheduler = new Scheduler();
    auto* ownActions = new ActionManager();
    auto* directors = new Scheduler();
    Scheduler* previous = director->getScheduler();
    previous->retain();
    director->setScheduler(directors);
    const struct {
        const char* name;
        std::function<void()> round; // its nodes are autoreleased
    } cases[] = {
        {"a node under the director's", [] { Node::create(); }},
        {"two nodes sharing, the first made released first",
         [] {
             Node* first = Node::create();
             first->retain();
             Node::create();
             first->release();
         }},
        {"a node given a scheduler of its own", [&] { Node::create()->setScheduler(ownScheduler); }},
        {"a node sharing with another, then given its own",
         [&] {
             Node::create();
             Node::create()->setActionManager(ownActions);
         }},
        {"a node given its own, then the director's again",
         [&] {
             Node* node = Node::create();
             node->setScheduler(ownScheduler);
             node->setActionManager(ownActions);
             node->setScheduler(directors);
         }},
    };
    const int rounds = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.round();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        const long long before = heapInUse();
        for (int i = 0; i < rounds; ++i) {
            c.round();
            AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        }
        // A record kept a round would be a quarter of this and more.
        EXPECT_LT(heapInUse() - before, static_cast<long long>(rounds * sizeof(NodeServices) / 4));
    }
    director->setScheduler(previous);
    previous->release();
    for (Ref* own : std::initializer_list<Ref*>{ownScheduler, ownActions, directors}) {
        EXPECT_EQ(own->getReferenceCount(), 1u);
        own->release();
    }
}

TEST_F(NodeMemoryTest, SpritesMadeTogetherLieSideBySideAndAFreedOnesPlaceIsTaken) {
    if (!NodePool::forNodes()) GTEST_SKIP() << "the address sanitizer's build keeps nodes in its own allocator";
    const size_t block = (sizeof(Sprite) + NodePool::kAlignment - 1) / NodePool::kAlignment * NodePool::kAlignment;
    // Past the free blocks of earlier tests, sprites are carved one after another.
    std::vector<Sprite*> sprites;
    const size_t reused = NodePool::freeBlocks(sizeof(Sprite));
    for (size_t i = 0; i < reused + 16; ++i) sprites.push_back(Sprite::create());
    int strides = 0;
    for (size_t i = reused + 1; i < sprites.size(); ++i) {
        ASSERT_NE(sprites[i], nullptr);
        const auto gap = reinterpret_cast<uintptr_t>(sprites[i]) - reinterpret_cast<uintptr_t>(sprites[i - 1]);
        if (gap == block) ++strides;
    }
    // A chunk's end may break the run once.
    EXPECT_GE(strides, 14);
    for (Sprite* s : sprites) s->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Sprite* freed = sprites[reused + 3];
    freed->release();
    Sprite* next = Sprite::create();
    EXPECT_EQ(static_cast<void*>(next), static_cast<void*>(freed));
    sprites[reused + 3] = nullptr;
    for (Sprite* s : sprites)
        if (s) s->release();
}

// A sprite made from a texture shows its whole rectangle with no offset and keeps no frame: it has no side
// record. A frame, or a size that leaves an offset, makes one, and the offsets and frame read back as set.
TEST_F(NodeMemoryTest, OnlyASpriteGivenAFrameOrAnOffsetCarriesItsSideRecord) {
    Texture2D* texture = cache()->addImage(spritetest::writeImage("frame-64.png", spritetest::gradientImage()));
    ASSERT_NE(texture, nullptr);
    auto* plain = new SpriteProbe();
    ASSERT_TRUE(plain->initWithTexture(texture));
    plain->setFlippedX(true);
    plain->setFlippedY(true);
    plain->setTextureRect(Rect(0, 0, 32, 16));
    EXPECT_FALSE(plain->hasSpriteExtras());
    EXPECT_EQ(plain->getOffsetPosition(), Vec2());
    SpriteFrame* made = plain->getSpriteFrame();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getOffset(), Vec2());
    EXPECT_TRUE(plain->isFrameDisplayed(made));
    EXPECT_EQ(plain->getQuad().bl.vertices, Vec3(0, 0, 0));
    EXPECT_FALSE(plain->hasSpriteExtras());
    // A rectangle smaller than the content leaves an offset with no frame: that takes the record.
    plain->setFlippedX(false);
    plain->setFlippedY(false);
    plain->setTextureRect(Rect(0, 0, 20, 10), false, Size(30, 14));
    EXPECT_TRUE(plain->hasSpriteExtras());
    EXPECT_EQ(plain->getOffsetPosition(), Vec2(5, 2));
    EXPECT_EQ(plain->getQuad().bl.vertices, Vec3(5, 2, 0));
    EXPECT_EQ(plain->getQuad().tr.vertices, Vec3(25, 12, 0));
    plain->release();

    struct Case {
        const char* name;
        Vec2 frameOffset;  // from the centre, unflipped
        Size untrimmed;    // the frame's original size, about its 20x10 rectangle
        bool flipX, flipY;
        Vec2 offset;       // where the quad's bottom-left corner lies
    };
    const Case cases[] = {
        {"no offset", Vec2(), Size(20, 10), false, false, Vec2(0, 0)},
        {"trimmed", Vec2(), Size(30, 14), false, false, Vec2(5, 2)},
        {"moved off the centre", Vec2(3, -2), Size(20, 10), false, false, Vec2(3, -2)},
        {"both, flipped", Vec2(3, -2), Size(30, 14), true, true, Vec2(2, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(4, 8, 20, 10), false, c.frameOffset,
                                                            c.untrimmed);
        auto* sprite = new SpriteProbe();
        ASSERT_TRUE(sprite->initWithTexture(texture));
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setSpriteFrame(frame);
        EXPECT_TRUE(sprite->hasSpriteExtras());
        EXPECT_EQ(sprite->getSpriteFrame(), frame);
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));
        EXPECT_EQ(sprite->getOffsetPosition(), c.offset);
        EXPECT_TRUE(sprite->getContentSize().equals(c.untrimmed));
        EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(c.offset.x, c.offset.y, 0));
        EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(c.offset.x + 20, c.offset.y + 10, 0));
        // The frame is held while shown, and given back with the sprite.
        const unsigned int held = frame->getReferenceCount();
        sprite->release();
        EXPECT_EQ(frame->getReferenceCount(), held - 1);
    }
}

} // namespace
