// The scene loader's JSON path and its simulator path: one scene as a JSON export, as a binary export and
// as the editor XML it came from gives one node tree; sub-graphs and nested projects that name each other
// end; the older files' rules ("3.x" anchors, hidden nodes without "visible") hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/RecordingAudio.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "kit/LogCapture.h"
#include "runtime/ReadBudget.h"
#include "scene/graph/Sprite.h"
#include "widgets/Button.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"

using namespace talvik2d;

namespace json_scene_test {

std::string fmt(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string kind(Node* node) {
    if (dynamic_cast<ui::Button*>(node)) return "Button";
    if (dynamic_cast<ui::Text*>(node)) return "Text";
    if (dynamic_cast<ui::Widget*>(node)) return "Widget";
    if (dynamic_cast<Sprite*>(node)) return "Sprite";
    return "Node";
}

// Kind, tag, position, scale, rotation and visibility of every node, children in braces.
std::string dump(Node* node) {
    if (!node) return "null";
    std::string out = kind(node) + "#" + std::to_string(node->getTag()) + "@" + fmt(node->getPositionX()) + "," +
                      fmt(node->getPositionY()) + " s" + fmt(node->getScaleX()) + "," + fmt(node->getScaleY()) + " r" +
                      fmt(node->getRotationSkewX()) + (node->isVisible() ? "" : " hidden");
    const Vector<Node*>& children = node->getChildren();
    if (children.empty()) return out;
    out += "{";
    for (ssize_t i = 0; i < children.size(); ++i) out += (i ? " " : "") + dump(children.at(i));
    return out + "}";
}

Node* byTag(Node* root, int tag) {
    if (!root) return nullptr;
    if (root->getTag() == tag) return root;
    for (Node* child : root->getChildren())
        if (Node* found = byTag(child, tag)) return found;
    return nullptr;
}

class JsonSceneTest : public editortest::EditorTest {
protected:
    void SetUp() override {
        editortest::EditorTest::SetUp();
        if (!HasFatalFailure()) std::filesystem::create_directories(scratch + "/legacy");
        ComAudio::setAudioEngine(&audio);
    }
    void TearDown() override {
        LoadBudget::setLimits(0, 0);
        ZXLoader::getInstance()->setRecordJsonPath(true);
        ActionManagerEx::destroyInstance();
        editortest::EditorTest::TearDown();
        ComAudio::setAudioEngine(nullptr);
    }
    // The scene's sound components are told when their nodes go.
    editortest::RecordingAudio audio;
    std::string writeText(const std::string& name, const std::string& text) {
        return writeScratch(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(JsonSceneTest, OneSceneGivesOneTreeFromJsonBinaryAndXml) {
    Node* json = ZXLoader::createNode("legacy/scene3x.json");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(ZXLoader::getInstance()->getJsonEngineVersion(), "3.x");
    EXPECT_EQ(ZXLoader::getInstance()->getJsonPath(), "legacy/");
    EXPECT_EQ(GUIReader::getInstance()->getFileDirectory(), "legacy/");
    Node* binary = ZXLoader::createNode(exportFixture("legacy/scene"));
    Node* simulated = ZXLoader::getInstance()->createNodeWithFlatBuffersForSimulator("legacy/scene.xml");
    ASSERT_TRUE(binary && simulated);
    EXPECT_EQ(dump(json), dump(binary));
    EXPECT_EQ(dump(json), dump(simulated));
    // The tree itself: the unknown class is left out, the sprite found its image beside the file.
    EXPECT_EQ(json->getChildrenCount(), 3);
    auto* dot = dynamic_cast<Sprite*>(byTag(json, 2));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getContentSize().width, 2); // the 2 x 2 image
    EXPECT_FALSE(byTag(json, 4)->isVisible()); // no "visible": hidden
    EXPECT_EQ(byTag(json, 6)->getPosition(), Vec2(10, 10));
}

TEST_F(JsonSceneTest, OlderExportsPlaceWidgetChildrenByTheParentAnchor) {
    Node* root = ZXLoader::createNode("legacy/scene.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ZXLoader::getInstance()->getJsonEngineVersion(), "");
    // Under the 100 x 40 button anchored in its middle.
    EXPECT_EQ(byTag(root, 6)->getPosition(), Vec2(60, 30));
    // A plain node's child is not moved.
    EXPECT_EQ(byTag(root, 4)->getPosition(), Vec2(5, 6));
    Node* group = byTag(root, 3);
    ASSERT_NE(group, nullptr);
    auto* hum = dynamic_cast<ComAudio*>(group->getComponent("hum"));
    ASSERT_NE(hum, nullptr);
    EXPECT_TRUE(hum->isEnabled());
    EXPECT_STREQ(hum->getFile(), "hum.wav");
    EXPECT_TRUE(hum->isLoop());
    // The file's timeline is served from the cache afterwards.
    EXPECT_NE(ZXLoader::createTimeline("legacy/scene.json"), nullptr);
}

TEST_F(JsonSceneTest, WithoutRecordingResourcesAreLookedUpBare) {
    ZXLoader::getInstance()->setRecordJsonPath(false);
    Node* root = ZXLoader::createNode("legacy/scene3x.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ZXLoader::getInstance()->getJsonPath(), "");
    auto* dot = dynamic_cast<Sprite*>(byTag(root, 2));
    ASSERT_NE(dot, nullptr); // an image that does not load gives an empty sprite
    EXPECT_EQ(dot->getContentSize().width, 0);
}

TEST_F(JsonSceneTest, CommonPropertiesAndLoaders) {
    const std::string path = writeText("props.json", R"({"nodeTree":{"classname":"Node","options":{
        "visible":true,"anchorPointX":0.5,"anchorPointY":0,"opacity":300,"colorR":10,"tag":3,"ZOrder":4,
        "skewX":5,"width":7},"children":[
        {"classname":"Node","options":{"visible":true,"anchorPointX":0.5,"anchorPointY":0.5}},
        {"classname":"TMXTiledMap","options":{"tmxFile":"map.tmx","x":40,"y":50}},
        {"classname":"TMXTiledMap","options":{}},
        {"classname":"Particle","options":{"plistFile":"absent.plist","visible":true,"tag":8}},
        {"classname":"Sprite","options":{"fileName":"ship.png","flipX":true,"visible":true}},
        {"classname":"Panel","options":{"classname":"Panel","name":"old","visible":true}},
        {"classname":"Button","options":{"name":"no class"}}]}})");
    (void)path;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    Node* root = ZXLoader::createNode("props.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(root->getOpacity(), 44);
    EXPECT_EQ(root->getColor(), Rgb8Color(10, 255, 255));
    EXPECT_EQ(root->getTag(), 3);
    EXPECT_EQ(root->getLocalZOrder(), 4);
    EXPECT_FLOAT_EQ(root->getSkewX(), 5);
    EXPECT_FLOAT_EQ(root->getContentSize().width, 7);
    const Vector<Node*>& children = root->getChildren();
    ASSERT_EQ(children.size(), 5); // the map without a file and the button without its class drop out
    EXPECT_EQ(children.at(0)->getAnchorPoint(), Node::create()->getAnchorPoint());
    // A tile map keeps its own position.
    EXPECT_EQ(children.at(1)->getPosition(), Vec2(0, 0));
    // A plist that gives no particle system stands as a plain node with the common options.
    EXPECT_EQ(children.at(2)->getTag(), 8);
    auto* ship = dynamic_cast<Sprite*>(children.at(3));
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->isFlippedX());
    EXPECT_EQ(ship->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png"));
    // An old class word is read by the reader of the class it stands for.
    EXPECT_NE(dynamic_cast<ui::Layout*>(children.at(4)), nullptr);
    EXPECT_EQ(children.at(4)->getName(), "old");
}

TEST_F(JsonSceneTest, SubGraphsThatNameEachOtherEnd) {
    writeText("a.json", R"({"nodeTree":{"classname":"Node","options":{"tag":1,"visible":true},"children":[
        {"classname":"SubGraph","options":{"fileName":"b.json","tag":2,"visible":true}}]}})");
    writeText("b.json", R"({"nodeTree":{"classname":"Node","options":{"tag":3,"visible":true},"children":[
        {"classname":"SubGraph","options":{"fileName":"a.json","tag":4,"visible":true}},
        {"classname":"SubGraph","options":{"fileName":"b.json","tag":5,"visible":true}},
        {"classname":"SubGraph","options":{"fileName":"none.json","tag":6,"visible":true}}]}})");
    Node* root = ZXLoader::createNode("a.json");
    ASSERT_NE(root, nullptr);
    // a -> b (a sub-graph's node is the nested root, given the sub-graph's options); b's own references to
    // files open above it, and the missing one, stand as plain nodes.
    EXPECT_EQ(dump(root), "Node#1@0,0 s1,1 r0{Node#2@0,0 s1,1 r0{Node#4@0,0 s1,1 r0 Node#5@0,0 s1,1 r0 "
                          "Node#6@0,0 s1,1 r0}}");
    // A long chain stops at the nesting limit.
    for (int i = 0; i < 40; ++i)
        writeText("chain" + std::to_string(i) + ".json",
                  R"({"nodeTree":{"classname":"SubGraph","options":{"visible":true,"fileName":"chain)" +
                      std::to_string(i + 1) + R"(.json"}}})");
    Node* chain = ZXLoader::createNode("chain0.json");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getChildrenCount(), 0);
}

