// The binary load path on converter-built exports: the walk and its per-node callback, dropped subtrees,
// suffix routing, the common options applied, nested projects (cycles included) and each reader's nodes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/GameMapReader.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/UserCameraReader.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "mesh3d/Sprite3D.h"
#include "renderer/Texture2D.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/extras/TMXMapInfo.h"
#include "scene/extras/TMXTiledMap.h"
#include "scene/graph/AmbientLight.h"
#include "scene/graph/Camera.h"
#include "scene/graph/CameraBackgroundSkyBoxBrush.h"
#include "scene/graph/DirectionLight.h"
#include "scene/graph/SpotLight.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/text/Label.h"
#include "widgets/LayoutComponent.h"

using namespace talvik2d;

namespace {

class EditorLoaderTest : public editortest::EditorTest {
protected:
    // Loads an export, recording the names the per-node callback sees.
    Node* load(const std::string& file) {
        seen.clear();
        return ZXLoader::createNode(file, [this](Ref* r) { seen.push_back(static_cast<Node*>(r)->getName()); });
    }
    static ComExtensionData* extension(Node* node) {
        return dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::COMPONENT_NAME));
    }
    std::vector<std::string> seen;
};

TEST_F(EditorLoaderTest, WalksTheTreeAndCallsBackChildrenBeforeParents) {
    Node* root = load(exportFixture("nodes"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "Root");
    // The class without a reader drops out with its child; so does the custom class nobody registered.
    EXPECT_EQ(seen, (std::vector<std::string>{"grandchild", "full", "plain", "first", "typeless"}));
    ASSERT_EQ(root->getChildrenCount(), 3);
    EXPECT_EQ(root->getChildByName("mystery"), nullptr);
    EXPECT_EQ(root->getChildByName("custom"), nullptr);
    EXPECT_NE(root->getChildByName("typeless")->getChildByName("first"), nullptr);
}

TEST_F(EditorLoaderTest, AppliesTheCommonOptions) {
    Node* root = load(exportFixture("nodes"));
    ASSERT_NE(root, nullptr);
    Node* full = root->getChildByName("full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getPosition(), Vec2(12.25f, -7));
    EXPECT_EQ(full->getScaleX(), 2.0f);
    EXPECT_EQ(full->getScaleY(), 0.5f);
    EXPECT_EQ(full->getRotationSkewX(), 10.0f);
    EXPECT_EQ(full->getRotationSkewY(), -20.0f);
    EXPECT_EQ(full->getAnchorPoint(), Vec2(0.25f, 1));
    EXPECT_EQ(full->getLocalZOrder(), 3);
    EXPECT_TRUE(full->isVisible());
    EXPECT_TRUE(full->getContentSize().equals(Size(40, 30.5f)));
    EXPECT_EQ(full->getOpacity(), 44);
    EXPECT_EQ(full->getColor(), Rgb8Color(10, 4, 30));
    EXPECT_EQ(full->getTag(), 7);
    EXPECT_TRUE(full->isCascadeColorEnabled());
    EXPECT_TRUE(full->isCascadeOpacityEnabled());
    ComExtensionData* data = extension(full);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 101);
    EXPECT_EQ(data->getCustomProperty(), "kind=crate");
    auto* layout = dynamic_cast<ui::LayoutComponent*>(full->getComponent(ui::LayoutComponent::COMPONENT_NAME));
    ASSERT_NE(layout, nullptr);
    // The left edge, set after the percentage flag, turns the percentage off; its value stays.
    EXPECT_FALSE(layout->isPositionPercentXEnabled());
    EXPECT_EQ(layout->getPositionPercentX(), 0.1f);
    EXPECT_EQ(layout->getHorizontalEdge(), ui::LayoutComponent::HorizontalEdge::Left);
    EXPECT_EQ(layout->getVerticalEdge(), ui::LayoutComponent::VerticalEdge::None);
    EXPECT_EQ(layout->getLeftMargin(), 4.5f);

    // An anchor of (0.5, 0.5) in the file calls no setter: a plain node keeps its own (0, 0).
    Node* plain = root->getChildByName("plain");
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(plain->isVisible());
    EXPECT_EQ(extension(plain)->getActionTag(), 0);
}

TEST_F(EditorLoaderTest, ApplyingTwiceLeavesOneExtensionComponentWithTheSecondValues) {
    Node* root = load(exportFixture("nodes"));
    ASSERT_NE(root, nullptr);
    Node* node = root->getChildByName("plain");
    talvikstudio::NodeReader::attachExtensionData(node, 5, "first");
    talvikstudio::NodeReader::attachExtensionData(node, 6, "second");
    EXPECT_EQ(extension(node)->getActionTag(), 6);
    EXPECT_EQ(extension(node)->getCustomProperty(), "second");
    // One removal leaves none: the node never held two.
    EXPECT_TRUE(node->removeComponent(ComExtensionData::COMPONENT_NAME));
    EXPECT_EQ(node->getComponent(ComExtensionData::COMPONENT_NAME), nullptr);
}

TEST_F(EditorLoaderTest, RoutesBySuffixOfTheWholeNameCaseKept) {
    const std::string file = exportFixture("nodes");
    const std::vector<uint8_t> bytes = editortest::convertFixture("nodes");
    writeScratch("upper.ZXB", bytes);
    writeScratch("bare", bytes);
    writeScratch("scene.json", bytes);
    std::filesystem::create_directories(scratch + "/dir.zxb");
    writeScratch("dir.zxb/inside", bytes);
    EXPECT_NE(ZXLoader::createNode(file), nullptr);
    struct Case {
        const char* name;
        const char* suffix;
    } refused[] = {{"upper.ZXB", "ZXB"},
                   {"bare", "bare"},
                   {"scene.json", "json"},
                   {"dir.zxb/inside", "zxb/inside"},
                   {"absent.zxb", "zxb"}};
    for (const Case& k : refused) {
        EXPECT_EQ(ZXLoader::fileSuffix(k.name), k.suffix);
        EXPECT_EQ(ZXLoader::createNode(k.name), nullptr) << k.name;
    }
    // The per-node-callback form takes binary files only.
    EXPECT_EQ(ZXLoader::createNode("scene.json", [](Ref*) {}), nullptr);
    // Timelines route by the same suffix, case kept.
    EXPECT_NE(ZXLoader::createTimeline(file), nullptr);
    EXPECT_EQ(ZXLoader::createTimeline("upper.ZXB"), nullptr);
    EXPECT_EQ(ZXLoader::createTimeline("bare"), nullptr);
}

TEST_F(EditorLoaderTest, SizesTheRootToTheVisibleSize) {
    Node* root = ZXLoader::createNodeWithVisibleSize(exportFixture("nodes"));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getContentSize().equals(director->getVisibleSize()));
}

