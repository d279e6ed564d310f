// Material scripts: a ".material" file into the material library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "extensions/particle-universe/PUMaterial.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "runtime/AutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned long long inputs = 0;
    // The file is read through the file utilities like a game's; a fresh name per input beats the per-path cache.
    const std::string& scratch = fuzzinput::writeScratchFile(data, size, ".material");
    const std::string path = scratch + "." + std::to_string(++inputs) + ".material";
    std::rename(scratch.c_str(), path.c_str());
    talvik2d::PUMaterialLibrary* library = talvik2d::PUMaterialLibrary::getInstance();
    library->loadMaterialFile(path);
    std::remove(path.c_str());
    for (size_t i = 0; i < library->materialCount() && i < 4; ++i) (void)library->findMaterial("m");
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    talvik2d::PUScriptCompiler::getInstance()->removeCached(path);
    library->clear();
    return 0;
}
