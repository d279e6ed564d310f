#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/DirectorKit.h"
#include "extensions/particle-universe/PUAffector.h"
#include "extensions/particle-universe/PUEventHandler.h"
#include "extensions/particle-universe/PUForceAffectors.h"
#include "extensions/particle-universe/PUMaterial.h"
#include "extensions/particle-universe/PUObserver.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "extensions/particle-universe/PUSlaveEmitter.h"

using namespace talvik2d;

namespace {

class MisplacedBlocksTest : public testkit::DirectorTest {};

const PUAbstractNodeList* compiledMisplaced(const std::string& text, const std::string& path) {
    bool first = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileText(text, path, first);
    return nodes && !nodes->empty() ? nodes : nullptr;
}

PUParticleSystem3D* firstTechniqueOf(PUParticleSystem3D* system) {
    return system->getChildrenCount() ? static_cast<PUParticleSystem3D*>(system->getChildren().at(0)) : nullptr;
}

struct MisplacedScript {
    const char* name;
    const char* script;
    std::function<void(PUParticleSystem3D* system, PUParticleSystem3D* technique)> check;
};

// Blocks and keywords where the kind of object they need is not: each is passed over and the rest loads.
TEST_F(MisplacedBlocksTest, ParticleScripts) {
    const BlendFunc defaultBlend = PUParticleSystem3D::create()->getBlendFunc();
    const MisplacedScript cases[] = {
        {"emitter keywords in an affector block",
         "system s {\n technique t {\n  affector Gravity g {\n   box_width 5\n   emission_rate 9\n"
         "   mesh_name m.obj\n   master_technique_name u\n   gravity 3\n  }\n }\n}\n",
         [](PUParticleSystem3D*, PUParticleSystem3D* t) {
             ASSERT_NE(t, nullptr);
             EXPECT_TRUE(t->getEmitters().empty());
             ASSERT_EQ(t->getAffectors().size(), 1u);
             auto* gravity = dynamic_cast<PUGravityAffector*>(t->getAffectors()[0]);
             ASSERT_NE(gravity, nullptr);
             EXPECT_EQ(gravity->getGravity(), 3.0f);
         }},
        {"affector, behaviour and renderer blocks in an emitter block",
         "system s {\n technique t {\n  emitter Box b {\n   affector Gravity {\n    gravity 2\n   }\n"
         "   behaviour Slave {\n   }\n   renderer Billboard {\n   }\n   box_width 4\n  }\n }\n}\n",
         [](PUParticleSystem3D*, PUParticleSystem3D* t) {
             ASSERT_NE(t, nullptr);
             ASSERT_EQ(t->getEmitters().size(), 1u);
             EXPECT_EQ(static_cast<ZQPUBoxEmitter*>(t->getEmitters()[0])->getBoxWidth(), 4.0f);
             EXPECT_TRUE(t->getAffectors().empty());
             EXPECT_TRUE(t->getBehaviourTemplates().empty());
             EXPECT_EQ(t->getRender(), nullptr);
         }},
        {"a handler under a top-level observer block, whose object is the system",
         "observer OnTime o {\n observe_interval 0\n handler DoFreeze {\n }\n}\n",
         [](PUParticleSystem3D* system, PUParticleSystem3D* t) {
             EXPECT_EQ(system->getName(), "OnTime");
             EXPECT_EQ(t, nullptr);
             EXPECT_TRUE(system->getObservers().empty());
         }},
        {"a top-level technique block's components go to the system",
         "technique t {\n emitter Box b {\n  box_width 4\n }\n observer OnTime o {\n  handler DoFreeze {\n  }\n"
         " }\n}\n",
         [](PUParticleSystem3D* system, PUParticleSystem3D* t) {
             EXPECT_EQ(t, nullptr);
             ASSERT_EQ(system->getEmitters().size(), 1u);
             EXPECT_EQ(static_cast<ZQPUBoxEmitter*>(system->getEmitters()[0])->getBoxWidth(), 4.0f);
             ASSERT_EQ(system->getObservers().size(), 1u);
             EXPECT_EQ(system->getObservers()[0]->getEventHandlers().size(), 1u);
         }},
        {"an observer block in an observer, a handler in a handler, a handler in a technique",
         "system s {\n technique t {\n  handler DoFreeze {\n  }\n  observer OnTime o {\n   observer OnClear c {\n"
         "   }\n   handler DoScale h {\n    handler DoFreeze {\n    }\n    observe_interval 2\n    scale_fraction 3\n"
         "   }\n  }\n }\n}\n",
         [](PUParticleSystem3D*, PUParticleSystem3D* t) {
             ASSERT_NE(t, nullptr);
             ASSERT_EQ(t->getObservers().size(), 1u);
             ASSERT_EQ(t->getObservers()[0]->getEventHandlers().size(), 1u);
             auto* scale = dynamic_cast<PUDoScaleEventHandler*>(t->getObservers()[0]->getEventHandlers()[0]);
             ASSERT_NE(scale, nullptr);
             EXPECT_EQ(scale->scaleFraction, 3.0f);
         }},
        {"material pass and texture unit blocks in a technique",
         "system s {\n technique t {\n  pass {\n   scene_blend add\n  }\n  texture_unit {\n   texture a.png\n  }\n"
         "  visual_particle_quota 7\n }\n}\n",
         [defaultBlend](PUParticleSystem3D*, PUParticleSystem3D* t) {
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->getParticleQuota(), 7u);
             EXPECT_EQ(t->getBlendFunc().src, defaultBlend.src);
             EXPECT_EQ(t->getBlendFunc().dst, defaultBlend.dst);
             EXPECT_EQ(t->getMaterialName(), "");
         }},
        {"a system block in a technique names the system and adds its techniques to it",
         "system s {\n technique t {\n  system inner {\n   technique u {\n   }\n  }\n }\n}\n",
         [](PUParticleSystem3D* system, PUParticleSystem3D* t) {
             EXPECT_EQ(system->getName(), "inner");
             EXPECT_EQ(system->getChildrenCount(), 2);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->getChildrenCount(), 0);
         }},
        {"blocks inside a dynamic attribute",
         "system s {\n technique t {\n  emitter Box {\n   velocity dyn_random {\n    emitter Point {\n    }\n"
         "    affector Gravity {\n    }\n    min 2\n    max 2\n   }\n  }\n }\n}\n",
         [](PUParticleSystem3D*, PUParticleSystem3D* t) {
             ASSERT_NE(t, nullptr);
             ASSERT_EQ(t->getEmitters().size(), 1u);
             EXPECT_EQ(t->getEmitters()[0]->velocity->valueAt(0), 2.0f);
             EXPECT_TRUE(t->getAffectors().empty());
         }},
    };
    int n = 0;
    for (const MisplacedScript& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "mem/misplaced/" + std::to_string(++n);
        const PUAbstractNodeList* nodes = compiledMisplaced(c.script, path);
        ASSERT_NE(nodes, nullptr);
        PUParticleSystem3D* system = PUParticleSystem3D::create();
        PUTranslateManager::getInstance()->translateSystemNodes(system, *nodes);
        c.check(system, firstTechniqueOf(system));
        // What loaded also runs.
        system->startParticleSystem();
        for (Node* child : system->getChildren()) static_cast<PUParticleSystem3D*>(child)->forceUpdate(0.1f);
        system->stopParticleSystem();
        PUScriptCompiler::getInstance()->removeCached(path);
    }
}

