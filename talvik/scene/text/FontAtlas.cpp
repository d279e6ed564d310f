#include "scene/text/FontAtlas.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"
#include "scene/text/Font.h"
#include "scene/text/FontFreeType.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__zq_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__zq_RESET_FONTATLAS";

namespace {
constexpr uint32_t fontAtlasTag(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(c) << 8) |
           static_cast<uint32_t>(d);
}
constexpr uint32_t kFontAtlasUnicode = fontAtlasTag('u', 'n', 'i', 'c');
constexpr uint32_t kFontAtlasGB2312 = fontAtlasTag('g', 'b', ' ', ' ');

float fontAtlasScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}
} // namespace

FontAtlas::FontAtlas(Font* font) : _font(font) {
    _font->retain();
    _freeTypeFont = dynamic_cast<FontFreeType*>(font);
    if (!_freeTypeFont) return;
    _lineHeight = static_cast<float>(_freeTypeFont->getFontMaxHeight());
    _ascender = _freeTypeFont->getFontAscender();
    if (_freeTypeFont->isDistanceFieldEnabled()) _glyphMargin = 2 * FontFreeType::kDistanceFieldSpread;
    if (_freeTypeFont->getOutlineSize() > 0) {
        _lineHeight += 2 * _freeTypeFont->getOutlineSize();
        _bytesPerPixel = 2;
    }
    _pageData.assign(static_cast<size_t>(kPageWidth) * kPageHeight * _bytesPerPixel, 0);
    if (Texture2D* texture = newPageTexture()) {
        putTexture(0, texture);
        texture->release();
    }
}

FontAtlas::~FontAtlas() {
    _font->release();
    for (auto& page : _pages)
        if (page.second) page.second->release();
    _pages.clear();
    if (_gb2312Converter) iconv_close(static_cast<iconv_t>(_gb2312Converter));
}

Texture2D* FontAtlas::newPageTexture() const {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    const auto format = _bytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    if (!texture->initWithData(_pageData.data(), static_cast<ssize_t>(_pageData.size()), format, kPageWidth,
                               kPageHeight, Size(kPageWidth, kPageHeight))) {
        log("FontAtlas: a glyph page texture could not be made");
    }
    return texture;
}

void FontAtlas::putTexture(int64_t index, Texture2D* texture) {
    if (texture) texture->retain();
    auto it = _pages.find(index);
    if (it != _pages.end()) {
        if (it->second) it->second->release();
        it->second = texture;
    } else {
        _pages[index] = texture;
    }
}

Texture2D* FontAtlas::textureAt(int64_t index) const {
    auto it = _pages.find(index);
    return it == _pages.end() ? nullptr : it->second;
}

void FontAtlas::putLetter(char16_t unit, const LetterDefinition& definition) { _letters[unit] = definition; }

bool FontAtlas::findLetter(char16_t unit, LetterDefinition& outDefinition) const {
    auto it = _letters.find(unit);
    if (it == _letters.end()) return false;
    outDefinition = it->second;
    return outDefinition.valid;
}

void FontAtlas::scaleLetters(float scale) {
    for (auto& entry : _letters) {
        LetterDefinition& d = entry.second;
        d.width *= scale;
        d.height *= scale;
        d.offsetX *= scale;
        d.offsetY *= scale;
        d.advanceX = saturated<int32_t>(static_cast<float>(d.advanceX) * scale);
    }
}

std::vector<std::pair<char16_t, uint32_t>> FontAtlas::newCharacters(const std::u16string& text) {
    std::u16string fresh;
    for (char16_t unit : text)
        if (_letters.empty() || _letters.find(unit) == _letters.end()) fresh.push_back(unit);
    std::vector<std::pair<char16_t, uint32_t>> codes;
    if (fresh.empty()) return codes;
    const uint32_t encoding = _freeTypeFont->getEncoding();
    if (encoding == kFontAtlasUnicode) {
        for (char16_t unit : fresh) codes.emplace_back(unit, unit);
    } else if (encoding == kFontAtlasGB2312) {
        convertUTF16ToGB2312(fresh, codes);
    }
    return codes;
}

