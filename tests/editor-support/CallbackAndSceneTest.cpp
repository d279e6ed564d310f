// Editor callbacks bound to the handler nodes of a file, and a converter-built scene drawn offscreen
// against its golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NodeOptions_generated.h"
#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/WidgetCallBackHandlerProtocol.h"
#include "scene/graph/Scene.h"
#include "support/RawSlotBuilder.h"
#include "widgets/ObjectFactory.h"
#include "widgets/Widget.h"

using namespace talvik2d;
using rawslot::Table;

namespace {

// Who was asked for which callback: "handler:kind:name".
std::vector<std::string> g_asked;

class HandlerNode : public Node, public WidgetCallBackHandlerProtocol {
public:
    static HandlerNode* create() {
        auto* node = new HandlerNode();
        node->init();
        node->autorelease();
        return node;
    }
    ui::Widget::ccWidgetTouchCallback touchCallbackFor(const std::string& name) override {
        g_asked.push_back(getName() + ":touch:" + name);
        if (name != "onPress") return nullptr;
        return [](Ref*, ui::Widget::TouchEventType) {};
    }
    ui::Widget::ccWidgetClickCallback clickCallbackFor(const std::string& name) override {
        g_asked.push_back(getName() + ":click:" + name);
        if (name != "onPress") return nullptr;
        return [](Ref*) {};
    }
    ui::Widget::ccWidgetEventCallback eventCallbackFor(const std::string& name) override {
        g_asked.push_back(getName() + ":event:" + name);
        if (name != "onPress") return nullptr;
        return [](Ref*, int) {};
    }
};

// Test readers: handler nodes and bare widgets carrying the callback fields of their common options.
class HandlerNodeReader : public talvikstudio::NodeReaderSingleton<HandlerNodeReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement*,
                                                         flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    void applyOptions(Node* node, const flatbuffers::Table* options) override {
        talvikstudio::NodeReader::getInstance()->applyOptions(node, options);
    }
    Node* createNodeFromOptions(const flatbuffers::Table* options) override {
        HandlerNode* node = HandlerNode::create();
        applyOptions(node, options);
        return node;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override {
        return talvikstudio::verifyTableAs<sceneexport::WidgetOptions>(verifier, options);
    }
};

class TestWidgetReader : public talvikstudio::NodeReaderSingleton<TestWidgetReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement*,
                                                         flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    void applyOptions(Node* node, const flatbuffers::Table* options) override {
        talvikstudio::NodeReader::getInstance()->applyOptions(node, options);
        const auto* o = talvikstudio::optionsAs<sceneexport::WidgetOptions>(options);
        auto* widget = static_cast<ui::Widget*>(node);
        if (o && o->callBackType()) widget->setCallbackType(o->callBackType()->str());
        if (o && o->callBackName()) widget->setCallbackName(o->callBackName()->str());
    }
    Node* createNodeFromOptions(const flatbuffers::Table* options) override {
        ui::Widget* widget = ui::Widget::create();
        applyOptions(widget, options);
        return widget;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override {
        return talvikstudio::verifyTableAs<sceneexport::WidgetOptions>(verifier, options);
    }
};

Table tree(const std::string& cls, const std::string& name, const std::vector<Table>& children,
           const std::string& type = "", const std::string& callback = "") {
    Table options = Table().string(0, name);
    if (!type.empty()) options.string(18, type);
    if (!callback.empty()) options.string(19, callback);
    return Table().string(0, cls).tables(1, children).table(2, Table().table(0, options)).string(3, "");
}

class EditorCallbackTest : public editortest::EditorTest {
protected:
    void SetUp() override {
        editortest::EditorTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ObjectFactory::getInstance()->registerType({"HandlerNodeReader", &HandlerNodeReader::createInstance});
        ObjectFactory::getInstance()->registerType({"TestWidgetReader", &TestWidgetReader::createInstance});
        g_asked.clear();
    }
};

TEST_F(EditorCallbackTest, BindsWidgetsToTheInnermostHandlerAndPopsTheFileRoot) {
    const Table file =
        tree("HandlerNode", "outer",
             {tree("TestWidget", "w1", {}, "Click", "onPress"),
              tree("HandlerNode", "inner", {tree("TestWidget", "w2", {}, "Touch", "onPress")}),
              tree("TestWidget", "w3", {}, "Event", "onPress"), tree("TestWidget", "w4", {}, "click", "onPress"),
              tree("TestWidget", "w5", {}, "Click", "unknown"), tree("TestWidget", "w6", {}, "Click", "")});
    ZXLoader* loader = ZXLoader::getInstance();
    const Data bytes = editortest::dataOf(rawslot::finish(Table().table(3, file)));
    Node* root = ZXLoader::createNodeFromBuffer(bytes, nullptr);
    ASSERT_NE(root, nullptr);
    // w3 comes after the inner handler, which stays on the stack: it binds to "inner". The lower-case
    // type and the empty name ask nobody.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"outer:click:onPress", "inner:touch:onPress", "inner:event:onPress",
                                                 "inner:click:unknown"}));
    // The file's root was a handler: one element, the last, came off.
    ASSERT_EQ(loader->getCallbackHandlers().size(), 1);
    EXPECT_EQ(loader->getCallbackHandlers().at(0)->getName(), "outer");
    EXPECT_EQ(loader->getCallbackHandlerRoot()->getName(), "outer");

    ui::Widget* widget = ui::Widget::create();
    EXPECT_FALSE(loader->bindCallback("onPress", "Click", widget, nullptr));
    EXPECT_FALSE(loader->bindCallback("onPress", "Click", widget, Node::create()));
    EXPECT_FALSE(loader->bindCallback("onPress", "Other", widget, root));
    EXPECT_TRUE(loader->bindCallback("onPress", "Click", widget, root));
}

TEST_F(EditorCallbackTest, APlainRootLeavesTheHandlerStackAsItWas) {
    const Data bytes = editortest::dataOf(rawslot::finish(Table().table(3, tree("Node", "plain", {}))));
    ASSERT_NE(ZXLoader::createNodeFromBuffer(bytes, nullptr), nullptr);
    EXPECT_EQ(ZXLoader::getInstance()->getCallbackHandlers().size(), 0);
    EXPECT_EQ(ZXLoader::getInstance()->getCallbackHandlerRoot(), nullptr);
}

class EditorSceneRenderTest : public editortest::EditorTest {};

TEST_F(EditorSceneRenderTest, AConvertedSceneDrawsAsItsGolden) {
    exportFixture("inner");
    const std::string file = exportFixture("scene");
    std::srand(7); // the particles' generator
    Node* root = ZXLoader::createNode(file);
    ASSERT_NE(root, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(root);
    for (int frame = 0; frame < 20; ++frame) drawFrame(frame == 0 ? scene : nullptr);
    // The map's three tiles (one flipped), two sprites of the sheet (one tinted, half as wide), the nested
    // project's gem and the particles; the camera and the light draw nothing of their own in 2D.
    EXPECT_TRUE(testkit::matchesGoldenImage("editor_scene_96x96", readFrame(), 2, 0.002));
}

} // namespace
