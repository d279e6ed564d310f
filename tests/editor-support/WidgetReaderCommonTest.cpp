// What every widget shares, in the JSON, binary JSON and binary export forms; the two older forms read
// alike; the loader's attach rules for page and list views.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "editor-support/WidgetReaderSupport.h"
#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "editor-support/scene-editor/widget-readers/ButtonReader.h"
#include "editor-support/scene-editor/widget-readers/CheckBoxReader.h"
#include "editor-support/scene-editor/widget-readers/ImageViewReader.h"
#include "editor-support/scene-editor/widget-readers/LayoutReader.h"
#include "editor-support/scene-editor/widget-readers/ListViewReader.h"
#include "editor-support/scene-editor/widget-readers/LoadingBarReader.h"
#include "editor-support/scene-editor/widget-readers/PageViewReader.h"
#include "editor-support/scene-editor/widget-readers/ScrollViewReader.h"
#include "editor-support/scene-editor/widget-readers/SliderReader.h"
#include "editor-support/scene-editor/widget-readers/TextAtlasReader.h"
#include "editor-support/scene-editor/widget-readers/TextBMFontReader.h"
#include "editor-support/scene-editor/widget-readers/TextFieldReader.h"
#include "editor-support/scene-editor/widget-readers/TextReader.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "runtime/Director.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/LayoutParameter.h"
#include "widgets/ListView.h"
#include "widgets/LoadingBar.h"
#include "widgets/ObjectFactory.h"
#include "widgets/PageView.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/TextAtlas.h"
#include "widgets/TextBMFont.h"
#include "widgets/TextField.h"

using namespace talvik2d;
using namespace talvikstudio;
using editortest::BinaryJsonOptions;
using editortest::parsedJson;

namespace {

class WidgetCommon : public editortest::WidgetReaderTest {};

TEST_F(WidgetCommon, JsonDefaultsAndPartialKeys) {
    WidgetReader* reader = WidgetReader::getInstance();
    ui::Widget* widget = ui::Widget::create();
    widget->setAnchorPoint(Vec2(0.5f, 0.5f));
    widget->setScaleX(3);
    const JsonValue options = parsedJson(R"({"anchorPointX":0.2,"colorR":10,"opacity":300,"x":4,"y":5})");
    reader->applyJsonProperties(widget, options);
    reader->applyJsonColorProperties(widget, options);
    EXPECT_EQ(widget->getName(), "default");
    EXPECT_FLOAT_EQ(widget->getScaleX(), 1.0f); // absent "scaleX" is 1, not what the widget had
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.2f, 0.5f));
    EXPECT_EQ(widget->getColor(), Rgb8Color(10, 255, 255));
    EXPECT_EQ(widget->getOpacity(), 44); // 300 in its low 8 bits
    EXPECT_EQ(widget->getPosition(), Vec2(4, 5));

    ui::Widget* untouched = ui::Widget::create();
    untouched->setAnchorPoint(Vec2(0.5f, 0.5f));
    reader->applyJsonColorProperties(untouched, parsedJson("{}"));
    EXPECT_EQ(untouched->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(WidgetCommon, JsonLayoutParameterKinds) {
    WidgetReader* reader = WidgetReader::getInstance();
    ui::Widget* relative = ui::Widget::create();
    reader->applyJsonProperties(relative, parsedJson(R"({"layoutParameter":{"type":2,"relativeName":"a",
        "relativeToName":"b","align":3,"marginTop":5,"marginDown":7}})"));
    auto* parameter = dynamic_cast<ui::RelativeLayoutParameter*>(relative->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getRelativeName(), "a");
    EXPECT_EQ(parameter->getRelativeToWidgetName(), "b");
    EXPECT_TRUE(parameter->getMargin().equals(ui::Margin(0, 5, 0, 7)));

    ui::Widget* none = ui::Widget::create();
    reader->applyJsonProperties(none, parsedJson(R"({"layoutParameter":{"type":7,"marginTop":5}})"));
    EXPECT_EQ(none->getLayoutParameter(), nullptr);
}

