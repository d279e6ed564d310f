// Older UI files from outside, in the binary JSON container: read, then every action played.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "OldUiFuzz.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzinput::writeScratchFile(data, size, "-ui.bjson");
    talvik2d::GUIReader::getInstance()->loadWidgetFromBinaryFile(path);
    oldui::playEveryAction(path);
    return 0;
}
