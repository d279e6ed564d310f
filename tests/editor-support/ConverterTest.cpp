// The editor XML converter: the project walk, the common options, the timelines and frames, and the
// options tables of each reader, read back from the built buffer through the generated accessors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ExportFormat_generated.h"
#include "NodeOptions_generated.h"
#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "editor-support/scene-editor/loader/UserCameraReader.h"
#include "kit/LogCapture.h"

using namespace talvik2d;
using namespace talvik2d::sceneexport;
using editortest::builderBytes;
using editortest::fixtureDir;

namespace {

// One conversion kept alive for the test: the root, and the nodes by name.
class Converted {
public:
    Converted(const std::string& fixture, bool simulator) {
        EditorXmlConverter* converter = EditorXmlConverter::getInstance();
        const std::string path = fixtureDir() + "/" + fixture + ".xml";
        // The simulator's callers set the flag before they convert; nothing clears it.
        if (simulator) converter->setSimulator(true);
        bytes = builderBytes(simulator ? converter->convertFileForSimulator(path) : converter->convertFile(path));
        converter->releaseBuilder();
        if (!bytes.empty()) root = GetExportRoot(bytes.data());
    }
    const NodeTree* node(const std::string& name) const { return root ? find(root->nodeTree(), name) : nullptr; }
    template <class T> const T* options(const std::string& name) const {
        const NodeTree* n = node(name);
        return n && n->options() ? reinterpret_cast<const T*>(n->options()->data()) : nullptr;
    }
    std::vector<std::string> textures() const {
        std::vector<std::string> out;
        if (root && root->textures())
            for (const auto* s : *root->textures()) out.push_back(s->str());
        return out;
    }