TEST_F(WidgetCommon, BinaryJsonTextConversions) {
    WidgetReader* reader = WidgetReader::getInstance();
    struct Case {
        const char* text;
        int asInt;
        bool asBool;
    } cases[] = {{"1", 1, true},
                 {"01", 1, true},
                 {"1.9", 1, true},
                 {"true", 0, false},
                 {"2", 2, false},
                 {"", 0, false},
                 {"99999999999", 2147483647, false},
                 {"-3x", -3, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(reader->intFromText(c.text), c.asInt) << c.text;
        EXPECT_EQ(reader->boolFromText(c.text), c.asBool) << c.text;
    }
    EXPECT_FLOAT_EQ(reader->floatFromText("2.5abc"), 2.5f);

    ui::Widget* widget = ui::Widget::create();
    BinaryJsonOptions word(R"({"touchAble":"true","name":""})");
    reader->applyBinaryJsonProperties(widget, &word.loader, word.root);
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_EQ(widget->getName(), "default");
    BinaryJsonOptions one(R"({"touchAble":"1","scaleY":2})");
    widget->setScaleX(3);
    reader->applyBinaryJsonProperties(widget, &one.loader, one.root);
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_FLOAT_EQ(widget->getScaleX(), 3.0f); // absent in binary JSON: left as it was
    EXPECT_FLOAT_EQ(widget->getScaleY(), 2.0f);
}

TEST_F(WidgetCommon, BinaryJsonLayoutParameterNeedsAType) {
    WidgetReader* reader = WidgetReader::getInstance();
    ui::Widget* typed = ui::Widget::create();
    BinaryJsonOptions withType(R"({"layoutParameter":{"type":2,"marginTop":5}})");
    reader->applyBinaryJsonProperties(typed, &withType.loader, withType.root);
    auto* relative = dynamic_cast<ui::RelativeLayoutParameter*>(typed->getLayoutParameter());
    ASSERT_NE(relative, nullptr);
    EXPECT_TRUE(relative->getMargin().equals(ui::Margin(0, 5, 0, 0)));

    ui::Widget* untyped = ui::Widget::create();
    BinaryJsonOptions withoutType(R"({"layoutParameter":{"marginTop":5}})");
    reader->applyBinaryJsonProperties(untyped, &withoutType.loader, withoutType.root);
    EXPECT_EQ(untyped->getLayoutParameter(), nullptr);
}

// Each widget starts from its own size: an earlier widget's size or adapt-screen flag must not carry over.
TEST_F(WidgetCommon, BinaryJsonPendingStateStartsFromEachWidget) {
    LayoutReader* reader = LayoutReader::getInstance();
    ui::Layout* first = ui::Layout::create();
    BinaryJsonOptions sized(R"({"width":40,"height":30,"adaptScreen":1})");
    reader->applyBinaryJsonProperties(first, &sized.loader, sized.root);
    EXPECT_EQ(first->getContentSize(), Director::getInstance()->getWinSize());

    ui::Layout* second = ui::Layout::create();
    second->setContentSize(Size(12, 8));
    BinaryJsonOptions plain(R"({"name":"second"})");
    reader->applyBinaryJsonProperties(second, &plain.loader, plain.root);
    EXPECT_EQ(second->getContentSize(), Size(12, 8));
    EXPECT_FALSE(reader->pendingAdaptScreen);
}

TEST_F(WidgetCommon, BinaryJsonResourceNodesByPosition) {
    WidgetReader* reader = WidgetReader::getInstance();
    GUIReader::getInstance()->setFileDirectory("ui/");
    struct Case {
        const char* node;
        int type;
        const char* path;
    } cases[] = {
        {R"({"r":{"path":"ab","plist":"","resourceType":0}})", 0, ""},        // shorter than 3: no name
        {R"({"r":{"path":"abc","plist":"","resourceType":0}})", 0, "ui/abc"}, // a file beside the UI file
        {R"({"r":{"path":"abc","plist":"s.plist","resourceType":1}})", 1, "abc"},
        {R"({"r":{"path":"abc","plist":"","resourceType":4}})", 4, ""},
        {R"({"r":{"path":"abc"}})", 0, "ui/abc"}, // no third child: type 0
        {R"({"r":{}})", 0, ""},
        {R"({"r":7})", 0, ""}, // a text where a node is expected
    };
    for (const Case& c : cases) {
        BinaryJsonOptions options(c.node);
        const BinaryJsonNode* node = BinaryJsonNode::getChild(options.root, 0, &options.loader);
        std::string name;
        EXPECT_EQ(reader->binaryJsonResource(&options.loader, node, &name), c.type) << c.node;
        EXPECT_EQ(name, c.path) << c.node;
    }
}

TEST_F(WidgetCommon, ExportAppliesEveryCommonField) {
    Node* root = editortest::loadXml(
        R"(<AbstractNodeData Name="w" ActionTag="7" Tag="3" FlipX="true" FlipY="True" TouchEnable="True" Alpha="128"
             UserData="custom" CallBackType="Click" CallBackName="onGo" ZOrder="2" ctype="ImageViewObjectData">
             <Size X="20" Y="10" /><Position X="5" Y="6" /><AnchorPoint ScaleX="0.25" ScaleY="0.75" />
             <CColor A="255" R="10" G="20" B="30" /></AbstractNodeData>
           <AbstractNodeData Name="bare" ctype="ImageViewObjectData" />)");
    ASSERT_NE(root, nullptr);
    auto* widget = editortest::childAs<ui::ImageView>(root, "w");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getTag(), 3);
    EXPECT_EQ(widget->getActionTag(), 7);
    EXPECT_FALSE(widget->isFlippedX()); // only "True" counts
    EXPECT_TRUE(widget->isFlippedY());
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_EQ(widget->getOpacity(), 128);
    EXPECT_EQ(widget->getColor(), Rgb8Color(10, 20, 30));
    EXPECT_EQ(widget->getLocalZOrder(), 2);
    EXPECT_EQ(widget->getPosition(), Vec2(5, 6));
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(widget->getContentSize(), Size(20, 10));
    EXPECT_EQ(widget->getCallbackType(), "Click");
    EXPECT_EQ(widget->getCallbackName(), "onGo");
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    auto* extension = dynamic_cast<ComExtensionData*>(widget->getComponent(ComExtensionData::COMPONENT_NAME));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "custom");
    EXPECT_EQ(extension->getActionTag(), 7);

    auto* bare = editortest::childAs<ui::ImageView>(root, "bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->isVisible());
    EXPECT_EQ(bare->getOpacity(), 255);
    EXPECT_FLOAT_EQ(bare->getScaleX(), 1.0f);
    EXPECT_EQ(bare->getAnchorPoint(), Vec2(0, 0));
    EXPECT_NE(bare->getComponent(ComExtensionData::COMPONENT_NAME), nullptr);
}

