#include "editor-support/scene-editor/loader/NodeReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "scene/graph/Node.h"
#include "widgets/LayoutComponent.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

bool is(const char* name, const char* word) { return std::strcmp(name, word) == 0; }

} // namespace

flatbuffers::Offset<WidgetOptions> NodeReader::buildWidgetOptions(const tinyxml2::XMLElement* element,
                                                                  flatbuffers::FlatBufferBuilder* builder,
                                                                  bool withCallback) {
    std::string name, customProperty, frameEvent, horizontalEdge, verticalEdge, callBackType, callBackName;
    int32_t actionTag = 0, zOrder = 0, tag = 0;
    bool visible = true, flipX = false, flipY = false, touchEnabled = false;
    uint8_t alpha = 255;
    bool positionXPercentEnabled = false, positionYPercentEnabled = false;
    bool sizeXPercentEnabled = false, sizeYPercentEnabled = false;
    bool stretchHorizontal = false, stretchVertical = false;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    float positionXPercent = 0, positionYPercent = 0, sizeXPercent = 0, sizeYPercent = 0;
    struct Pair {
        float x, y;
    };
    Pair rotationSkew{0, 0}, position{0, 0}, scale{1, 1}, anchorPoint{0, 0}, size{0, 0};
    uint8_t a = 255, r = 255, g = 255, b = 255;

    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (is(key, "Name"))
            name = value;
        else if (is(key, "ActionTag"))
            actionTag = xmlInt(value);
        else if (is(key, "RotationSkewX"))
            rotationSkew.x = xmlFloat(value);
        else if (is(key, "RotationSkewY"))
            rotationSkew.y = xmlFloat(value);
        else if (is(key, "FlipX"))
            flipX = xmlFlag(value);
        else if (is(key, "FlipY"))
            flipY = xmlFlag(value);
        else if (is(key, "ZOrder"))
            zOrder = xmlInt(value);
        else if (is(key, "VisibleForFrame"))
            visible = xmlFlag(value);
        else if (is(key, "Alpha"))
            alpha = static_cast<uint8_t>(xmlInt(value));
        else if (is(key, "Tag"))
            tag = xmlInt(value);
        else if (is(key, "TouchEnable"))
            touchEnabled = xmlFlag(value);
        else if (is(key, "UserData"))
            customProperty = value;
        else if (is(key, "FrameEvent"))
            frameEvent = value;
        else if (withCallback && is(key, "CallBackType"))
            callBackType = value;
        else if (withCallback && is(key, "CallBackName"))
            callBackName = value;
        else if (is(key, "PositionPercentXEnabled"))
            positionXPercentEnabled = xmlFlag(value);
        else if (is(key, "PositionPercentYEnabled"))
            positionYPercentEnabled = xmlFlag(value);
        else if (is(key, "PercentWidthEnabled"))
            sizeXPercentEnabled = xmlFlag(value);
        else if (is(key, "PercentHeightEnabled"))
            sizeYPercentEnabled = xmlFlag(value);
        else if (is(key, "StretchWidthEnable"))
            stretchHorizontal = xmlFlag(value);
        else if (is(key, "StretchHeightEnable"))
            stretchVertical = xmlFlag(value);
        else if (is(key, "HorizontalEdge"))
            horizontalEdge = value;
        else if (is(key, "VerticalEdge"))
            verticalEdge = value;
        else if (is(key, "LeftMargin"))
            leftMargin = xmlFloat(value);
        else if (is(key, "RightMargin"))
            rightMargin = xmlFloat(value);
        else if (is(key, "TopMargin"))
            topMargin = xmlFloat(value);
        else if (is(key, "BottomMargin"))
            bottomMargin = xmlFloat(value);
    }

    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* childName = child->Name();
        for (const tinyxml2::XMLAttribute* attr = child->FirstAttribute(); attr; attr = attr->Next()) {
            const char* key = attr->Name();
            const char* value = attr->Value();
            if (is(childName, "Position")) {
                if (is(key, "X"))
                    position.x = xmlFloat(value);
                else if (is(key, "Y"))
                    position.y = xmlFloat(value);
            } else if (is(childName, "Scale")) {
                if (is(key, "ScaleX"))
                    scale.x = xmlFloat(value);
                else if (is(key, "ScaleY"))
                    scale.y = xmlFloat(value);
            } else if (is(childName, "AnchorPoint")) {
                if (is(key, "ScaleX"))
                    anchorPoint.x = xmlFloat(value);
                else if (is(key, "ScaleY"))
                    anchorPoint.y = xmlFloat(value);
            } else if (is(childName, "CColor")) {
                if (is(key, "A"))
                    a = static_cast<uint8_t>(xmlInt(value));
                else if (is(key, "R"))
                    r = static_cast<uint8_t>(xmlInt(value));
                else if (is(key, "G"))
                    g = static_cast<uint8_t>(xmlInt(value));
                else if (is(key, "B"))
                    b = static_cast<uint8_t>(xmlInt(value));
            } else if (is(childName, "Size")) {
                if (is(key, "X"))
                    size.x = xmlFloat(value);
                else if (is(key, "Y"))
                    size.y = xmlFloat(value);
            } else if (is(childName, "PrePosition")) {
                if (is(key, "X"))
                    positionXPercent = xmlFloat(value);
                else if (is(key, "Y"))
                    positionYPercent = xmlFloat(value);
            } else if (is(childName, "PreSize")) {
                if (is(key, "X"))
                    sizeXPercent = xmlFloat(value);
                else if (is(key, "Y"))
                    sizeYPercent = xmlFloat(value);
            }
        }
    }

    const ColorStruct color(a, r, g, b);
    const Vec2Struct rotationSkewStruct(rotationSkew.x, rotationSkew.y), positionStruct(position.x, position.y);
    const Vec2Struct scaleStruct(scale.x, scale.y), anchorStruct(anchorPoint.x, anchorPoint.y),
        sizeStruct(size.x, size.y);
    auto layout = CreateLayoutComponentTable(
        *builder, positionXPercentEnabled, positionYPercentEnabled, positionXPercent, positionYPercent,
        sizeXPercentEnabled, sizeYPercentEnabled, sizeXPercent, sizeYPercent, stretchHorizontal, stretchVertical,
        builder->CreateString(horizontalEdge), builder->CreateString(verticalEdge), leftMargin, rightMargin, topMargin,
        bottomMargin);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    flatbuffers::Offset<flatbuffers::String> callBackTypeOffset, callBackNameOffset;
    if (withCallback) {
        callBackTypeOffset = builder->CreateString(callBackType);
        callBackNameOffset = builder->CreateString(callBackName);
    }
    return CreateWidgetOptions(*builder, nameOffset, actionTag, &rotationSkewStruct, zOrder, visible, alpha, tag,
                               &positionStruct, &scaleStruct, &anchorStruct, &color, &sizeStruct, flipX, flipY, false,
                               touchEnabled, frameEventOffset, customPropertyOffset, callBackTypeOffset,
                               callBackNameOffset, layout);
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                 flatbuffers::FlatBufferBuilder* builder) {
    return flatbuffers::Offset<flatbuffers::Table>(buildWidgetOptions(element, builder).o);
}

