#include "scene/text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "device/FileUtils.h"
#include "runtime/Data.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/text/DistanceField.h"
#include "scene/text/FontAtlas.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
FT_Library s_freeTypeLibrary = nullptr;
bool s_freeTypeOpen = false;

struct FreeTypeFontData {
    Data bytes;
    int uses = 0;
};
// Live fonts, whose faces die with the library when it shuts down.
std::set<FontFreeType*>& liveFreeTypeFonts() {
    static std::set<FontFreeType*> fonts;
    return fonts;
}

std::map<std::string, FreeTypeFontData>& freeTypeFontData() {
    static std::map<std::string, FreeTypeFontData> cache;
    return cache;
}

FT_Library freeTypeLibrary() {
    if (!s_freeTypeOpen) {
        if (FT_Init_FreeType(&s_freeTypeLibrary) != 0) return nullptr;
        s_freeTypeOpen = true;
    }
    return s_freeTypeLibrary;
}

float freeTypeScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

FT_Face faceOf(void* face) { return static_cast<FT_Face>(face); }

std::string glyphSetCharacters(GlyphSet set, const std::string& custom) {
    std::string text;
    if (set == GlyphSet::CUSTOM) return custom;
    if (set == GlyphSet::ON_DEMAND) return text;
    for (int c = 0x20; c <= 0x7E; ++c) text.push_back(static_cast<char>(c));
    if (set == GlyphSet::ASCII_AND_LATIN1) {
        for (uint32_t c = 0xA1; c <= 0xFE; ++c) StringUtils::appendUtf8(c, text);
    }
    return text;
}
} // namespace

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : _encoding(FT_ENCODING_UNICODE), _distanceFieldEnabled(distanceFieldEnabled) {
    liveFreeTypeFonts().insert(this);
    if (outline > 0) {
        _outlineSize = outline * freeTypeScaleFactor();
        FT_Library library = freeTypeLibrary();
        FT_Stroker stroker = nullptr;
        if (library && FT_Stroker_New(library, &stroker) == 0) {
            FT_Stroker_Set(stroker, saturated<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            _stroker = stroker;
        }
    }
}

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphSet glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline) {
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) return nullptr;
    font->_glyphSet = glyphs;
    if (glyphs == GlyphSet::CUSTOM && customGlyphs) font->_customGlyphs = customGlyphs;
    if (!font->loadFontFace(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    return font;
}

bool FontFreeType::loadFontFace(const std::string& fontName, float fontSize) {
    _fontName = fontName;
    FT_Library library = freeTypeLibrary();
    if (!library) {
        log("FontFreeType: the FreeType library could not be opened");
        return false;
    }
    auto& cache = freeTypeFontData();
    auto it = cache.find(fontName);
    if (it == cache.end()) {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontName);
        if (bytes.isNull()) {
            log("FontFreeType: the font file \"%s\" could not be read", fontName.c_str());
            return false;
        }
        it = cache.emplace(fontName, FreeTypeFontData{}).first;
        it->second.bytes = std::move(bytes);
    }
    it->second.uses += 1;
    _dataReferenced = true;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, it->second.bytes.getBytes(), static_cast<FT_Long>(it->second.bytes.getSize()), 0,
                           &face) != 0) {
        log("FontFreeType: \"%s\" is not a font FreeType can open", fontName.c_str());
        return false;
    }
    _face = face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        int found = -1;
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                found = i;
                break;
            }
        if (found < 0 || FT_Select_Charmap(face, face->charmaps[found]->encoding) != 0) {
            log("FontFreeType: \"%s\" has no usable character map", fontName.c_str());
            return false;
        }
        _encoding = face->charmaps[found]->encoding;
    }
    const auto size = saturated<FT_F26Dot6>(fontSize * 64.0f * freeTypeScaleFactor());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: \"%s\" refuses the size %.2f", fontName.c_str(), fontSize);
        return false;
    }
    _lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    return true;
}

FontFreeType::~FontFreeType() {
    liveFreeTypeFonts().erase(this);
    if (s_freeTypeOpen) {
        if (_stroker) FT_Stroker_Done(static_cast<FT_Stroker>(_stroker));
        if (_face) FT_Done_Face(faceOf(_face));
    }
    if (_dataReferenced) {
        auto& cache = freeTypeFontData();
        auto it = cache.find(_fontName);
        if (it != cache.end() && --it->second.uses <= 0) cache.erase(it);
    }
}

