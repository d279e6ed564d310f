// Links that would make a node reach itself: a clipping node's stencil and a grid node's target are entered,
// left and drawn with their holder, so a holder under its own stencil or target recursed without end.
#include <gtest/gtest.h>

#include <functional>

#include "kit/RecordingRenderer.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Mat4.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInterval.h"
#include "scene/extras/ClippingNode.h"
#include "scene/extras/NodeGrid.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

struct LinkCase {
    const char* what;
    // Builds its nodes under root and makes the link; answers whether the link was taken.
    std::function<bool(Node* root)> link;
    bool taken;
};

ClippingNode* clipWithContent() {
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(Node::create()); // drawn only with content
    return clip;
}

TEST(HeldNodeLoopTest, LinksThatWouldMakeANodeReachItselfAreRefusedAndOthersTaken) {
    const LinkCase cases[] = {
        {"a clipping node as its own stencil",
         [](Node* root) {
             ClippingNode* clip = clipWithContent();
             root->addChild(clip);
             clip->setStencil(clip);
             return clip->getStencil() == clip;
         },
         false},
        {"a clipping node's parent as its stencil",
         [](Node* root) {
             Node* parent = Node::create();
             root->addChild(parent);
             ClippingNode* clip = clipWithContent();
             parent->addChild(clip);
             clip->setStencil(parent);
             return clip->getStencil() == parent;
         },
         false},
        {"a clipping node added under its own stencil",
         [](Node* root) {
             ClippingNode* clip = clipWithContent();
             Node* stencil = Node::create();
             clip->setStencil(stencil);
             stencil->addChild(clip);
             const bool taken = clip->getParent() == stencil;
             if (!taken) root->addChild(clip);
             return taken;
         },
         false},
        {"two clipping nodes as each other's stencil",
         [](Node* root) {
             ClippingNode* first = clipWithContent();
             ClippingNode* second = clipWithContent();
             root->addChild(first);
             first->setStencil(second);
             second->setStencil(first);
             return second->getStencil() == first;
         },
         false},
        {"a clipping node under a child of its stencil's stencil",
         [](Node* root) {
             ClippingNode* outer = clipWithContent();
             Node* stencil = Node::create();
             ClippingNode* inner = clipWithContent();
             stencil->addChild(inner);
             outer->setStencil(stencil);
             root->addChild(outer);
             inner->setStencil(outer);
             return inner->getStencil() == outer;
         },
         false},
        {"a grid node as its own target",
         [](Node* root) {
             NodeGrid* grid = NodeGrid::create();
             root->addChild(grid);
             grid->setTarget(grid);
             return grid->getTarget() == grid;
         },
         false},
        {"a grid node added under its own target",
         [](Node* root) {
             NodeGrid* grid = NodeGrid::create();
             Node* target = Node::create();
             grid->setTarget(target);
             target->addChild(grid);
             const bool taken = grid->getParent() == target;
             if (!taken) root->addChild(grid);
             return taken;
         },
         false},
        {"a grid target holding a clipping node whose stencil is the grid",
         [](Node* root) {
             NodeGrid* grid = NodeGrid::create();
             Node* target = Node::create();
             ClippingNode* clip = clipWithContent();
             target->addChild(clip);
             grid->setTarget(target);
             root->addChild(grid);
             clip->setStencil(grid);
             return clip->getStencil() == grid;
         },
         false},
        {"one stencil shared by two clipping nodes",
         [](Node* root) {
             Node* stencil = Node::create();
             ClippingNode* first = clipWithContent();
             ClippingNode* second = clipWithContent();
             first->setStencil(stencil);
             second->setStencil(stencil);
             root->addChild(first);
             root->addChild(second);
             return first->getStencil() == stencil && second->getStencil() == stencil;
         },
         true},
        {"a clipping node added under the stencil it let go of",
         [](Node* root) {
             ClippingNode* clip = clipWithContent();
             Node* stencil = Node::create();
             clip->setStencil(stencil);
             clip->setStencil(nullptr);
             root->addChild(stencil);
             stencil->addChild(clip);
             return clip->getParent() == stencil;
         },
         true},
        {"a child added to the stencil of a clipping node that is gone",
         [](Node* root) {
             Node* stencil = Node::create();
             {
                 AutoreleasePool pool("clip"); // frees it here: the walk up from the stencil must not meet it
                 ClippingNode::create(stencil);
             }
             root->addChild(stencil);
             Node* child = Node::create();
             stencil->addChild(child);
             return child->getParent() == stencil;
         },
         true},
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.what);
        Scene* scene = Scene::create();
        scene->retain();
        const bool taken = row.link(scene);
        EXPECT_EQ(taken, row.taken);
        if (!HasFailure()) {
            // Entering, drawing and leaving walk every link once.
            testkit::RecordingRenderer renderer;
            scene->onEnter();
            scene->onEnterTransitionDidFinish();
            scene->visit(&renderer, Mat4::IDENTITY, 0);
            scene->onExitTransitionDidStart();
            scene->onExit();
            scene->cleanup();
            renderer.forget();
        }
        scene->release();
    }
}

} // namespace

