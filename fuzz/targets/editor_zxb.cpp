// Binary scene exports from outside: verified, then their node trees built (nested projects resolve under a
// folder that holds none).
#include <cstddef>
#include <cstdint>

#include "SilentAudio.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Audio holders of the file get sound components.
    fuzzaudio::silence();
    talvik2d::Data bytes;
    bytes.copy(data, static_cast<ssize_t>(size));
    size_t nodes = 0;
    talvik2d::Node* root = talvik2d::ZXLoader::createNodeFromBuffer(bytes, [&](talvik2d::Ref*) { ++nodes; });
    if (root) nodes += root->getChildrenCount();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
