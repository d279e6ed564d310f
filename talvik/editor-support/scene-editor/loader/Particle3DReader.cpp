#include "editor-support/scene-editor/loader/Particle3DReader.h"

#include <tinyxml2.h>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/Node3DReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "device/FileUtils.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "runtime/ReadBudget.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> Particle3DReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto node3D = Node3DReader::getInstance()->buildNode3DOptions(element, builder);
    auto resource = writeResource(builder, readModelFiles(element));
    return tableOffset(CreateParticle3DOptions(*builder, node3D, resource));
}

void Particle3DReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Particle3DOptions>(table);
    if (node && options) Node3DReader::getInstance()->applyOptions(node, tableOf(options->node3DOption()));
}

// A script that is missing leaves an empty system, started and placed in the tree all the same.
Node* Particle3DReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* options = optionsAs<Particle3DOptions>(table);
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    if (!system) return nullptr;
    const std::string path = options ? resourcePath(options->fileData()) : std::string();
    // The script is one more file the load opens.
    if (FileUtils::getInstance()->isFileExist(path) && LoadBudget::openFile("Particle3DReader", path))
        system->initWithFilePath(path);
    applyOptions(system, table);
    system->startParticleSystem();
    return system;
}

bool Particle3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<Particle3DOptions>(verifier, options);
}

} // namespace talvikstudio
