// Binary scene exports from outside: verified, then their node trees built. The input may carry further files
// (FuzzInput.h, writeFileSet): nested projects, particle scripts and models its nodes name.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "SilentAudio.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/actions/ActionManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Audio holders of the file get sound components.
    fuzzaudio::silence();
    static const bool searched = (talvik2d::FileUtils::getInstance()->addSearchPath(fuzzinput::fileSetFolder(), true),
                                  true);
    (void)searched;
    const std::string main = fuzzinput::writeFileSet(data, size);
    talvik2d::Data bytes;
    bytes.copy(reinterpret_cast<const unsigned char*>(main.data()), static_cast<ssize_t>(main.size()));
    size_t nodes = 0;
    talvik2d::Node* root = talvik2d::ZXLoader::createNodeFromBuffer(bytes, [&](talvik2d::Ref*) { ++nodes; });
    if (root) {
        nodes += root->getChildrenCount();
        // One frame of the tree running: particle systems take their pools on their first update.
        root->retain();
        root->onEnter();
        talvik2d::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        root->onExit();
        root->release();
    }
    // Nested projects run their timelines: a tree that never joins a scene leaves them with the manager.
    talvik2d::Director::getInstance()->getActionManager()->removeAllActions();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