TEST_F(WidgetCommon, EveryReaderAndWidgetClassIsRegistered) {
    registerEditorTypes();
    ObjectFactory* factory = ObjectFactory::getInstance();
    const char* readers[] = {"WidgetReader",     "ButtonReader",    "ImageViewReader", "CheckBoxReader",
                             "LoadingBarReader", "SliderReader",    "TextReader",      "TextAtlasReader",
                             "TextBMFontReader", "TextFieldReader", "LayoutReader",    "ScrollViewReader",
                             "ListViewReader",   "PageViewReader",  "TabControlReader"};
    for (const char* name : readers) {
        Ref* object = factory->createByClassName(name);
        EXPECT_NE(dynamic_cast<NodeReaderProtocol*>(object), nullptr) << name;
        EXPECT_EQ(object, factory->createByClassName(name)) << name << " is one object";
    }
    EXPECT_NE(factory->createByClassName("ButtonReader"), factory->createByClassName("WidgetReader"));
    EXPECT_EQ(factory->createByClassName("TabHeaderReader"), nullptr);
    EXPECT_EQ(factory->createByClassName("TabItemReader"), nullptr);
    const char* widgets[] = {"Widget",   "Button",    "ImageView",  "CheckBox",  "LoadingBar", "Slider",
                             "Text",     "TextAtlas", "TextBMFont", "TextField", "Layout",     "ScrollView",
                             "ListView", "PageView",  "TabControl", "TabHeader"};
    for (const char* name : widgets)
        EXPECT_NE(dynamic_cast<ui::Widget*>(factory->createByClassName(name)), nullptr) << name;
}

