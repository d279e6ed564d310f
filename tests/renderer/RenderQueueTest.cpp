// The renderer's queues: where commands go, the order they are drawn in, group queues drawn in place of
// their command, and the GL state around and inside a queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/GLRecorder.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLDispatch.h"
#include "renderer/GroupCommand.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderQueueTestSupport.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"

namespace {

using namespace talvik2d;

// A custom command that notes its name when drawn, and the GL state it was drawn with.
struct Noting {
    CustomCommand command;
    std::string name;
    bool depthTest = false;
    bool depthWrite = false;
    bool blend = false;
    bool cullFace = false;

    Noting(std::vector<std::string>* log, std::string n) : name(std::move(n)) {
        command.func = [this, log] {
            log->push_back(name);
            GLDispatch& gl = glDispatch();
            depthTest = gl.IsEnabled(GL_DEPTH_TEST) == GL_TRUE;
            blend = gl.IsEnabled(GL_BLEND) == GL_TRUE;
            cullFace = gl.IsEnabled(GL_CULL_FACE) == GL_TRUE;
            GLboolean mask = GL_FALSE;
            gl.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            depthWrite = mask == GL_TRUE;
        };
    }
};

class RenderQueueTest : public rendertest::RendererDrawTest {
protected:
    Noting* make(const std::string& name, float order, bool is3D = false, bool transparent = true) {
        notes.push_back(std::make_unique<Noting>(&drawn, name));
        Noting* n = notes.back().get();
        n->command.init(order, Mat4::IDENTITY, 0);
        n->command.set3D(is3D);
        n->command.setTransparent(transparent);
        return n;
    }

    std::vector<std::string> drawn;
    std::vector<std::unique_ptr<Noting>> notes;
};

TEST_F(RenderQueueTest, CommandsGoToTheirListsAndDrawInListOrder) {
    // Queued in a scrambled order; drawn: negative orders ascending, opaque 3D in queue order,
    // transparent 3D, order 0 in queue order, positive orders ascending.
    Noting* zeroA = make("zero-a", 0.0f);
    Noting* pos2 = make("pos-2", 2.0f);
    Noting* neg3D = make("neg-0.5-3d", -0.5f, true);
    Noting* opaqueA = make("opaque-a", 0.0f, true, false);
    Noting* transparent = make("transparent", 0.0f, true, true);
    Noting* neg1 = make("neg-1", -1.0f);
    Noting* opaqueB = make("opaque-b", 0.0f, true, false);
    Noting* nan = make("nan", std::numeric_limits<float>::quiet_NaN());
    Noting* pos05 = make("pos-0.5", 0.5f);
    Noting* zeroB = make("zero-b", 0.0f);
    for (Noting* n : {zeroA, pos2, neg3D, opaqueA, transparent, neg1, opaqueB, nan, pos05, zeroB})
        renderer->addCommand(&n->command);
    renderer->render();
    const std::vector<std::string> expected = {"neg-1",  "neg-0.5-3d", "opaque-a", "opaque-b", "transparent",
                                               "zero-a", "nan",        "zero-b",   "pos-0.5",  "pos-2"};
    EXPECT_EQ(drawn, expected);

    // Every command is forgotten after the frame.
    drawn.clear();
    renderer->render();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(RenderQueueTest, CommandsOfOneOrderDrawInTheOrderTheyWereQueued) {
    // Sprites sharing a global order (a layer's worth of them, more than a sort handles by insertion) overlap
    // as the visit met them, every frame; so do transparent 3D commands at one depth.
    struct List {
        const char* prefix;
        float orders[2];
        bool is3D;
    };
    const List lists[] = {{"neg", {-2.0f, -1.0f}, false}, {"pos", {1.0f, 2.0f}, false}, {"3d", {0.0f}, true}};
    std::vector<std::string> expected;
    for (const List& list : lists) {
        std::vector<std::string> byOrder[2];
        for (int i = 0; i < 40; ++i) {
            const int key = list.is3D ? 0 : (i * 7 + i / 3) % 2;
            const std::string name = std::string(list.prefix) + "-" + std::to_string(key) + "-" + std::to_string(i);
            Noting* n = make(name, list.orders[key], list.is3D);
            if (list.is3D) n->command.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
            renderer->addCommand(&n->command);
            byOrder[key].push_back(name);
        }
        for (const auto& names : byOrder) expected.insert(expected.end(), names.begin(), names.end());
    }
    renderer->render();
    // Lists draw negative, 3D, then positive.
    std::vector<std::string> wanted(expected.begin(), expected.begin() + 40);
    wanted.insert(wanted.end(), expected.begin() + 80, expected.end());
    wanted.insert(wanted.end(), expected.begin() + 40, expected.begin() + 80);
    EXPECT_EQ(drawn, wanted);
}

TEST_F(RenderQueueTest, TransparentCommandsDrawFarthestFirst) {
    // The depth comes from the visiting camera: a 3D command's distance in front of it.
    Camera* camera = Camera::createPerspective(60, 1, 1, 1000);
    ASSERT_NE(camera, nullptr);
    camera->retain();
    Camera::setVisitingCamera(camera);
    struct Placed {
        const char* name;
        float distance;
    };
    const Placed placed[] = {{"near-5", 5}, {"far-10", 10}, {"mid-7", 7}};
    for (const Placed& p : placed) {
        Noting* n = make(p.name, 0.0f);
        Mat4 at;
        Mat4::createTranslation(0, 0, -p.distance, &at);
        n->command.init(0.0f, at, RenderCommand::FLAGS_RENDER_AS_3D);
        EXPECT_TRUE(n->command.is3D());
        EXPECT_FLOAT_EQ(n->command.getDepth(), p.distance);
        renderer->addCommand(&n->command);
    }
    Camera::setVisitingCamera(nullptr);
    camera->release();

    // With no camera visiting, a 3D command keeps the depth it had; a 2D one gets depth 0.
    Noting* kept = notes[0].get();
    kept->command.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_FLOAT_EQ(kept->command.getDepth(), 5.0f);
    CustomCommand flat;
    flat.init(0.0f, Mat4::IDENTITY, 0);
    EXPECT_FALSE(flat.is3D());
    EXPECT_FLOAT_EQ(flat.getDepth(), 0.0f);

    renderer->render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"far-10", "mid-7", "near-5"}));
}

