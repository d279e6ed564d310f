// Editor XML projects from outside, loaded directly by the simulator path (nested projects resolve under a
// folder that holds none, or name the input itself).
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
    const std::string& path = fuzzinput::writeScratchFile(data, size, "-project.xml");
    talvik2d::Node* root = talvik2d::ZXLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path);
    if (root) (void)root->getChildrenCount();
    talvik2d::ActionManagerEx::getInstance()->releaseActions();
    talvik2d::Director::getInstance()->getActionManager()->removeAllActions();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
