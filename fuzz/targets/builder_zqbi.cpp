// Builder scene files from outside: read into node trees over the default loaders; embedded files resolve
// under a folder that holds none, so every read stays inside the input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/ZQBReader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"
#include "runtime/Director.h"
#include "scene/actions/ActionManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<talvik2d::Data>();
    bytes->copy(data, static_cast<ssize_t>(size));
    auto* reader = new talvikbuilder::ZQBReader(talvikbuilder::NodeLoaderLibrary::getInstance());
    reader->readNodeGraphFromData(bytes, nullptr, talvik2d::Size(480, 320));
    // Whatever the file and its embedded files started to play goes with the unentered tree.
    talvik2d::Director::getInstance()->getActionManager()->removeAllActions();
    reader->release();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
