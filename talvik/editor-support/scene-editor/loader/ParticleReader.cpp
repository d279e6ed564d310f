#include "editor-support/scene-editor/loader/ParticleReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/extras/ParticleSystemQuad.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> ParticleReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    const FileAndBlend read = readFileAndBlend(element, true);
    auto resource = writeResource(builder, read.file);
    const BlendFuncStruct blend(read.src, read.dst);
    return tableOffset(CreateParticleSystemOptions(*builder, nodeOptions, resource, &blend));
}

void ParticleReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<ParticleSystemOptions>(table);
    if (!node || !options) return;
    auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
    if (particles && options->blendFunc()) {
        particles->setBlendFunc(BlendFunc{static_cast<unsigned>(options->blendFunc()->src()),
                                          static_cast<unsigned>(options->blendFunc()->dst())});
    }
    NodeReader::getInstance()->applyOptions(node, tableOf(options->nodeOptions()));
}

Node* ParticleReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* options = optionsAs<ParticleSystemOptions>(table);
    const ResourceData* file = options ? options->fileNameData() : nullptr;
    const std::string path = resourcePath(file);
    const int type = file ? file->resourceType() : 0;
    if (type == 0 && FileUtils::getInstance()->isFileExist(path)) {
        ParticleSystemQuad* particles = ParticleSystemQuad::create(path);
        if (!particles) return nullptr;
        applyOptions(particles, table);
        particles->setPositionType(ParticleSystem::PositionType::GROUPED);
        return particles;
    }
    return plainNodeWithOptions(this, table);
}

bool ParticleReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ParticleSystemOptions>(verifier, options);
}

} // namespace talvikstudio
