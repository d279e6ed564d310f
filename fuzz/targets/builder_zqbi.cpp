// Builder scene files from outside: read into node trees over the default loaders; embedded files resolve
// under a folder that holds none, so every read stays inside the input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/ZQBReader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<talvik2d::Data>();
    bytes->copy(data, static_cast<ssize_t>(size));
    auto* reader = new talvikbuilder::ZQBReader(talvikbuilder::NodeLoaderLibrary::getInstance());
    talvik2d::Node* root = reader->readNodeGraphFromData(bytes, nullptr, talvik2d::Size(480, 320));
    if (root) {
        // Whatever the file's auto-play started is stopped with its tree.
        root->stopAllActions();
    }
    reader->release();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