// The same options object in JSON and in binary JSON gives the same widget.
TEST_F(WidgetCommon, JsonAndBinaryJsonAgree) {
    const std::string common = R"("name":"p","tag":4,"actiontag":9,"x":12,"y":7,"width":30,"height":20,
        "scaleX":1.5,"scaleY":0.5,"rotation":15,"visible":true,"ZOrder":3,"touchAble":true,"anchorPointX":0.3,
        "anchorPointY":0.6,"colorR":200,"colorG":100,"colorB":50,"opacity":180,"flipX":true)";
    struct Case {
        const char* kind;
        std::string own;
    } cases[] = {
        {"Widget", ""},
        {"Button", R"(,"scale9Enable":true,"capInsetsX":1,"capInsetsY":2,"capInsetsWidth":3,"capInsetsHeight":4,
            "scale9Width":50,"scale9Height":25,"text":"Go","textColorR":10,"textColorG":20,"textColorB":30,
            "fontSize":18,"fontName":"Serif","normalData":{"path":"button_normal.png","plist":"","resourceType":0})"},
        {"ImageView", R"(,"fileNameData":{"path":"image_64x32.png","plist":"","resourceType":0},"scale9Enable":true,
            "scale9Width":30,"scale9Height":20,"capInsetsX":2,"capInsetsY":2,"capInsetsWidth":4,"capInsetsHeight":4)"},
        {"CheckBox", R"(,"backGroundBoxData":{"path":"check_back.png","plist":"","resourceType":0},
            "frontCrossData":{"path":"check_cross.png","plist":"","resourceType":0})"},
        {"LoadingBar", R"(,"textureData":{"path":"bar_200x20.png","plist":"","resourceType":0},"direction":1,
            "percent":35)"},
        {"Slider", R"(,"barFileNameData":{"path":"bar_200x20.png","plist":"","resourceType":0},"percent":60)"},
        {"Text", R"(,"text":"hello","fontSize":16,"touchScaleEnable":true,"hAlignment":1,"vAlignment":2)"},
        {"TextAtlas", R"(,"stringValue":"123","itemWidth":10,"itemHeight":16,"startCharMap":"0",
            "charMapFileData":{"path":"digits.png","plist":"","resourceType":0})"},
        {"TextBMFont", R"(,"text":"fnt","fileNameData":{"path":"fixed_font.fnt","plist":"","resourceType":0})"},
        {"TextField", R"(,"placeHolder":"type","text":"abcdef","fontSize":15,"maxLengthEnable":true,"maxLength":4,
            "passwordEnable":true,"passwordStyleText":"#")"},
        {"Layout", R"(,"clipAble":true,"colorType":2,"bgColorR":1,"bgColorG":2,"bgColorB":3,"bgStartColorR":4,
            "bgStartColorG":5,"bgStartColorB":6,"bgEndColorR":7,"bgEndColorG":8,"bgEndColorB":9,"vectorX":0.5,
            "vectorY":0.25,"bgColorOpacity":90,"layoutType":1)"},
        {"ScrollView",
         R"(,"clipAble":false,"innerWidth":80,"innerHeight":90,"direction":2,"bounceEnable":true,"colorType":1,
            "bgColorOpacity":70,"vectorX":0,"vectorY":-0.5,"layoutType":0,"bgColorR":9,"bgColorG":9,"bgColorB":9,
            "bgStartColorR":1,"bgStartColorG":1,"bgStartColorB":1,"bgEndColorR":2,"bgEndColorG":2,"bgEndColorB":2)"},
        {"ListView",
         R"(,"clipAble":false,"innerWidth":80,"innerHeight":90,"direction":1,"gravity":2,"itemMargin":6,"colorType":1,
            "bgColorOpacity":70,"vectorY":-0.5,"layoutType":0,"bgColorR":9,"bgColorG":9,"bgColorB":9,
            "bgStartColorR":1,"bgStartColorG":1,"bgStartColorB":1,"bgEndColorR":2,"bgEndColorG":2,"bgEndColorB":2)"},
    };
    ObjectFactory* factory = ObjectFactory::getInstance();
    registerEditorTypes();
    GUIReader::getInstance()->setFileDirectory(widgets);
    for (const Case& c : cases) {
        const std::string text = "{" + common + c.own + "}";
        auto* reader = dynamic_cast<WidgetReaderProtocol*>(factory->createByClassName(std::string(c.kind) + "Reader"));
        ASSERT_NE(reader, nullptr) << c.kind;
        auto* fromJson = dynamic_cast<ui::Widget*>(factory->createByClassName(c.kind));
        auto* fromBinary = dynamic_cast<ui::Widget*>(factory->createByClassName(c.kind));
        ASSERT_TRUE(fromJson && fromBinary) << c.kind;
        reader->applyJsonProperties(fromJson, parsedJson(text));
        BinaryJsonOptions binary(text);
        reader->applyBinaryJsonProperties(fromBinary, &binary.loader, binary.root);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(fromJson->getName(), "p");
        EXPECT_EQ(fromBinary->getName(), fromJson->getName());
        EXPECT_EQ(fromBinary->getTag(), fromJson->getTag());
        EXPECT_EQ(fromBinary->getActionTag(), fromJson->getActionTag());
        EXPECT_EQ(fromBinary->getPosition(), fromJson->getPosition());
        // A widget that follows its renderer's size takes no size from the binary JSON form.
        if (!fromBinary->isIgnoreContentAdaptWithSize()) {
            EXPECT_EQ(fromBinary->getContentSize(), fromJson->getContentSize());
        }
        EXPECT_FLOAT_EQ(fromBinary->getScaleX(), fromJson->getScaleX());
        EXPECT_FLOAT_EQ(fromBinary->getScaleY(), fromJson->getScaleY());
        EXPECT_FLOAT_EQ(fromBinary->getRotation(), fromJson->getRotation());
        EXPECT_EQ(fromBinary->getLocalZOrder(), fromJson->getLocalZOrder());
        EXPECT_EQ(fromBinary->isTouchEnabled(), fromJson->isTouchEnabled());
        EXPECT_EQ(fromBinary->getAnchorPoint(), fromJson->getAnchorPoint());
        EXPECT_EQ(fromBinary->getColor(), fromJson->getColor());
        EXPECT_EQ(fromBinary->getOpacity(), fromJson->getOpacity());
        EXPECT_EQ(fromBinary->isFlippedX(), fromJson->isFlippedX());
        if (auto* a = dynamic_cast<ui::Button*>(fromJson)) {
            auto* b = dynamic_cast<ui::Button*>(fromBinary);
            EXPECT_EQ(b->getTitleText(), a->getTitleText());
            EXPECT_EQ(b->getTitleColor(), a->getTitleColor());
            EXPECT_FLOAT_EQ(b->getTitleFontSize(), a->getTitleFontSize());
            EXPECT_EQ(b->getCapInsetsNormalRenderer().equals(a->getCapInsetsNormalRenderer()), true);
        }
        if (auto* a = dynamic_cast<ui::ImageView*>(fromJson)) {
            auto* b = dynamic_cast<ui::ImageView*>(fromBinary);
            EXPECT_TRUE(b->getCapInsets().equals(a->getCapInsets()));
            EXPECT_EQ(b->getVirtualRendererSize(), a->getVirtualRendererSize());
        }
        if (auto* a = dynamic_cast<ui::LoadingBar*>(fromJson)) {
            auto* b = dynamic_cast<ui::LoadingBar*>(fromBinary);
            EXPECT_FLOAT_EQ(b->getPercent(), a->getPercent());
            EXPECT_EQ(b->getDirection(), a->getDirection());
        }
        if (auto* a = dynamic_cast<ui::Slider*>(fromJson)) {
            EXPECT_EQ(dynamic_cast<ui::Slider*>(fromBinary)->getPercent(), a->getPercent());
        }
        if (auto* a = dynamic_cast<ui::Text*>(fromJson)) {
            auto* b = dynamic_cast<ui::Text*>(fromBinary);
            EXPECT_EQ(b->getString(), a->getString());
            EXPECT_FLOAT_EQ(b->getFontSize(), a->getFontSize());
            EXPECT_EQ(b->isTouchScaleChangeEnabled(), a->isTouchScaleChangeEnabled());
        }
        if (auto* a = dynamic_cast<ui::TextAtlas*>(fromJson)) {
            EXPECT_EQ(dynamic_cast<ui::TextAtlas*>(fromBinary)->getString(), a->getString());
        }
        if (auto* a = dynamic_cast<ui::TextBMFont*>(fromJson)) {
            auto* b = dynamic_cast<ui::TextBMFont*>(fromBinary);
            EXPECT_EQ(b->getString(), a->getString());
            EXPECT_EQ(b->getVirtualRendererSize(), a->getVirtualRendererSize());
        }
        if (auto* a = dynamic_cast<ui::TextField*>(fromJson)) {
            auto* b = dynamic_cast<ui::TextField*>(fromBinary);
            EXPECT_EQ(b->getPlaceHolder(), a->getPlaceHolder());
            EXPECT_EQ(b->getMaxLength(), a->getMaxLength());
            EXPECT_EQ(b->isPasswordEnabled(), a->isPasswordEnabled());
            EXPECT_EQ(b->getPasswordStyleText(), a->getPasswordStyleText());
        }
        if (auto* a = dynamic_cast<ui::Layout*>(fromJson)) {
            auto* b = dynamic_cast<ui::Layout*>(fromBinary);
            EXPECT_EQ(b->isClippingEnabled(), a->isClippingEnabled());
            EXPECT_EQ(b->getBackGroundColorType(), a->getBackGroundColorType());
            EXPECT_EQ(b->getBackGroundColor(), a->getBackGroundColor());
            EXPECT_EQ(b->getBackGroundStartColor(), a->getBackGroundStartColor());
            EXPECT_EQ(b->getBackGroundEndColor(), a->getBackGroundEndColor());
            EXPECT_EQ(b->getBackGroundColorVector(), a->getBackGroundColorVector());
            EXPECT_EQ(b->getBackGroundColorOpacity(), a->getBackGroundColorOpacity());
            EXPECT_EQ(b->getLayoutType(), a->getLayoutType());
        }
        if (auto* a = dynamic_cast<ui::ScrollView*>(fromJson)) {
            auto* b = dynamic_cast<ui::ScrollView*>(fromBinary);
            EXPECT_EQ(b->getInnerContainerSize(), a->getInnerContainerSize());
            EXPECT_EQ(b->getDirection(), a->getDirection());
        }
        if (auto* a = dynamic_cast<ui::ListView*>(fromJson)) {
            auto* b = dynamic_cast<ui::ListView*>(fromBinary);
            EXPECT_EQ(b->getGravity(), a->getGravity());
            EXPECT_FLOAT_EQ(b->getItemsMargin(), a->getItemsMargin());
        }
    }
}

