#include <gtest/gtest.h>

#include <fstream>

#include "kit/DirectorKit.h"
#include "kit/ImageCompare.h"
#include "kit/GLTestContext.h"
#include "extensions/particle-universe/PUBehaviour.h"
#include "extensions/particle-universe/PUEmitter.h"
#include "extensions/particle-universe/PUMaterial.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUQuadRender.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace talvik2d;

namespace {

const std::string kEffects = testkit::fixturePath("particle-universe/effects");

class LoadingTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        testkit::sharedGLContext(); // textures load into a current context
    }
};

PUParticleSystem3D* techniqueNamed(PUParticleSystem3D* system, const std::string& name) {
    for (Node* child : system->getChildren())
        if (child->getName() == name) return static_cast<PUParticleSystem3D*>(child);
    return nullptr;
}

TEST_F(LoadingTest, FixtureTreeGivesTechniquesMaterialsAndRender) {
    PUParticleSystem3D* system = PUParticleSystem3D::create(kEffects + "/scripts/fire.pu");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getName(), "fire");
    EXPECT_TRUE(system->isKeepLocal());
    ASSERT_EQ(system->getChildrenCount(), 2);
    PUParticleSystem3D* flame = techniqueNamed(system, "flame");
    PUParticleSystem3D* smoke = techniqueNamed(system, "smoke");
    ASSERT_NE(flame, nullptr);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(flame->getParticleQuota(), 40u);
    EXPECT_EQ(flame->getDefaultWidth(), 2.0f);
    EXPECT_EQ(flame->getMaterialName(), "PUFire");
    EXPECT_EQ(flame->getBlendFunc(), (BlendFunc{1, 1})); // "add"
    EXPECT_EQ(smoke->getParticleQuota(), 10u);
    EXPECT_EQ(smoke->getEmittedSystemQuota(), 3u);
    // The first file in sorted order defines "Shared": alpha blending, not b_more's modulate.
    EXPECT_EQ(smoke->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));

    ASSERT_EQ(flame->getEmitters().size(), 1u); // the unknown emitter type is dropped
    PUEmitter* core = flame->getEmitters()[0];
    EXPECT_EQ(core->name, "core");
    EXPECT_EQ(core->emitterType, "Box");
    EXPECT_EQ(static_cast<ZQPUBoxEmitter*>(core)->getBoxWidth(), 4.0f);
    EXPECT_EQ(core->emissionRate->attributeType(), PUDynamicAttribute::RANDOM); // the later one wins

    auto* render = dynamic_cast<PUParticle3DQuadRender*>(flame->getRender());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getBillboardType(), PUParticle3DQuadRender::ORIENTED_SELF);
    EXPECT_EQ(render->getBillboardOrigin(), PUParticle3DQuadRender::BOTTOM_CENTER);
    EXPECT_EQ(render->getTextureCoordsRows(), 4);
    EXPECT_EQ(render->getTextureCoordsColumns(), 1); // 0 is refused
    EXPECT_EQ(render->getTextureFile(), kEffects + "/textures/dot.png");
    ASSERT_NE(render->getTexture(), nullptr);
    EXPECT_EQ(render->getRenderType(), "Billboard");
    EXPECT_FALSE(render->isDepthWrite());                 // "depth_write off"
    ASSERT_EQ(smoke->getBehaviourTemplates().size(), 1u); // "Other" is no behaviour type
    EXPECT_EQ(smoke->getBehaviourTemplates()[0]->behaviourType, "Slave");
    EXPECT_EQ(smoke->getRender(), nullptr); // no renderer object
}

