#include "editor-support/scene-editor/widget-readers/WidgetReader.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "runtime/Director.h"
#include "runtime/StringUtils.h"
#include "scene/graph/SpriteFrameCache.h"
#include "widgets/LayoutParameter.h"
#include "widgets/Widget.h"
#include "runtime/SaturatedInt.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// The leading decimal number of the text, as atoi reads it, held inside int's range.
int leadingInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float textFloat(const char* text) { return narrowToFloat(utils::stringToFloat(text)); }

} // namespace

WidgetReader::WidgetReader()
    : intFromText(leadingInt), boolFromText([this](const char* text) { return intFromText(text) == 1; }),
      floatFromText(textFloat) {}

WidgetReader* WidgetReader::getInstance() {
    static WidgetReader* instance = new (std::nothrow) WidgetReader();
    return instance;
}

void WidgetReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    if (!widget) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    if (json->hasMember(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json->getBool(options, "ignoreSize"));
    widget->setSizeType(json->getInt(options, "sizeType") == 1 ? ui::Widget::SizeType::PERCENT
                                                               : ui::Widget::SizeType::ABSOLUTE);
    widget->setPositionType(json->getInt(options, "positionType") == 1 ? ui::Widget::PositionType::PERCENT
                                                                       : ui::Widget::PositionType::ABSOLUTE);
    widget->setSizePercent(Vec2(json->getFloat(options, "sizePercentX"), json->getFloat(options, "sizePercentY")));
    widget->setPositionPercent(
        Vec2(json->getFloat(options, "positionPercentX"), json->getFloat(options, "positionPercentY")));
    Size size(json->getFloat(options, "width"), json->getFloat(options, "height"));
    if (json->hasMember(options, "adaptScreen") && json->getBool(options, "adaptScreen"))
        size = Director::getInstance()->getWinSize();
    widget->setContentSize(size);
    widget->setTag(json->getInt(options, "tag"));
    widget->setActionTag(json->getInt(options, "actiontag"));
    widget->setTouchEnabled(json->getBool(options, "touchAble"));
    widget->setName(json->getString(options, "name", "default"));
    widget->setPosition(Vec2(json->getFloat(options, "x"), json->getFloat(options, "y")));
    widget->setScaleX(json->getFloat(options, "scaleX", 1.0f));
    widget->setScaleY(json->getFloat(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloat(options, "rotation"));
    if (json->hasMember(options, "visible")) widget->setVisible(json->getBool(options, "visible"));
    widget->setLocalZOrder(json->getInt(options, "ZOrder"));

    if (!json->hasMember(options, "layoutParameter")) return;
    const JsonValue& layout = json->getMember(options, "layoutParameter");
    ui::LayoutParameter* parameter = nullptr;
    switch (json->getInt(layout, "type")) {
    case 1: {
        auto* linear = ui::LinearLayoutParameter::create();
        if (linear)
            linear->setGravity(static_cast<ui::LinearLayoutParameter::Gravity>(json->getInt(layout, "gravity")));
        parameter = linear;
        break;
    }
    case 2: {
        auto* relative = ui::RelativeLayoutParameter::create();
        if (relative) {
            relative->setRelativeName(json->getString(layout, "relativeName", ""));
            relative->setRelativeToWidgetName(json->getString(layout, "relativeToName", ""));
            relative->setAlign(static_cast<ui::RelativeLayoutParameter::Align>(json->getInt(layout, "align")));
        }
        parameter = relative;
        break;
    }
    default:
        return;
    }
    if (!parameter) return;
    parameter->setMargin(ui::Margin(json->getFloat(layout, "marginLeft"), json->getFloat(layout, "marginTop"),
                                    json->getFloat(layout, "marginRight"), json->getFloat(layout, "marginDown")));
    widget->setLayoutParameter(parameter);
}

void WidgetReader::applyJsonColorProperties(ui::Widget* widget, const JsonValue& options) {
    if (!widget) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    if (json->hasMember(options, "opacity"))
        widget->setOpacity(static_cast<uint8_t>(json->getInt(options, "opacity") & 0xff));
    auto channel = [&](const char* key) {
        return static_cast<uint8_t>(json->hasMember(options, key) ? json->getInt(options, key) & 0xff : 255);
    };
    widget->setColor(Rgb8Color(channel("colorR"), channel("colorG"), channel("colorB")));
    const bool hasX = json->hasMember(options, "anchorPointX");
    const bool hasY = json->hasMember(options, "anchorPointY");
    if (hasX || hasY) {
        const Vec2& anchor = widget->getAnchorPoint();
        widget->setAnchorPoint(Vec2(hasX ? json->getFloat(options, "anchorPointX") : anchor.x,
                                    hasY ? json->getFloat(options, "anchorPointY") : anchor.y));
    }
    widget->setFlippedX(json->getBool(options, "flipX"));
    widget->setFlippedY(json->getBool(options, "flipY"));
}

void forEachBinaryJsonChild(BinaryJsonLoader* loader, const BinaryJsonNode* node,
                            const std::function<void(const BinaryJsonNode*, const std::string&, const char*)>& visit) {
    if (!loader || !node) return;
    const int count = BinaryJsonNode::getChildCount(node, loader);
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* child = BinaryJsonNode::getChild(node, i, loader);
        if (!child) continue;
        const char* name = BinaryJsonNode::getName(child, loader);
        const char* value = BinaryJsonNode::getValue(child, loader);
        visit(child, name ? name : "", value ? value : "");
    }
}