struct MisplacedMaterial {
    const char* name;
    const char* script;
    std::function<void(const PUMaterial& material)> check;
};

TEST_F(MisplacedBlocksTest, MaterialScripts) {
    const MisplacedMaterial cases[] = {
        {"texture keywords outside a texture unit, a texture unit outside a pass",
         "material misplaced_1 {\n texture a.png\n technique {\n  texture_unit {\n   texture b.png\n  }\n"
         "  texture c.png\n  pass {\n   texture d.png\n   tex_address_mode repeat\n   scene_blend add\n"
         "   texture_unit {\n    texture e.png\n   }\n  }\n }\n}\n",
         [](const PUMaterial& m) {
             EXPECT_EQ(m.textureFile, "e.png");
             EXPECT_EQ(m.wrapMode, 0x812Fu);
             EXPECT_EQ(m.blendFunc.src, 1u);
             EXPECT_EQ(m.blendFunc.dst, 1u);
         }},
        {"a pass directly in a material",
         "material misplaced_2 {\n pass {\n  scene_blend add\n }\n technique {\n  pass {\n   lighting off\n  }\n"
         " }\n}\n",
         [](const PUMaterial& m) {
             EXPECT_EQ(m.blendFunc.src, 1u);
             EXPECT_EQ(m.blendFunc.dst, 0u);
             EXPECT_FALSE(m.isEnabledLight);
         }},
        {"particle blocks in a material technique",
         "material misplaced_3 {\n technique {\n  technique t {\n   pass {\n    scene_blend add\n   }\n  }\n"
         "  emitter Box {\n  }\n  pass {\n   depth_write off\n   emitter Box {\n   }\n  }\n }\n}\n",
         [](const PUMaterial& m) {
             EXPECT_EQ(m.blendFunc.dst, 0u);
             EXPECT_FALSE(m.depthWrite);
         }},
        {"pass keywords in a technique and in a texture unit",
         "material misplaced_4 {\n technique {\n  lighting off\n  pass {\n   texture_unit {\n    scene_blend add\n"
         "    depth_check off\n    pass {\n     lighting off\n    }\n   }\n  }\n }\n}\n",
         [](const PUMaterial& m) {
             EXPECT_TRUE(m.isEnabledLight);
             EXPECT_EQ(m.blendFunc.dst, 0u);
             EXPECT_TRUE(m.depthTest);
         }},
    };
    PUMaterialLibrary* library = PUMaterialLibrary::getInstance();
    int n = 0;
    for (const MisplacedMaterial& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "mem/misplaced/" + std::to_string(++n) + ".material";
        const PUAbstractNodeList* nodes = compiledMisplaced(c.script, path);
        ASSERT_NE(nodes, nullptr);
        PUTranslateManager::getInstance()->translateMaterialNodes(library, *nodes);
        const PUMaterial* material = library->findMaterial("misplaced_" + std::to_string(n));
        ASSERT_NE(material, nullptr);
        c.check(*material);
        PUScriptCompiler::getInstance()->removeCached(path);
    }
}