TEST_F(LoadingTest, MaterialsFromTheSiblingFolder) {
    ASSERT_NE(PUParticleSystem3D::create(kEffects + "/scripts/fire.pu"), nullptr);
    PUMaterialLibrary* library = PUMaterialLibrary::getInstance();
    PUMaterial* fire = library->findMaterial("PUFire");
    ASSERT_NE(fire, nullptr);
    EXPECT_FALSE(fire->isEnabledLight);
    EXPECT_EQ(fire->textureFile, "dot.png");
    EXPECT_EQ(fire->wrapMode, 0x2901u);
    PUMaterial* shared = library->findMaterial("Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->fileName, kEffects + "/materials/a_fire.material");
    EXPECT_EQ(shared->specularColor, Vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(shared->shininess, 20.0f);
    EXPECT_EQ(shared->ambientColor, Vec4(1, 1, 1, 1)); // three numbers change nothing
    PUMaterial* srcOne = library->findMaterial("SrcOne");
    ASSERT_NE(srcOne, nullptr);
    EXPECT_EQ(srcOne->blendFunc, (BlendFunc{0x0300, 1}));
    EXPECT_FALSE(srcOne->depthTest);
    EXPECT_TRUE(srcOne->isEnabledLight);              // "yes" is neither on nor off
    PUMaterial* caps = library->findMaterial("Caps"); // CR LF text, upper-case extension
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->blendFunc, (BlendFunc{1, 0}));
    EXPECT_TRUE(library->loadMaterialFile(kEffects + "/materials/a_fire.material")); // compiled before: true
    EXPECT_EQ(library->findMaterial("Shared"), shared);
}

TEST_F(LoadingTest, ClearingTheLibraryLeavesSystemsWhole) {
    PUParticleSystem3D* before = PUParticleSystem3D::create(kEffects + "/scripts/fire.pu");
    ASSERT_NE(before, nullptr);
    before->retain();
    PUMaterialLibrary* library = PUMaterialLibrary::getInstance();
    ASSERT_NE(library->findMaterial("PUFire"), nullptr);

    library->clear();
    EXPECT_EQ(library->materialCount(), 0u);
    EXPECT_EQ(library->findMaterial("PUFire"), nullptr);
    EXPECT_EQ(library->findMaterial("Shared"), nullptr);

    // A system built from the materials runs, draws and clones on what it copied from them.
    PUParticleSystem3D* flame = techniqueNamed(before, "flame");
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->getBlendFunc(), (BlendFunc{1, 1}));
    before->startParticleSystem();
    Renderer renderer;
    for (int frame = 0; frame < 5; ++frame) {
        for (Node* child : before->getChildren()) static_cast<PUParticleSystem3D*>(child)->forceUpdate(0.1f);
        flame->draw(&renderer, Mat4(), 0);
        renderer.clean();
    }
    EXPECT_GT(flame->getAliveParticleCount(), 0);
    PUParticleSystem3D* copy = flame->clone();
    copy->retain();
    EXPECT_EQ(copy->getBlendFunc(), (BlendFunc{1, 1}));
    EXPECT_EQ(copy->getMaterialName(), "PUFire");
    copy->release();

    // A later load reads the files again: one file by name, then the whole folder for a new system.
    EXPECT_TRUE(library->loadMaterialFile(kEffects + "/materials/a_fire.material"));
    PUMaterial* shared = library->findMaterial("Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->fileName, kEffects + "/materials/a_fire.material");
    PUParticleSystem3D* after = PUParticleSystem3D::create(kEffects + "/scripts/fire.pu");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(library->findMaterial("PUFire"), nullptr);
    EXPECT_NE(library->findMaterial("Caps"), nullptr);
    EXPECT_EQ(techniqueNamed(after, "smoke")->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));
    before->stopParticleSystem();
    before->release();
}

TEST_F(LoadingTest, MaterialFolderIsWalkedOncePerProcess) {
    // A tree of our own, so a file added after the first load shows whether the folder is walked again.
    const std::string root = testkit::testOutputDir() + "/pu_walk_once";
    std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "/scripts' '" + root + "/materials'").c_str());
    const char* script = "system s {\n technique t {\n  material Late\n }\n}\n";
    std::ofstream(root + "/scripts/one.pu") << script;
    std::ofstream(root + "/scripts/two.pu") << script;
    std::ofstream(root + "/materials/early.material") << "material Early {\n}\n";
    ASSERT_NE(PUParticleSystem3D::create(root + "/scripts/one.pu"), nullptr);
    EXPECT_NE(PUMaterialLibrary::getInstance()->findMaterial("Early"), nullptr);
    std::ofstream(root + "/materials/late.material")
        << "material Late {\n technique {\n  pass {\n   scene_blend add\n  }\n }\n}\n";
    PUParticleSystem3D* second = PUParticleSystem3D::create(root + "/scripts/two.pu");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PUMaterialLibrary::getInstance()->findMaterial("Late"), nullptr);
    EXPECT_EQ(static_cast<PUParticleSystem3D*>(second->getChildren().at(0))->getBlendFunc(),
              (BlendFunc{0x0302, 0x0303}));
}

