// A UI screen written as editor XML (every widget kind), converted and loaded as the binary path loads a
// file, drawn offscreen against its golden; its node tree checked class by class.
#include <gtest/gtest.h>

#include "Localization_generated.h"
#include "editor-support/WidgetReaderSupport.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "scene/graph/Scene.h"
#include "scene/text/Label.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ListView.h"
#include "widgets/LoadingBar.h"
#include "widgets/PageView.h"
#include "widgets/Slider.h"
#include "widgets/TabControl.h"
#include "widgets/Text.h"
#include "widgets/TextField.h"

using namespace talvik2d;

namespace {

class UiScreenTest : public editortest::WidgetReaderTest {
protected:
    void SetUp() override {
        editortest::WidgetReaderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        flatbuffers::FlatBufferBuilder b;
        std::vector<flatbuffers::Offset<sceneexport::LocalizationEntry>> rows = {
            sceneexport::CreateLocalizationEntry(b, b.CreateString("menu.go"), b.CreateString("Go"))};
        b.Finish(sceneexport::CreateLocalizationFile(b, b.CreateVector(rows)));
        ASSERT_TRUE(talvikstudio::BinLocalizationManager::getInstance()->loadLocalizationData(b.GetBufferPointer(),
                                                                                              b.GetSize()));
    }
    void TearDown() override {
        talvikstudio::BinLocalizationManager::getInstance()->loadLocalizationData(nullptr, 0);
        editortest::WidgetReaderTest::TearDown();
    }
};

struct Expected {
    const char* name;
    const char* description;
    Vec2 position;
    Size size;
};

TEST_F(UiScreenTest, LoadsAsANodeTreeAndDrawsAsItsGolden) {
    const std::string file = exportFixture("ui_screen");
    Node* root = ZXLoader::createNode(file);
    ASSERT_NE(root, nullptr);
    auto* screen = editortest::childAs<ui::Layout>(root, "screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getContentSize(), Size(96, 96));
    EXPECT_EQ(screen->getBackGroundImageTextureSize(), Size(90, 60));
    EXPECT_EQ(screen->getBackGroundColor(), Rgb8Color(40, 40, 70));

    const Expected expected[] = {
        {"go", "Button", {4, 76}, {40, 16}},      {"check", "CheckBox", {52, 76}, {40, 40}},
        {"volume", "Slider", {4, 64}, {200, 20}}, {"progress", "LoadingBar", {52, 64}, {200, 20}},
        {"title", "Label", {4, 50}, {0, 0}},      {"nameField", "TextField", {52, 50}, {40, 12}},
        {"list", "ListView", {4, 24}, {40, 22}},  {"pages", "PageView", {52, 24}, {40, 22}},
        {"tabs", "TabControl", {4, 1}, {88, 20}},
    };
    ASSERT_EQ(screen->getChildrenCount(), std::size(expected));
    for (const Expected& e : expected) {
        Node* node = screen->getChildByName(e.name);
        ASSERT_NE(node, nullptr) << e.name;
        auto* widget = dynamic_cast<ui::Widget*>(node);
        ASSERT_NE(widget, nullptr) << e.name;
        EXPECT_EQ(widget->getDescription(), e.description) << e.name;
        EXPECT_EQ(node->getPosition(), e.position) << e.name;
        if (e.size.width > 0) {
            EXPECT_EQ(node->getContentSize(), e.size) << e.name;
        }
    }

    auto* go = editortest::childAs<ui::Button>(screen, "go");
    EXPECT_EQ(go->getTitleText(), "Go"); // the localized title
    EXPECT_EQ(go->getTitleColor(), Rgb8Color(255, 255, 0));
    EXPECT_EQ(go->getTitleRenderer()->getLabelEffectType(), LabelEffectType::OUTLINE);
    EXPECT_TRUE(go->isScale9Enabled());
    EXPECT_EQ(go->getCallbackName(), "onGo");
    EXPECT_TRUE(editortest::childAs<ui::CheckBox>(screen, "check")->isSelected());
    EXPECT_EQ(editortest::childAs<ui::Slider>(screen, "volume")->getPercent(), 30);
    EXPECT_FLOAT_EQ(editortest::childAs<ui::LoadingBar>(screen, "progress")->getPercent(), 80.0f);
    auto* title = editortest::childAs<ui::Text>(screen, "title");
    EXPECT_EQ(title->getString(), "Hi");
    EXPECT_TRUE(title->isShadowEnabled());
    EXPECT_EQ(editortest::childAs<ui::TextField>(screen, "nameField")->getPlaceHolder(), "name");
    auto* list = editortest::childAs<ui::ListView>(screen, "list");
    ASSERT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getItems().at(2)->getName(), "item3");
    auto* pages = editortest::childAs<ui::PageView>(screen, "pages");
    ASSERT_EQ(pages->getItems().size(), 2u);
    EXPECT_EQ(pages->getItems().at(0)->getName(), "page1");
    auto* tabs = editortest::childAs<ui::TabControl>(screen, "tabs");
    ASSERT_EQ(tabs->getTabCount(), 2u);
    EXPECT_EQ(tabs->getTabHeader(1)->getTitleText(), "B");
    EXPECT_EQ(tabs->getTabContainer(1)->getName(), "body2");
    EXPECT_EQ(tabs->getSelectedTabIndex(), 0);

    Scene* scene = Scene::create();
    scene->addChild(root);
    for (int frame = 0; frame < 3; ++frame) drawFrame(frame == 0 ? scene : nullptr);
    // Panel colour and image, the nine-slice button with its yellow outlined title, the check box, slider
    // and 80 % bar, the shadowed text, the field's placeholder, three list items, the first page and the
    // tab strip with the first tab's body.
    EXPECT_TRUE(testkit::matchesGoldenImage("editor_ui_screen_96x96", readFrame(), 2, 0.002));
}

} // namespace
