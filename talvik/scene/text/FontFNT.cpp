#include "scene/text/FontFNT.h"

#include <cmath>
#include <new>

#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "scene/text/BMFontConfiguration.h"
#include "scene/text/FontAtlas.h"

namespace talvik2d {

namespace {
Texture2D* fontFNTPageTexture(const std::string& atlasName) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache && !atlasName.empty() ? cache->addImage(atlasName) : nullptr;
}
float fontFNTScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}
} // namespace

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset),
      _fontSize(static_cast<float>(configuration->getFontSize())) {
    _configuration->retain();
}

FontFNT::~FontFNT() { _configuration->release(); }

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = BMFontConfiguration::loadCached(fntFilePath);
    if (!configuration) return nullptr;
    if (!fontFNTPageTexture(configuration->getAtlasName())) return nullptr;
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset / fontFNTScaleFactor());
    if (!font) return nullptr;
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() { BMFontConfiguration::purgeCachedData(); }

int FontFNT::descriptionFontSize() const { return _configuration->getFontSize(); }

FontAtlas* FontFNT::createFontAtlas() {
    const BMFontConfiguration& config = *_configuration;
    if (config.getGlyphs().empty() || config.getCharacterSet().empty() || config.getLineHeight() == 0) return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (!atlas) return nullptr;
    // A description of size 0 cannot be scaled against: its letters keep their size.
    const float described = static_cast<float>(config.getFontSize());
    float factor = 1.0f;
    if (described != 0.0f && std::fabs(_fontSize - described) >= 1.1920929e-7f) factor = _fontSize / described;
    atlas->setLineHeight(static_cast<float>(config.getLineHeight()) * factor);

    const float scale = fontFNTScaleFactor();
    for (const BitmapGlyph& glyph : config.getGlyphs()) {
        const Rect rect(glyph.rect.origin.x / scale, glyph.rect.origin.y / scale, glyph.rect.size.width / scale,
                        glyph.rect.size.height / scale);
        LetterDefinition d;
        d.u = rect.origin.x + _imageOffset.x;
        d.v = rect.origin.y + _imageOffset.y;
        d.width = rect.size.width;
        d.height = rect.size.height;
        d.offsetX = glyph.xOffset;
        d.offsetY = glyph.yOffset;
        d.textureIndex = 0;
        d.valid = true;
        d.advanceX = glyph.xAdvance;
        atlas->putLetter(static_cast<char16_t>(glyph.id & 0xFFFF), d);
    }
    Texture2D* texture = fontFNTPageTexture(config.getAtlasName());
    if (!texture) {
        atlas->release();
        return nullptr;
    }
    atlas->putTexture(0, texture);
    return atlas;
}

int* FontFNT::getHorizontalKerning(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) return nullptr;
    auto* kerning = new (std::nothrow) int[text.size()]();
    if (!kerning) return nullptr;
    const auto& table = _configuration->getKerning();
    for (size_t i = 1; i < text.size(); ++i) {
        auto it = table.find(BMFontConfiguration::kerningKey(text[i - 1], text[i]));
        if (it != table.end()) kerning[i] = it->second;
    }
    return kerning;
}

} // namespace talvik2d