TEST_F(JsonSceneTest, ShortTextureListsAndHostileExports) {
    writeText("tex.json", R"({"textures":["sheet.plist","spark.plist"],"texturesPng":["sheet.png"],
        "nodeTree":{"classname":"Node","options":{"visible":true}}})");
    ASSERT_NE(ZXLoader::createNode("tex.json"), nullptr);
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png"), nullptr);
    std::string deep = R"({"classname":"Node","options":{}})";
    for (int i = 0; i < 200; ++i) deep = R"({"classname":"Node","options":{},"children":[)" + deep + "]}";
    const std::string cases[] = {
        "",
        "[]",
        "{\"nodeTree\":7}",
        R"({"textures":"x","texturesPng":[1],"nodeTree":{"classname":"Node"}})",
        R"({"nodeTree":{"classname":"Node","options":{"components":[7,{"componentType":"ComAudio"},{}]},
            "children":{"a":1}}})",
        R"({"nodeTree":{"classname":"PageView","options":{"classname":"PageView"},"children":[
            {"classname":"Node","options":{}},{"classname":"Button","options":{"classname":"Button"}}]}})",
        R"({"nodeTree":{"classname":"Widget","options":{"classname":"Widget","customProperty":"{"}}})",
        R"({"nodeTree":{"classname":"Node","options":{"x":1e308,"scaleX":-1e308,"opacity":-7,"tag":1e30}}})",
        R"({"nodeTree":)" + deep + "}",
    };
    int index = 0;
    for (const std::string& text : cases) {
        const std::string name = "hostile" + std::to_string(index++) + ".json";
        writeText(name, text);
        Node* root = ZXLoader::createNode(name);
        if (index == 6) {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getChildrenCount(), 0); // a page view takes layouts only
        }
    }
}

