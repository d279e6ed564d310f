// Each widget reader in its three forms: old UI JSON, binary JSON and the binary export built from the
// editor's XML; the defaults that differ between the forms and the order of each reader's steps.
#include <gtest/gtest.h>

#include "editor-support/WidgetReaderSupport.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "editor-support/scene-editor/widget-readers/ButtonReader.h"
#include "editor-support/scene-editor/widget-readers/CheckBoxReader.h"
#include "editor-support/scene-editor/widget-readers/ImageViewReader.h"
#include "editor-support/scene-editor/widget-readers/LayoutReader.h"
#include "editor-support/scene-editor/widget-readers/ListViewReader.h"
#include "editor-support/scene-editor/widget-readers/LoadingBarReader.h"
#include "editor-support/scene-editor/widget-readers/PageViewReader.h"
#include "editor-support/scene-editor/widget-readers/ScrollViewReader.h"
#include "editor-support/scene-editor/widget-readers/SliderReader.h"
#include "editor-support/scene-editor/widget-readers/TabControlReader.h"
#include "editor-support/scene-editor/widget-readers/TextAtlasReader.h"
#include "editor-support/scene-editor/widget-readers/TextBMFontReader.h"
#include "editor-support/scene-editor/widget-readers/TextFieldReader.h"
#include "editor-support/scene-editor/widget-readers/TextReader.h"
#include "runtime/Director.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasRegistry.h"
#include "scene/text/Label.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/ListView.h"
#include "widgets/LoadingBar.h"
#include "widgets/PageView.h"
#include "widgets/Slider.h"
#include "widgets/TabControl.h"
#include "widgets/Text.h"
#include "widgets/TextAtlas.h"
#include "widgets/TextBMFont.h"
#include "widgets/TextField.h"

using namespace talvik2d;
using namespace talvikstudio;
using editortest::BinaryJsonOptions;
using editortest::childAs;
using editortest::loadXml;
using editortest::parsedJson;

namespace {

class WidgetReaders : public editortest::WidgetReaderTest {};

// ---- buttons ----

TEST_F(WidgetReaders, ButtonJson) {
    ButtonReader* reader = ButtonReader::getInstance();
    ui::Button* plain = ui::Button::create();
    reader->applyJsonProperties(plain, parsedJson(R"({"width":30,"height":12})"));
    EXPECT_FLOAT_EQ(plain->getTitleFontSize(), 14.0f);
    EXPECT_EQ(plain->getTitleColor(), Rgb8Color(255, 255, 255));

    // Nine-slice on with one size member: the common size stays.
    ui::Button* half = ui::Button::create();
    reader->applyJsonProperties(half, parsedJson(R"({"width":30,"height":12,"scale9Enable":true,"scale9Width":80})"));
    EXPECT_EQ(half->getContentSize(), Size(30, 12));
    ui::Button* both = ui::Button::create();
    GUIReader::getInstance()->setFileDirectory(widgets);
    reader->applyJsonProperties(
        both,
        parsedJson(R"({"normalData":{"path":"button_normal.png"},"scale9Enable":true,"scale9Width":80,"scale9Height":40,
        "capInsetsX":1,"capInsetsY":2,"capInsetsWidth":3,"capInsetsHeight":4,"text":"Go"})"));
    EXPECT_EQ(both->getContentSize(), Size(80, 40));
    EXPECT_TRUE(both->getCapInsetsNormalRenderer().equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(both->getTitleText(), "Go");
}

TEST_F(WidgetReaders, ButtonBinaryJson) {
    ButtonReader* reader = ButtonReader::getInstance();
    ui::Button* button = ui::Button::create();
    button->setTitleFontSize(22);
    BinaryJsonOptions options(R"({"scale9Enable":1,"textColorR":300,"width":10,"height":10})");
    reader->applyBinaryJsonProperties(button, &options.loader, options.root);
    EXPECT_EQ(button->getTitleColor(), Rgb8Color(44, 255, 255));
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 22.0f); // no "fontSize": the button's own
    // The closing steps follow the pending ones: nine-slice without sizes ends at (0, 0).
    EXPECT_EQ(button->getContentSize(), Size(0, 0));
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(0, 0, 0, 0)));
}

