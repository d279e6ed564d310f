#include <cstring>

#include "editor-support/scene-editor/legacy/LegacyReadHelpers.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/legacy/WidgetPropertiesReader.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "runtime/Director.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/Layout.h"
#include "widgets/LoadingBar.h"
#include "widgets/ScrollView.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/TextAtlas.h"
#include "widgets/TextBMFont.h"
#include "widgets/TextField.h"

namespace talvik2d {

namespace {

using TexType = ui::Widget::TextureResType;
using Setter = void (WidgetPropertiesReader0250::*)(ui::Widget*, const JsonValue&);

struct OldClass {
    const char* word;
    ui::Widget* (*create)();
    Setter apply;
};

template <class W> ui::Widget* make() { return W::create(); }

// The oldest editor's class words; current names are not among them.
const OldClass kOldClasses[] = {
    {"Button", make<ui::Button>, &WidgetPropertiesReader0250::applyButtonOptions},
    {"CheckBox", make<ui::CheckBox>, &WidgetPropertiesReader0250::applyCheckBoxOptions},
    {"Label", make<ui::Text>, &WidgetPropertiesReader0250::applyTextOptions},
    {"LabelAtlas", make<ui::TextAtlas>, &WidgetPropertiesReader0250::applyTextAtlasOptions},
    {"LoadingBar", make<ui::LoadingBar>, &WidgetPropertiesReader0250::applyLoadingBarOptions},
    {"ScrollView", make<ui::ScrollView>, &WidgetPropertiesReader0250::applyScrollViewOptions},
    {"TextArea", make<ui::Text>, &WidgetPropertiesReader0250::applyTextOptions},
    {"TextButton", make<ui::Button>, &WidgetPropertiesReader0250::applyButtonOptions},
    {"TextField", make<ui::TextField>, &WidgetPropertiesReader0250::applyTextFieldOptions},
    {"ImageView", make<ui::ImageView>, &WidgetPropertiesReader0250::applyImageViewOptions},
    {"Panel", make<ui::Layout>, &WidgetPropertiesReader0250::applyLayoutOptions},
    {"Slider", make<ui::Slider>, &WidgetPropertiesReader0250::applySliderOptions},
    {"LabelBMFont", make<ui::TextBMFont>, &WidgetPropertiesReader0250::applyTextBMFontOptions},
    {"DragPanel", make<ui::ScrollView>, &WidgetPropertiesReader0250::applyScrollViewOptions},
};

bool has(const JsonValue& o, const char* key) { return jsonHelper().hasMember(o, key); }
float number(const JsonValue& o, const char* key) { return jsonHelper().getFloat(o, key); }
int integer(const JsonValue& o, const char* key, int fallback = 0) { return jsonHelper().getInt(o, key, fallback); }
bool flag(const JsonValue& o, const char* key) { return jsonHelper().getBool(o, key); }
std::string text(const JsonValue& o, const char* key) {
    const char* value = jsonHelper().getString(o, key, "");
    return value ? value : "";
}
Rgb8Color color(const JsonValue& o, const char* r, const char* g, const char* b, int fallback) {
    return Rgb8Color(lowByte(integer(o, r, fallback)), lowByte(integer(o, g, fallback)),
                     lowByte(integer(o, b, fallback)));
}
Rect capInsets(const JsonValue& o) {
    return Rect(number(o, "capInsetsX"), number(o, "capInsetsY"), number(o, "capInsetsWidth"),
                number(o, "capInsetsHeight"));
}
// The value when present and a string.
bool stringMember(const JsonValue& o, const char* key, std::string* out) {
    const char* value = jsonHelper().getString(o, key, nullptr);
    if (!value) return false;
    *out = value;
    return true;
}

} // namespace

std::string WidgetPropertiesReader0250::textureName(const JsonValue& options, const char* key, int* type) const {
    const bool merged = flag(options, "useMergedTexture");
    *type = merged ? 1 : 0;
    const std::string name = text(options, key);
    if (name.empty()) return std::string();
    return merged ? name : _fileDirectory + name;
}

ui::Widget* WidgetPropertiesReader0250::buildWidget(const JsonValue& widgetTree) {
    return buildWidgetAt(widgetTree, 0);
}

ui::Widget* WidgetPropertiesReader0250::buildWidgetAt(const JsonValue& widgetTree, int depth) {
    const char* name = jsonHelper().getString(widgetTree, "classname", nullptr);
    if (!name) return nullptr;
    const JsonValue& options = jsonHelper().getMember(widgetTree, "options");
    ui::Widget* widget = nullptr;
    for (const OldClass& entry : kOldClasses) {
        if (std::strcmp(entry.word, name) != 0) continue;
        widget = entry.create();
        if (widget) (this->*entry.apply)(widget, options);
        break;
    }
    if (!widget || depth >= kMaxWidgetDepth) return widget;
    for (const JsonValue& element : jsonHelper().getMember(widgetTree, "children").items())
        if (ui::Widget* child = buildWidgetAt(element, depth + 1)) widget->addChild(child);
    return widget;
}

void WidgetPropertiesReader0250::applyCommonOptions(ui::Widget* widget, const JsonValue& o) {
    if (has(o, "ignoreSize")) widget->ignoreContentAdaptWithSize(flag(o, "ignoreSize"));
    widget->setContentSize(Size(number(o, "width"), number(o, "height")));
    widget->setTag(integer(o, "tag"));
    widget->setActionTag(integer(o, "actiontag"));
    widget->setTouchEnabled(flag(o, "touchAble"));
    const char* name = jsonHelper().getString(o, "name", "default");
    widget->setName(name ? name : "default");
    widget->setPosition(Vec2(number(o, "x"), number(o, "y")));
    if (has(o, "scaleX")) widget->setScaleX(number(o, "scaleX"));
    if (has(o, "scaleY")) widget->setScaleY(number(o, "scaleY"));
    if (has(o, "rotation")) widget->setRotation(number(o, "rotation"));
    if (has(o, "visible")) widget->setVisible(flag(o, "visible"));
    widget->setLocalZOrder(integer(o, "ZOrder"));
}

void WidgetPropertiesReader0250::applyColorOptions(ui::Widget* widget, const JsonValue& o) {
    if (has(o, "opacity")) widget->setOpacity(lowByte(integer(o, "opacity")));
    widget->setColor(color(o, "colorR", "colorG", "colorB", 255));
    applyAnchorPoint(widget, o);
    widget->setFlippedX(flag(o, "flipX"));
    widget->setFlippedY(flag(o, "flipY"));
}

void WidgetPropertiesReader0250::applyButtonOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* button = static_cast<ui::Button*>(widget);
    const bool scale9 = flag(o, "scale9Enable");
    button->setScale9Enabled(scale9);
    int type = 0;
    const std::string normal = textureName(o, "normal", &type);
    const std::string pressed = textureName(o, "pressed", &type);
    const std::string disabled = textureName(o, "disabled", &type);
    button->loadTextures(normal, pressed, disabled, static_cast<TexType>(type));
    if (scale9) {
        button->setCapInsets(capInsets(o));
        if (has(o, "scale9Width") && has(o, "scale9Height"))
            button->setContentSize(Size(number(o, "scale9Width"), number(o, "scale9Height")));
    }
    std::string title;
    if (stringMember(o, "text", &title)) button->setTitleText(title);
    button->setTitleColor(color(o, "textColorR", "textColorG", "textColorB", 255));
    if (has(o, "fontSize")) button->setTitleFontSize(static_cast<float>(integer(o, "fontSize")));
    if (has(o, "fontName")) button->setTitleFontName(text(o, "fontName"));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyCheckBoxOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* box = static_cast<ui::CheckBox*>(widget);
    int type = 0;
    const std::string background = textureName(o, "backGroundBox", &type);
    const std::string selected = textureName(o, "backGroundBoxSelected", &type);
    const std::string cross = textureName(o, "frontCross", &type);
    const std::string backgroundDisabled = textureName(o, "backGroundBoxDisabled", &type);
    const std::string crossDisabled = textureName(o, "frontCrossDisabled", &type);
    box->loadTextures(background, selected, cross, backgroundDisabled, crossDisabled, static_cast<TexType>(type));
    box->setSelected(flag(o, "selectedState"));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyImageViewOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* image = static_cast<ui::ImageView*>(widget);
    int type = 0;
    const std::string file = textureName(o, "fileName", &type);
    const bool scale9 = flag(o, "scale9Enable");
    image->setScale9Enabled(scale9);
    image->loadTexture(file, static_cast<TexType>(type));
    if (scale9) {
        if (has(o, "scale9Width") && has(o, "scale9Height"))
            image->setContentSize(Size(number(o, "scale9Width"), number(o, "scale9Height")));
        image->setCapInsets(capInsets(o));
    }
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyTextOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* label = static_cast<ui::Text*>(widget);
    label->setTouchScaleChangeEnabled(flag(o, "touchScaleEnable"));
    label->setString(text(o, "text"));
    if (has(o, "fontSize")) label->setFontSize(static_cast<float>(integer(o, "fontSize")));
    if (has(o, "fontName")) label->setFontName(text(o, "fontName"));
    if (has(o, "areaWidth") && has(o, "areaHeight"))
        label->setTextAreaSize(Size(number(o, "areaWidth"), number(o, "areaHeight")));
    if (has(o, "hAlignment")) label->setTextHorizontalAlignment(static_cast<TextHAlignment>(integer(o, "hAlignment")));
    if (has(o, "vAlignment")) label->setTextVerticalAlignment(static_cast<TextVAlignment>(integer(o, "vAlignment")));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyTextAtlasOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* atlas = static_cast<ui::TextAtlas*>(widget);
    const bool complete = has(o, "stringValue") && has(o, "charMapFile") && has(o, "itemWidth") &&
                          has(o, "itemHeight") && has(o, "startCharMap");
    const std::string charMap = text(o, "charMapFile");
    if (complete && !charMap.empty()) {
        Director* director = Director::getInstance();
        const float scale = director ? director->getContentScaleFactor() : 1.0f;
        auto item = [&](const char* key) {
            return talvikstudio::truncatedInt(static_cast<float>(integer(o, key)) / scale);
        };
        atlas->setProperty(text(o, "stringValue"), _fileDirectory + charMap, item("itemWidth"), item("itemHeight"),
                           text(o, "startCharMap"));
    }
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyTextBMFontOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* font = static_cast<ui::TextBMFont*>(widget);
    font->setFntFile(_fileDirectory + text(o, "fileName"));
    font->setString(text(o, "text"));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyLoadingBarOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    int type = 0;
    const std::string texture = textureName(o, "texture", &type);
    bar->loadTexture(texture, static_cast<TexType>(type));
    bar->setDirection(static_cast<ui::LoadingBar::Direction>(integer(o, "direction")));
    bar->setPercent(static_cast<float>(integer(o, "percent")));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applySliderOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* slider = static_cast<ui::Slider*>(widget);
    const bool scale9 = flag(o, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    int type = 0;
    if (has(o, "barFileName")) {
        const std::string bar = textureName(o, "barFileName", &type);
        slider->loadBarTexture(bar, static_cast<TexType>(type));
        if (scale9) slider->setContentSize(Size(number(o, "length"), slider->getContentSize().height));
    }
    const std::string normal = textureName(o, "ballNormal", &type);
    const std::string pressed = textureName(o, "ballPressed", &type);
    const std::string disabled = textureName(o, "ballDisabled", &type);
    slider->loadSlidBallTextures(normal, pressed, disabled, static_cast<TexType>(type));
    slider->setPercent(integer(o, "percent"));
    const std::string progress = textureName(o, "progressBarFileName", &type);
    slider->loadProgressBarTexture(progress, static_cast<TexType>(type));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyTextFieldOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* field = static_cast<ui::TextField*>(widget);
    std::string value;
    if (stringMember(o, "placeHolder", &value)) field->setPlaceHolder(value);
    field->setString(text(o, "text"));
    if (has(o, "fontSize")) field->setFontSize(integer(o, "fontSize"));
    if (has(o, "fontName")) field->setFontName(text(o, "fontName"));
    if (has(o, "touchSizeWidth") && has(o, "touchSizeHeight"))
        field->setTouchSize(Size(number(o, "touchSizeWidth"), number(o, "touchSizeHeight")));
    const bool maxLength = flag(o, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    if (maxLength) field->setMaxLength(integer(o, "maxLength"));
    const bool password = flag(o, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password && stringMember(o, "passwordStyleText", &value)) field->setPasswordStyleText(value.c_str());
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyLayoutOptions(ui::Widget* widget, const JsonValue& o) {
    applyCommonOptions(widget, o);
    auto* layout = static_cast<ui::Layout*>(widget);
    if (!dynamic_cast<ui::ScrollView*>(widget)) layout->setClippingEnabled(flag(o, "clipAble"));
    const bool scale9 = flag(o, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    const Rgb8Color single = color(o, "bgColorR", "bgColorG", "bgColorB", 0);
    const Rgb8Color start = color(o, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0);
    const Rgb8Color end = color(o, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0);
    layout->setBackGroundColorVector(Vec2(number(o, "vectorX"), number(o, "vectorY")));
    layout->setBackGroundColorType(static_cast<ui::Layout::BackGroundColorType>(integer(o, "colorType")));
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(single);
    layout->setBackGroundColorOpacity(lowByte(integer(o, "bgColorOpacity")));
    int type = 0;
    const std::string image = textureName(o, "backGroundImage", &type);
    layout->setBackGroundImage(image, static_cast<TexType>(type));
    if (scale9) layout->setBackGroundImageCapInsets(capInsets(o));
    applyColorOptions(widget, o);
}

void WidgetPropertiesReader0250::applyScrollViewOptions(ui::Widget* widget, const JsonValue& o) {
    applyLayoutOptions(widget, o);
    auto* scroll = static_cast<ui::ScrollView*>(widget);
    scroll->setInnerContainerSize(Size(number(o, "innerWidth"), number(o, "innerHeight")));
    scroll->setDirection(static_cast<ui::ScrollView::Direction>(talvikstudio::truncatedInt(number(o, "direction"))));
    scroll->setBounceEnabled(flag(o, "bounceEnable"));
    applyColorOptions(widget, o);
}

} // namespace talvik2d
