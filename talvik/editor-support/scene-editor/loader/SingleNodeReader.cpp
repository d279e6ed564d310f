#include "editor-support/scene-editor/loader/SingleNodeReader.h"

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "scene/graph/Node.h"

namespace talvikstudio {

using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    return flatbuffers::Offset<flatbuffers::Table>(CreateSingleNodeOptions(*builder, nodeOptions).o);
}

void SingleNodeReader::applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) {
    const auto* table = optionsAs<SingleNodeOptions>(options);
    if (table) NodeReader::getInstance()->applyOptions(node, tableOf(table->nodeOptions()));
}

talvik2d::Node* SingleNodeReader::createNodeFromOptions(const flatbuffers::Table* options) {
    return plainNodeWithOptions(this, options);
}

bool SingleNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<SingleNodeOptions>(verifier, options);
}

} // namespace talvikstudio
