// JSON scene exports from outside: loaded by the scene loader's JSON path (sub-graphs resolve under a
// folder that holds none).
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "SilentAudio.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/actions/ActionManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzaudio::silence();
    const std::string& path = fuzzinput::writeScratchFile(data, size, "-scene.json");
    talvik2d::Node* root = talvik2d::ZXLoader::createNode(path);
    if (root) (void)root->getChildrenCount();
    talvik2d::ActionManagerEx::getInstance()->releaseActions();
    talvik2d::Director::getInstance()->getActionManager()->removeAllActions();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
