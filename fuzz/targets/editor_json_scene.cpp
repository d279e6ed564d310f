// JSON scene exports from outside: loaded by the scene loader's JSON path. The input may carry further files
// (FuzzInput.h, writeFileSet) that its sub-graphs name, so that files naming each other many times are reached.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "SilentAudio.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/actions/ActionManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzaudio::silence();
    static const bool searched = (talvik2d::FileUtils::getInstance()->addSearchPath(fuzzinput::fileSetFolder(), true),
                                  true);
    (void)searched;
    const std::string main = fuzzinput::writeFileSet(data, size);
    const std::string& path = fuzzinput::writeScratchFile(reinterpret_cast<const uint8_t*>(main.data()),
                                                          main.size(), "-scene.json");
    talvik2d::Node* root = talvik2d::ZXLoader::createNode(path);
    if (root) (void)root->getChildrenCount();
    talvik2d::ActionManagerEx::getInstance()->releaseActions();
    talvik2d::Director::getInstance()->getActionManager()->removeAllActions();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