void FontAtlas::convertUTF16ToGB2312(const std::u16string& units, std::vector<std::pair<char16_t, uint32_t>>& out) {
    const size_t byteCount = units.size() * 2;
    std::vector<char> gb(byteCount, 0);
    if (!_gb2312Converter) {
        iconv_t converter = iconv_open("gb2312", "utf-16le");
        if (converter != reinterpret_cast<iconv_t>(-1)) _gb2312Converter = converter;
    }
    if (_gb2312Converter) {
        std::vector<char> input(byteCount);
        for (size_t i = 0; i < units.size(); ++i) {
            input[2 * i] = static_cast<char>(units[i] & 0xFF);
            input[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        char* in = input.data();
        char* outBytes = gb.data();
        size_t inLeft = byteCount, outLeft = byteCount;
        iconv(static_cast<iconv_t>(_gb2312Converter), &in, &inLeft, &outBytes, &outLeft);
    }
    size_t position = 0;
    for (char16_t unit : units) {
        if (unit < 256) {
            out.emplace_back(unit, unit);
            position += 1;
        } else {
            uint32_t code = 0;
            if (position + 1 < byteCount)
                code = (static_cast<uint32_t>(static_cast<unsigned char>(gb[position])) << 8) |
                       static_cast<unsigned char>(gb[position + 1]);
            out.emplace_back(unit, code);
            position += 2;
        }
    }
}

void FontAtlas::uploadRows(int fromRow, int rowCount) {
    Texture2D* page = textureAt(_currentPage);
    rowCount = std::min(rowCount, kPageHeight - fromRow);
    if (!page || rowCount <= 0) return;
    page->updateWithData(_pageData.data() + static_cast<size_t>(fromRow) * kPageWidth * _bytesPerPixel, 0, fromRow,
                         kPageWidth, rowCount);
}

void FontAtlas::openNextPage(int& startY) {
    uploadRows(startY, kPageHeight - startY);
    _penY = 0;
    std::fill(_pageData.begin(), _pageData.end(), 0);
    _currentPage += 1;
    if (Texture2D* texture = newPageTexture()) {
        if (_antialias)
            texture->setAntiAliasTexParameters();
        else
            texture->setAliasTexParameters();
        putTexture(_currentPage, texture);
        texture->release();
    }
    startY = 0;
}

bool FontAtlas::prepareLetters(const std::u16string& text) {
    // A purged atlas has no pages to write into; its labels have moved to a fresh one.
    if (!_freeTypeFont || _purged || _pageData.empty() || _pages.empty()) return false;
    const auto codes = newCharacters(text);
    if (codes.empty()) return false;

    const float scale = fontAtlasScaleFactor();
    const int extra = _glyphMargin + _edgeExtend;
    int startY = _penY;
    for (const auto& entry : codes) {
        LetterDefinition d;
        int imageWidth = 0, imageHeight = 0, advance = 0;
        Rect rect;
        bool owned = false;
        unsigned char* image = _freeTypeFont->renderGlyph(entry.second, imageWidth, imageHeight, rect, advance, owned);
        d.advanceX = advance;
        const int cellWidth = imageWidth + extra;
        const int cellHeight = imageHeight + extra;
        if (image && imageWidth > 0 && imageHeight > 0 && cellWidth <= kPageWidth && cellHeight <= kPageHeight) {
            d.valid = true;
            d.width = rect.size.width + extra;
            d.height = rect.size.height + extra;
            d.offsetX = rect.origin.x + _glyphMargin / 2 + _edgeExtend / 2;
            d.offsetY = _ascender + rect.origin.y - _glyphMargin / 2 - _edgeExtend / 2;
            if (_penX + cellWidth > kPageWidth) {
                _penY += _rowHeight;
                _rowHeight = 0;
                _penX = 0;
                if (_penY + _lineHeight + extra >= kPageHeight) openNextPage(startY);
            }
            // A glyph taller than the line height may still not fit below the pen.
            if (_penY + cellHeight > kPageHeight) {
                _rowHeight = 0;
                _penX = 0;
                openNextPage(startY);
            }
            _rowHeight = std::max(_rowHeight, cellHeight);
            _freeTypeFont->blitGlyphToAtlas(_pageData.data(), _bytesPerPixel, _penX + _edgeExtend / 2,
                                            _penY + _edgeExtend / 2, image, imageWidth, imageHeight);
            d.u = static_cast<float>(_penX);
            d.v = static_cast<float>(_penY);
            d.textureIndex = _currentPage;
            _penX += cellWidth + 1;
            d.width /= scale;
            d.height /= scale;
            d.u /= scale;
            d.v /= scale;
        } else {
            const bool refused = image && imageWidth > 0 && imageHeight > 0;
            if (refused)
                log("FontAtlas: the glyph of U+%04X (%d x %d pixels) is larger than an atlas page", entry.first,
                    imageWidth, imageHeight);
            // A refused image leaves the letter invalid; a space keeps its advance.
            d.valid = !refused && advance != 0;
            _penX += 1;
        }
        if (owned) free(image);
        _letters[entry.first] = d;
    }
    uploadRows(startY, _penY - startY + _rowHeight);
    return true;
}

void FontAtlas::purgePages() {
    if (!_freeTypeFont) return;
    for (auto& page : _pages)
        if (page.second) page.second->release();
    _pages.clear();
    _rowHeight = 0;
    _currentPage = 0;
    _penX = _penY = 0;
    _letters.clear();
    _purged = true;
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (!dispatcher) return;
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
}

} // namespace talvik2d
