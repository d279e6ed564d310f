// Older UI files: version routing, the oldest reader's class words and keys, the newer reader's attach
// rules, and one screen read from JSON and from the binary JSON container.
#include <gtest/gtest.h>

#include <string>

#include "editor-support/EditorTestSupport.h"
#include "kit/LogCapture.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/WidgetPropertiesReader.h"
#include "support/BinaryJsonWriter.h"
#include "widgets/ObjectFactory.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/Helper.h"
#include "widgets/Layout.h"
#include "widgets/ListView.h"
#include "widgets/LoadingBar.h"
#include "widgets/PageView.h"
#include "widgets/ScrollView.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/TextField.h"

using namespace talvik2d;

namespace old_ui_test {

std::string fmt(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Class, name, position and size of every widget (texts without their measured size), children in braces.
std::string dump(Node* node) {
    auto* widget = dynamic_cast<ui::Widget*>(node);
    if (!widget) return "?";
    std::string out = widget->getDescription() + ":" + widget->getName() + "@" + fmt(widget->getPositionX()) + "," +
                      fmt(widget->getPositionY());
    // A text sizes itself to its string; the two forms' text readers measure at different moments.
    if (!dynamic_cast<ui::Text*>(widget))
        out += "/" + fmt(widget->getContentSize().width) + "x" + fmt(widget->getContentSize().height);
    const Vector<Node*>& children = widget->getChildren();
    if (children.empty()) return out;
    out += "{";
    for (ssize_t i = 0; i < children.size(); ++i) out += (i ? " " : "") + dump(children.at(i));
    return out + "}";
}

std::string sizeText(const Size& s) { return fmt(s.width) + "x" + fmt(s.height); }

ui::Widget* find(ui::Widget* root, const std::string& name) { return ui::Helper::seekWidgetByName(root, name); }

class OldUiTest : public editortest::EditorTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        editortest::EditorTest::TearDown();
    }
    GUIReader* gui() { return GUIReader::getInstance(); }
};

TEST(OldUiVersion, ParsesFourPartsAndCountsMissingOnesZero) {
    const struct {
        const char* text;
        int version;
    } cases[] = {{"0.2.5.0", 250},        {"0.2.4.0", 240},  {"0.3.0.0", 300},
                 {"1.0.0.0", 1000},       {"1.0", 0},        {"1.2.3", 0},
                 {"1.20.3.4", 3034},      {"1.2.345", 4650}, {"1.2.30.", 1500},
                 {"a.b.c.d", 0},          {"2.x.0.1", 2001}, {"", 0},
                 {"99999999999.0.0.0", 0}};
    for (const auto& c : cases) EXPECT_EQ(GUIReader::parseVersion(c.text), c.version) << c.text;
}

TEST_F(OldUiTest, VersionChoosesTheReaderAndTheBinaryFormNeedsTheNewerOne) {
    // "DragPanel" is a word only the oldest reader knows; "Layout" only the newer one.
    const struct {
        const char* file;
        bool newer;
    } cases[] = {{"legacy/ui_0250.json", true},
                 {"legacy/ui_1000.json", true},
                 {"legacy/ui_0240.json", false},
                 {"legacy/ui_none.json", false}};
    for (const auto& c : cases) {
        ui::Widget* root = gui()->loadWidgetFromJsonFile(c.file);
        ASSERT_NE(root, nullptr) << c.file;
        EXPECT_EQ(find(root, "drag") != nullptr, !c.newer) << c.file;
        EXPECT_EQ(find(root, "current") != nullptr, c.newer) << c.file;
        EXPECT_EQ(gui()->getFileDirectory(), "legacy/");
        std::string binary = c.file;
        binary.replace(binary.size() - 4, 4, "bjson");
        EXPECT_EQ(gui()->loadWidgetFromBinaryFile(binary) != nullptr, c.newer) << binary;
    }
    EXPECT_EQ(gui()->loadWidgetFromJsonFile("legacy/missing.json"), nullptr);
    EXPECT_EQ(gui()->loadWidgetFromBinaryFile("legacy/missing.bjson"), nullptr);
    EXPECT_EQ(gui()->loadWidgetFromBinaryFile("legacy/ui_0250.json"), nullptr); // text is no container
}