void WidgetReader::beginPendingProperties(ui::Widget* widget) {
    pendingPosition = widget->getPosition();
    pendingColor = Rgb8Color(255, 255, 255);
    widget->setColor(pendingColor);
    pendingOpacity = widget->getOpacity();
    pendingAnchorPoint = widget->getAnchorPoint();
    // Each widget starts from its own size and percents: an earlier widget's values (or an earlier panel's
    // adapt-screen flag) must not carry over to one that does not name them.
    pendingSizePercent = widget->getSizePercent();
    pendingPositionPercent = widget->getPositionPercent();
    pendingSize = Vec2(widget->getContentSize().width, widget->getContentSize().height);
    pendingAdaptScreen = false;
}

void WidgetReader::applyPendingProperties(ui::Widget* widget) {
    widget->setPositionPercent(pendingPositionPercent);
    widget->setSizePercent(pendingSizePercent);
    if (pendingAdaptScreen) {
        const Size& window = Director::getInstance()->getWinSize();
        pendingSize = Vec2(window.width, window.height);
    }
    widget->setColor(pendingColor);
    widget->setOpacity(static_cast<uint8_t>(pendingOpacity & 0xff));
    if (!widget->isIgnoreContentAdaptWithSize()) widget->setContentSize(Size(pendingSize.x, pendingSize.y));
    widget->setPosition(pendingPosition);
    widget->setAnchorPoint(pendingAnchorPoint);
}

bool WidgetReader::applyBasicKey(ui::Widget* widget, BinaryJsonLoader* loader, const BinaryJsonNode* child,
                                 const std::string& key, const char* value) {
    if (key == "ignoreSize") {
        widget->ignoreContentAdaptWithSize(boolFromText(value));
    } else if (key == "sizeType") {
        widget->setSizeType(intFromText(value) == 1 ? ui::Widget::SizeType::PERCENT : ui::Widget::SizeType::ABSOLUTE);
    } else if (key == "positionType") {
        widget->setPositionType(intFromText(value) == 1 ? ui::Widget::PositionType::PERCENT
                                                        : ui::Widget::PositionType::ABSOLUTE);
    } else if (key == "sizePercentX") {
        pendingSizePercent.x = floatFromText(value);
    } else if (key == "sizePercentY") {
        pendingSizePercent.y = floatFromText(value);
    } else if (key == "positionPercentX") {
        pendingPositionPercent.x = floatFromText(value);
    } else if (key == "positionPercentY") {
        pendingPositionPercent.y = floatFromText(value);
    } else if (key == "width") {
        pendingSize.x = floatFromText(value);
    } else if (key == "height") {
        pendingSize.y = floatFromText(value);
    } else if (key == "tag") {
        widget->setTag(intFromText(value));
    } else if (key == "actiontag") {
        widget->setActionTag(intFromText(value));
    } else if (key == "touchAble") {
        widget->setTouchEnabled(boolFromText(value));
    } else if (key == "name") {
        widget->setName(*value ? value : "default");
    } else if (key == "x") {
        pendingPosition.x = floatFromText(value);
    } else if (key == "y") {
        pendingPosition.y = floatFromText(value);
    } else if (key == "scaleX") {
        widget->setScaleX(floatFromText(value));
    } else if (key == "scaleY") {
        widget->setScaleY(floatFromText(value));
    } else if (key == "rotation") {
        widget->setRotation(floatFromText(value));
    } else if (key == "visible") {
        widget->setVisible(boolFromText(value));
    } else if (key == "ZOrder") {
        widget->setLocalZOrder(intFromText(value));
    } else if (key == "layoutParameter") {
        ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
        ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
        ui::Margin margin;
        int kind = -1;
        forEachBinaryJsonChild(loader, child, [&](const BinaryJsonNode*, const std::string& k, const char* v) {
            if (k == "type")
                kind = intFromText(v);
            else if (k == "gravity" && linear)
                linear->setGravity(static_cast<ui::LinearLayoutParameter::Gravity>(intFromText(v)));
            else if (k == "relativeName" && relative)
                relative->setRelativeName(v);
            else if (k == "relativeToName" && relative)
                relative->setRelativeToWidgetName(v);
            else if (k == "align" && relative)
                relative->setAlign(static_cast<ui::RelativeLayoutParameter::Align>(intFromText(v)));
            else if (k == "marginLeft")
                margin.left = floatFromText(v);
            else if (k == "marginTop")
                margin.top = floatFromText(v);
            else if (k == "marginRight")
                margin.right = floatFromText(v);
            else if (k == "marginDown")
                margin.bottom = floatFromText(v);
        });
        if (linear) linear->setMargin(margin);
        if (relative) relative->setMargin(margin);
        if (kind == 1 && linear) widget->setLayoutParameter(linear);
        if (kind == 2 && relative) widget->setLayoutParameter(relative);
    } else {
        return false;
    }
    return true;
}

