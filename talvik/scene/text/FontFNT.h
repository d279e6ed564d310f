#pragma once

#include <string>

#include "runtime/Vec2.h"
#include "scene/text/Font.h"

namespace talvik2d {

class BMFontConfiguration;

// A bitmap font: a ".fnt" description over its page image, placed at an offset inside that image.
class FontFNT : public Font {
public:
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2());
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerning(const std::u16string& text, int& outNumLetters) const override;

    int descriptionFontSize() const;
    // The size letters are scaled to against the description's own size.
    void setFontSize(float fontSize) { _fontSize = fontSize; }
    BMFontConfiguration* getConfiguration() const { return _configuration; }

    ~FontFNT() override;

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* _configuration = nullptr;
    Vec2 _imageOffset;
    float _fontSize = 0;
};

} // namespace talvik2d