// Objects that would hold themselves through what they retain (a user object, a fade's reverse) are never
// freed: those links are refused, and the object's count is what it was.
TEST(HeldNodeLoopTest, LinksThatWouldMakeAnObjectHoldItselfAreRefused) {
    struct Case {
        const char* what;
        // Makes the link on fresh objects; answers whether it was taken.
        std::function<bool()> link;
        bool taken;
    };
    const Case cases[] = {
        {"a node as its own user object",
         [] {
             Node* n = Node::create();
             const unsigned count = n->getReferenceCount();
             n->setUserObject(n);
             EXPECT_EQ(n->getReferenceCount(), count);
             return n->getUserObject() == n;
         },
         false},
        {"a node whose user object holds it as its user object",
         [] {
             Node* a = Node::create();
             Node* b = Node::create();
             b->setUserObject(a);
             a->setUserObject(b);
             const bool taken = a->getUserObject() == b;
             b->setUserObject(nullptr);
             return taken;
         },
         false},
        {"another node as user object",
         [] {
             Node* a = Node::create();
             Node* b = Node::create();
             a->setUserObject(b);
             const bool taken = a->getUserObject() == b;
             a->setUserObject(nullptr);
             return taken;
         },
         true},
        {"a fade as its own reverse",
         [] {
             FadeIn* fade = FadeIn::create(1);
             const unsigned count = fade->getReferenceCount();
             fade->setReverseAction(fade);
             EXPECT_EQ(fade->getReferenceCount(), count);
             return fade->getReverseAction() == fade;
         },
         false},
        {"two fades each the other's reverse",
         [] {
             FadeIn* in = FadeIn::create(1);
             FadeOut* out = FadeOut::create(1);
             in->setReverseAction(out);
             out->setReverseAction(in);
             const bool taken = out->getReverseAction() == in;
             in->setReverseAction(nullptr);
             return taken;
         },
         false},
        {"a fade's reverse as made by reverse()",
         [] {
             FadeIn* in = FadeIn::create(1);
             FadeTo* out = in->reverse();
             return out && static_cast<FadeReversible*>(out)->getReverseAction() == in;
         },
         true},
    };
    for (const Case& c : cases) {
        AutoreleasePool pool("self-held links");
        EXPECT_EQ(c.link(), c.taken) << c.what;
    }
}