struct MisplacedTarget {
    const char* name;
    PUScriptTranslator* translator;
    Ref* own;   // the kind the translator configures
    Ref* other; // another kind a script can put there
    const char* line;
};

// A type's translator offered a keyword of its own while the block holds another kind of object: unhandled,
// as an unknown keyword is, and nothing written into the object that is there.
TEST_F(MisplacedBlocksTest, TypeTranslatorsCheckTheirTarget) {
    PUEmitterRegistry* emitters = PUEmitterRegistry::getInstance();
    PUAffectorRegistry* affectors = PUAffectorRegistry::getInstance();
    PUObserverRegistry* observers = PUObserverRegistry::getInstance();
    PUEventHandlerRegistry* handlers = PUEventHandlerRegistry::getInstance();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    const MisplacedTarget cases[] = {
        {"box emitter", emitters->getTranslator("Box"), emitters->createEmitter("Box"),
         emitters->createEmitter("Point"), "box_width 5"},
        {"circle emitter", emitters->getTranslator("Circle"), emitters->createEmitter("Circle"),
         emitters->createEmitter("Box"), "circle_em_radius 5"},
        {"line emitter", emitters->getTranslator("Line"), emitters->createEmitter("Line"),
         emitters->createEmitter("Point"), "line_em_end 1 2 3"},
        {"position emitter", emitters->getTranslator("Position"), emitters->createEmitter("Position"),
         emitters->createEmitter("Point"), "add_position 1 2 3"},
        {"sphere surface emitter", emitters->getTranslator("SphereSurface"), emitters->createEmitter("SphereSurface"),
         emitters->createEmitter("Box"), "sphere_surface_em_radius 5"},
        {"mesh surface emitter", emitters->getTranslator("MeshSurface"), emitters->createEmitter("MeshSurface"),
         emitters->createEmitter("Box"), "mesh_surface_scale 1 2 3"},
        {"slave emitter", emitters->getTranslator("Slave"), emitters->createEmitter("Slave"),
         emitters->createEmitter("Point"), "master_technique_name t"},
        {"emitter keyword on a technique", emitters->getTranslator("Box"), emitters->createEmitter("Box"), technique,
         "box_width 5"},
        {"gravity affector", affectors->translatorFor("Gravity"), affectors->makeAffector("Gravity"),
         affectors->makeAffector("Jet"), "gravity 3"},
        {"collider base keywords", affectors->translatorFor("BoxCollider"), affectors->makeAffector("BoxCollider"),
         affectors->makeAffector("Gravity"), "friction 2"},
        {"force base keywords", affectors->translatorFor("LinearForce"), affectors->makeAffector("LinearForce"),
         affectors->makeAffector("BoxCollider"), "force_vector 1 2 3"},
        {"observer on a technique", observers->getTranslator("OnTime"), observers->createObserver("OnTime"), technique,
         "since_start_system true"},
        {"observer of another type", observers->getTranslator("OnCount"), observers->createObserver("OnCount"),
         observers->createObserver("OnTime"), "count_threshold greater_than 2"},
        {"handler on an observer", handlers->getTranslator("DoScale"), handlers->createEventHandler("DoScale"),
         observers->createObserver("OnTime"), "scale_fraction 3"},
        {"handler of another type", handlers->getTranslator("DoScale"), handlers->createEventHandler("DoScale"),
         handlers->createEventHandler("DoFreeze"), "scale_fraction 3"},
    };
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    int n = 0;
    for (const MisplacedTarget& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.translator, nullptr);
        ASSERT_NE(c.own, nullptr);
        ASSERT_NE(c.other, nullptr);
        const std::string path = "mem/misplaced/target/" + std::to_string(++n);
        const PUAbstractNodeList* nodes = compiledMisplaced(std::string("b {\n ") + c.line + "\n}\n", path);
        ASSERT_NE(nodes, nullptr);
        auto* block = static_cast<PUObjectAbstractNode*>(nodes->front());
        PUAbstractNode* property = block->children.front();
        EXPECT_FALSE(c.translator->handleChildProperty(compiler, property)) << "no object";
        block->context = c.other;
        EXPECT_FALSE(c.translator->handleChildProperty(compiler, property)) << "another kind";
        block->context = c.own;
        EXPECT_TRUE(c.translator->handleChildProperty(compiler, property)) << "its own kind";
        block->context = nullptr;
        compiler->removeCached(path);
    }
}