TEST_F(WidgetReaders, ButtonExport) {
    BinLocalizationManager::getInstance()->loadLocalizationData(nullptr, 0);
    Node* root = loadXml(R"(
      <AbstractNodeData Name="plain" ctype="ButtonObjectData"><Size X="60" Y="20" />
        <NormalFileData Type="Normal" Path="button_normal.png" /></AbstractNodeData>
      <AbstractNodeData Name="dim" DisplayState="False" FontSize="0" ButtonText="title.key" IsLocalized="True"
          OutlineEnabled="True" ShadowEnabled="True" Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="3"
          Scale9Width="4" Scale9Height="5" ctype="ButtonObjectData">
        <Size X="70" Y="30" /><ShadowColor A="255" R="1" G="2" B="3" />
        <NormalFileData Type="Normal" Path="button_normal.png" /></AbstractNodeData>
      <AbstractNodeData Name="nosize" Scale9Enable="True" ctype="ButtonObjectData" />
      <AbstractNodeData Name="missing" ctype="ButtonObjectData"><Size X="5" Y="5" />
        <NormalFileData Type="Normal" Path="no-such.png" /></AbstractNodeData>)");
    ASSERT_NE(root, nullptr);
    auto* plain = childAs<ui::Button>(root, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getTitleFontSize(), 14.0f); // the converter's start value is stored
    EXPECT_TRUE(plain->isBright());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(plain->getContentSize(), Size(60, 20));
    EXPECT_EQ(plain->getNormalTextureSize(), Size(60, 30)) << "the normal image was loaded";

    auto* dim = childAs<ui::Button>(root, "dim");
    ASSERT_NE(dim, nullptr);
    EXPECT_FALSE(dim->isBright());
    EXPECT_FALSE(dim->isEnabled());
    EXPECT_FLOAT_EQ(dim->getTitleFontSize(), 0.0f);
    EXPECT_EQ(dim->getTitleText(), "title.key"); // a key the table lacks shows itself
    ASSERT_NE(dim->getTitleRenderer(), nullptr);
    EXPECT_EQ(dim->getTitleRenderer()->getLabelEffectType(), LabelEffectType::OUTLINE);
    EXPECT_EQ(dim->getTitleRenderer()->getOutlineSize(), 1);
    EXPECT_TRUE(dim->getTitleRenderer()->isShadowEnabled());
    EXPECT_TRUE(dim->getCapInsetsNormalRenderer().equals(Rect(2, 3, 4, 5)));
    EXPECT_EQ(dim->getContentSize(), Size(70, 30)) << "a nine-slice button takes its Size child";

    auto* nosize = childAs<ui::Button>(root, "nosize");
    ASSERT_NE(nosize, nullptr);
    EXPECT_EQ(nosize->getContentSize(), Size(0, 0));
    auto* missing = childAs<ui::Button>(root, "missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getNormalTextureSize(), Size(0, 0));
}

// ---- image views ----

TEST_F(WidgetReaders, ImageViewAllForms) {
    ImageViewReader* reader = ImageViewReader::getInstance();
    ui::ImageView* json = ui::ImageView::create();
    GUIReader::getInstance()->setFileDirectory(widgets);
    reader->applyJsonProperties(json, parsedJson(R"({"scale9Enable":true,"fileNameData":{"path":"image_64x32.png"}})"));
    EXPECT_TRUE(json->isScale9Enabled());
    EXPECT_EQ(json->getContentSize(), Size(80, 80));
    EXPECT_TRUE(json->getCapInsets().equals(Rect(0, 0, 1, 1)));
    ui::ImageView* off = ui::ImageView::create();
    off->setContentSize(Size(9, 9));
    reader->applyJsonProperties(off, parsedJson(R"({"width":9,"height":9})"));
    EXPECT_FALSE(off->isScale9Enabled());

    ui::ImageView* binary = ui::ImageView::create();
    BinaryJsonOptions word(R"({"scale9Enable":"true"})");
    reader->applyBinaryJsonProperties(binary, &word.loader, word.root);
    EXPECT_FALSE(binary->isScale9Enabled());
    BinaryJsonOptions on(R"({"scale9Enable":1,"scale9Width":50,"width":20,"height":10})");
    reader->applyBinaryJsonProperties(binary, &on.loader, on.root);
    EXPECT_TRUE(binary->getCapInsets().equals(Rect(0, 0, 0, 0)));
    EXPECT_EQ(binary->getContentSize(), Size(20, 10)) << "the pending size is applied last";

    Node* root = loadXml(R"(
      <AbstractNodeData Name="nine" Scale9Enable="True" Scale9OriginX="1" Scale9Width="2" ctype="ImageViewObjectData">
        <Size X="40" Y="30" /><FileData Type="Normal" Path="image_64x32.png" /></AbstractNodeData>
      <AbstractNodeData Name="flat" Scale9Enable="true" ctype="ImageViewObjectData">
        <Size X="40" Y="30" /><FileData Type="Normal" Path="image_64x32.png" /></AbstractNodeData>
      <AbstractNodeData Name="frame" ctype="ImageViewObjectData">
        <FileData Type="PlistSubImage" Path="not-in-cache.png" Plist="sheet.plist" /></AbstractNodeData>)");
    ASSERT_NE(root, nullptr);
    auto* nine = childAs<ui::ImageView>(root, "nine");
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isScale9Enabled());
    EXPECT_EQ(nine->getContentSize(), Size(40, 30));
    EXPECT_TRUE(nine->getCapInsets().equals(Rect(1, 0, 2, 0)));
    EXPECT_EQ(nine->getVirtualRendererSize(), Size(64, 32));
    auto* flat = childAs<ui::ImageView>(root, "flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->isScale9Enabled());
    EXPECT_EQ(flat->getContentSize(), Size(40, 30)); // the common size when nine-slice is off
    auto* frame = childAs<ui::ImageView>(root, "frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getVirtualRendererSize(), Size(0, 0));
}

// ---- check boxes, loading bars, sliders: the defaults that differ between the forms ----

TEST_F(WidgetReaders, CheckBoxSelectedAndDisplayStates) {
    CheckBoxReader* reader = CheckBoxReader::getInstance();
    Node* root = loadXml(R"(
      <AbstractNodeData Name="unchecked" ctype="CheckBoxObjectData" />
      <AbstractNodeData Name="checked" CheckedState="True" ctype="CheckBoxObjectData" />
      <AbstractNodeData Name="dark" DisplayState="false" CheckedState="true" ctype="CheckBoxObjectData" />)");
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        bool selected, bright;
    } cases[] = {{"unchecked", false, true}, {"checked", true, true}, {"dark", false, false}};
    for (const Case& c : cases) {
        auto* box = childAs<ui::CheckBox>(root, c.name);
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->isSelected(), c.selected) << c.name;
        EXPECT_EQ(box->isBright(), c.bright) << c.name;
        EXPECT_EQ(box->isEnabled(), c.bright) << c.name;
    }
    // The older forms never touch the selected, bright or enabled states.
    ui::CheckBox* json = ui::CheckBox::create();
    json->setSelected(true);
    json->setBright(false);
    reader->applyJsonProperties(json,
                                parsedJson(R"({"backGroundBoxData":{"path":"check_back.png","resourceType":0}})"));
    EXPECT_TRUE(json->isSelected());
    EXPECT_FALSE(json->isBright());
    ui::CheckBox* binary = ui::CheckBox::create();
    BinaryJsonOptions options(R"({"frontCrossData":{"path":"check_cross.png","plist":"","resourceType":0}})");
    GUIReader::getInstance()->setFileDirectory(widgets);
    reader->applyBinaryJsonProperties(binary, &options.loader, options.root);
    EXPECT_FALSE(binary->isSelected());
    EXPECT_TRUE(binary->isBright());
}

