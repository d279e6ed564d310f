#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/Rect.h"
#include "runtime/Ref.h"

namespace talvik2d {

// One character of a bitmap font, in pixels of its page image.
struct BitmapGlyph {
    uint32_t id = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

// A parsed ".fnt" description, text or binary form, cached by file name.
class BMFontConfiguration : public Ref {
public:
    // The cached configuration (no extra reference) or a newly parsed one; null when the file is unusable.
    static BMFontConfiguration* loadCached(const std::string& fntFile);
    static void purgeCachedData();
    // Parses bytes as if read from fntFile (page names resolve against it); null when unusable.
    static BMFontConfiguration* createWithData(const unsigned char* bytes, size_t size, const std::string& fntFile);

    const std::vector<BitmapGlyph>& getGlyphs() const { return _glyphs; }
    const BitmapGlyph* findGlyph(uint32_t id) const;
    const std::unordered_map<uint32_t, int32_t>& getKerning() const { return _kerning; }
    const std::set<uint32_t>& getCharacterSet() const { return _characterSet; }
    int32_t getLineHeight() const { return _lineHeight; }
    int32_t getFontSize() const { return _fontSize; }
    const std::string& getAtlasName() const { return _atlasName; }
    const int32_t* getPadding() const { return _padding; }

    static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFF); }

private:
    BMFontConfiguration() = default;
    bool parse(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseTextConfig(const std::string& text, const std::string& fntFile);
    bool parseBinaryConfig(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseInfoLine(const std::string& line);
    void parsePageLine(const std::string& line, const std::string& fntFile);
    void parseCharLine(const std::string& line);
    void parseKerningLine(const std::string& line);
    void addGlyph(const BitmapGlyph& glyph);

    std::vector<BitmapGlyph> _glyphs;
    std::unordered_map<uint32_t, size_t> _glyphIndex;
    int32_t _lineHeight = 0;
    int32_t _padding[4] = {0, 0, 0, 0}; // top, right, bottom, left
    std::string _atlasName;
    std::unordered_map<uint32_t, int32_t> _kerning;
    std::set<uint32_t> _characterSet;
    int32_t _fontSize = 0;
};

} // namespace talvik2d