TEST_F(LoadingTest, AScriptCompilesOnceForManySystems) {
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    ASSERT_NE(PUParticleSystem3D::create(kEffects + "/scripts/plain.pu"), nullptr);
    const unsigned int reads = compiler->fileReadCount();
    PUParticleSystem3D* again = PUParticleSystem3D::create(kEffects + "/scripts/plain.pu");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(compiler->fileReadCount(), reads);
    ASSERT_EQ(again->getChildrenCount(), 1);
    auto* only = static_cast<PUParticleSystem3D*>(again->getChildren().at(0));
    EXPECT_EQ(only->getMaterialName(), "NoSuchMaterial");
    EXPECT_EQ(only->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(only->getRender());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getTexture(), nullptr); // no material: untextured
    EXPECT_EQ(render->getRenderType(), "");
}

TEST_F(LoadingTest, MissingOrEmptyFilesLoadNothing) {
    EXPECT_EQ(PUParticleSystem3D::create(kEffects + "/scripts/none.pu"), nullptr);
    const std::string empty = testkit::testOutputDir() + "/pu_empty.pu";
    std::ofstream(empty) << "// only a comment\n";
    EXPECT_EQ(PUParticleSystem3D::create(empty), nullptr);
}

struct ScriptCase {
    const char* name;
    const char* text;
    const char* systemName;
    int techniques;
};

TEST_F(LoadingTest, SystemTranslatorRules) {
    const ScriptCase cases[] = {
        {"unnamed system changes nothing", "system {\n technique t {\n }\n}\n", "", 0},
        {"two systems add up, the second name wins",
         "system a {\n technique t {\n }\n}\nsystem b {\n technique u {\n }\n}\n", "b", 2},
        {"other class word names the system but builds no technique", "effect e {\n technique t {\n }\n}\n", "e", 0},
        {"any named top-level object names the system", "technique t {\n}\n", "t", 0},
    };
    int n = 0;
    for (const ScriptCase& c : cases) {
        const std::string path = testkit::testOutputDir() + "/pu_rules_" + std::to_string(++n) + ".pu";
        std::ofstream(path) << c.text;
        PUParticleSystem3D* system = PUParticleSystem3D::create(path);
        ASSERT_NE(system, nullptr) << c.name;
        EXPECT_EQ(system->getName(), c.systemName) << c.name;
        EXPECT_EQ(system->getChildrenCount(), c.techniques) << c.name;
    }
}

TEST_F(LoadingTest, ScaleNeedsThreeNumbers) {
    const std::string path = testkit::testOutputDir() + "/pu_scale.pu";
    std::ofstream(path) << "system s {\n scale 2 3\n scale_velocity 4\n}\nsystem s {\n scale 5 6 7\n}\n";
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getScaleX(), 5.0f);
    EXPECT_EQ(system->getScaleZ(), 7.0f);
    EXPECT_EQ(system->getParticleSystemScaleVelocity(), 4.0f);
}

TEST_F(LoadingTest, EmitterPropertiesFromScript) {
    const std::string path = testkit::testOutputDir() + "/pu_emitter_props.pu";
    std::ofstream(path) << "system s {\n technique t {\n  emitter Circle c {\n"
                           "   colour 1 0 0\n   orientation 1 0 0 0\n   texture_coords 65537\n   enabled yes\n"
                           "   angle 5\n   circle_em_angle 2\n   emits emitter_particle inner\n   direction 0 0 3\n"
                           "   time_to_live 7\n  }\n  emitter Point inner {\n   colour 0 1 0 1\n  }\n }\n}\n";
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    ASSERT_NE(system, nullptr);
    auto* t = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    ASSERT_EQ(t->getEmitters().size(), 2u);
    auto* circle = static_cast<PUCircleEmitter*>(t->getEmitters()[0]);
    EXPECT_EQ(circle->colour, Vec4(1, 1, 1, 1)); // three values do not read
    EXPECT_EQ(circle->orientation, Quaternion(0, 0, 0, 1));
    EXPECT_EQ(circle->textureCoords, 1);
    EXPECT_FALSE(circle->isEnabled());
    EXPECT_EQ(circle->angle->valueAt(0), 5.0f);
    EXPECT_EQ(circle->getCircleAngle(), 2.0f);
    EXPECT_EQ(circle->emitsType, PUParticle3D::EMITTER);
    EXPECT_EQ(circle->emitsName, "inner");
    EXPECT_EQ(circle->direction, Vec3(0, 0, 1));
    EXPECT_EQ(circle->timeToLive->valueAt(0), 7.0f);
    EXPECT_EQ(t->getEmitters()[1]->colour, Vec4(0, 1, 0, 1));
    EXPECT_EQ(t->getEmitter("inner"), t->getEmitters()[1]);
}

} // namespace
