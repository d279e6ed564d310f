// An export's 3D model and scripted 3D particle nodes: built from their files, placed and drawn, and the
// nodes whose file is missing, which stay in the tree empty.
#include <gtest/gtest.h>

#include <string>

#include "editor-support/EditorTestSupport.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "mesh3d/Sprite3D.h"
#include "mesh3d/Sprite3DCache.h"
#include "renderer/Material.h"
#include "renderer/RenderState.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class Model3DNodesTest : public editortest::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // The export names its model and script files from the fixtures' root.
        files->addSearchPath(TALVIK_FIXTURES_DIR);
    }
    void TearDown() override {
        Sprite3DCache::destroyInstance();
        EditorTest::TearDown();
    }
    Node* load() {
        Node* root = ZXLoader::createNode(exportFixture("models3d"));
        EXPECT_NE(root, nullptr);
        return root;
    }
    // Lit pixels of a square of the frame centred on a point of the design (y up).
    static int litAround(const testkit::RgbaImage& frame, int x, int y, int half) {
        const int top = frame.height - y;
        const testkit::Region region{"around", x - half, top - half, x + half, top + half};
        return testkit::countIn(frame, region, [](const uint8_t* p) { return p[0] + p[1] + p[2] > 60; });
    }
};

TEST_F(Model3DNodesTest, ModelAndParticlesAreDrawnWhereTheExportPlacesThem) {
    Node* root = load();
    ASSERT_NE(root, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(root);
    drawFrame(scene);
    for (int frame = 0; frame < 12; ++frame) drawFrame();
    const testkit::RgbaImage frame = readFrame();
    testkit::writePng(testkit::testOutputDir() + "/editor_models3d.png", frame);

    // The cube, 24 units across, stands at (28, 60); the dots, 4 units scaled by 3, stay at (68, 24).
    EXPECT_GT(litAround(frame, 28, 60, 6), 130) << "the model";
    EXPECT_GT(litAround(frame, 68, 24, 5), 90) << "the particles";
    // Each at its own place only: nothing where the other one would be had the positions been swapped.
    EXPECT_EQ(litAround(frame, 68, 60, 6), 0) << "above the particles";
    EXPECT_EQ(litAround(frame, 28, 24, 6), 0) << "below the model";
    // The nodes placed at the bottom left draw nothing.
    EXPECT_EQ(litAround(frame, 8, 8, 4), 0);
}

TEST_F(Model3DNodesTest, ModelNodesTakeTheirFileAnimationCullingAndLightMask) {
    Node* root = load();
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        bool hasMeshes;
        unsigned int lightMask;
        ssize_t actions;
        bool frontCulled;
    } cases[] = {
        {"crate", true, 8, 0, false},     // "LIGHT3"
        {"walker", true, 1, 1, true},     // an animated model, "LIGHT0", flipped
        {"still", true, 1, 0, false},     // a model without animations runs nothing
        {"ghost", false, 4096, 0, false}, // a missing file leaves an empty model node
        {"bare", false, 1, 0, false},     // no file at all; an unknown light word counts as none
    };
    for (const Case& k : cases) {
        auto* sprite = dynamic_cast<Sprite3D*>(root->getChildByName(k.name));
        ASSERT_NE(sprite, nullptr) << k.name;
        EXPECT_EQ(sprite->getMeshCount() > 0, k.hasMeshes) << k.name;
        EXPECT_EQ(sprite->getLightMask(), k.lightMask) << k.name;
        EXPECT_EQ(sprite->getNumberOfRunningActions(), k.actions) << k.name;
        for (Mesh* mesh : sprite->getMeshes()) {
            RenderState::StateBlock* state = mesh->getMaterial()->getStateBlock();
            if (k.frontCulled) {
                EXPECT_TRUE(state->isCullFace()) << k.name;
                EXPECT_EQ(state->getCullFaceSide(), 0x0404u) << k.name;
            } else {
                EXPECT_EQ(state->getCullFaceSide(), 0x0405u) << k.name;
            }
        }
    }
    EXPECT_EQ(root->getChildByName("ghost")->getPosition3D(), Vec3(5, 6, 7));
}

TEST_F(Model3DNodesTest, ParticleNodesAreStartedEvenWithoutAScript) {
    Node* root = load();
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        size_t techniques;
        Vec3 position;
    } cases[] = {
        {"fire", 1, Vec3(68, 24, 0)},
        {"smoke", 0, Vec3(8, 9, 0)}, // the script file is missing
        {"haze", 0, Vec3(0, 0, 0)},  // no file named
    };
    for (const Case& k : cases) {
        auto* system = dynamic_cast<PUParticleSystem3D*>(root->getChildByName(k.name));
        ASSERT_NE(system, nullptr) << k.name;
        EXPECT_EQ(system->getChildrenCount(), k.techniques) << k.name;
        EXPECT_EQ(system->getState(), static_cast<int>(ParticleSystem3D::State::RUNNING)) << k.name;
        EXPECT_EQ(system->getPosition3D(), k.position) << k.name;
    }
}

} // namespace