TEST_F(RenderQueueTest, EachListDrawsWithItsStateAndTheStateBeforeComesBack) {
    struct Before {
        bool depthTest, cullFace, depthWrite;
    };
    const Before befores[] = {{false, false, false}, {true, true, true}, {true, false, false}, {false, true, true}};
    for (bool depthFor2D : {false, true}) {
        for (const Before& before : befores) {
            SCOPED_TRACE(::testing::Message() << "2D depth " << depthFor2D << ", before " << before.depthTest
                                              << before.cullFace << before.depthWrite);
            notes.clear();
            drawn.clear();
            renderer->setDepthTest(depthFor2D);
            Noting* neg = make("neg", -1.0f);
            Noting* opaque = make("opaque", 0.0f, true, false);
            Noting* transparent = make("transparent", 0.0f, true, true);
            Noting* zero = make("zero", 0.0f);
            for (Noting* n : {neg, opaque, transparent, zero}) renderer->addCommand(&n->command);

            before.depthTest ? gl().Enable(GL_DEPTH_TEST) : gl().Disable(GL_DEPTH_TEST);
            before.cullFace ? gl().Enable(GL_CULL_FACE) : gl().Disable(GL_CULL_FACE);
            gl().DepthMask(before.depthWrite ? GL_TRUE : GL_FALSE);
            // Set behind the GL state cache's back: it has to be told.
            GL::forgetDepthAndCullState();
            renderer->render();

            for (Noting* n : {neg, zero}) {
                EXPECT_EQ(n->depthTest, depthFor2D) << n->name;
                EXPECT_EQ(n->depthWrite, depthFor2D) << n->name;
                EXPECT_TRUE(n->blend) << n->name;
                EXPECT_FALSE(n->cullFace) << n->name;
            }
            EXPECT_TRUE(opaque->depthTest && opaque->depthWrite && !opaque->blend && opaque->cullFace);
            EXPECT_TRUE(transparent->depthTest && !transparent->depthWrite && transparent->blend &&
                        transparent->cullFace);

            EXPECT_EQ(isEnabled(GL_DEPTH_TEST), before.depthTest);
            EXPECT_EQ(isEnabled(GL_CULL_FACE), before.cullFace);
            GLboolean mask = GL_FALSE;
            gl().GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            EXPECT_EQ(mask == GL_TRUE, before.depthWrite);
            // The default state block agrees with GL.
            RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
            ASSERT_NE(mirror, nullptr);
            EXPECT_EQ(mirror->isDepthTest(), before.depthTest);
            EXPECT_EQ(mirror->isCullFace(), before.cullFace);
            EXPECT_EQ(mirror->isDepthWrite(), before.depthWrite);
        }
    }
    renderer->setDepthTest(false);
}

