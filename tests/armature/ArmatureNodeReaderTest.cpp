// Armature, bone and skeleton nodes of an editor export: converted from the editor's project file,
// loaded through the scene loader, each reader's options applied.
#include <gtest/gtest.h>

#include <string>

#include "armature/ArmatureTestSupport.h"
#include "editor-support/scene-editor/loader/ArmatureNodeReader.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "editor-support/scene-editor/timeline/BoneNode.h"
#include "editor-support/scene-editor/timeline/SkeletonNode.h"

using namespace talvik2d;
using namespace talvikstudio;
using namespace armaturetest;

namespace {

class ArmatureNodeReaderTest : public ArmatureTest {
protected:
    void TearDown() override {
        ZXLoader::destroyInstance();
        ArmatureTest::TearDown();
    }
    Node* loadScene() {
        EditorXmlConverter* converter = EditorXmlConverter::getInstance();
        flatbuffers::FlatBufferBuilder* built = converter->convertFile(fixtureDir() + "/armature_scene.xml");
        EXPECT_NE(built, nullptr);
        if (!built) return nullptr;
        writeScratch("armature_scene.zxb",
                     std::string(reinterpret_cast<const char*>(built->GetBufferPointer()), built->GetSize()));
        converter->releaseBuilder();
        return ZXLoader::createNode("armature_scene.zxb");
    }
};

TEST_F(ArmatureNodeReaderTest, ArmatureNamesComeFromTheirFiles) {
    const std::pair<const char*, const char*> cases[] = {
        {"res/anim/hero.ExportJson", "hero"},
        {"res\\anim\\hero.json", "hero"},
        {"hero.zxb", "hero"},
        {"res.old/hero", "hero"},
        {"a/b.c\\d", "d"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ArmatureNodeReader::getArmatureName(c.first), c.second) << c.first;
}

TEST_F(ArmatureNodeReaderTest, AnExportWithArmatureBoneAndSkeletonNodesLoads) {
    Node* root = loadScene();
    ASSERT_NE(root, nullptr);

    auto* walker = dynamic_cast<Armature*>(root->getChildByName("walker"));
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->getName(), "walker") << "the common options come after the armature's own";
    EXPECT_EQ(walker->getPosition(), Vec2(40, 30));
    // Named after its file, hero.xml.
    EXPECT_EQ(walker->getBoneDic().size(), 3u);
    EXPECT_EQ(walker->getAnimation()->getCurrentMovementID(), "walk");
    EXPECT_TRUE(walker->getAnimation()->isPlaying());

    // Without the two flags in the project both are stored false: frame 0, paused.
    auto* still = dynamic_cast<Armature*>(root->getChildByName("still"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getBoneDic().size(), 3u);
    EXPECT_TRUE(still->getAnimation()->isPause());
    EXPECT_FALSE(still->getAnimation()->isPlaying());

    // A missing armature file leaves an empty armature with its common options.
    auto* absent = dynamic_cast<Armature*>(root->getChildByName("absent"));
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->getBoneDic().empty());
    EXPECT_EQ(absent->getTag(), 4);

    auto* skeleton = dynamic_cast<timeline::SkeletonNode*>(root->getChildByName("skeleton"));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getDebugDrawLength(), 12.0f);
    auto* upper = dynamic_cast<timeline::BoneNode*>(skeleton->getChildByName("upper"));
    auto* lower = dynamic_cast<timeline::BoneNode*>(skeleton->getChildByName("lower"));
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(dynamic_cast<timeline::SkeletonNode*>(upper), nullptr);
    EXPECT_EQ(upper->getDebugDrawLength(), 33.0f);
    EXPECT_EQ(upper->getBlendFunc().src, 770u);
    EXPECT_EQ(upper->getBlendFunc().dst, 1u);
    EXPECT_EQ(lower->getDebugDrawLength(), 0.0f);
    EXPECT_EQ(lower->getBlendFunc().src, 1u);
    EXPECT_EQ(lower->getBlendFunc().dst, 771u);
    EXPECT_EQ(skeleton->getChildBones().size(), 2);

    // The walker walks on stage.
    Scene* scene = Scene::create();
    scene->addChild(root);
    drawFrame(scene);
    const float before = walker->getBone("body")->getWorldInfo()->x;
    for (int i = 0; i < 5; ++i) drawFrame();
    EXPECT_GT(walker->getBone("body")->getWorldInfo()->x, before);
}

} // namespace