// Options are file content: wrong types, huge and negative numbers and missing files give widgets with
// defaults, never a crash.
TEST_F(WidgetCommon, HostileOptionsGiveDefaults) {
    const std::string hostile = R"({"name":7,"width":"wide","height":-1e30,"scaleX":"2","x":1e39,"tag":2147483648,
        "layoutParameter":[1,2],"normalData":5,"fileNameData":"file.png","textureData":{"path":7,"resourceType":"1"},
        "backGroundBoxData":null,"charMapFileData":[],"capInsetsX":-50,"capInsetsWidth":1e9,"scale9Enable":"yes",
        "percent":1e300,"maxLengthEnable":true,"maxLength":-1,"fontSize":-20,"itemWidth":-24,"direction":-7,
        "gravity":2147483647,"layoutType":-2,"colorType":99,"hAlignment":12,"innerWidth":-5,"text":{"a":1},
        "opacity":-1,"colorR":"red","visible":"no","ZOrder":1e10})";
    const std::string hostileTexts = R"({"name":"","width":"-1e30","height":"nan","x":"1e39","tag":"99999999999",
        "layoutParameter":"7","normalData":"abc","fileNameData":{},"textureData":{"a":{"b":{}}},"capInsetsX":"-50",
        "scale9Enable":"1","percent":"-2147483648","maxLength":"2147483648","fontSize":"-20","itemWidth":"-24",
        "itemHeight":"1e12","direction":"9","gravity":"-1","layoutType":"77","colorType":"-3","hAlignment":"5",
        "innerWidth":"-5","innerHeight":"inf","length":"-1e38","opacity":"-1","colorR":"-300","adaptScreen":"1"})";
    const char* kinds[] = {"Widget",    "Button",     "ImageView", "CheckBox", "LoadingBar", "Slider",   "Text",
                           "TextAtlas", "TextBMFont", "TextField", "Layout",   "ScrollView", "ListView", "PageView"};
    registerEditorTypes();
    ObjectFactory* factory = ObjectFactory::getInstance();
    const JsonValue options = parsedJson(hostile);
    BinaryJsonOptions binary(hostileTexts);
    for (const char* kind : kinds) {
        auto* reader = dynamic_cast<WidgetReaderProtocol*>(factory->createByClassName(std::string(kind) + "Reader"));
        ASSERT_NE(reader, nullptr) << kind;
        auto* fromJson = dynamic_cast<ui::Widget*>(factory->createByClassName(kind));
        reader->applyJsonProperties(fromJson, options);
        EXPECT_EQ(fromJson->getName(), "default") << kind;
        EXPECT_FLOAT_EQ(fromJson->getScaleX(), 1.0f) << kind;
        auto* fromBinary = dynamic_cast<ui::Widget*>(factory->createByClassName(kind));
        reader->applyBinaryJsonProperties(fromBinary, &binary.loader, binary.root);
        EXPECT_EQ(fromBinary->getName(), "default") << kind;
        EXPECT_EQ(fromBinary->getTag(), 2147483647) << kind;
        // A reader given a widget of another class leaves it alone.
        reader->applyJsonProperties(nullptr, options);
    }
    ui::TextField* field = ui::TextField::create();
    TextFieldReader::getInstance()->applyJsonProperties(field, options);
    EXPECT_TRUE(field->isMaxLengthEnabled());
}