TEST_F(RenderQueueTest, AGroupDrawsItsQueueWhereItsCommandStands) {
    GroupCommand group;
    ASSERT_GT(group.getRenderQueueID(), 0);
    Noting* before = make("before", 0.0f);
    Noting* inner1 = make("inner-1", 0.0f);
    Noting* innerNeg = make("inner-neg", -3.0f);
    Noting* after = make("after", 0.0f);
    Noting* late = make("late", 1.0f);

    renderer->addCommand(&before->command);
    group.init(0.0f);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(&inner1->command);
    renderer->addCommand(&innerNeg->command);
    renderer->popGroup();
    renderer->addCommand(&after->command);
    renderer->addCommand(&late->command);
    renderer->render();
    // The group's own queue is sorted on its own: its negative command first inside the group.
    EXPECT_EQ(drawn, (std::vector<std::string>{"before", "inner-neg", "inner-1", "after", "late"}));

    // Not queued again: the group's queue was emptied with the frame, and nothing is drawn from it.
    drawn.clear();
    renderer->addCommand(&after->command);
    renderer->render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"after"}));
}

// Copies kept in a frame (a brush's quads painted into a canvas every frame) stand until the frame is drawn, and
// the storage held from frame to frame follows the largest frame's copies, not the sum of every frame's, even when
// they grow frame by frame past the blocks made before.
TEST_F(RenderQueueTest, KeptCopiesStandUntilTheFrameIsDrawnAndTheirStorageFollowsTheLargestFrame) {
    size_t largest = 0;
    for (size_t frame = 0; frame < 48; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<char> small(100 + frame, static_cast<char>('a' + frame % 26));
        const std::vector<char> large(70000 + 1024 * frame, static_cast<char>('A' + frame % 26));
        const char* keptSmall = renderer->keepCopy(small.data(), small.size());
        const char* keptLarge = renderer->keepCopy(large.data(), large.size());
        bool intact = false;
        CustomCommand check;
        check.init(0.0f, Mat4::IDENTITY, 0);
        check.func = [&] {
            intact = std::equal(small.begin(), small.end(), keptSmall) && std::equal(large.begin(), large.end(), keptLarge);
        };
        renderer->addCommand(&check);
        renderer->render();
        EXPECT_TRUE(intact);
        largest = std::max(largest, small.size() + large.size());
        ASSERT_LE(renderer->getKeptCapacity(), 2 * (largest + 64 * 1024));
    }
}

TEST_F(RenderQueueTest, GroupIdsAreKeptAndRecycled) {
    int first = 0;
    {
        GroupCommand group;
        first = group.getRenderQueueID();
        EXPECT_GE(first, 1);
        group.init(1.0f);
        EXPECT_EQ(group.getRenderQueueID(), first) << "re-initialising keeps the id";
        GroupCommand second;
        EXPECT_NE(second.getRenderQueueID(), first);
    }
    const size_t queues = renderer->getRenderQueueCount();
    GroupCommand again;
    EXPECT_EQ(again.getRenderQueueID(), first) << "the last id released comes back first";
    EXPECT_EQ(renderer->getRenderQueueCount(), queues) << "released ids are reused before new queues";

    // A group command outliving the renderer gives its id back without touching it.
    auto* orphan = new GroupCommand();
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    delete orphan;
    renderer = Director::getInstance()->getRenderer(); // a fresh director for the fixture to purge
    renderer->initGLView();
}

TEST_F(RenderQueueTest, CommandsQueuedBeforeTheViewAreDropped) {
    Renderer fresh;
    Noting* n = make("early", 0.0f);
    fresh.addCommand(&n->command);
    fresh.render();
    EXPECT_TRUE(drawn.empty());
    fresh.initGLView();
    fresh.render();
    EXPECT_TRUE(drawn.empty()) << "the command went with the frame it was queued in";
    fresh.addCommand(&n->command);
    fresh.render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"early"}));
}

TEST_F(RenderQueueTest, ClearFillsColourAndDepthAndLeavesDepthWritesOff) {
    renderer->setClearColor(RgbaFloatColor(0.0f, 1.0f, 0.0f, 1.0f));
    gl().DepthMask(GL_TRUE);
    renderer->clear();
    EXPECT_EQ(pixelAt(3, 3), (std::vector<uint8_t>{0, 255, 0, 255}));
    GLboolean mask = GL_TRUE;
    gl().GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_FALSE(RenderState::StateBlock::getDefault()->isDepthWrite());
}

} // namespace
