#include "editor-support/scene-editor/loader/ProjectNodeReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"

namespace talvikstudio {

using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                        flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    float speed = 1.0f;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "InnerActionSpeed") == 0) {
            speed = xmlFloat(attr->Value());
            break;
        }
    }
    // The nested editor file's name becomes its export's: the part from the last dot on is ".zxb".
    std::string fileName;
    for (const tinyxml2::XMLElement* data = element->FirstChildElement("FileData"); data;
         data = data->NextSiblingElement("FileData")) {
        for (const tinyxml2::XMLAttribute* attr = data->FirstAttribute(); attr; attr = attr->Next()) {
            if (std::strcmp(attr->Name(), "Path") != 0) continue;
            const std::string path = attr->Value();
            const size_t dot = path.rfind('.');
            fileName = (dot == std::string::npos ? path : path.substr(0, dot)) + ".zxb";
        }
    }
    auto fileOffset = builder->CreateString(fileName);
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateProjectNodeOptions(*builder, nodeOptions, fileOffset, speed).o);
}

void ProjectNodeReader::applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) {
    const auto* table = optionsAs<ProjectNodeOptions>(options);
    if (table) NodeReader::getInstance()->applyOptions(node, tableOf(table->nodeOptions()));
}

bool ProjectNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ProjectNodeOptions>(verifier, options);
}

} // namespace talvikstudio
