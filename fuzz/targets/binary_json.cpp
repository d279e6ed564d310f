// The editor's binary JSON containers from outside: loaded, then their nodes walked through the accessors.
#include <cstddef>
#include <cstdint>

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"

namespace {

// Children may point back at their parents: the walk visits a bounded number of records, as readers
// bound theirs by the shape of the document they expect.
size_t walk(const talvik2d::BinaryJsonNode* node, talvik2d::BinaryJsonLoader* loader, int* budget) {
    using talvik2d::BinaryJsonNode;
    if (--*budget < 0) return 0;
    // Readers compare names and take values as text: the first bytes are enough to touch every position.
    size_t total = static_cast<unsigned char>(BinaryJsonNode::getName(node, loader)[0]) +
                   static_cast<unsigned char>(BinaryJsonNode::getValue(node, loader)[0]);
    total += static_cast<size_t>(BinaryJsonNode::getType(node, loader));
    for (int i = 0; i < BinaryJsonNode::getChildCount(node, loader) && *budget > 0; ++i)
        if (const BinaryJsonNode* child = BinaryJsonNode::getChild(node, i, loader))
            total += walk(child, loader, budget);
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::BinaryJsonLoader loader;
    int budget = 2000;
    if (loader.load(data, size)) (void)walk(loader.getRootNode(), &loader, &budget);
    return 0;
}
