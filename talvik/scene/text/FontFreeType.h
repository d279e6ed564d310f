#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/Rect.h"
#include "scene/text/Font.h"
#include "scene/text/TTFConfig.h"

namespace talvik2d {

// A TrueType font through FreeType: glyph images (plain, with a stroked outline, or as distance fields),
// kerning and metrics, and the font's one atlas.
class FontFreeType : public Font {
public:
    static const int kDistanceFieldSpread = 3;

    // One reference, not autoreleased; null when the file cannot be used (the reason is logged).
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphSet glyphs, const char* customGlyphs,
                                bool distanceFieldEnabled, float outline);
    static void shutdownFreeType();
    // How many distinct font files have their bytes loaded (shared across sizes).
    static size_t cachedFontDataCount();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerning(const std::u16string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return _lineHeight; }

    int getFontAscender() const;
    // The face's character-map encoding tag ("unic", "gb  ", ...).
    uint32_t getEncoding() const { return _encoding; }
    float getOutlineSize() const { return _outlineSize; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    const std::string& getFontName() const { return _fontName; }

    // The glyph image (coverage, two bytes per pixel with an outline) or null; an outlined image is
    // malloc'd for the caller (ownsImage), a plain one is FreeType's until the next render.
    unsigned char* renderGlyph(uint32_t code, int& outWidth, int& outHeight, Rect& outRect, int& outAdvanceX,
                               bool& ownsImage);
    // Copies an image into a page 512 pixels wide of bytesPerPixel bytes.
    void blitGlyphToAtlas(unsigned char* page, int bytesPerPixel, int x, int y, const unsigned char* image, int width,
                          int height) const;

    ~FontFreeType() override;

private:
    FontFreeType(bool distanceFieldEnabled, float outline);
    bool loadFontFace(const std::string& fontName, float fontSize);
    unsigned char* renderGlyphOutline(uint32_t code, long box[4]);
    // The kerning between two characters from the face, in pixels (0 without a glyph or a pair).
    int kerningBetween(char16_t left, char16_t right) const;

    void* _face = nullptr;    // FT_Face
    void* _stroker = nullptr; // FT_Stroker
    uint32_t _encoding = 0;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0;
    int _lineHeight = 0;
    FontAtlas* _ownAtlas = nullptr;
    GlyphSet _glyphSet = GlyphSet::ASCII_AND_LATIN1;
    std::string _customGlyphs;
    bool _dataReferenced = false;
    // Kerning of ASCII pairs as looked up once (kNotLookedUp until then): a face keeps its size, so a pair's
    // kerning never changes, and measuring text asks for the same pairs again and again.
    static constexpr int16_t kNotLookedUp = INT16_MIN;
    mutable std::unique_ptr<int16_t[]> _asciiKerning;
};

} // namespace talvik2d
