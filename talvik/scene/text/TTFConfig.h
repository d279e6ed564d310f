#pragma once

#include <cstdint>
#include <string>

namespace talvik2d {

// The glyphs a new TrueType atlas renders up front.
enum class GlyphSet : int32_t { ON_DEMAND = 0, PRINTABLE_ASCII = 1, ASCII_AND_LATIN1 = 2, CUSTOM = 3 };

// A TrueType font request: a file at a size with its effects.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    GlyphSet glyphs = GlyphSet::ON_DEMAND;
    const char* customGlyphs = nullptr;
    bool distanceFieldEnable = false;
    int outlineSize = 0;
    bool italicsOn = false;
    bool boldOn = false;
    bool underlineOn = false;
    bool strikethroughOn = false;

    TTFConfig(const std::string& filePath = "", float size = 12, GlyphSet glyphSet = GlyphSet::ON_DEMAND,
              const char* custom = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphSet), customGlyphs(custom),
          distanceFieldEnable(useDistanceField), outlineSize(outline) {}
};

} // namespace talvik2d
