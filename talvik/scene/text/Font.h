#pragma once

#include <string>

#include "runtime/Ref.h"

namespace talvik2d {

class FontAtlas;

// What every font source gives the labels: an atlas of its glyphs, kerning and a line height.
class Font : public Ref {
public:
    // A new atlas owned by the caller, or null.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning value per UTF-16 unit (entry 0 is 0), new[]-allocated for the caller; null when there is none.
    virtual int* getHorizontalKerning(const std::u16string& text, int& outNumLetters) const = 0;
    virtual int getFontMaxHeight() const { return 0; }
};

} // namespace talvik2d
