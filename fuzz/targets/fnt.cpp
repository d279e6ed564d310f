// Bitmap-font descriptions, text and binary forms.
#include <cstddef>
#include <cstdint>

#include "runtime/AutoreleasePool.h"
#include "scene/text/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::BMFontConfiguration* config = talvik2d::BMFontConfiguration::createWithData(data, size, "/fuzz/font.fnt");
    if (config) {
        long sum = config->getLineHeight() + config->getFontSize();
        for (const talvik2d::BitmapGlyph& glyph : config->getGlyphs()) sum += glyph.xAdvance;
        (void)sum;
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