bool WidgetReader::applyColorKey(ui::Widget* widget, const std::string& key, const char* value) {
    if (key == "opacity")
        pendingOpacity = intFromText(value);
    else if (key == "colorR")
        pendingColor.r = static_cast<uint8_t>(intFromText(value) & 0xff);
    else if (key == "colorG")
        pendingColor.g = static_cast<uint8_t>(intFromText(value) & 0xff);
    else if (key == "colorB")
        pendingColor.b = static_cast<uint8_t>(intFromText(value) & 0xff);
    else if (key == "flipX")
        widget->setFlippedX(boolFromText(value));
    else if (key == "flipY")
        widget->setFlippedY(boolFromText(value));
    else if (key == "anchorPointX")
        pendingAnchorPoint.x = floatFromText(value);
    else if (key == "anchorPointY")
        pendingAnchorPoint.y = floatFromText(value);
    else
        return false;
    return true;
}

bool WidgetReader::applyCommonKey(ui::Widget* widget, BinaryJsonLoader* loader, const BinaryJsonNode* child,
                                  const std::string& key, const char* value) {
    return applyBasicKey(widget, loader, child, key, value) || applyColorKey(widget, key, value);
}

void WidgetReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                             const BinaryJsonNode* options) {
    if (!widget) return;
    beginPendingProperties(widget);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               applyBasicKey(widget, loader, child, key, value);
                           });
    applyPendingProperties(widget);
}

std::string WidgetReader::resourcePathFromJson(const JsonValue& object, const char* key, int type) const {
    const char* text = JsonValueHelper::getInstance()->getString(object, key, "");
    // No name stays no name (it clears an image), rather than naming the directory.
    if (!*text) return std::string();
    if (type == 0) {
        GUIReader* reader = GUIReader::getInstance();
        return (reader ? reader->getFileDirectory() : std::string()) + text;
    }
    return type == 1 ? std::string(text) : std::string();
}

std::string WidgetReader::resourcePathFromBinaryJson(BinaryJsonLoader* loader, const BinaryJsonNode* node,
                                                     int type) const {
    if (!loader || !node || BinaryJsonNode::getChildCount(node, loader) < 1) return std::string();
    const char* text = BinaryJsonNode::getValue(BinaryJsonNode::getChild(node, 0, loader), loader);
    if (!text || std::strlen(text) < 3) return std::string();
    if (type == 0) {
        GUIReader* reader = GUIReader::getInstance();
        return (reader ? reader->getFileDirectory() : std::string()) + text;
    }
    return type == 1 ? std::string(text) : std::string();
}

int WidgetReader::resourceTypeFromBinaryJson(BinaryJsonLoader* loader, const BinaryJsonNode* node) const {
    if (!loader || !node || BinaryJsonNode::getChildCount(node, loader) < 3) return 0;
    return intFromText(BinaryJsonNode::getValue(BinaryJsonNode::getChild(node, 2, loader), loader));
}

flatbuffers::Offset<flatbuffers::Table> WidgetReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder) {
    return tableOffset(NodeReader::getInstance()->buildWidgetOptions(element, builder, true));
}

void WidgetReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* widget = dynamic_cast<ui::Widget*>(node);
    const auto* options = optionsAs<WidgetOptions>(table);
    if (!widget || !options) return;
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    widget->setAnchorPoint(Vec2(0, 0));
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    widget->ignoreContentAdaptWithSize(false);
    // An absent struct (never written by the converter) keeps the widget's own value.
    if (const Vec2Struct* size = options->size()) widget->setContentSize(Size(size->x(), size->y()));
    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    NodeReader::attachExtensionData(widget, options->actionTag(),
                                    options->customProperty() ? options->customProperty()->c_str() : "");
    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(fieldText(options->name()));
    if (const Vec2Struct* position = options->position()) widget->setPosition(Vec2(position->x(), position->y()));
    if (const Vec2Struct* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const Vec2Struct* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    if (const ColorStruct* color = options->color()) widget->setColor(Rgb8Color(color->r(), color->g(), color->b()));
    widget->setOpacity(options->alpha());
    if (const Vec2Struct* anchor = options->anchorPoint()) widget->setAnchorPoint(Vec2(anchor->x(), anchor->y()));
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());
    widget->setCallbackType(fieldText(options->callBackType()));
    widget->setCallbackName(fieldText(options->callBackName()));
    NodeReader::applyLayoutComponentOptions(widget, table);
}

Node* WidgetReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::Widget* widget = ui::Widget::create();
    if (widget) applyOptions(widget, options);
    return widget;
}

bool WidgetReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<WidgetOptions>(verifier, options);
}

Rect WidgetReader::jsonCapInsets(const JsonValue& options, float sizeDefault) const {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    return Rect(json->getFloat(options, "capInsetsX"), json->getFloat(options, "capInsetsY"),
                json->getFloat(options, "capInsetsWidth", sizeDefault),
                json->getFloat(options, "capInsetsHeight", sizeDefault));
}

bool WidgetReader::capInsetKey(const std::string& key, const char* value, Rect* insets) const {
    if (key == "capInsetsX")
        insets->origin.x = floatFromText(value);
    else if (key == "capInsetsY")
        insets->origin.y = floatFromText(value);
    else if (key == "capInsetsWidth")
        insets->size.width = floatFromText(value);
    else if (key == "capInsetsHeight")
        insets->size.height = floatFromText(value);
    else
        return false;
    return true;
}

bool WidgetReader::xmlCapInsetAttribute(const char* name, const char* value, Rect* insets) {
    if (isWord(name, "Scale9OriginX"))
        insets->origin.x = xmlFloat(value);
    else if (isWord(name, "Scale9OriginY"))
        insets->origin.y = xmlFloat(value);
    else if (isWord(name, "Scale9Width"))
        insets->size.width = xmlFloat(value);
    else if (isWord(name, "Scale9Height"))
        insets->size.height = xmlFloat(value);
    else
        return false;
    return true;
}

std::string WidgetReader::fontInFileDirectory(const std::string& fontName) {
    // No name joins to the directory itself, which names no font.
    if (fontName.empty()) return fontName;
    GUIReader* reader = GUIReader::getInstance();
    const std::string joined = (reader ? reader->getFileDirectory() : std::string()) + fontName;
    return FileUtils::getInstance()->isFileExist(joined) ? joined : fontName;
}

int WidgetReader::jsonResource(const JsonValue& options, const char* key, std::string* name) const {
    const JsonValue& object = JsonValueHelper::getInstance()->getMember(options, key);
    const int type = JsonValueHelper::getInstance()->getInt(object, "resourceType");
    *name = resourcePathFromJson(object, "path", type);
    return type;
}

int WidgetReader::binaryJsonResource(BinaryJsonLoader* loader, const BinaryJsonNode* node, std::string* name) const {
    const int type = resourceTypeFromBinaryJson(loader, node);
    *name = resourcePathFromBinaryJson(loader, node, type);
    return type;
}

void readColorElement(const tinyxml2::XMLElement* element, ColorFields* color) {
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const uint8_t value = static_cast<uint8_t>(xmlInt(attr->Value()));
        if (std::strcmp(attr->Name(), "A") == 0)
            color->a = value;
        else if (std::strcmp(attr->Name(), "R") == 0)
            color->r = value;
        else if (std::strcmp(attr->Name(), "G") == 0)
            color->g = value;
        else if (std::strcmp(attr->Name(), "B") == 0)
            color->b = value;
    }
}

bool loadableResource(const ResourceData* data, std::string* path, int* type) {
    *path = data && data->path() ? data->path()->str() : std::string();
    *type = data ? data->resourceType() : 0;
    if (*type == 0) return !path->empty() && FileUtils::getInstance()->isFileExist(*path);
    if (*type == 1) return !path->empty() && SpriteFrameCache::getInstance()->getSpriteFrameByName(*path) != nullptr;
    return false;
}

int truncatedInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return saturatedInt(std::trunc(value));
}

std::string fieldText(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

} // namespace talvikstudio
