#include "editor-support/scene-editor/loader/Node3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "scene/graph/Node.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

Vec3 Node3DReader::parseVec3(const tinyxml2::XMLElement* element) {
    Vec3 value(0, 0, 0);
    if (!element) return value;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "X") == 0)
            value.x = xmlFloat(attr->Value());
        else if (std::strcmp(attr->Name(), "Y") == 0)
            value.y = xmlFloat(attr->Value());
        else if (std::strcmp(attr->Name(), "Z") == 0)
            value.z = xmlFloat(attr->Value());
    }
    return value;
}

flatbuffers::Offset<WidgetOptions> Node3DReader::buildCommonOptions(const tinyxml2::XMLElement* element,
                                                                    flatbuffers::FlatBufferBuilder* builder) {
    const std::string name = xmlAttribute(element, "Name", "");
    const int32_t actionTag = xmlInt(element->Attribute("ActionTag"));
    const bool visible = xmlFlag(xmlAttribute(element, "VisibleForFrame", "True"));
    const uint8_t alpha = static_cast<uint8_t>(xmlInt(xmlAttribute(element, "Alpha", "255")));
    const int32_t tag = xmlInt(element->Attribute("Tag"));
    const std::string frameEvent = xmlAttribute(element, "FrameEvent", "");
    const std::string customProperty = xmlAttribute(element, "UserData", "");
    float px = 0, py = 0, sx = 1, sy = 1;
    uint8_t a = 255, r = 255, g = 255, b = 255;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "Position3D") == 0) {
            px = xmlFloat(xmlAttribute(child, "X", "0"));
            py = xmlFloat(xmlAttribute(child, "Y", "0"));
        } else if (std::strcmp(child->Name(), "Scale3D") == 0) {
            sx = xmlFloat(xmlAttribute(child, "X", "1"));
            sy = xmlFloat(xmlAttribute(child, "Y", "1"));
        } else if (std::strcmp(child->Name(), "CColor") == 0) {
            a = static_cast<uint8_t>(xmlInt(xmlAttribute(child, "A", "255")));
            r = static_cast<uint8_t>(xmlInt(xmlAttribute(child, "R", "255")));
            g = static_cast<uint8_t>(xmlInt(xmlAttribute(child, "G", "255")));
            b = static_cast<uint8_t>(xmlInt(xmlAttribute(child, "B", "255")));
        }
    }
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customOffset = builder->CreateString(customProperty);
    auto layout = CreateLayoutComponentTable(*builder, false, false, 0, 0, false, false, 0, 0, false, false,
                                             builder->CreateString(""), builder->CreateString(""));
    const Vec2Struct zero(0, 0), position(px, py), scale(sx, sy);
    const ColorStruct color(a, r, g, b);
    return CreateWidgetOptions(*builder, nameOffset, actionTag, &zero, 0, visible, alpha, tag, &position, &scale, &zero,
                               &color, &zero, false, false, false, false, frameEventOffset, customOffset, 0, 0, layout);
}

flatbuffers::Offset<Node3DOptions> Node3DReader::buildNode3DOptions(const tinyxml2::XMLElement* element,
                                                                    flatbuffers::FlatBufferBuilder* builder) {
    auto common = buildCommonOptions(element, builder);
    int32_t cameraMask = 0;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next())
        if (std::strcmp(attr->Name(), "CameraFlagMode") == 0) cameraMask = xmlInt(attr->Value());
    Vec3 position, rotation, scale;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "Position3D") == 0)
            position = parseVec3(child);
        else if (std::strcmp(child->Name(), "Rotation3D") == 0)
            rotation = parseVec3(child);
        else if (std::strcmp(child->Name(), "Scale3D") == 0)
            scale = parseVec3(child);
    }
    // A missing "Scale3D" is written as (0, 0, 0), as files made by the editor carry it.
    const Vec3Struct p(position.x, position.y, position.z), r(rotation.x, rotation.y, rotation.z),
        s(scale.x, scale.y, scale.z);
    return CreateNode3DOptions(*builder, common, &p, &r, &s, cameraMask);
}

flatbuffers::Offset<flatbuffers::Table> Node3DReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder) {
    return tableOffset(buildNode3DOptions(element, builder));
}

void Node3DReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Node3DOptions>(table);
    if (!node || !options) return;
    if (const Vec3Struct* p = options->position3D()) node->setPosition3D(Vec3(p->x(), p->y(), p->z()));
    if (const Vec3Struct* r = options->rotation3D()) node->setRotation3D(Vec3(r->x(), r->y(), r->z()));
    if (const Vec3Struct* s = options->scale3D()) {
        node->setScaleX(s->x());
        node->setScaleY(s->y());
        node->setScaleZ(s->z());
    }
    node->setCameraMask(static_cast<unsigned short>(options->cameraMask()), true);
    NodeReader::getInstance()->applyOptions(node, tableOf(options->nodeOptions()));
}

Node* Node3DReader::createNodeFromOptions(const flatbuffers::Table* options) {
    return plainNodeWithOptions(this, options);
}

bool Node3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<Node3DOptions>(verifier, options);
}

} // namespace talvikstudio
