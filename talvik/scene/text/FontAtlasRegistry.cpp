#include "scene/text/FontAtlasRegistry.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "renderer/Texture2D.h"
#include "runtime/StringUtils.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontCharMap.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"

namespace talvik2d {

namespace {
std::unordered_map<std::string, FontAtlas*>& fontAtlasMap() {
    static std::unordered_map<std::string, FontAtlas*> atlases;
    return atlases;
}
// Purged atlases that users still hold: no request finds them, but giving them back still releases them.
std::vector<FontAtlas*>& retiredFontAtlases() {
    static std::vector<FontAtlas*> retired;
    return retired;
}

bool ttfUsesDistanceField(const TTFConfig& config) { return config.distanceFieldEnable && config.outlineSize <= 0; }

// The cached atlas of the key (one more reference), or a new one from the font the factory makes.
FontAtlas* fontAtlasFor(const std::string& key, const std::function<Font*()>& makeFont) {
    auto& atlases = fontAtlasMap();
    auto it = atlases.find(key);
    if (it != atlases.end()) {
        it->second->retain();
        return it->second;
    }
    Font* font = makeFont();
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas) return nullptr;
    atlases[key] = atlas;
    return atlas;
}
} // namespace

std::string FontAtlasRegistry::keyForTTF(const TTFConfig& config) {
    const char* format = ttfUsesDistanceField(config) ? "df %.2f %d %s" : "%.2f %d %s";
    return StringUtils::format(format, config.fontSize, config.outlineSize, config.fontFilePath.c_str());
}

FontAtlas* FontAtlasRegistry::getFontAtlasTTF(const TTFConfig* config) {
    if (!config) return nullptr;
    const TTFConfig c = *config;
    return fontAtlasFor(keyForTTF(c), [&c]() -> Font* {
        return FontFreeType::create(c.fontFilePath, c.fontSize, c.glyphs, c.customGlyphs, ttfUsesDistanceField(c),
                                    static_cast<float>(c.outlineSize));
    });
}

std::string FontAtlasRegistry::keyForFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    return StringUtils::format("%.2f %.2f %s", imageOffset.x, imageOffset.y, fontFileName.c_str());
}

FontAtlas* FontAtlasRegistry::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    const std::string key = keyForFNT(fontFileName, imageOffset);
    return fontAtlasFor(key, [&]() -> Font* { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasRegistry::getFontAtlasCharMap(const std::string& plistFile) {
    return fontAtlasFor(plistFile, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasRegistry::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) return nullptr;
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return fontAtlasFor(key,
                        [&]() -> Font* { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasRegistry::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                                  int startCharMap) {
    const std::string key =
        StringUtils::format("%d %d %d %s", itemWidth, itemHeight, startCharMap, charMapFile.c_str());
    return fontAtlasFor(
        key, [&]() -> Font* { return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap); });
}

bool FontAtlasRegistry::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    auto& atlases = fontAtlasMap();
    for (auto it = atlases.begin(); it != atlases.end(); ++it) {
        if (it->second != atlas) continue;
        if (atlas->getReferenceCount() == 1) atlases.erase(it);
        atlas->release();
        return true;
    }
    auto& retired = retiredFontAtlases();
    auto found = std::find(retired.begin(), retired.end(), atlas);
    if (found == retired.end()) return false;
    if (atlas->getReferenceCount() == 1) retired.erase(found);
    atlas->release();
    return true;
}

void FontAtlasRegistry::purgeCachedData() {
    auto& atlases = fontAtlasMap();
    const auto snapshot = atlases;
    for (const auto& entry : snapshot) {
        // An earlier purge's listeners may have given this atlas back already.
        auto it = atlases.find(entry.first);
        if (it == atlases.end() || it->second != entry.second) continue;
        if (!dynamic_cast<FontFreeType*>(entry.second->getFont())) continue;
        entry.second->purgePages();
    }
    // Purged atlases leave the map (no request may hand their empty pages out again); the ones still held stay
    // releasable. Bitmap-font and char-map atlases and the fresh atlases made during the purge stay cached.
    for (auto it = atlases.begin(); it != atlases.end();) {
        if (it->second->isPurged()) {
            retiredFontAtlases().push_back(it->second);
            it = atlases.erase(it);
        } else {
            ++it;
        }
    }
}

size_t FontAtlasRegistry::entryCount() { return fontAtlasMap().size(); }

FontAtlas* FontAtlasRegistry::findCached(const std::string& key) {
    auto it = fontAtlasMap().find(key);
    return it == fontAtlasMap().end() ? nullptr : it->second;
}

} // namespace talvik2d