void FontFreeType::shutdownFreeType() {
    if (!s_freeTypeOpen) return;
    // The library frees every face, but not the strokers made from it; fonts still held by someone render
    // nothing from now on.
    for (FontFreeType* font : liveFreeTypeFonts()) {
        if (font->_stroker) FT_Stroker_Done(static_cast<FT_Stroker>(font->_stroker));
        font->_face = nullptr;
        font->_stroker = nullptr;
        font->_dataReferenced = false;
    }
    FT_Done_FreeType(s_freeTypeLibrary);
    s_freeTypeLibrary = nullptr;
    freeTypeFontData().clear();
    s_freeTypeOpen = false;
}

size_t FontFreeType::cachedFontDataCount() { return freeTypeFontData().size(); }

int FontFreeType::getFontAscender() const {
    return _face ? static_cast<int>(faceOf(_face)->size->metrics.ascender >> 6) : 0;
}

FontAtlas* FontFreeType::createFontAtlas() {
    if (_ownAtlas) return _ownAtlas;
    _ownAtlas = new (std::nothrow) FontAtlas(this);
    if (_ownAtlas && _glyphSet != GlyphSet::ON_DEMAND) {
        std::u16string units;
        if (StringUtils::convertUtf8ToUtf16(glyphSetCharacters(_glyphSet, _customGlyphs), units))
            _ownAtlas->prepareLetters(units);
    }
    FontAtlas* atlas = _ownAtlas;
    release(); // the atlas holds the font from now on
    return atlas;
}

int* FontFreeType::getHorizontalKerning(const std::u16string& text, int& outNumLetters) const {
    if (!_face) return nullptr;
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) return nullptr;
    auto* kerning = new (std::nothrow) int[text.size()]();
    if (!kerning) return nullptr;
    if (!FT_HAS_KERNING(faceOf(_face)) || text.size() < 2) return kerning;
    if (!_asciiKerning) {
        _asciiKerning.reset(new (std::nothrow) int16_t[128 * 128]);
        if (_asciiKerning) std::fill(_asciiKerning.get(), _asciiKerning.get() + 128 * 128, kNotLookedUp);
    }
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t left = text[i - 1], right = text[i];
        if (left >= 128 || right >= 128 || !_asciiKerning) {
            kerning[i] = kerningBetween(left, right);
            continue;
        }
        int16_t& known = _asciiKerning[left * 128 + right];
        if (known == kNotLookedUp) {
            const int value = kerningBetween(left, right);
            // A value the table cannot hold is looked up every time.
            if (value <= INT16_MIN || value > INT16_MAX) {
                kerning[i] = value;
                continue;
            }
            known = static_cast<int16_t>(value);
        }
        kerning[i] = known;
    }
    return kerning;
}

int FontFreeType::kerningBetween(char16_t leftCode, char16_t rightCode) const {
    FT_Face face = faceOf(_face);
    const FT_UInt left = FT_Get_Char_Index(face, leftCode);
    const FT_UInt right = FT_Get_Char_Index(face, rightCode);
    if (!left || !right) return 0;
    FT_Vector delta;
    if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return static_cast<int>(delta.x >> 6);
}

