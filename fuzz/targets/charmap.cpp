// Char-map descriptions (property lists with the cell size) through both readers: the label atlas and the
// char-map font. The image they name is not there, so only the description is read.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "runtime/AutoreleasePool.h"
#include "scene/text/FontCharMap.h"
#include "scene/text/LabelAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzinput::writeScratchFile(data, size, ".plist");
    talvik2d::CharMapDescription description;
    talvik2d::CharMapDescription::read(path, &description);
    talvik2d::LabelAtlas::create("0123", path);
    talvik2d::FontCharMap::create(path);
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