TEST_F(WidgetReaders, LoadingBarPercentDefaults) {
    Node* root = loadXml(R"(
      <AbstractNodeData Name="none" ctype="LoadingBarObjectData" />
      <AbstractNodeData Name="zero" ProgressInfo="0" ProgressType="Right_To_Left" ctype="LoadingBarObjectData" />
      <AbstractNodeData Name="left" ProgressInfo="35" ProgressType="Left_To_Right" ctype="LoadingBarObjectData" />)");
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        float percent;
        ui::LoadingBar::Direction direction;
    } cases[] = {{"none", 80, ui::LoadingBar::Direction::LEFT},
                 {"zero", 0, ui::LoadingBar::Direction::RIGHT},
                 {"left", 35, ui::LoadingBar::Direction::LEFT}};
    for (const Case& c : cases) {
        auto* bar = childAs<ui::LoadingBar>(root, c.name);
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_FLOAT_EQ(bar->getPercent(), c.percent) << c.name;
        EXPECT_EQ(bar->getDirection(), c.direction) << c.name;
    }
    LoadingBarReader* reader = LoadingBarReader::getInstance();
    ui::LoadingBar* json = ui::LoadingBar::create();
    reader->applyJsonProperties(json, parsedJson(R"({"scale9Enable":false,"capInsetsX":5,"width":40,"height":8})"));
    EXPECT_FLOAT_EQ(json->getPercent(), 100.0f);
    EXPECT_EQ(json->getCustomSize(), Size(40, 8)); // set again, whatever the bar shows
    EXPECT_TRUE(json->getCapInsets().equals(Rect(0, 0, 0, 0)));
    ui::LoadingBar* binary = ui::LoadingBar::create();
    binary->setPercent(42.7f);
    BinaryJsonOptions keep(R"({"direction":1})");
    reader->applyBinaryJsonProperties(binary, &keep.loader, keep.root);
    EXPECT_FLOAT_EQ(binary->getPercent(), 42.0f); // the bar's own, cut to an integer
    EXPECT_EQ(binary->getDirection(), ui::LoadingBar::Direction::RIGHT);
    BinaryJsonOptions fraction(R"({"percent":"55.9"})");
    reader->applyBinaryJsonProperties(binary, &fraction.loader, fraction.root);
    EXPECT_FLOAT_EQ(binary->getPercent(), 55.0f);
}