unsigned char* FontFreeType::renderGlyph(uint32_t code, int& outWidth, int& outHeight, Rect& outRect, int& outAdvanceX,
                                         bool& ownsImage) {
    ownsImage = false;
    outWidth = outHeight = outAdvanceX = 0;
    outRect = Rect();
    if (!_face) return nullptr;
    FT_Face face = faceOf(_face);
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Char(face, code, flags) != 0) return nullptr;

    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    Rect rect(static_cast<float>(slot->metrics.horiBearingX >> 6),
              static_cast<float>(-(slot->metrics.horiBearingY >> 6)), static_cast<float>(slot->metrics.width >> 6),
              static_cast<float>(slot->metrics.height >> 6));
    const int advance = static_cast<int>(slot->metrics.horiAdvance >> 6);

    // A tight copy: FreeType's rows may be padded, and its buffer changes with the next load.
    unsigned char* image = nullptr;
    if (width > 0 && height > 0 && bitmap.buffer) {
        image = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * height));
        if (!image) return nullptr;
        const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        for (int row = 0; row < height; ++row)
            memcpy(image + static_cast<size_t>(row) * width, bitmap.buffer + static_cast<size_t>(row) * pitch,
                   static_cast<size_t>(std::min(width, pitch)));
    }

    if (_outlineSize > 0 && image) {
        long box[4] = {0, 0, 0, 0};
        unsigned char* outline = renderGlyphOutline(code, box);
        if (!outline) {
            free(image);
            return nullptr;
        }
        const int glyphMinX = saturatedInt(rect.origin.x), glyphMaxX = glyphMinX + width;
        const int glyphMinY = -height - saturatedInt(rect.origin.y), glyphMaxY = -saturatedInt(rect.origin.y);
        const int outMinX = static_cast<int>(box[0] >> 6), outMinY = static_cast<int>(box[1] >> 6);
        const int outMaxX = static_cast<int>(box[2] >> 6), outMaxY = static_cast<int>(box[3] >> 6);
        const int outWidthPx = outMaxX - outMinX, outHeightPx = outMaxY - outMinY;
        const int blendMinX = std::min(outMinX, glyphMinX);
        const int blendMaxY = std::max(outMaxY, glyphMaxY);
        const int blendWidth = std::max(outMaxX, glyphMaxX) - blendMinX;
        const int blendHeight = blendMaxY - std::min(outMinY, glyphMinY);
        auto* blend = static_cast<unsigned char*>(calloc(static_cast<size_t>(blendWidth) * blendHeight * 2, 1));
        if (blend) {
            for (int y = 0; y < outHeightPx; ++y)
                for (int x = 0; x < outWidthPx; ++x) {
                    const int px = outMinX - blendMinX + x, py = blendMaxY - outMaxY + y;
                    blend[(static_cast<size_t>(py) * blendWidth + px) * 2] = outline[y * outWidthPx + x];
                }
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int px = glyphMinX - blendMinX + x, py = blendMaxY - glyphMaxY + y;
                    blend[(static_cast<size_t>(py) * blendWidth + px) * 2 + 1] = image[y * width + x];
                }
        }
        free(outline);
        free(image);
        if (!blend) return nullptr;
        rect = Rect(static_cast<float>(blendMinX), static_cast<float>(-blendMaxY) + _outlineSize,
                    static_cast<float>(blendWidth), static_cast<float>(blendHeight));
        outWidth = blendWidth;
        outHeight = blendHeight;
        outRect = rect;
        outAdvanceX = advance;
        ownsImage = true;
        return blend;
    }

    outWidth = width;
    outHeight = height;
    outRect = rect;
    outAdvanceX = advance;
    ownsImage = image != nullptr;
    return image;
}

unsigned char* FontFreeType::renderGlyphOutline(uint32_t code, long box[4]) {
    if (!_stroker) return nullptr;
    FT_Face face = faceOf(_face);
    if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return nullptr;
    unsigned char* result = nullptr;
    FT_Glyph_Stroke(&glyph, static_cast<FT_Stroker>(_stroker), 1);
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_BBox bbox;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
        const int width = static_cast<int>((bbox.xMax - bbox.xMin) >> 6);
        const int rows = static_cast<int>((bbox.yMax - bbox.yMin) >> 6);
        if (width > 0 && rows > 0) {
            result = static_cast<unsigned char*>(calloc(static_cast<size_t>(width) * rows, 1));
            if (result) {
                FT_Bitmap target;
                memset(&target, 0, sizeof(target));
                target.width = static_cast<unsigned>(width);
                target.rows = static_cast<unsigned>(rows);
                target.pitch = width;
                target.buffer = result;
                target.pixel_mode = FT_PIXEL_MODE_GRAY;
                target.num_grays = 256;
                FT_Raster_Params params;
                memset(&params, 0, sizeof(params));
                params.source = outline;
                params.target = &target;
                params.flags = FT_RASTER_FLAG_AA;
                FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
                FT_Outline_Render(freeTypeLibrary(), outline, &params);
            }
        }
        box[0] = bbox.xMin;
        box[1] = bbox.yMin;
        box[2] = bbox.xMax;
        box[3] = bbox.yMax;
    }
    FT_Done_Glyph(glyph);
    return result;
}

void FontFreeType::blitGlyphToAtlas(unsigned char* page, int bytesPerPixel, int x, int y, const unsigned char* image,
                                    int width, int height) const {
    const int pageWidth = FontAtlas::kPageWidth, pageHeight = FontAtlas::kPageHeight;
    auto copyRows = [&](const unsigned char* source, int w, int h, int bpp) {
        for (int row = 0; row < h && y + row < pageHeight; ++row) {
            const int columns = std::min(w, pageWidth - x);
            if (columns <= 0) return;
            memcpy(page + (static_cast<size_t>(y + row) * pageWidth + x) * bpp,
                   source + static_cast<size_t>(row) * w * bpp, static_cast<size_t>(columns) * bpp);
        }
    };
    if (_distanceFieldEnabled && bytesPerPixel == 1) {
        unsigned char* field = makeDistanceField(image, width, height);
        if (!field) return;
        copyRows(field, width + 2 * kDistanceFieldSpread, height + 2 * kDistanceFieldSpread, 1);
        delete[] field;
        return;
    }
    copyRows(image, width, height, bytesPerPixel);
}

} // namespace talvik2d
