// The editor's binary JSON containers from outside: loaded, then every node walked through the accessors.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"

namespace {

size_t walk(const talvik2d::BinaryJsonNode* node, talvik2d::BinaryJsonLoader* loader, int depth) {
    using talvik2d::BinaryJsonNode;
    size_t total =
        std::strlen(BinaryJsonNode::getName(node, loader)) + std::strlen(BinaryJsonNode::getValue(node, loader));
    total += static_cast<size_t>(BinaryJsonNode::getType(node, loader));
    // Children may point back at their parents: the walk is bounded by depth, as readers bound theirs.
    if (depth > 32) return total;
    for (int i = 0; i < BinaryJsonNode::getChildCount(node, loader); ++i)
        if (const BinaryJsonNode* child = BinaryJsonNode::getChild(node, i, loader))
            total += walk(child, loader, depth + 1);
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::BinaryJsonLoader loader;
    if (loader.load(data, size)) (void)walk(loader.getRootNode(), &loader, 0);
    return 0;
}