    std::vector<uint8_t> bytes;
    const ExportRoot* root = nullptr;

private:
    // The name a node's options give it, whichever table holds the common options.
    static std::string nameOf(const NodeTree* n) {
        if (!n->options() || !n->options()->data()) return "";
        const auto* data = n->options()->data();
        const std::string cls = n->classname()->str();
        const WidgetOptions* common = nullptr;
        if (cls == "Node")
            common = reinterpret_cast<const WidgetOptions*>(data);
        else if (cls == "GameNode3D")
            return reinterpret_cast<const GameNode3DSetting*>(data)->name()->str();
        else if (cls == "Node3D")
            common = reinterpret_cast<const Node3DOptions*>(data)->nodeOptions();
        else if (cls == "UserCamera" || cls == "Light3D" || cls == "Sprite3D" || cls == "Particle3D")
            common = reinterpret_cast<const SingleNodeOptions*>(data)->nodeOptions()
                         ? reinterpret_cast<const Node3DOptions*>(
                               reinterpret_cast<const SingleNodeOptions*>(data)->nodeOptions())
                               ->nodeOptions()
                         : nullptr;
        else
            common = reinterpret_cast<const SingleNodeOptions*>(data)->nodeOptions();
        return common && common->name() ? common->name()->str() : "";
    }
    static const NodeTree* find(const NodeTree* n, const std::string& name) {
        if (!n) return nullptr;
        if (nameOf(n) == name) return n;
        if (n->children())
            for (const NodeTree* c : *n->children())
                if (const NodeTree* hit = find(c, name)) return hit;
        return nullptr;
    }
};

std::string str(const flatbuffers::String* s) { return s ? s->str() : "<absent>"; }

TEST(EditorConverter, WalksTheProjectAndMapsTheClassWords) {
    Converted c("nodes", false);
    ASSERT_NE(c.root, nullptr);
    EXPECT_EQ(str(c.root->version()), "3.10.0.0");
    ASSERT_NE(c.root->texturesPng(), nullptr);
    EXPECT_EQ(c.root->texturesPng()->size(), 0u);
    const NodeTree* root = c.root->nodeTree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(str(root->classname()), "Node"); // a layer root is a plain node
    ASSERT_EQ(root->children()->size(), 5u);
    struct Case {
        const char* classname;
        const char* custom;
        bool options;
        unsigned children;
    } cases[] = {{"SingleNode", "", true, 1},
                 {"Node", "", true, 0},
                 {"Mystery", "", false, 1},
                 {"Node", "Node", true, 1},
                 {"Node", "NoSuchClass", true, 0}};
    for (unsigned i = 0; i < 5; ++i) {
        const NodeTree* child = root->children()->Get(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(str(child->classname()), cases[i].classname);
        EXPECT_EQ(str(child->customClassName()), cases[i].custom);
        EXPECT_EQ(child->options() != nullptr, cases[i].options);
        EXPECT_EQ(child->children()->size(), cases[i].children);
    }
    // Only the first "Children" element counts; a child without "ctype" is a plain node.
    const NodeTree* first = root->children()->Get(3)->children()->Get(0);
    EXPECT_EQ(str(first->classname()), "Node");
    EXPECT_NE(c.node("first"), nullptr);
    EXPECT_EQ(c.node("ignored"), nullptr);
}

TEST(EditorConverter, WritesTheCommonOptionsAsTheEditorGivesThem) {
    Converted c("nodes", false);
    const auto* single = c.options<SingleNodeOptions>("full");
    ASSERT_NE(single, nullptr);
    const WidgetOptions* o = single->nodeOptions();
    EXPECT_EQ(str(o->name()), "full");
    EXPECT_EQ(o->actionTag(), 101);
    EXPECT_EQ(o->rotationSkew()->x(), 10.0f);
    EXPECT_EQ(o->rotationSkew()->y(), -20.0f);
    EXPECT_EQ(o->zOrder(), 3);
    EXPECT_TRUE(o->visible());
    EXPECT_EQ(o->alpha(), 44); // 300 keeps its low 8 bits
    EXPECT_EQ(o->tag(), 7);
    EXPECT_EQ(o->position()->x(), 12.25f);
    EXPECT_EQ(o->position()->y(), -7.0f);
    EXPECT_EQ(o->scale()->x(), 2.0f);
    EXPECT_EQ(o->scale()->y(), 0.5f);
    EXPECT_EQ(o->anchorPoint()->x(), 0.25f);
    EXPECT_EQ(o->anchorPoint()->y(), 1.0f);
    EXPECT_EQ(o->color()->a(), 128);
    EXPECT_EQ(o->color()->r(), 10);
    EXPECT_EQ(o->color()->g(), 4);
    EXPECT_EQ(o->color()->b(), 30);
    EXPECT_EQ(o->size()->x(), 40.0f);
    EXPECT_EQ(o->size()->y(), 30.5f);
    EXPECT_TRUE(o->flipX());
    EXPECT_FALSE(o->flipY());
    EXPECT_FALSE(o->ignoreSize());
    EXPECT_TRUE(o->touchEnabled());
    EXPECT_EQ(str(o->frameEvent()), "hello");
    EXPECT_EQ(str(o->customProperty()), "kind=crate");
    EXPECT_EQ(o->callBackType(), nullptr);
    EXPECT_EQ(o->callBackName(), nullptr);
    const LayoutComponentTable* l = o->layoutComponent();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->positionXPercentEnabled());
    EXPECT_FALSE(l->positionYPercentEnabled());
    EXPECT_FALSE(l->sizeXPercentEnabled());
    EXPECT_TRUE(l->sizeYPercentEnabled());
    EXPECT_TRUE(l->stretchHorizontalEnabled());
    EXPECT_FALSE(l->stretchVerticalEnabled());
    EXPECT_EQ(l->positionXPercent(), 0.1f);
    EXPECT_EQ(l->positionYPercent(), 0.2f);
    EXPECT_EQ(l->sizeXPercent(), 0.3f);
    EXPECT_EQ(l->sizeYPercent(), 0.4f);
    EXPECT_EQ(str(l->horizontalEdge()), "LeftEdge");
    EXPECT_EQ(str(l->verticalEdge()), "Middle");
    EXPECT_EQ(l->leftMargin(), 4.5f);
    EXPECT_EQ(l->rightMargin(), 1.0f);
    EXPECT_EQ(l->topMargin(), 2.0f);
    EXPECT_EQ(l->bottomMargin(), 3.0f);

    // "true" in lower case is false; numbers take their leading numeric part.
    const auto* plain = c.options<WidgetOptions>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->visible());
    EXPECT_EQ(plain->position()->x(), 0.0f);
    EXPECT_EQ(plain->position()->y(), 35.0f);
    // Without an "AnchorPoint" child the anchor is (0, 0); scale and colour keep their starting values.
    const auto* first = c.options<WidgetOptions>("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->anchorPoint()->x(), 0.0f);
    EXPECT_EQ(first->anchorPoint()->y(), 0.0f);
    EXPECT_EQ(first->scale()->x(), 1.0f);
    EXPECT_EQ(first->color()->r(), 255);
    EXPECT_EQ(first->alpha(), 255);
}

TEST(EditorConverter, WritesTimelinesWithEveryFrameKind) {
    Converted c("nodes", false);
    const NodeAction* action = c.root->action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->duration(), 40);
    EXPECT_EQ(action->speed(), 0.5f);
    EXPECT_EQ(str(action->currentAnimationName()), "walk");
    ASSERT_EQ(action->timelines()->size(), 10u);
    auto frames = [&](unsigned t) { return action->timelines()->Get(t)->frames(); };
    EXPECT_EQ(str(action->timelines()->Get(0)->property()), "Position");
    EXPECT_EQ(action->timelines()->Get(0)->actionTag(), 101);