// A node whose user object is an action that ran on it, alone or inside a composite: the action held the node
// and the node the action, so neither was ever freed. The node now goes when the last other holder lets go, and
// every action that ran on it forgets it.
TEST(HeldNodeLoopTest, ANodeHoldingAnActionThatRanOnItIsStillFreed) {
    struct Watched : Node {
        bool* gone = nullptr;
        ~Watched() override { *gone = true; }
    };
    using Make = std::function<Action*(Node*, Action**)>; // (the node, out: the action that ran on it)
    // A move that ran on the node inside the action made by wrap.
    auto inside = [](std::function<Action*(ActionInterval*)> wrap) {
        return [wrap](Node*, Action** ranInside) -> Action* {
            MoveBy* move = MoveBy::create(1, Vec2(10, 0));
            *ranInside = move;
            return wrap(move);
        };
    };
    const Make alone = [](Node*, Action** ranInside) -> Action* { return *ranInside = FadeIn::create(1); };
    struct Case {
        const char* what;
        Make make;
        bool storeFirst;    // the node takes the action before it runs (else after)
        bool letGoOfAction; // the node gives the action up while the action is kept elsewhere
        bool replaceInner;  // the action's inner action is replaced, and the one replaced kept elsewhere
    };
    const Case cases[] = {
        {"stored, then run", alone, true, false, false},
        {"run, then stored", alone, false, false, false},
        {"stored, run, then given up while kept", alone, true, true, false},
        {"the second of a sequence",
         inside([](ActionInterval* a) { return Sequence::create(DelayTime::create(1), a, nullptr); }), true, false,
         false},
        {"the first of a sequence, run then stored",
         inside([](ActionInterval* a) { return Sequence::create(a, DelayTime::create(1), nullptr); }), false, false,
         false},
        {"one of a spawn", inside([](ActionInterval* a) { return Spawn::create(DelayTime::create(2), a, nullptr); }),
         true, false, false},
        {"a repeat", inside([](ActionInterval* a) { return Repeat::create(a, 2); }), false, false, false},
        {"a repeat forever", inside([](ActionInterval* a) { return RepeatForever::create(a); }), true, false, false},
        {"a speed", inside([](ActionInterval* a) { return Speed::create(a, 2); }), false, false, false},
        {"an ease", inside([](ActionInterval* a) { return EaseIn::create(a, 2); }), true, false, false},
        {"a sequence in a repeat forever", inside([](ActionInterval* a) {
             return RepeatForever::create(Sequence::create(a, DelayTime::create(1), nullptr));
         }),
         false, false, false},
        {"a sequence given up while kept",
         inside([](ActionInterval* a) { return Sequence::create(a, DelayTime::create(1), nullptr); }), true, true,
         false},
        {"a targeted action aimed at the node itself",
         [](Node* node, Action** ranInside) -> Action* {
             MoveBy* move = MoveBy::create(1, Vec2(10, 0));
             *ranInside = move;
             return TargetedAction::create(node, move);
         },
         false, false, false},
        {"a speed whose inner action is replaced while that one is kept",
         inside([](ActionInterval* a) { return Speed::create(a, 2); }), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool gone = false;
        auto* node = new Watched();
        node->gone = &gone;
        Action* action = nullptr;
        Action* ranInside = nullptr;
        Action* keptInner = nullptr;
        {
            AutoreleasePool pool("action as user object");
            action = c.make(node, &ranInside);
            action->retain(); // kept by the test, as a script variable keeps it
            if (c.storeFirst) node->setUserObject(action);
            action->startWithTarget(node);
            for (int i = 0; i < 12; ++i) action->step(0.25f);
            action->stop();
            if (!c.storeFirst) node->setUserObject(action);
            if (c.letGoOfAction) node->setUserObject(nullptr);
            if (c.replaceInner) {
                keptInner = ranInside;
                keptInner->retain();
                static_cast<Speed*>(action)->setInnerAction(MoveBy::create(1, Vec2(0, 10)));
            }
        }
        EXPECT_EQ(ranInside->getOriginalTarget(), node);
        node->release();
        if (Action* holder = c.letGoOfAction ? action : keptInner) {
            // That action holds the node again, as any action holds its original target.
            EXPECT_FALSE(gone);
            holder->release();
            EXPECT_TRUE(gone);
            if (holder != action) action->release();
            continue;
        }
        EXPECT_TRUE(gone);
        EXPECT_EQ(ranInside->getOriginalTarget(), nullptr);
        EXPECT_EQ(action->getOriginalTarget(), nullptr);
        action->release();
    }
}
