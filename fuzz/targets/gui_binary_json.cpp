// Older UI files from outside, in the binary JSON container: read, entered into a scene and one event
// dispatched there (its listeners sorted), every action played, then the scene left.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "OldUiFuzz.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzinput::writeScratchFile(data, size, "-ui.bjson");
    talvik2d::Scene* scene = nullptr;
    if (talvik2d::ui::Widget* widget = talvik2d::GUIReader::getInstance()->loadWidgetFromBinaryFile(path))
        scene = oldui::enterAScene(widget);
    oldui::playEveryAction(path);
    oldui::leaveTheScene(scene);
    return 0;
}