TEST_F(WidgetReaders, SliderPercentDefaults) {
    Node* root = loadXml(R"(
      <AbstractNodeData Name="none" ctype="SliderObjectData" />
      <AbstractNodeData Name="half" PercentInfo="50" ctype="SliderObjectData" />
      <AbstractNodeData Name="dark" PercentInfo="70" DisplayState="True " ctype="SliderObjectData" />)");
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        int percent;
        bool enabled;
    } cases[] = {{"none", 0, true}, {"half", 50, true}, {"dark", 70, false}};
    for (const Case& c : cases) {
        auto* slider = childAs<ui::Slider>(root, c.name);
        ASSERT_NE(slider, nullptr) << c.name;
        EXPECT_EQ(slider->getPercent(), c.percent) << c.name;
        EXPECT_EQ(slider->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(slider->isBright(), c.enabled) << c.name;
    }
    SliderReader* reader = SliderReader::getInstance();
    ui::Slider* json = ui::Slider::create();
    json->setPercent(30);
    reader->applyJsonProperties(json, parsedJson("{}"));
    EXPECT_EQ(json->getPercent(), 0);
    ui::Slider* binary = ui::Slider::create();
    binary->setPercent(30);
    BinaryJsonOptions keep(R"({"scale9Enable":1,"length":120,"width":90,"height":14})");
    reader->applyBinaryJsonProperties(binary, &keep.loader, keep.root);
    EXPECT_EQ(binary->getPercent(), 30);
    EXPECT_EQ(binary->getContentSize(), Size(90, 14)) << "the pending size wins over the length";
}

// ---- texts ----