    const PointFrameTable* p0 = frames(0)->Get(0)->pointFrame();
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(frames(0)->Get(0)->scaleFrame(), nullptr);
    EXPECT_EQ(p0->frameIndex(), 0);
    EXPECT_TRUE(p0->tween());
    EXPECT_EQ(p0->position()->x(), 1.5f);
    ASSERT_NE(p0->easingData(), nullptr);
    EXPECT_EQ(p0->easingData()->type(), 3);
    ASSERT_EQ(p0->easingData()->points()->size(), 2u);
    EXPECT_EQ(p0->easingData()->points()->Get(1)->y(), 0.9f);
    const PointFrameTable* p1 = frames(0)->Get(1)->pointFrame();
    EXPECT_EQ(p1->frameIndex(), 10);
    EXPECT_FALSE(p1->tween());
    EXPECT_EQ(p1->position()->y(), 0.0f);
    EXPECT_EQ(p1->easingData(), nullptr);

    const ScaleFrameTable* s0 = frames(1)->Get(0)->scaleFrame();
    EXPECT_EQ(s0->scale()->y(), 3.0f);
    EXPECT_EQ(s0->easingData()->type(), -1); // no "Type": left out, read as -1
    EXPECT_EQ(s0->easingData()->points()->size(), 0u);

    EXPECT_FALSE(frames(2)->Get(0)->boolFrame()->value()); // "true" is not "True"
    EXPECT_TRUE(frames(2)->Get(1)->boolFrame()->value());

    const ColorFrameTable* c0 = frames(3)->Get(0)->colorFrame();
    EXPECT_EQ(c0->color()->a(), 255);
    EXPECT_EQ(c0->color()->r(), 44);
    EXPECT_EQ(c0->color()->g(), 20);
    EXPECT_EQ(c0->color()->b(), 30);
    const ColorFrameTable* c1 = frames(3)->Get(1)->colorFrame();
    EXPECT_EQ(c1->color()->a(), 255);
    EXPECT_EQ(c1->color()->r() + c1->color()->g() + c1->color()->b(), 0);

    const TextureFrameTable* t0 = frames(4)->Get(0)->textureFrame();
    EXPECT_EQ(t0->textureFile()->resourceType(), 1); // "MarkedSubImage" outside the simulator
    EXPECT_EQ(str(t0->textureFile()->plistFile()), "sheet.plist");
    EXPECT_EQ(frames(4)->Get(1)->textureFrame()->textureFile()->resourceType(), 0);
    EXPECT_EQ(c.textures(), std::vector<std::string>{"sheet.plist"});

    EXPECT_EQ(str(frames(5)->Get(0)->eventFrame()->value()), "boom");
    EXPECT_EQ(frames(6)->Get(0)->intFrame()->value(), 128);
    const InnerActionFrameTable* i0 = frames(7)->Get(0)->innerActionFrame();
    EXPECT_EQ(i0->innerActionType(), 2);
    EXPECT_EQ(str(i0->currentAnimationName()), "jump");
    EXPECT_EQ(i0->singleFrameIndex(), 6);
    EXPECT_EQ(frames(7)->Get(1)->innerActionFrame()->innerActionType(), 0);
    const BlendFrameTable* b0 = frames(8)->Get(0)->blendFrame();
    EXPECT_EQ(b0->blendFunc()->src(), 1);
    EXPECT_EQ(b0->blendFunc()->dst(), 771);
    EXPECT_EQ(b0->easingData(), nullptr);
    EXPECT_EQ(frames(8)->Get(1)->blendFrame()->blendFunc()->src(), 770);
    // A property the loaders never read still gets a valid, empty frame table.
    const FrameTable* wobble = frames(9)->Get(0);
    EXPECT_EQ(wobble->pointFrame(), nullptr);
    EXPECT_EQ(wobble->blendFrame(), nullptr);