// Inputs found by fuzzing the readers, replayed: a 4-byte length, JSON options, then a binary JSON container.
// Each gives a text widget a font size past anything drawable; the text is kept and no huge bitmap is made.
TEST_F(WidgetCommon, FuzzFindingsAreReadSafely) {
    const char* const files[] = {"text-font-size-past-int", "text-bitmap-past-largest-texture"};
    registerEditorTypes();
    ObjectFactory* factory = ObjectFactory::getInstance();
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/widget_json/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 4u);
        const size_t jsonSize = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | size_t(bytes[3]) << 24;
        ASSERT_LE(jsonSize, bytes.size() - 4);
        JsonValue options;
        ASSERT_TRUE(parseJson(reinterpret_cast<const char*>(bytes.data() + 4), jsonSize, &options));
        for (const char* kind : {"Text", "TextField"}) {
            SCOPED_TRACE(kind);
            auto* reader =
                dynamic_cast<WidgetReaderProtocol*>(factory->createByClassName(std::string(kind) + "Reader"));
            ASSERT_NE(reader, nullptr);
            auto* widget = dynamic_cast<ui::Widget*>(factory->createByClassName(kind));
            ASSERT_NE(widget, nullptr);
            reader->applyJsonProperties(widget, options);
            EXPECT_EQ(widget->getName(), "w");
            EXPECT_EQ(widget->getTag(), 3);
            const Size size = widget->getVirtualRendererSize();
            EXPECT_LE(size.width, 16384.0f);
            EXPECT_LE(size.height, 16384.0f);
        }
        ui::Text* text = ui::Text::create();
        TextReader::getInstance()->applyJsonProperties(text, options);
        EXPECT_EQ(text->getString(), "hello");
    }
}