void NodeReader::attachExtensionData(Node* node, int actionTag, const char* customProperty) {
    ComExtensionData* extension = ComExtensionData::create();
    if (!extension) return;
    extension->setCustomProperty(customProperty ? customProperty : "");
    extension->setActionTag(actionTag);
    static const std::string kName = ComExtensionData::COMPONENT_NAME;
    node->removeComponent(kName);
    node->addComponent(extension);
}

void NodeReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<WidgetOptions>(table);
    if (!node || !options) return;
    node->setName(options->name() ? options->name()->str() : std::string());
    // Absent structs never come from the converter; the setters they feed are skipped.
    if (const Vec2Struct* position = options->position()) node->setPosition(Vec2(position->x(), position->y()));
    if (const Vec2Struct* scale = options->scale()) {
        if (scale->x() != 1.0f) node->setScaleX(scale->x());
        if (scale->y() != 1.0f) node->setScaleY(scale->y());
    }
    if (const Vec2Struct* skew = options->rotationSkew()) {
        if (skew->x() != 0.0f) node->setRotationSkewX(skew->x());
        if (skew->y() != 0.0f) node->setRotationSkewY(skew->y());
    }
    if (const Vec2Struct* anchor = options->anchorPoint()) {
        if (anchor->x() != 0.5f || anchor->y() != 0.5f) node->setAnchorPoint(Vec2(anchor->x(), anchor->y()));
    }
    if (options->zOrder() != 0) node->setLocalZOrder(options->zOrder());
    if (!options->visible()) node->setVisible(false);
    if (const Vec2Struct* size = options->size()) node->setContentSize(Size(size->x(), size->y()));
    if (options->alpha() != 255) node->setOpacity(options->alpha());
    if (const ColorStruct* color = options->color()) node->setColor(Rgb8Color(color->r(), color->g(), color->b()));
    node->setTag(options->tag());
    attachExtensionData(node, options->actionTag(),
                        options->customProperty() ? options->customProperty()->c_str() : "");
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    applyLayoutComponentOptions(node, table);
}