TEST_F(WidgetReaders, TextAllForms) {
    TextReader* reader = TextReader::getInstance();
    ui::Text* json = ui::Text::create();
    reader->applyJsonProperties(json, parsedJson(R"({"areaWidth":100})"));
    EXPECT_EQ(json->getString(), "Text Label");
    EXPECT_FLOAT_EQ(json->getFontSize(), 20.0f);
    EXPECT_EQ(json->getTextAreaSize(), Size(0, 0)); // one area member alone is not used

    ui::Text* binary = ui::Text::create();
    BinaryJsonOptions options(R"({"areaHeight":30,"areaWidth":70,"touchScaleEnable":"true","text":"b"})");
    reader->applyBinaryJsonProperties(binary, &options.loader, options.root);
    EXPECT_EQ(binary->getTextAreaSize(), Size(70, 30));
    EXPECT_FALSE(binary->isTouchScaleChangeEnabled());

    Node* root = loadXml(R"(
      <AbstractNodeData Name="defaults" ctype="TextObjectData" />
      <AbstractNodeData Name="red" LabelText="hi" FontSize="12" HorizontalAlignmentType="HT_Right"
          VerticalAlignmentType="VT_Middle" AreaWidth="100" IsCustomSize="True" OutlineEnabled="True"
          TouchScaleChangeAble="true" ctype="TextObjectData">
        <Size X="50" Y="20" /><CColor A="255" R="255" G="0" B="0" /><OutlineColor A="255" R="300" G="0" B="0" />
      </AbstractNodeData>)");
    ASSERT_NE(root, nullptr);
    auto* defaults = childAs<ui::Text>(root, "defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getString(), "Text Label");
    EXPECT_FLOAT_EQ(defaults->getFontSize(), 20.0f);
    EXPECT_TRUE(defaults->isIgnoreContentAdaptWithSize());
    auto* red = childAs<ui::Text>(root, "red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getColor(), Rgb8Color(255, 255, 255)) << "the node stays white";
    EXPECT_EQ(red->getTextColor(), Rgba8Color(255, 0, 0, 255)) << "the glyphs take the colour";
    EXPECT_EQ(red->getTextAreaSize(), Size(100, 0));
    EXPECT_FALSE(red->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(red->getContentSize(), Size(50, 20));
    EXPECT_FALSE(red->isTouchScaleChangeEnabled());
    EXPECT_EQ(red->getOutlineSize(), 1);
}

TEST_F(WidgetReaders, TextAtlasAllForms) {
    TextAtlasReader* reader = TextAtlasReader::getInstance();
    GUIReader::getInstance()->setFileDirectory(widgets);
    ui::TextAtlas* json = ui::TextAtlas::create();
    reader->applyJsonProperties(json, parsedJson(R"({"charMapFileData":{"path":"digits.png","resourceType":0},
        "startCharMap":"0"})"));
    EXPECT_EQ(json->getString(), "12345678");
    ui::TextAtlas* cells = ui::TextAtlas::create();
    reader->applyJsonProperties(cells, parsedJson(R"({"charMapFileData":{"path":"digits.png","resourceType":0},
        "startCharMap":"0","stringValue":"123","itemHeight":16})"));
    EXPECT_EQ(cells->getVirtualRendererSize(), Size(3 * 24, 16)) << "JSON cells are 24 wide";

    ui::TextAtlas* binary = ui::TextAtlas::create();
    BinaryJsonOptions options(R"({"stringValue":"12","itemWidth":"10.9","itemHeight":16,"startCharMap":"0",
        "charMapFileData":{"path":"digits.png","plist":"","resourceType":0}})");
    reader->applyBinaryJsonProperties(binary, &options.loader, options.root);
    EXPECT_EQ(binary->getString(), "12");
    EXPECT_EQ(binary->getVirtualRendererSize(), Size(20, 16));

    Node* root = loadXml(R"(
      <AbstractNodeData Name="none" CharWidth="16px" ctype="TextAtlasObjectData" />
      <AbstractNodeData Name="digits" LabelText="345" CharWidth="10" CharHeight="16" StartChar="0"
          ctype="TextAtlasObjectData"><LabelAtlasFileImage_CNB Type="Normal" Path="digits.png" /></AbstractNodeData>)");
    ASSERT_NE(root, nullptr);
    auto* none = childAs<ui::TextAtlas>(root, "none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getString(), "") << "no image: no char map";
    auto* digits = childAs<ui::TextAtlas>(root, "digits");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getString(), "345");
    EXPECT_TRUE(digits->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(digits->getContentSize(), Size(30, 16));
}

TEST_F(WidgetReaders, BitmapFontChecksTheCacheWithoutHoldingIt) {
    const std::string font = widgets + "fixed_font.fnt";
    std::string xml;
    for (int i = 0; i < 3; ++i)
        xml += "<AbstractNodeData Name=\"f" + std::to_string(i) +
               "\" LabelText=\"AB\" ctype=\"TextBMFontObjectData\">"
               "<LabelBMFontFile_CNB Type=\"Normal\" Path=\"" +
               font + "\" /></AbstractNodeData>";
    xml += R"(<AbstractNodeData Name="nofont" ctype="TextBMFontObjectData" />
              <AbstractNodeData Name="notfnt" LabelText="x" ctype="TextBMFontObjectData">
                <LabelBMFontFile_CNB Type="Normal" Path="image_64x32.png" /></AbstractNodeData>)";
    Node* root = loadXml(xml);
    ASSERT_NE(root, nullptr);
    FontAtlas* atlas = FontAtlasRegistry::findCached(FontAtlasRegistry::keyForFNT(font, Vec2(0, 0)));
    ASSERT_NE(atlas, nullptr);
    // One reference per widget, none for the checks: the atlas goes with its last widget.
    EXPECT_EQ(atlas->getReferenceCount(), 3u);
    const size_t entries = FontAtlasRegistry::entryCount();
    ASSERT_NE(loadXml(xml), nullptr);
    EXPECT_EQ(FontAtlasRegistry::findCached(FontAtlasRegistry::keyForFNT(font, Vec2(0, 0))), atlas) << "built once";
    EXPECT_EQ(atlas->getReferenceCount(), 6u);
    EXPECT_EQ(FontAtlasRegistry::entryCount(), entries);
    auto* first = childAs<ui::TextBMFont>(root, "f0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getString(), "AB");
    EXPECT_GT(first->getVirtualRendererSize().width, 0);
    auto* nofont = childAs<ui::TextBMFont>(root, "nofont");
    ASSERT_NE(nofont, nullptr);
    EXPECT_EQ(nofont->getString(), "Fnt Text Label");
    auto* notfnt = childAs<ui::TextBMFont>(root, "notfnt");
    ASSERT_NE(notfnt, nullptr);
    EXPECT_EQ(notfnt->getString(), "x");

    ui::TextBMFont* json = ui::TextBMFont::create();
    TextBMFontReader::getInstance()->applyJsonProperties(
        json, parsedJson(R"({"fileNameData":{"path":"x.fnt","resourceType":1}})"));
    EXPECT_EQ(json->getString(), "Text Label");
}

TEST_F(WidgetReaders, TextFieldAllForms) {
    TextFieldReader* reader = TextFieldReader::getInstance();
    ui::TextField* json = ui::TextField::create();
    reader->applyJsonProperties(json, parsedJson(R"({"touchSizeWidth":40,"passwordStyleText":"#"})"));
    EXPECT_EQ(json->getString(), "Text Tield");
    EXPECT_EQ(json->getTouchSize(), Size(0, 0));
    EXPECT_FALSE(json->isPasswordEnabled());

    // "maxLength" before its switch: the limit is set, an earlier text stays whole until set again.
    ui::TextField* binary = ui::TextField::create();
    BinaryJsonOptions options(R"({"text":"abcdef","maxLength":3,"maxLengthEnable":1})");
    reader->applyBinaryJsonProperties(binary, &options.loader, options.root);
    EXPECT_EQ(binary->getMaxLength(), 3);
    EXPECT_TRUE(binary->isMaxLengthEnabled());

    Node* root = loadXml(R"(
      <AbstractNodeData Name="defaults" PasswordEnable="true" ctype="TextFieldObjectData" />
      <AbstractNodeData Name="cut" LabelText="abcde" MaxLengthEnable="True" MaxLengthText="3" IsCustomSize="False"
          ctype="TextFieldObjectData"><Size X="80" Y="20" /></AbstractNodeData>)");
    ASSERT_NE(root, nullptr);
    auto* defaults = childAs<ui::TextField>(root, "defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getPlaceHolder(), "Text Field");
    EXPECT_EQ(defaults->getString(), "");
    EXPECT_EQ(defaults->getFontSize(), 20);
    EXPECT_FALSE(defaults->isPasswordEnabled());
    auto* cut = childAs<ui::TextField>(root, "cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getString(), "abc");
    EXPECT_FALSE(cut->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(cut->getContentSize(), Size(80, 20));
}

// ---- panels and the views built on them ----

TEST_F(WidgetReaders, PanelJsonColourDefaultsByKind) {
    struct Case {
        ui::Layout* layout;
        WidgetReaderProtocol* reader;
        Rgb8Color solid, end;
    } cases[] = {
        {ui::Layout::create(), LayoutReader::getInstance(), {150, 200, 255}, {150, 200, 255}},
        {ui::ScrollView::create(), ScrollViewReader::getInstance(), {255, 150, 100}, {255, 150, 100}},
        {ui::ListView::create(), ListViewReader::getInstance(), {150, 150, 255}, {150, 150, 255}},
        {ui::PageView::create(), PageViewReader::getInstance(), {150, 150, 100}, {255, 150, 100}},
    };
    for (const Case& c : cases) {
        c.layout->setLayoutType(ui::Layout::Type::HORIZONTAL);
        c.reader->applyJsonProperties(c.layout, parsedJson("{}"));
        SCOPED_TRACE(c.layout->getDescription());
        EXPECT_EQ(c.layout->getBackGroundColor(), c.solid);
        EXPECT_EQ(c.layout->getBackGroundStartColor(), Rgb8Color(255, 255, 255));
        EXPECT_EQ(c.layout->getBackGroundEndColor(), c.end);
        EXPECT_EQ(c.layout->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(c.layout->getBackGroundColorOpacity(), 100);
        EXPECT_EQ(c.layout->getBackGroundColorVector(), Vec2(0, -0.5f));
        EXPECT_EQ(c.layout->getContentSize(), Size(0, 0));
        EXPECT_EQ(c.layout->getLayoutType(), ui::Layout::Type::HORIZONTAL); // left alone without the member
    }
    ui::Layout* screen = ui::Layout::create();
    LayoutReader::getInstance()->applyJsonProperties(screen,
                                                     parsedJson(R"({"adaptScreen":true,"width":5,"height":5})"));
    EXPECT_EQ(screen->getContentSize(), Director::getInstance()->getWinSize());
}

TEST_F(WidgetReaders, PanelBinaryJsonClosingSteps) {
    LayoutReader* reader = LayoutReader::getInstance();
    ui::Layout* layout = ui::Layout::create();
    layout->setLayoutType(ui::Layout::Type::VERTICAL);
    layout->setBackGroundColorOpacity(77);
    layout->setBackGroundColorType(ui::Layout::BackGroundColorType::GRADIENT);
    BinaryJsonOptions options(R"({"backGroundScale9Enable":1,"colorR":10,"opacity":300})");
    reader->applyBinaryJsonProperties(layout, &options.loader, options.root);
    EXPECT_EQ(layout->getLayoutType(), ui::Layout::Type::ABSOLUTE) << "set even without the key";
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 77);
    EXPECT_EQ(layout->getBackGroundColorType(), ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_TRUE(layout->getBackGroundImageCapInsets().equals(Rect(0, 0, 0, 0)));
    EXPECT_EQ(layout->getBackGroundImageColor(), Rgb8Color(10, 255, 255));
    EXPECT_EQ(layout->getBackGroundImageOpacity(), 44);
}

TEST_F(WidgetReaders, PanelAndViewsExport) {
    Node* root = loadXml(R"(
      <AbstractNodeData Name="panel" BackColorAlpha="300" ComboBoxIndex="2" ClipAble="True" ctype="PanelObjectData">
        <Size X="40" Y="30" /><SingleColor A="9" R="1" G="2" B="3" /><FirstColor R="4" G="5" B="6" />
        <EndColor R="7" G="8" B="9" /><ColorVector ScaleX="1" ScaleY="0" />
        <FileData Type="Normal" Path="no-such.png" /></AbstractNodeData>
      <AbstractNodeData Name="nine" Scale9Enable="True" Scale9OriginX="2" ctype="PanelObjectData">
        <Size X="40" Y="30" /><FileData Type="Normal" Path="nine_cells.png" /></AbstractNodeData>
      <AbstractNodeData Name="scroll" ScrollDirectionType="Sideways" BarEnabled="False" ctype="ScrollViewObjectData">
        <Size X="40" Y="30" /></AbstractNodeData>
      <AbstractNodeData Name="scrollv" ScrollDirectionType="Vertical" IsBounceEnabled="True" ctype="ScrollViewObjectData">
        <Size X="40" Y="30" /><InnerNodeSize Width="40" Height="90" /></AbstractNodeData>
      <AbstractNodeData Name="listh" VerticalType="Align_Bottom" ItemMargin="12.5" ctype="ListViewObjectData">
        <Size X="40" Y="30" /></AbstractNodeData>
      <AbstractNodeData Name="listv" DirectionType="Vertical" ctype="ListViewObjectData"><Size X="40" Y="30" />
        </AbstractNodeData>
      <AbstractNodeData Name="pages" ctype="PageViewObjectData"><Size X="40" Y="30" /><SingleColor R="1" G="2" B="3" />
        </AbstractNodeData>)");
    ASSERT_NE(root, nullptr);
    auto* panel = childAs<ui::Layout>(root, "panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 44);
    EXPECT_EQ(panel->getBackGroundColorType(), ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_TRUE(panel->isClippingEnabled());
    EXPECT_EQ(panel->getBackGroundColor(), Rgb8Color(1, 2, 3));
    EXPECT_EQ(panel->getBackGroundStartColor(), Rgb8Color(4, 5, 6));
    EXPECT_EQ(panel->getBackGroundEndColor(), Rgb8Color(7, 8, 9));
    EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(1, 0));
    EXPECT_EQ(panel->getBackGroundImageTextureSize(), Size(0, 0));
    EXPECT_EQ(panel->getContentSize(), Size(40, 30));
    auto* nine = childAs<ui::Layout>(root, "nine");
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isBackGroundImageScale9Enabled());
    EXPECT_EQ(nine->getBackGroundImageTextureSize(), Size(90, 60));
    EXPECT_TRUE(nine->getBackGroundImageCapInsets().equals(Rect(2, 0, 0, 0)));
    EXPECT_EQ(nine->getContentSize(), Size(40, 30)) << "the nine-slice size";

    auto* scroll = childAs<ui::ScrollView>(root, "scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getDirection(), ui::ScrollView::Direction::NONE);
    EXPECT_FALSE(scroll->isScrollBarEnabled());
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(200, 300));
    auto* scrollv = childAs<ui::ScrollView>(root, "scrollv");
    ASSERT_NE(scrollv, nullptr);
    EXPECT_EQ(scrollv->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(scrollv->isBounceEnabled());
    EXPECT_TRUE(scrollv->isScrollBarAutoHideEnabled());
    EXPECT_FLOAT_EQ(scrollv->getScrollBarAutoHideTime(), 0.2f);
    EXPECT_EQ(scrollv->getInnerContainerSize(), Size(40, 90));

    auto* listh = childAs<ui::ListView>(root, "listh");
    ASSERT_NE(listh, nullptr);
    EXPECT_EQ(listh->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(listh->getGravity(), ui::ListView::Gravity::BOTTOM);
    EXPECT_FLOAT_EQ(listh->getItemsMargin(), 12.0f);
    auto* listv = childAs<ui::ListView>(root, "listv");
    ASSERT_NE(listv, nullptr);
    EXPECT_EQ(listv->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_EQ(listv->getGravity(), ui::ListView::Gravity::LEFT);
    auto* pages = childAs<ui::PageView>(root, "pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getBackGroundColor(), Rgb8Color(1, 2, 3));
    EXPECT_EQ(pages->getContentSize(), Size(40, 30));
}

TEST_F(WidgetReaders, ScrollAndListJsonDirections) {
    ui::ScrollView* scroll = ui::ScrollView::create();
    ScrollViewReader::getInstance()->applyJsonProperties(scroll, parsedJson(R"({"direction":2.7})"));
    EXPECT_EQ(scroll->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(200, 200));
    ui::ListView* list = ui::ListView::create();
    ListViewReader::getInstance()->applyJsonProperties(list, parsedJson("{}"));
    EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getGravity(), ui::ListView::Gravity::TOP);
    ui::ListView* binary = ui::ListView::create();
    binary->setGravity(ui::ListView::Gravity::RIGHT);
    BinaryJsonOptions options(R"({"itemMargin":"4.5"})");
    ListViewReader::getInstance()->applyBinaryJsonProperties(binary, &options.loader, options.root);
    EXPECT_EQ(binary->getGravity(), ui::ListView::Gravity::RIGHT);
    EXPECT_FLOAT_EQ(binary->getItemsMargin(), 4.5f);
}

// ---- tab controls ----

TEST_F(WidgetReaders, TabControlExport) {
    Node* root = loadXml(R"(
      <AbstractNodeData Name="tabs" ctype="TabControlObjectData"><Size X="80" Y="60" /><Children>
        <AbstractNodeData Name="t1" ctype="TabItemObjectData">
          <Header Name="h1" TitleText="One" ctype="TabHeaderObjectData"><TextColor R="10" G="20" B="30" /></Header>
          <Container Name="c1" ctype="PanelObjectData"><Size X="80" Y="40" /></Container>
          <Children><AbstractNodeData Name="a" ctype="TextObjectData" />
            <AbstractNodeData Name="b" ctype="ImageViewObjectData" /></Children>
        </AbstractNodeData>
        <AbstractNodeData Name="t2" ctype="TabItemObjectData">
          <Header Name="h2" TitleText="Two" FontSize="9" ctype="TabHeaderObjectData" />
          <Container Name="c2" ctype="ImageViewObjectData"><Size X="80" Y="40" /></Container>
        </AbstractNodeData>
        <AbstractNodeData Name="headless" ctype="TabItemObjectData">
          <Container Name="c3" ctype="PanelObjectData" /></AbstractNodeData>
        <AbstractNodeData Name="stop" ctype="PanelObjectData" />
        <AbstractNodeData Name="t4" ctype="TabItemObjectData">
          <Header Name="h4" ctype="TabHeaderObjectData" /><Container Name="c4" ctype="PanelObjectData" />
        </AbstractNodeData>
      </Children></AbstractNodeData>
      <AbstractNodeData Name="empty" HeaderPlace="SIDEWAYS" ctype="TabControlObjectData" />)");
    ASSERT_NE(root, nullptr);
    auto* tabs = childAs<ui::TabControl>(root, "tabs");
    ASSERT_NE(tabs, nullptr);
    // The tab without a header is left out; the walk stops at the panel, so the fourth never comes.
    ASSERT_EQ(tabs->getTabCount(), 2u);
    ui::TabHeader* first = tabs->getTabHeader(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTitleText(), "One");
    EXPECT_FLOAT_EQ(first->getTitleFontSize(), 12.0f);
    ui::Layout* container = tabs->getTabContainer(0);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getName(), "c1");
    ASSERT_EQ(container->getChildrenCount(), 2u);
    EXPECT_NE(container->getChildByName("a"), nullptr);
    EXPECT_NE(container->getChildByName("b"), nullptr);
    EXPECT_NE(dynamic_cast<ui::Layout*>(tabs->getTabContainer(1)), nullptr) << "every container is a panel";
    EXPECT_FLOAT_EQ(tabs->getTabHeader(1)->getTitleFontSize(), 9.0f);
    EXPECT_EQ(tabs->getContentSize(), Size(80, 60));

    auto* empty = childAs<ui::TabControl>(root, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTabCount(), 0u);
    EXPECT_FLOAT_EQ(empty->getHeaderWidth(), 50.0f);
    EXPECT_FLOAT_EQ(empty->getHeaderHeight(), 20.0f);
    EXPECT_TRUE(empty->isIgnoreHeadersTextureSize());
    EXPECT_EQ(TabItemReader::getInstance()->createNodeFromOptions(nullptr), nullptr);
}

TEST_F(WidgetReaders, TabControlOfAThousandTabs) {
    std::string tabs;
    for (int i = 0; i < 1000; ++i)
        tabs += "<AbstractNodeData ctype=\"TabItemObjectData\"><Header ctype=\"TabHeaderObjectData\" />"
                "<Container ctype=\"PanelObjectData\" /></AbstractNodeData>";
    Node* root = loadXml("<AbstractNodeData Name=\"tabs\" SelectedTabIndex=\"999\" ctype=\"TabControlObjectData\">"
                         "<Children>" +
                         tabs + "</Children></AbstractNodeData>");
    ASSERT_NE(root, nullptr);
    auto* control = childAs<ui::TabControl>(root, "tabs");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getTabCount(), 1000u);
    EXPECT_EQ(control->getSelectedTabIndex(), 999);
}

} // namespace