// A dynamic-attribute block under the wrong kind of affector is left to the generic dispatch, and the
// attribute it would have made is never made.
TEST_F(MisplacedBlocksTest, AttributeBlocksCheckTheirTarget) {
    PUAffectorRegistry* affectors = PUAffectorRegistry::getInstance();
    PUScriptTranslator* jetTranslator = affectors->translatorFor("Jet");
    ASSERT_NE(jetTranslator, nullptr);
    auto* jet = static_cast<PUJetAffector*>(affectors->makeAffector("Jet"));
    PUAffector* gravity = affectors->makeAffector("Gravity");
    const std::string path = "mem/misplaced/attribute";
    const PUAbstractNodeList* nodes =
        compiledMisplaced("b {\n acceleration dyn_random {\n  min 4\n  max 4\n }\n}\n", path);
    ASSERT_NE(nodes, nullptr);
    auto* block = static_cast<PUObjectAbstractNode*>(nodes->front());
    PUAbstractNode* attribute = block->children.front();
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    block->context = gravity;
    EXPECT_FALSE(jetTranslator->handleChildObject(compiler, attribute));
    EXPECT_EQ(attribute->context, nullptr);
    block->context = jet;
    EXPECT_TRUE(jetTranslator->handleChildObject(compiler, attribute));
    EXPECT_EQ(attribute->context, nullptr); // taken by the affector
    ASSERT_NE(jet->getAcceleration(), nullptr);
    EXPECT_EQ(jet->getAcceleration()->valueAt(0), 4.0f);
    block->context = nullptr;
    compiler->removeCached(path);
}

} // namespace
