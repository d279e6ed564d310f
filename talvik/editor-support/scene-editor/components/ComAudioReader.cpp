#include "editor-support/scene-editor/components/ComAudioReader.h"

#include <tinyxml2.h>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    bool loop = false;
    float volume = 0;
    std::string name;
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (isWord(a->Name(), "Loop"))
            loop = isWord(a->Value(), "True");
        else if (isWord(a->Name(), "Volume"))
            volume = xmlFloat(a->Value());
        else if (isWord(a->Name(), "Name"))
            name = a->Value();
    }
    ResourceFields file;
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
        if (isWord(child->Name(), "FileData")) readPlainResourceElement(child, &file);
    file.type = 0;
    auto nameOffset = builder->CreateString(name);
    auto resource = writeResource(builder, file);
    return tableOffset(
        CreateComAudioOptions(*builder, nodeOptions, nameOffset, false, loop, truncatedInt(volume), resource));
}

void ComAudioReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<ComAudioOptions>(table);
    if (!node || !options) return;
    NodeReader::getInstance()->applyOptions(node, tableOf(options->nodeOptions()));
}

bool ComAudioReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ComAudioOptions>(verifier, options);
}

ComAudio* ComAudioReader::createComAudioFromOptions(const flatbuffers::Table* table) {
    ComAudio* audio = ComAudio::create();
    if (!audio) return nullptr;
    const auto* options = optionsAs<ComAudioOptions>(table);
    if (!options) return audio;
    const ResourceData* file = options->fileNameData();
    if (file && file->resourceType() == 0) audio->setFile(resourcePath(file).c_str());
    audio->setLoop(options->loop());
    audio->setName(options->name() ? options->name()->str() : std::string());
    return audio;
}

} // namespace talvikstudio