void NodeReader::applyLayoutComponentOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<WidgetOptions>(table);
    if (!node || !options) return;
    const LayoutComponentTable* layout = options->layoutComponent();
    if (!layout) return;
    ui::LayoutComponent* component = ui::LayoutComponent::bindLayoutComponent(node);
    if (!component) return;
    component->setPositionPercentXEnabled(layout->positionXPercentEnabled());
    component->setPositionPercentYEnabled(layout->positionYPercentEnabled());
    component->setPositionPercentX(layout->positionXPercent());
    component->setPositionPercentY(layout->positionYPercent());
    component->setPercentWidthEnabled(layout->sizeXPercentEnabled());
    component->setPercentHeightEnabled(layout->sizeYPercentEnabled());
    component->setPercentWidth(layout->sizeXPercent());
    component->setPercentHeight(layout->sizeYPercent());
    component->setStretchWidthEnabled(layout->stretchHorizontalEnabled());
    component->setStretchHeightEnabled(layout->stretchVerticalEnabled());
    const std::string horizontal = layout->horizontalEdge() ? layout->horizontalEdge()->str() : std::string();
    const std::string vertical = layout->verticalEdge() ? layout->verticalEdge()->str() : std::string();
    using HEdge = ui::LayoutComponent::HorizontalEdge;
    using VEdge = ui::LayoutComponent::VerticalEdge;
    component->setHorizontalEdge(horizontal == "LeftEdge"    ? HEdge::Left
                                 : horizontal == "RightEdge" ? HEdge::Right
                                 : horizontal == "BothEdge"  ? HEdge::Center
                                                             : HEdge::None);
    component->setVerticalEdge(vertical == "TopEdge"      ? VEdge::Top
                               : vertical == "BottomEdge" ? VEdge::Bottom
                               : vertical == "BothEdge"   ? VEdge::Center
                                                          : VEdge::None);
    component->setTopMargin(layout->topMargin());
    component->setBottomMargin(layout->bottomMargin());
    component->setLeftMargin(layout->leftMargin());
    component->setRightMargin(layout->rightMargin());
}

Node* plainNodeWithOptions(NodeReaderProtocol* reader, const flatbuffers::Table* options) {
    Node* node = Node::create();
    if (node) reader->applyOptions(node, options);
    return node;
}

Node* NodeReader::createNodeFromOptions(const flatbuffers::Table* options) {
    return plainNodeWithOptions(this, options);
}

bool NodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<WidgetOptions>(verifier, options);
}

} // namespace talvikstudio