// A JSON scene's node weighs what building it costs, as in the binary export: past the load's units in heavy
// nodes (scroll views) the scene is refused, while as many plain nodes, and heavy ones within the units, load.
TEST_F(JsonSceneTest, HeavyNodesPastTheLoadsUnitsAreRefused) {
    const unsigned heavy = kHeavyNodeWeight;
    LoadBudget::setLimits(0, 8 * heavy); // the root and eight scroll views take one unit more
    auto scene = [this](const char* name, const char* childClass, int count) {
        std::string children;
        for (int i = 0; i < count; ++i)
            children += std::string(i ? "," : "") + R"({"classname":")" + childClass + R"(","options":{"classname":")" +
                        childClass + R"(","visible":true,"tag":)" + std::to_string(i + 2) + "}}";
        writeText(name, R"({"nodeTree":{"classname":"Node","options":{"visible":true,"tag":1},"children":[)" +
                            children + "]}}");
        return std::string(name);
    };
    const struct {
        std::string file;
        int children; // -1: refused
    } cases[] = {
        {scene("views8.json", "ScrollView", 8), -1},
        {scene("views7.json", "ScrollView", 7), 7},
        {scene("nodes255.json", "Node", 8 * heavy - 1), int(8 * heavy - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Node* root = nullptr;
        const std::string log = testkit::capturedLog([&] { root = ZXLoader::createNode(c.file); });
        EXPECT_EQ(root ? int(root->getChildrenCount()) : -1, c.children);
        const std::string line = "ZXLoader: refused: the load makes more than " + std::to_string(8 * heavy) + " units";
        EXPECT_EQ(log.find(line) != std::string::npos, c.children < 0) << log;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(JsonSceneTest, SimulatorReadsNestedProjectsFromTheirXmlAndEndsCycles) {
    exportFixture("legacy/scene_inner");
    Node* binary = ZXLoader::createNode(exportFixture("legacy/scene_outer"));
    Node* simulated = ZXLoader::getInstance()->createNodeWithFlatBuffersForSimulator("legacy/scene_outer.xml");
    ASSERT_TRUE(binary && simulated);
    EXPECT_EQ(dump(simulated), dump(binary));
    EXPECT_EQ(ZXLoader::getInstance()->getCallbackHandlerRoot(), nullptr);
    // The nested project brought its own tree; the project naming its own file stands as a plain node.
    Node* nest = byTag(simulated, 8);
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->getPosition(), Vec2(3, 4));
    EXPECT_EQ(nest->getChildrenCount(), 3);
    EXPECT_NE(byTag(nest, 5), nullptr);
    Node* loop = byTag(simulated, 10);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getChildrenCount(), 0);
    EXPECT_EQ(ZXLoader::getInstance()->createNodeWithFlatBuffersForSimulator("legacy/absent.xml"), nullptr);
    // The nested timelines were read in the simulator's form; later conversions are not.
    EXPECT_FALSE(EditorXmlConverter::getInstance()->isSimulator());
    // Nested projects run their timeline on their root: trees that never join a scene are cleaned up by hand.
    for (Node* loaded : {binary, simulated}) loaded->cleanup();
}

} // namespace json_scene_test