    ASSERT_EQ(c.root->animationList()->size(), 2u);
    EXPECT_EQ(str(c.root->animationList()->Get(1)->name()), "run");
    EXPECT_EQ(c.root->animationList()->Get(1)->startIndex(), 21);
    EXPECT_EQ(c.root->animationList()->Get(1)->endIndex(), 40);
}

TEST(EditorConverter, TheSimulatorFormKeepsMarkedImagesPlainAndNestedPathsAsWritten) {
    Converted exported("nested", false);
    Converted simulated("nested", true);
    struct Case {
        const char* node;
        const char* exportPath;
        const char* simulatorPath;
        float speed;
    } cases[] = {{"present", "inner.zxb", "inner.csd", 2.5f},
                 {"missing", "folder.zxb", "folder.v2/absent", 1.0f},
                 {"nofile", "", "", 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.node);
        const auto* e = exported.options<ProjectNodeOptions>(k.node);
        const auto* s = simulated.options<ProjectNodeOptions>(k.node);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(str(e->fileName()), k.exportPath);
        EXPECT_EQ(str(s->fileName()), k.simulatorPath);
        EXPECT_EQ(e->innerActionSpeed(), k.speed);
    }
    Converted simulatedNodes("nodes", true);
    EXPECT_EQ(simulatedNodes.root->action()
                  ->timelines()
                  ->Get(4)
                  ->frames()
                  ->Get(0)
                  ->textureFrame()
                  ->textureFile()
                  ->resourceType(),
              0);
    EXPECT_TRUE(simulatedNodes.textures().empty());
    EditorXmlConverter::getInstance()->setSimulator(false);
}

TEST(EditorConverter, WritesSpriteParticleAndMapOptions) {
    Converted c("sprites", false);
    struct Case {
        const char* node;
        int type;
        const char* path;
        const char* plist;
        int src, dst;
    } cases[] = {{"ship", 1, "ship.png", "sheet.plist", 770, 771}, {"file", 0, "spark.png", "", 1, 771},
                 {"marked", 1, "gem.png", "sheet.plist", 1, 771},  {"missing", 0, "no-such-image.png", "", 1, 771},
                 {"unknownframe", 1, "nobody.png", "", 1, 771},    {"bare", 0, "", "", 1, 771}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.node);
        const auto* o = c.options<SpriteOptions>(k.node);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->fileNameData()->resourceType(), k.type);
        EXPECT_EQ(str(o->fileNameData()->path()), k.path);
        EXPECT_EQ(str(o->fileNameData()->plistFile()), k.plist);
        EXPECT_EQ(o->blendFunc()->src(), k.src);
        EXPECT_EQ(o->blendFunc()->dst(), k.dst);
    }
    // Every sprite-frame reference adds its sheet, duplicates and empty names kept.
    EXPECT_EQ(c.textures(), (std::vector<std::string>{"sheet.plist", "sheet.plist", ""}));
    EXPECT_TRUE(c.options<SpriteOptions>("file")->nodeOptions()->flipY());

    Converted fx("effects", false);
    const auto* sparks = fx.options<ParticleSystemOptions>("sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->fileNameData()->resourceType(), 0); // particles always name a plain file
    EXPECT_EQ(str(sparks->fileNameData()->plistFile()), "ignored.plist");
    EXPECT_EQ(sparks->blendFunc()->src(), 770);
    EXPECT_EQ(sparks->blendFunc()->dst(), 1);
    EXPECT_EQ(fx.options<ParticleSystemOptions>("nosparks")->blendFunc()->dst(), 771);
    EXPECT_EQ(str(fx.options<GameMapOptions>("map")->fileNameData()->path()), "map.tmx");
    EXPECT_TRUE(fx.textures().empty());
}