TEST_F(OldUiTest, OneScreenGivesOneTreeFromJsonAndBinaryJson) {
    ui::Widget* json = gui()->loadWidgetFromJsonFile("legacy/ui_0250.json");
    ui::Widget* binary = gui()->loadWidgetFromBinaryFile("legacy/ui_0250.bjson");
    ui::Widget* later = gui()->loadWidgetFromJsonFile("legacy/ui_1000.json");
    ui::Widget* deflated = gui()->loadWidgetFromBinaryFile("legacy/ui_1000.bjson");
    ASSERT_TRUE(json && binary && later && deflated);
    EXPECT_EQ(dump(json), dump(binary));
    EXPECT_EQ(dump(json), dump(later));
    EXPECT_EQ(dump(json), dump(deflated));

    // The root layout had no size: it takes the design size, which is recorded under the name as given.
    EXPECT_EQ(sizeText(json->getContentSize()), "480x320");
    EXPECT_EQ(sizeText(gui()->getDesignSize("legacy/ui_0250.json")), "480x320");
    EXPECT_EQ(sizeText(gui()->getDesignSize("legacy/ui_0250.bjson")), "480x320");
    EXPECT_TRUE(gui()->getDesignSizes().count("legacy/ui_1000.jsonwidth"));

    for (ui::Widget* root : {json, binary}) {
        // Children of a plain widget move by the parent's anchor point in points; percents by the anchor.
        ui::Widget* caption = find(root, "caption");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->getPosition(), Vec2(60, 30));
        ui::Widget* percent = find(root, "percent");
        ASSERT_NE(percent, nullptr);
        EXPECT_NEAR(percent->getPositionPercent().x, 0.7f, 1e-6f);
        EXPECT_NEAR(percent->getPositionPercent().y, 0.7f, 1e-6f);
        // Pages are the layouts in file order; a button under a page view is left out.
        auto* pages = dynamic_cast<ui::PageView*>(find(root, "pages"));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->getItems().size(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pages->getItems().at(i)->getName(), "p" + std::to_string(i));
        EXPECT_EQ(find(root, "stray"), nullptr);
        auto* list = dynamic_cast<ui::ListView*>(find(root, "list"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getItems().size(), 2);
        EXPECT_EQ(list->getItems().at(1)->getName(), "item1");
        auto* scroll = dynamic_cast<ui::ScrollView*>(find(root, "scroll"));
        ASSERT_NE(scroll, nullptr);
        ui::Widget* inner = find(root, "inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getParent(), scroll->getInnerContainer());
        // An unknown class is left out with its children.
        EXPECT_EQ(find(root, "unknown"), nullptr);
        EXPECT_EQ(find(root, "orphan"), nullptr);
        EXPECT_NE(dynamic_cast<ui::Button*>(find(root, "ok")), nullptr);
    }
}

TEST_F(OldUiTest, OldestReaderAppliesItsOwnKeys) {
    ui::Widget* root = gui()->loadWidgetFromJsonFile("legacy/ui_0240.json");
    ui::Widget* unversioned = gui()->loadWidgetFromJsonFile("legacy/ui_none.json");
    ASSERT_TRUE(root && unversioned);
    EXPECT_EQ(dump(root), dump(unversioned));

    auto* panel = dynamic_cast<ui::Layout*>(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_EQ(panel->getBackGroundColor(), Rgb8Color(9, 8, 7));
    EXPECT_EQ(sizeText(panel->getContentSize()), "480x320");

    auto* start = dynamic_cast<ui::Button*>(find(root, "start"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getColor(), Rgb8Color(128, 255, 255)); // only colorR given
    EXPECT_EQ(start->getOpacity(), 44);                     // 300 keeps its low byte
    EXPECT_EQ(sizeText(start->getContentSize()), "90x36");  // the nine-slice size wins
    EXPECT_EQ(start->getActionTag(), 21);
    EXPECT_EQ(start->getTitleText(), "Start");

    ui::Widget* title = find(root, "title");
    ASSERT_NE(dynamic_cast<ui::Text*>(title), nullptr);
    EXPECT_FLOAT_EQ(title->getRotation(), 15);
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(title->getAnchorPoint(), Vec2(0.5f, 1.0f));

    auto* sound = dynamic_cast<ui::CheckBox*>(find(root, "sound"));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isSelected());
    EXPECT_TRUE(sound->isFlippedX());
    auto* bar = dynamic_cast<ui::LoadingBar*>(find(root, "bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40);
    EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
    auto* volume = dynamic_cast<ui::Slider*>(find(root, "volume"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getPercent(), 70);
    EXPECT_FLOAT_EQ(volume->getScaleX(), 2);
    auto* nick = dynamic_cast<ui::TextField*>(find(root, "nick"));
    ASSERT_NE(nick, nullptr);
    EXPECT_EQ(nick->getPlaceHolder(), "name");
    EXPECT_EQ(nick->getMaxLength(), 8);
    EXPECT_TRUE(nick->isPasswordEnabled());
    ui::Widget* icon = find(root, "icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTag(), 7);
    EXPECT_EQ(icon->getLocalZOrder(), 3);

    // The drag panel is a scroll view: 1.9 cuts to 1, clipping is not its key, the child goes inside.
    auto* drag = dynamic_cast<ui::ScrollView*>(find(root, "drag"));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(drag->isBounceEnabled());
    EXPECT_EQ(sizeText(drag->getInnerContainerSize()), "100x200");
    ui::Widget* line = find(root, "line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getParent(), drag->getInnerContainer());
    EXPECT_EQ(line->getPosition(), Vec2(2, 3)); // no anchor offset in the oldest reader
    EXPECT_NE(dynamic_cast<ui::Text*>(find(root, "area")), nullptr);
}

TEST_F(OldUiTest, WidgetWithoutNameIsDefaultAndMissingDesignSizeIsTheWindow) {
    const std::string path = writeScratch("tiny.json", [] {
        const std::string text = R"({"version":"0.2.4.0","designWidth":0,"designHeight":640,
              "widgetTree":{"classname":"Panel","options":{},"children":[{"classname":"Label","options":{}}]}})";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    ui::Widget* root = gui()->loadWidgetFromJsonFile(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "default");
    // The window size is recorded, and the zero-sized root takes the file's numbers as they stand.
    EXPECT_EQ(sizeText(gui()->getDesignSize(path)), sizeText(director->getWinSize()));
    EXPECT_EQ(sizeText(root->getContentSize()), "0x640");
    // Every file registers an action list, an empty one when it has none.
    const Vector<ActionObject*>* actions = ActionManagerEx::getInstance()->getActionList(path);
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->empty());
}

TEST_F(OldUiTest, CustomClassIsReadByItsBaseReaderAndHandedItsProperties) {
    ObjectFactory::getInstance()->registerType({"FancyButton", [] { return static_cast<Ref*>(ui::Button::create()); }});
    std::string seenClass, seenValue;
    ui::Widget* seenWidget = nullptr;
    Ref* handler = ui::Widget::create();
    handler->retain();
    gui()->registerCustomWidget(
        "FancyButton", handler,
        [&](Ref* self, const std::string& className, ui::Widget* widget, const JsonValue& custom) {
            EXPECT_EQ(self, handler);
            seenClass = className;
            seenWidget = widget;
            const JsonValue* glow = custom.find("glow");
            seenValue = glow ? glow->asString() : "<none>";
        });
    const std::string text =
        R"({"version":"1.0.0.0","widgetTree":{"classname":"Panel","options":{"width":10,"height":10},
        "children":[{"classname":"FancyButton","options":{"name":"fancy","x":3,"customProperty":"{\"glow\":\"red\"}"}}]}})";
    const std::string path = writeScratch("custom.json", std::vector<uint8_t>(text.begin(), text.end()));
    ui::Widget* root = gui()->loadWidgetFromJsonFile(path);
    ASSERT_NE(root, nullptr);
    ui::Widget* fancy = find(root, "fancy");
    ASSERT_NE(fancy, nullptr);
    EXPECT_FLOAT_EQ(fancy->getPositionX(), 3); // the button reader ran
    EXPECT_EQ(seenClass, "FancyButton");
    EXPECT_EQ(seenWidget, fancy);
    EXPECT_EQ(seenValue, "red");
    gui()->registerCustomWidget("FancyButton", nullptr, nullptr);
    handler->release();
}

TEST_F(OldUiTest, SheetsAreAddedWithTheDirectoryOnlyInJson) {
    // A sheet that only the file's own directory holds.
    std::filesystem::create_directories(scratch + "/sub");
    std::filesystem::copy_file(editortest::fixtureDir() + "/sheet.plist", scratch + "/sub/subsheet.plist",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(editortest::fixtureDir() + "/sheet.png", scratch + "/sub/sheet.png",
                               std::filesystem::copy_options::overwrite_existing);
    JsonValue document;
    ASSERT_TRUE(parseJson(R"({"version":"1.0.0.0","textures":["subsheet.plist"],
        "widgetTree":{"classname":"Panel","options":{}}})",
                          &document));
    // The binary form passes the name as stored: nothing by that name lies on the search path.
    writeScratch("sub/sheets.bjson", binaryjson::write(document, false));
    ASSERT_NE(gui()->loadWidgetFromBinaryFile("sub/sheets.bjson"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png"), nullptr);
    // The JSON form prefixes the directory of its file.
    const std::string text = writeJson(document);
    writeScratch("sub/sheets.json", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_NE(gui()->loadWidgetFromJsonFile("sub/sheets.json"), nullptr);
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png"), nullptr);
}

// A binary file finds its nodes by offset, so 7 KB can name one subtree twice at every level (a fuzz find that
// built widgets until memory ran out): it visits far more records than its size allows and is refused by name.
TEST_F(OldUiTest, ABinaryFileNamingSubtreesOverAndOverIsRefused) {
    const std::string file = std::string(TALVIK_FIXTURES_DIR) + "/fuzz/gui_binary_json/shared-subtrees-at-every-level";
    ui::Widget* root = nullptr;
    const std::string log = testkit::capturedLog([&] { root = gui()->loadWidgetFromBinaryFile(file); });
    EXPECT_EQ(root, nullptr);
    EXPECT_NE(log.find("BinaryJsonLoader: " + file + " refused: more than "), std::string::npos) << log;
}

// The actions of a binary file find their lists by offset too: 7 KB whose 128 actions name one node list of
// 128 nodes, each naming one list of 128 frame elements of 16 frames, would make 33 million frames (memory ran
// out). That file is refused with its actions; a file within its size loses nothing.
TEST_F(OldUiTest, ABinaryFileNamingFrameListsOverAndOverKeepsNoActions) {
    // 4 actions of 4 nodes of 4 elements, each element making 3 frames, written as a plain tree.
    std::string element = R"({"frameid":1,"positionx":1,"positiony":2,"rotation":3,"opacity":4})";
    std::string node =
        R"({"ActionTag":1,"actionframelist":[)" + element + "," + element + "," + element + "," + element + "]}";
    std::string action = R"({"name":"a","actionnodelist":[)" + node + "," + node + "," + node + "," + node + "]}";
    JsonValue document;
    ASSERT_TRUE(parseJson(R"({"version":"1.0.0.0","animation":{"actionlist":[)" + action + "," + action + "," + action +
                              "," + action + "]}}",
                          &document));
    const std::string few = writeScratch("few-actions.bjson", binaryjson::write(document, false));

    struct Case {
        std::string path;
        bool refused;
        int nodes, frames;
    };
    const Case cases[] = {
        {std::string(TALVIK_FIXTURES_DIR) + "/fuzz/gui_binary_json/shared-frame-lists-in-every-action", true, 0, 0},
        {few, false, 4 * 4, 4 * 4 * 4 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string log = testkit::capturedLog([&] { gui()->loadWidgetFromBinaryFile(c.path); });
        EXPECT_EQ(log.find("BinaryJsonLoader: " + c.path + " refused: more than ") != std::string::npos, c.refused)
            << log;
        const Vector<ActionObject*>* actions = ActionManagerEx::getInstance()->getActionList(c.path);
        ASSERT_EQ(actions == nullptr, c.refused);
        if (!actions) continue;
        int nodes = 0, frames = 0;
        for (ActionObject* action : *actions)
            for (ActionNode* actionNode : action->getActionNodes()) {
                ++nodes;
                for (int type = 0; type < kKeyframeMax; ++type) frames += int(actionNode->getFrames(type).size());
            }
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(frames, c.frames);
        ActionManagerEx::getInstance()->releaseActions();
    }
}

// Hostile files: wrong types, missing members, unknown words, deep trees; each loads or fails cleanly.
TEST_F(OldUiTest, HostileFilesLoadOrFailCleanly) {
    std::string deep = R"({"classname":"Panel","options":{}})";
    for (int i = 0; i < 150; ++i) deep = R"({"classname":"Panel","options":{},"children":[)" + deep + "]}";
    const std::string cases[] = {
        R"([])",
        R"({"version":250,"widgetTree":{"classname":"Panel"}})",
        R"({"version":"0.2.5.0","widgetTree":[],"animation":[]})",
        R"({"version":"0.2.5.0","textures":"x","designWidth":"a","widgetTree":{"classname":7,"children":{}}})",
        R"({"version":"0.2.4.0","widgetTree":{"classname":"Button","options":[],"children":[1,"a",null]}})",
        R"({"version":"0.2.5.0","widgetTree":{"classname":"PageView","children":[{"classname":"Label"}]},
            "animation":{"actionlist":[{"name":1,"actionnodelist":[{"ActionTag":"x","actionframelist":[7,{}]}]}]}})",
        R"({"version":"0.2.5.0","widgetTree":{"classname":"Panel","options":{"actiontag":1}},
            "animation":{"actionlist":[{"unittime":-1,"actionnodelist":[{"ActionTag":1,"actionframelist":[
            {"frameid":5,"positionx":1},{"frameid":5,"positionx":2,"tweenType":-1,"tweenParameter":[1]},
            {"frameid":-3,"rotation":1e300,"tweenType":99},{"frameid":2147483647,"opacity":-5},
            {"frameid":-2147483648,"rotation":1},{"frameid":2147483647,"rotation":2}]}]}]}})",
        R"({"version":"0.2.5.0","widgetTree":)" + deep + "}",
        R"({"version":"0.2.4.0","widgetTree":)" + deep + "}",
    };
    int index = 0;
    for (const std::string& text : cases) {
        const std::string name = "hostile" + std::to_string(index++) + ".json";
        writeScratch(name, std::vector<uint8_t>(text.begin(), text.end()));
        ui::Widget* root = gui()->loadWidgetFromJsonFile(name);
        JsonValue document;
        if (parseJson(text, &document)) {
            const std::vector<uint8_t> bytes = binaryjson::write(document, index % 2 == 0);
            writeScratch(name + ".bjson", bytes);
            gui()->loadWidgetFromBinaryFile(name + ".bjson");
        }
        if (const Vector<ActionObject*>* list = ActionManagerEx::getInstance()->getActionList(name))
            for (ActionObject* action : *list) {
                action->play();
                for (float t : {0.0f, 0.3f, 1.0f, 1e9f}) action->updateToFrameByTime(t);
            }
        for (int frame = 0; frame < 10; ++frame) director->getScheduler()->update(1.0f / 60.0f);
        (void)root;
    }
    // A tree deeper than any JSON text may nest, in the binary form: built down to the depth limit.
    JsonValue tree(JsonValue::Type::OBJECT);
    for (int i = 0; i < 3000; ++i) {
        JsonValue node(JsonValue::Type::OBJECT);
        node.mutableMembers().push_back({"classname", JsonValue::string("Panel")});
        node.mutableMembers().push_back({"options", JsonValue(JsonValue::Type::OBJECT)});
        JsonValue children(JsonValue::Type::ARRAY);
        if (i) children.mutableItems().push_back(std::move(tree));
        node.mutableMembers().push_back({"children", std::move(children)});
        tree = std::move(node);
    }
    JsonValue file(JsonValue::Type::OBJECT);
    file.mutableMembers().push_back({"version", JsonValue::string("1.0.0.0")});
    file.mutableMembers().push_back({"widgetTree", std::move(tree)});
    writeScratch("deep.bjson", binaryjson::write(file, true));
    ui::Widget* deepest = gui()->loadWidgetFromBinaryFile("deep.bjson");
    ASSERT_NE(deepest, nullptr);
    int levels = 0;
    for (Node* n = deepest; n && !n->getChildren().empty(); n = n->getChildren().at(0)) ++levels;
    EXPECT_EQ(levels, kMaxWidgetDepth);

    ui::Widget* deepRoot = gui()->loadWidgetFromJsonFile("hostile7.json");
    ASSERT_NE(deepRoot, nullptr);
    int depth = 0;
    for (Node* n = deepRoot; n && !n->getChildren().empty(); n = n->getChildren().at(0)) ++depth;
    EXPECT_EQ(depth, 150);
}

} // namespace old_ui_test
