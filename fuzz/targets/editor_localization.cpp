// Localization tables from outside: verified and loaded, then looked up.
#include <cstddef>
#include <cstdint>

#include "editor-support/scene-editor/loader/LocalizationManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvikstudio::BinLocalizationManager* manager = talvikstudio::BinLocalizationManager::getInstance();
    if (manager->loadLocalizationData(data, size)) (void)manager->getLocalizedText("key").size();
    return 0;
}