TEST_F(EditorLoaderTest, LoadsNestedProjectsAndTreatsCyclesAsMissing) {
    exportFixture("inner");
    Node* root = load(exportFixture("nested"));
    ASSERT_NE(root, nullptr);
    // The nested file's root stands for the project node, with the project node's options on it.
    Node* present = root->getChildByName("present");
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(present->getTag(), 10);
    EXPECT_EQ(present->getPosition(), Vec2(5, 6));
    EXPECT_NE(present->getChildByName("gem"), nullptr);
    EXPECT_NE(present->getChildByName("extra"), nullptr);
    Node* missing = root->getChildByName("missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTag(), 11);
    EXPECT_EQ(missing->getPosition(), Vec2(7, 8));
    EXPECT_EQ(missing->getChildrenCount(), 0);
    EXPECT_NE(root->getChildByName("nofile"), nullptr);
    // The nested file's nodes come through the same callback, its root as the project node itself.
    EXPECT_EQ(seen, (std::vector<std::string>{"gem", "extra", "present", "missing", "nofile"}));

    exportFixture("cycle_b");
    Node* a = load(exportFixture("cycle_a"));
    ASSERT_NE(a, nullptr);
    Node* toB = a->getChildByName("to_cycle_b");
    ASSERT_NE(toB, nullptr);
    Node* backToA = toB->getChildByName("to_cycle_a");
    ASSERT_NE(backToA, nullptr);
    EXPECT_EQ(backToA->getChildrenCount(), 0); // cycle_a is open above it: a plain node
    Node* self = load(exportFixture("self"));
    ASSERT_NE(self, nullptr);
    ASSERT_NE(self->getChildByName("to_self"), nullptr);
    EXPECT_EQ(self->getChildByName("to_self")->getChildrenCount(), 0);
    // Nested projects run their timeline on their root: trees that never join a scene are cleaned up by hand.
    for (Node* loaded : {root, a, self}) loaded->cleanup();
}

TEST_F(EditorLoaderTest, BuildsSpritesFromRegisteredSheetsAndFiles) {
    Node* root = load(exportFixture("sprites"));
    ASSERT_NE(root, nullptr);
    auto sprite = [&](const char* name) { return dynamic_cast<Sprite*>(root->getChildByName(name)); };
    Sprite* ship = sprite("ship");
    ASSERT_NE(ship, nullptr);
    SpriteFrame* shipFrame = SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png");
    ASSERT_NE(shipFrame, nullptr); // the loader registered the sheet from the root's texture list
    EXPECT_EQ(ship->getTexture(), shipFrame->getTexture());
    EXPECT_EQ(ship->getBlendFunc(), (BlendFunc{770, 771}));
    EXPECT_EQ(ship->getOpacity(), 200);
    EXPECT_EQ(ship->getColor(), Rgb8Color(255, 254, 255));
    Sprite* file = sprite("file");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->getTexture(), nullptr);
    EXPECT_EQ(file->getTexture()->getPixelsWide(), 8);
    EXPECT_TRUE(file->isFlippedX());
    EXPECT_TRUE(file->isFlippedY());
    EXPECT_EQ(file->getBlendFunc(), (BlendFunc{1, 771}));
    EXPECT_EQ(sprite("marked")->getTexture(), shipFrame->getTexture()); // a frame of the sheet outside the simulator
    for (const char* empty : {"missing", "unknownframe", "bare"}) {
        ASSERT_NE(sprite(empty), nullptr) << empty;
        EXPECT_NE(sprite(empty)->getTexture(), shipFrame->getTexture()) << empty;
        EXPECT_NE(sprite(empty)->getTexture() ? sprite(empty)->getTexture()->getPixelsWide() : 0, 8) << empty;
    }
}