// A page view's children are its pages (layouts only), a list view's its items (widgets only).
TEST_F(WidgetCommon, PageAndListViewsTakeTheirChildrenAsPagesAndItems) {
    std::vector<std::string> seen;
    const std::vector<uint8_t> bytes = editortest::convertXml(editortest::projectXml(
        R"(<AbstractNodeData Name="pages" ctype="PageViewObjectData"><Size X="40" Y="40" /><Children>
             <AbstractNodeData Name="p1" ctype="PanelObjectData"><Size X="40" Y="40" /></AbstractNodeData>
             <AbstractNodeData Name="notapage" ctype="ImageViewObjectData" />
             <AbstractNodeData Name="p2" ctype="PanelObjectData"><Size X="40" Y="40" /></AbstractNodeData>
           </Children></AbstractNodeData>
           <AbstractNodeData Name="list" ctype="ListViewObjectData"><Size X="40" Y="40" /><Children>
             <AbstractNodeData Name="i1" ctype="ImageViewObjectData" />
             <AbstractNodeData Name="plain" ctype="NodeObjectData" />
             <AbstractNodeData Name="i2" ctype="TextObjectData" />
           </Children></AbstractNodeData>)"));
    Node* root = ZXLoader::createNodeFromBuffer(
        editortest::dataOf(bytes), [&](Ref* node) { seen.push_back(static_cast<Node*>(node)->getName()); });
    ASSERT_NE(root, nullptr);
    auto* pages = editortest::childAs<ui::PageView>(root, "pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getItems().size(), 2u);
    EXPECT_EQ(pages->getItems().at(0)->getName(), "p1");
    EXPECT_EQ(pages->getItems().at(1)->getName(), "p2");
    auto* list = editortest::childAs<ui::ListView>(root, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 2u);
    EXPECT_EQ(list->getItems().at(0)->getName(), "i1");
    EXPECT_EQ(list->getItems().at(1)->getName(), "i2");
    // Dropped children are still reported.
    const std::vector<std::string> expected = {"p1", "notapage", "p2", "pages", "i1", "plain", "i2", "list"};
    EXPECT_EQ(seen, expected);
}

} // namespace
