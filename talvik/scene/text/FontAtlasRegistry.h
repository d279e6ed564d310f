#pragma once

#include <string>

#include "runtime/Vec2.h"
#include "scene/text/TTFConfig.h"

namespace talvik2d {

class FontAtlas;
class Texture2D;

// Shares font atlases by key between their users. It holds no reference: the first caller owns the atlas's
// initial reference, later callers get one more each, and the entry goes with the last one given back.
class FontAtlasRegistry {
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2());
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    // True when the atlas came from here (and one reference was given back).
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Purges the pages of every TrueType atlas; their users give them back and ask for fresh ones.
    static void purgeCachedData();

    // The key a request is cached under.
    static std::string keyForTTF(const TTFConfig& config);
    static std::string keyForFNT(const std::string& fontFileName, const Vec2& imageOffset);
    static size_t entryCount();
    static FontAtlas* findCached(const std::string& key);
};

} // namespace talvik2d