// The root's texture list names a sheet once for every frame taken from it, here two sheets in turn and one
// that is missing: each sheet is registered and every sprite finds its frame.
TEST_F(EditorLoaderTest, RegistersEverySheetOfATextureListThatNamesThemOverAndOver) {
    std::ifstream in(fixtureDir() + "/sheet.plist");
    std::string other((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* frame : {"ship", "rock", "star", "gem"}) {
        const std::string key = std::string("<key>") + frame + ".png</key>";
        other.replace(other.find(key), key.size(), std::string("<key>other-") + frame + ".png</key>");
    }
    const std::string texture = "<string>sheet.png</string>";
    other.replace(other.find(texture), texture.size(), "<string>" + fixtureDir() + "/sheet.png</string>");
    writeScratch("other.plist", std::vector<uint8_t>(other.begin(), other.end()));
    const char* const uses[][3] = {{"a", "ship.png", "sheet.plist"},      {"b", "other-ship.png", "other.plist"},
                                   {"c", "rock.png", "sheet.plist"},      {"d", "gone.png", "missing.plist"},
                                   {"e", "other-gem.png", "other.plist"}, {"f", "star.png", "sheet.plist"},
                                   {"g", "gone.png", "missing.plist"},    {"h", "other-rock.png", "other.plist"}};
    std::string xml = "<GameFile><PropertyGroup Version=\"3.10.0.0\"/><Content ctype=\"GameProjectContent\"><Content>"
                      "<ObjectData Name=\"Root\" ctype=\"GameNodeObjectData\"><Children>";
    for (const auto& use : uses)
        xml += std::string("<AbstractNodeData Name=\"") + use[0] +
               "\" ctype=\"SpriteObjectData\">"
               "<FileData Type=\"PlistSubImage\" Path=\"" +
               use[1] + "\" Plist=\"" + use[2] + "\"/></AbstractNodeData>";
    xml += "</Children></ObjectData></Content></Content></GameFile>";
    const std::vector<uint8_t> bytes =
        editortest::builderBytes(EditorXmlConverter::getInstance()->convertText(xml, false));
    EditorXmlConverter::getInstance()->releaseBuilder();
    ASSERT_FALSE(bytes.empty());
    Node* root = ZXLoader::createNodeFromBuffer(editortest::dataOf(bytes), nullptr);
    ASSERT_NE(root, nullptr);
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("sheet.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("other.plist"));
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("missing.plist"));
    for (const auto& use : uses) {
        SCOPED_TRACE(use[0]);
        auto* sprite = dynamic_cast<Sprite*>(root->getChildByName(use[0]));
        ASSERT_NE(sprite, nullptr);
        SpriteFrame* frame = cache->getSpriteFrameByName(use[1]);
        EXPECT_EQ(frame != nullptr, std::string(use[2]) != "missing.plist");
        if (frame) {
            EXPECT_EQ(sprite->getTexture(), frame->getTexture());
            EXPECT_TRUE(sprite->getTextureRect().equals(frame->getRect()));
        }
    }
}

TEST_F(EditorLoaderTest, BuildsParticlesAndMapsWithTheirFallbacks) {
    Node* root = load(exportFixture("effects"));
    ASSERT_NE(root, nullptr);
    auto* sparks = dynamic_cast<ParticleSystemQuad*>(root->getChildByName("sparks"));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getBlendFunc(), (BlendFunc{770, 1}));
    EXPECT_EQ(sparks->getPositionType(), ParticleSystem::PositionType::GROUPED);
    EXPECT_EQ(sparks->getPosition(), Vec2(40, 20));
    Node* nosparks = root->getChildByName("nosparks");
    ASSERT_NE(nosparks, nullptr);
    EXPECT_EQ(dynamic_cast<ParticleSystem*>(nosparks), nullptr);

    auto* map = dynamic_cast<TMXTiledMap*>(root->getChildByName("map"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->getContentSize().equals(Size(96, 32))); // its own size, not the editor's 500 x 500
    Node* badmap = root->getChildByName("badmap");
    ASSERT_NE(badmap, nullptr);
    EXPECT_EQ(dynamic_cast<TMXTiledMap*>(badmap), nullptr);
    ASSERT_EQ(badmap->getChildrenCount(), 1);
    auto* label = dynamic_cast<Label*>(badmap->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    // The layer's name is shown as written, format characters and all.
    EXPECT_EQ(label->getString(), "Some error of gid are in TMX Layer 'it's %s %n empty'");
    Node* nomap = root->getChildByName("nomap");
    ASSERT_NE(nomap, nullptr);
    EXPECT_EQ(nomap->getChildrenCount(), 0);
}

TEST_F(EditorLoaderTest, ChecksTileGidsLayerByLayer) {
    struct Case {
        const char* file;
        bool passes;
        const char* layer;
    } cases[] = {{"map.tmx", true, ""},
                 {"empty_layer.tmx", false, "it's %s %n empty"},
                 {"no_layers.tmx", false, ""},
                 {"no_tiles.tmx", false, "bare"}};
    for (const Case& k : cases) {
        std::string layer = "unset";
        TMXMapInfo* info = TMXMapInfo::create(editortest::fixtureDir() + "/" + k.file);
        ASSERT_NE(info, nullptr) << k.file;
        EXPECT_EQ(talvikstudio::GameMapReader::checkGids(info, &layer), k.passes) << k.file;
        EXPECT_EQ(layer, k.layer) << k.file;
    }
}

TEST_F(EditorLoaderTest, Builds3DNodesCamerasAndLights) {
    Node* root = load(exportFixture("scene3d"));
    ASSERT_NE(root, nullptr);
    Node* stage = root->getChildByName("stage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(extension(stage)->getCustomProperty(), "level=3");
    ASSERT_NE(talvikstudio::GameNode3DReader::getDefaultSkyBoxBrush(), nullptr);

    Node* box = stage->getChildByName("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getPositionZ(), -4.0f);
    EXPECT_EQ(box->getRotation3D(), Vec3(10, 20, 30));
    EXPECT_EQ(box->getScaleX(), 0.0f); // no "Scale3D" in the file
    EXPECT_EQ(box->getScaleZ(), 0.0f);
    EXPECT_EQ(box->getCameraMask(), 2);
    // The mask goes to the children the node has when its options are applied; the loader adds them after.
    EXPECT_EQ(box->getChildByName("inside")->getCameraMask(), 1);
    EXPECT_EQ(extension(box)->getActionTag(), 77);
    EXPECT_EQ(extension(box)->getCustomProperty(), "crate");

    auto* eye = dynamic_cast<Camera*>(stage->getChildByName("eye"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->getFOV(), 45.0f);
    EXPECT_EQ(eye->getNearPlane(), 0.5f);
    EXPECT_EQ(eye->getFarPlane(), 200.0f);
    EXPECT_EQ(eye->getCameraFlag(), 8);
    EXPECT_EQ(eye->getPositionZ(), 30.0f);
    // Without a sky box of its own it falls back to the scene root's.
    EXPECT_EQ(eye->getBackgroundBrush(),
              static_cast<CameraBackgroundBrush*>(talvikstudio::GameNode3DReader::getDefaultSkyBoxBrush()));

    Node* sun = stage->getChildByName("sun");
    ASSERT_NE(sun, nullptr);
    ASSERT_EQ(sun->getChildrenCount(), 1);
    auto* spot = dynamic_cast<SpotLight*>(sun->getChildren().at(0));
    ASSERT_NE(spot, nullptr);
    EXPECT_NEAR(spot->getOuterAngle(), 0.5236f, 1e-4);
    EXPECT_EQ(spot->getRange(), 9.0f);
    EXPECT_EQ(spot->getIntensity(), 0.5f);
    EXPECT_EQ(static_cast<uint32_t>(spot->getLightFlag()), 4096u);
    EXPECT_TRUE(spot->isEnabled());
    Node* lamp = stage->getChildByName("lamp");
    ASSERT_EQ(lamp->getChildrenCount(), 1);
    auto* direction = dynamic_cast<DirectionLight*>(lamp->getChildren().at(0));
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->getIntensity(), 1.0f);
    EXPECT_TRUE(direction->isEnabled());
    // Their files are not in the fixtures: an empty model and an empty particle system stand in the tree.
    auto* model = dynamic_cast<Sprite3D*>(stage->getChildByName("model"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getMeshCount(), 0);
    EXPECT_EQ(model->getLightMask(), 8u);
    EXPECT_EQ(model->getNumberOfRunningActions(), 0);
    auto* smoke = dynamic_cast<PUParticleSystem3D*>(stage->getChildByName("smoke"));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getChildrenCount(), 0);
}

TEST_F(EditorLoaderTest, TheCameraAspectRatioFollowsTheWindow) {
    useDesign(testkit::kDesign480x320);
    EXPECT_FLOAT_EQ(talvikstudio::UserCameraReader::windowAspectRatio(), 1.5f);
}

// An anchor with one coordinate at 0.5 is the file's anchor, in the binary export and in the JSON one: the
// bottom-centre (0.5, 0) of a standing character puts its feet on its position. Only (0.5, 0.5) calls no
// setter, so a plain node keeps its own (0, 0) there.
TEST_F(EditorLoaderTest, AnAnchorWithOneCoordinateAtAHalfIsTheFilesAnchor) {
    const struct { float x, y; } anchors[] = {{0.5f, 0}, {0, 0.5f}, {1, 0.5f}, {0.5f, 1}, {0.25f, 0.75f}, {0.5f, 0.5f}};
    const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    std::string xml, json;
    int tag = 1;
    for (const auto& a : anchors) {
        for (const char* kind : {"Sprite", "Node"}) {
            const std::string anchor =
                "<AnchorPoint ScaleX=\"" + std::to_string(a.x) + "\" ScaleY=\"" + std::to_string(a.y) + "\" />";
            const std::string image =
                std::string(kind) == "Sprite" ? "<FileData Type=\"Normal\" Path=\"face.png\" />" : "";
            xml += "<AbstractNodeData Name=\"n" + std::to_string(tag) + "\" Tag=\"" + std::to_string(tag) +
                   "\" ctype=\"" + kind +
                   "ObjectData\"><Position X=\"48\" Y=\"10\" /><Scale ScaleX=\"10\" "
                   "ScaleY=\"10\" />" +
                   anchor + image + "</AbstractNodeData>";
            json += std::string(json.empty() ? "" : ",") + "{\"classname\":\"" + kind + "\",\"options\":{" +
                    (std::string(kind) == "Sprite" ? "\"fileName\":\"face.png\"," : "") +
                    "\"tag\":" + std::to_string(tag) +
                    ",\"visible\":true,\"x\":48,\"y\":10,\"scaleX\":10,\"scaleY\":10," +
                    "\"anchorPointX\":" + std::to_string(a.x) + ",\"anchorPointY\":" + std::to_string(a.y) + "}}";
            ++tag;
        }
    }
    const std::string xmlPath = writeScratch(
        "anchors.xml", bytes("<GameFile><PropertyGroup Name=\"anchors\" Type=\"Node\" Version=\"2.1.0.0\" />"
                             "<Content ctype=\"GameProjectContent\"><Content><ObjectData Name=\"Root\" "
                             "ctype=\"GameNodeObjectData\"><Children>" +
                             xml + "</Children></ObjectData></Content></Content></GameFile>"));
    EditorXmlConverter* converter = EditorXmlConverter::getInstance();
    const std::vector<uint8_t> binary = editortest::builderBytes(converter->convertFile(xmlPath));
    converter->releaseBuilder();
    ASSERT_FALSE(binary.empty());
    writeScratch("anchors.zxb", binary);
    writeScratch("anchors.json", bytes("{\"nodeTree\":{\"classname\":\"Node\",\"options\":{"
                                       "\"visible\":true},\"children\":[" +
                                       json + "]}}"));
    for (const char* file : {"anchors.zxb", "anchors.json"}) {
        SCOPED_TRACE(file);
        Node* root = ZXLoader::createNode(file);
        ASSERT_NE(root, nullptr);
        tag = 1;
        for (const auto& a : anchors) {
            for (const bool sprite : {true, false}) {
                SCOPED_TRACE(std::to_string(a.x) + ", " + std::to_string(a.y) + (sprite ? " sprite" : " node"));
                Node* node = root->getChildByTag(tag++);
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(dynamic_cast<Sprite*>(node) != nullptr, sprite);
                const bool half = a.x == 0.5f && a.y == 0.5f;
                EXPECT_EQ(node->getAnchorPoint(), half && !sprite ? Vec2(0, 0) : Vec2(a.x, a.y));
                if (!sprite) continue;
                // The 2 x 2 picture scaled 10 times: 20 x 20 around its anchor at (48, 10).
                const Rect box = node->getBoundingBox();
                EXPECT_FLOAT_EQ(box.origin.x, 48 - 20 * a.x);
                EXPECT_FLOAT_EQ(box.origin.y, 10 - 20 * a.y);
            }
        }
    }
}

} // namespace
