#include "editor-support/scene-editor/loader/ResourceOptions.h"

#include <tinyxml2.h>

#include <cstring>

#include "ExportFormat_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"

namespace talvikstudio {

void readResourceElement(const tinyxml2::XMLElement* element, ResourceFields* fields, bool addSheet) {
    talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "Path") == 0)
            fields->path = attr->Value();
        else if (std::strcmp(attr->Name(), "Plist") == 0)
            fields->plist = attr->Value();
        else if (std::strcmp(attr->Name(), "Type") == 0)
            fields->type = converter->getResourceType(attr->Value());
    }
    if (addSheet && fields->type == 1) converter->addTextureFile(fields->plist);
}

void readPlainResourceElement(const tinyxml2::XMLElement* element, ResourceFields* fields) {
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "Path") == 0)
            fields->path = attr->Value();
        else if (std::strcmp(attr->Name(), "Plist") == 0)
            fields->plist = attr->Value();
    }
    fields->type = 0;
}

void readModelFileElement(const tinyxml2::XMLElement* element, ResourceFields* fields) {
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "Path") == 0) {
            fields->path = attr->Value();
        } else if (std::strcmp(attr->Name(), "Type") == 0) {
            if (std::strcmp(attr->Value(), "Normal") == 0)
                fields->type = 1;
            else if (std::strcmp(attr->Value(), "Default") == 0)
                fields->type = 0;
        }
    }
}

ResourceFields readModelFiles(const tinyxml2::XMLElement* node) {
    ResourceFields file;
    for (const tinyxml2::XMLElement* child = node->FirstChildElement("FileData"); child;
         child = child->NextSiblingElement("FileData"))
        readModelFileElement(child, &file);
    file.plist.clear();
    return file;
}

void readBlendElement(const tinyxml2::XMLElement* element, int32_t* src, int32_t* dst) {
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "Src") == 0)
            *src = xmlInt(attr->Value());
        else if (std::strcmp(attr->Name(), "Dst") == 0)
            *dst = xmlInt(attr->Value());
    }
}

FileAndBlend readFileAndBlend(const tinyxml2::XMLElement* node, bool plainFile) {
    FileAndBlend result;
    for (const tinyxml2::XMLElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") == 0) {
            if (plainFile)
                readPlainResourceElement(child, &result.file);
            else
                readResourceElement(child, &result.file);
        } else if (std::strcmp(child->Name(), "BlendFunc") == 0) {
            readBlendElement(child, &result.src, &result.dst);
        }
    }
    return result;
}

flatbuffers::Offset<talvik2d::sceneexport::ResourceData> writeResource(flatbuffers::FlatBufferBuilder* builder,
                                                                       const ResourceFields& fields) {
    auto path = builder->CreateString(fields.path);
    auto plist = builder->CreateString(fields.plist);
    return talvik2d::sceneexport::CreateResourceData(*builder, path, plist, fields.type);
}

std::string resourcePath(const talvik2d::sceneexport::ResourceData* data) {
    return data && data->path() ? data->path()->str() : std::string();
}

} // namespace talvikstudio