TEST(EditorConverter, Writes3DNodeCameraLightAndModelOptions) {
    Converted c("scene3d", false);
    const auto* stage = c.options<GameNode3DSetting>("stage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->skyBoxMask(), 1);
    EXPECT_TRUE(stage->skyBoxEnabled());
    EXPECT_EQ(str(stage->backFileData()->path()), "face.png");
    EXPECT_EQ(str(stage->customProperty()), "level=3");

    const NodeTree* boxTree = c.root->nodeTree()->children()->Get(0)->children()->Get(0);
    const auto* box = reinterpret_cast<const Node3DOptions*>(boxTree->options()->data());
    EXPECT_EQ(box->position3D()->z(), -4.0f);
    EXPECT_EQ(box->rotation3D()->y(), 20.0f);
    // No "Scale3D": written as zeros, as the editor's files carry it.
    EXPECT_EQ(box->scale3D()->x(), 0.0f);
    EXPECT_EQ(box->scale3D()->z(), 0.0f);
    EXPECT_EQ(box->cameraMask(), 2);
    EXPECT_EQ(box->nodeOptions()->actionTag(), 77);
    EXPECT_EQ(box->nodeOptions()->scale()->x(), 1.0f);
    EXPECT_EQ(str(box->nodeOptions()->customProperty()), "crate");
    EXPECT_EQ(str(box->nodeOptions()->layoutComponent()->horizontalEdge()), "");

    auto child = [&](unsigned i) {
        return c.root->nodeTree()->children()->Get(0)->children()->Get(i)->options()->data();
    };
    const auto* eye = reinterpret_cast<const UserCameraOptions*>(child(1));
    EXPECT_EQ(eye->fov(), 45.0f);
    EXPECT_EQ(eye->nearClip(), 0.5f);
    EXPECT_EQ(eye->farClip(), 200.0f);
    EXPECT_EQ(eye->cameraFlag(), 8);
    EXPECT_FALSE(eye->skyBoxEnabled());
    const auto* sun = reinterpret_cast<const Light3DOptions*>(child(2));
    EXPECT_EQ(sun->type(), 2);
    EXPECT_EQ(sun->flag(), 4096);
    EXPECT_EQ(sun->outerAngle(), 60.0f);
    EXPECT_EQ(sun->range(), 9.0f);
    EXPECT_EQ(sun->intensity(), 0.5f);
    EXPECT_TRUE(sun->enabled());
    const auto* lamp = reinterpret_cast<const Light3DOptions*>(child(3));
    EXPECT_TRUE(lamp->enabled());
    EXPECT_EQ(lamp->type(), 0);
    EXPECT_EQ(lamp->intensity(), 1.0f);
    EXPECT_EQ(lamp->range(), 5.0f);
    EXPECT_EQ(lamp->outerAngle(), 30.0f);
    const auto* model = reinterpret_cast<const Sprite3DOptions*>(child(4));
    EXPECT_TRUE(model->runAction());
    EXPECT_EQ(model->lightFlag(), 8);
    EXPECT_EQ(model->fileData()->resourceType(), 1); // "Normal" is 1 for models
    EXPECT_EQ(str(model->fileData()->plistFile()), "");
    const auto* smoke = reinterpret_cast<const Particle3DOptions*>(child(5));
    EXPECT_EQ(smoke->fileData()->resourceType(), 0);
    EXPECT_EQ(str(smoke->fileData()->path()), "smoke.pu");
}

TEST(EditorConverter, CameraFlagWordsAndDataFollowDocumentOrder) {
    struct Case {
        const char* attributes;
        int flag;
    } cases[] = {{"UserCameraFlagMode=\"USER2\"", 4},
                 {"UserCameraFlagMode=\"USER2\" CameraFlagData=\"8\"", 8},
                 {"UserCameraFlagMode=\"USER2\" CameraFlagData=\"0\"", 4},
                 {"CameraFlagData=\"16\" UserCameraFlagMode=\"USER1\"", 16},
                 {"UserCameraFlagMode=\"SIDEWAYS\"", 0},
                 {"", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        const std::string xml =
            std::string("<GameFile><Content a=\"1\"><Content><ObjectData ctype=\"UserCameraObjectData\" ") +
            k.attributes + "/></Content></Content></GameFile>";
        EditorXmlConverter* converter = EditorXmlConverter::getInstance();
        const std::vector<uint8_t> bytes = builderBytes(converter->convertText(xml, false));
        converter->releaseBuilder();
        ASSERT_FALSE(bytes.empty());
        const auto* camera =
            reinterpret_cast<const UserCameraOptions*>(GetExportRoot(bytes.data())->nodeTree()->options()->data());
        EXPECT_EQ(camera->cameraFlag(), k.flag);
        if (!*k.attributes) {
            EXPECT_EQ(camera->fov(), 60.0f);
            EXPECT_EQ(camera->nearClip(), 1.0f);
            EXPECT_EQ(camera->farClip(), 1000.0f);
        }
    }
}

TEST(EditorConverter, BuildsNothingForUnreadableProjectsAndCarriesTheVersion) {
    EditorXmlConverter* converter = EditorXmlConverter::getInstance();
    ASSERT_NE(converter->convertText(
                  "<GameFile><PropertyGroup Version=\"7.1\"/><Content x=\"1\"><Content/></Content></GameFile>", false),
              nullptr);
    converter->releaseBuilder();
    const char* unreadable[] = {"", "<GameFile><Content>", "<GameFile><Content a=\"1\"/></GameFile>", "not xml at all",
                                "<GameFile><Content x=\"1\"><Content y=\"2\"/></Content></GameFile>"};
    for (const char* text : unreadable) {
        EXPECT_EQ(converter->convertText(text, false), nullptr) << text;
        EXPECT_EQ(converter->getBuilder(), nullptr) << text;
    }
    EXPECT_EQ(converter->convertFile(fixtureDir() + "/no-such-project.xml"), nullptr);
    // A project without a version carries the one of the conversion before.
    const std::vector<uint8_t> bytes =
        builderBytes(converter->convertText("<GameFile><Content x=\"1\"><Content/></Content></GameFile>", false));
    converter->releaseBuilder();
    ASSERT_FALSE(bytes.empty());
    const ExportRoot* root = GetExportRoot(bytes.data());
    EXPECT_EQ(str(root->version()), "7.1");
    EXPECT_EQ(root->nodeTree(), nullptr);
    EXPECT_EQ(root->action(), nullptr);
    EXPECT_EQ(root->animationList()->size(), 0u);
}

// The loader reads a node's options as the table of its custom class's reader. A plain node named a "Label"
// holds a node's options, which that reader cannot read: it once made the whole project fail the loader's
// check. Such a node is left out with a line saying so; custom classes read by the same reader, or by none,
// are kept.
TEST(EditorConverter, LeavesOutANodeWhoseCustomClassCannotReadItsOptions) {
    const std::string text =
        editortest::readFile(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/editor_xml/label-class-on-a-plain-node");
    const std::string project = "<Content><Content><ObjectData><Children><a CustomClassName=\"Label\"/>"
                                "<b ctype=\"TextObjectData\" CustomClassName=\"Label\"/>"
                                "<c CustomClassName=\"NoSuchClass\"/></Children></ObjectData></Content></Content>";
    const struct {
        std::string text;
        std::vector<std::string> children;
    } cases[] = {{text, {}}, {project, {"Text", "Node"}}};
    EditorXmlConverter* converter = EditorXmlConverter::getInstance();
    for (const auto& c : cases)
        for (bool simulator : {false, true}) {
            SCOPED_TRACE(c.text + (simulator ? " for the simulator" : ""));
            std::vector<uint8_t> bytes;
            const std::string log = testkit::capturedLog([&] {
                bytes = builderBytes(converter->convertText(c.text, simulator));
                converter->releaseBuilder();
            });
            EXPECT_NE(log.find("EditorXmlConverter: a node of class Node is left out: the reader of its custom "
                               "class Label cannot read its options"),
                      std::string::npos)
                << log;
            ASSERT_FALSE(bytes.empty());
            std::unique_ptr<uint32_t[]> storage;
            const uint8_t* aligned = alignedBytes(bytes.data(), bytes.size(), &storage);
            EXPECT_TRUE(verifyExportBuffer(aligned, bytes.size()));
            const NodeTree* root = GetExportRoot(aligned)->nodeTree();
            ASSERT_NE(root, nullptr);
            std::vector<std::string> children;
            for (const NodeTree* child : *root->children()) children.push_back(str(child->classname()));
            EXPECT_EQ(children, c.children);
        }
    converter->setSimulator(false);
}

TEST(EditorConverter, TheCameraAspectRatioIsOneWithoutAWindowHeight) {
    // No view is installed in this test program's director unless a GL test installed one and left.
    const float aspect = talvikstudio::UserCameraReader::windowAspectRatio();
    const Size size = Director::getInstance()->getWinSize();
    if (size.height == 0) {
        EXPECT_EQ(aspect, 1.0f);
    } else {
        EXPECT_FLOAT_EQ(aspect, size.width / size.height);
    }
}

} // namespace
