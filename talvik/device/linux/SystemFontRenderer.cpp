#include "device/linux/SystemFontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

#include "device/linux/SystemFontLocator.h"
#include "runtime/StringUtils.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

SystemFontRenderer* s_instance = nullptr;

FT_Face ftFace(void* face) { return static_cast<FT_Face>(face); }

// How much a glyph of a face with no bold is thickened in a bold text, in 26.6 pixels at the face's size;
// the advance grows by as much, so the measured and the drawn text agree.
FT_Pos emboldening(FT_Face face) { return FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24; }

bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }

// Spaces that lines may break after (no-break spaces excluded).
bool isBreakingSpace(char32_t c) {
    if (c == 0x00A0 || c == 0x2007 || c == 0x202F) return false;
    return c <= 0xFFFF && StringUtils::isUnicodeSpace(char16_t(c)) && !isLineBreak(c);
}

// Ideographic scripts break between any two characters.
bool breaksAround(char32_t c) { return c <= 0xFFFF && StringUtils::isCJKUnicode(char16_t(c)); }

// Code points of valid UTF-8; false for invalid text.
bool decode(const std::string& utf8, std::vector<char32_t>& out) {
    std::u16string units;
    if (!StringUtils::convertUtf8ToUtf16(utf8, units)) return false;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return true;
}

// One character of a paragraph with its glyph and spacing.
struct Item {
    int face = 0;
    unsigned int glyph = 0;
    float advance = 0.0f;
    float kernBefore = 0.0f; // kerning with the character before, dropped at the start of a line
    bool space = false;
    bool breaksAround = false;
    bool embolden = false;
};

// Lines of one paragraph, broken greedily inside maxWidth.
class ParagraphBreaker {
public:
    ParagraphBreaker(const std::vector<Item>& items, float maxWidth) : _items(items), _maxWidth(maxWidth) {
        _prefix.assign(items.size() + 1, 0.0f);
        for (size_t k = 0; k < items.size(); ++k) _prefix[k + 1] = _prefix[k] + items[k].kernBefore + items[k].advance;
    }

    void breakInto(std::vector<SystemFontRenderer::Line>& lines) const {
        const size_t end = _items.size();
        size_t lineStart = 0;
        do {
            size_t contentEnd = lineStart;
            size_t j = lineStart;
            bool brokeInsideWord = false;
            while (j < end) {
                size_t wordEnd = j;
                if (_items[j].breaksAround && !_items[j].space) {
                    wordEnd = j + 1;
                } else {
                    while (wordEnd < end && !_items[wordEnd].space && !_items[wordEnd].breaksAround) ++wordEnd;
                }
                size_t segmentEnd = wordEnd;
                while (segmentEnd < end && _items[segmentEnd].space) ++segmentEnd;

                if (wordEnd == j || width(lineStart, wordEnd) <= _maxWidth) {
                    contentEnd = wordEnd;
                    j = segmentEnd;
                    continue;
                }
                if (contentEnd == lineStart) {
                    // The word alone is wider than a line: as many of its characters as fit, at least one.
                    size_t k = j + 1;
                    while (k < wordEnd && width(lineStart, k + 1) <= _maxWidth) ++k;
                    lines.push_back(makeLine(lineStart, k));
                    // A word used up entirely leaves its spaces behind, not on a line of their own.
                    lineStart = k == wordEnd ? segmentEnd : k;
                    brokeInsideWord = true;
                }
                break;
            }
            if (brokeInsideWord) continue;
            if (j >= end) {
                // The paragraph's end keeps its trailing spaces.
                lines.push_back(makeLine(lineStart, end));
                return;
            }
            lines.push_back(makeLine(lineStart, contentEnd));
            lineStart = j;
        } while (lineStart < end);
    }

private:
    float width(size_t a, size_t b) const { return b > a ? _prefix[b] - _prefix[a] - _items[a].kernBefore : 0.0f; }

    SystemFontRenderer::Line makeLine(size_t a, size_t b) const {
        SystemFontRenderer::Line line;
        line.width = width(a, b);
        for (size_t k = a; k < b; ++k) {
            const Item& item = _items[k];
            if (item.space) continue;
            SystemFontRenderer::Glyph glyph;
            glyph.face = item.face;
            glyph.index = item.glyph;
            glyph.embolden = item.embolden;
            glyph.x = _prefix[k] - _prefix[a] - _items[a].kernBefore + item.kernBefore;
            line.glyphs.push_back(glyph);
        }
        return line;
    }

    const std::vector<Item>& _items;
    float _maxWidth;
    std::vector<float> _prefix;
};

void blend(uint8_t* mask, int maskWidth, int maskHeight, const FT_Bitmap& bitmap, int x0, int y0) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        const int y = y0 + int(row);
        if (y < 0 || y >= maskHeight) continue;
        const unsigned char* src = bitmap.buffer + long(row) * bitmap.pitch;
        uint8_t* dst = mask + size_t(y) * size_t(maskWidth);
        for (unsigned int col = 0; col < bitmap.width; ++col) {
            const int x = x0 + int(col);
            if (x < 0 || x >= maskWidth) continue;
            const int g = src[col];
            const int c = dst[x];
            // Coverage of overlapping glyphs adds like paint laid over paint.
            dst[x] = uint8_t(c + g - (c * g + 127) / 255);
        }
    }
}

} // namespace

SystemFontRenderer* SystemFontRenderer::getInstance() {
    if (!s_instance) {
        auto* renderer = new (std::nothrow) SystemFontRenderer();
        if (renderer && !renderer->start()) {
            delete renderer;
            renderer = nullptr;
        }
        s_instance = renderer;
    }
    return s_instance;
}

void SystemFontRenderer::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

bool SystemFontRenderer::start() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    _library = library;
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library, &stroker) != 0) return false;
    _stroker = stroker;
    return true;
}

SystemFontRenderer::~SystemFontRenderer() {
    for (OpenFace& open : _faces) FT_Done_Face(ftFace(open.face));
    if (_stroker) FT_Stroker_Done(static_cast<FT_Stroker>(_stroker));
    if (_library) FT_Done_FreeType(static_cast<FT_Library>(_library));
}

int SystemFontRenderer::openFace(const std::string& path, int faceIndex) {
    const auto key = std::make_pair(path, faceIndex);
    const auto known = _faceByFile.find(key);
    if (known != _faceByFile.end()) return known->second;
    FT_Face face = nullptr;
    int index = -1;
    if (FT_New_Face(static_cast<FT_Library>(_library), path.c_str(), faceIndex, &face) == 0) {
        if (FT_IS_SCALABLE(face)) {
            index = int(_faces.size());
            _faces.push_back(OpenFace{face, path, 0});
        } else {
            FT_Done_Face(face);
        }
    }
    _faceByFile[key] = index;
    return index;
}

int SystemFontRenderer::systemFace() {
    if (_systemFace == -2) {
        const SystemFontLocator::FontFile file = SystemFontLocator::systemFont();
        _systemFace = file.found() ? openFace(file.path, file.faceIndex) : -1;
    }
    return _systemFace;
}

int SystemFontRenderer::primaryFace(const std::string& fontName) {
    const auto known = _faceByName.find(fontName);
    if (known != _faceByName.end()) return known->second;
    const SystemFontLocator::FontFile file = SystemFontLocator::find(fontName);
    int face = file.found() ? openFace(file.path, file.faceIndex) : -1;
    if (face < 0) face = systemFace();
    _faceByName[fontName] = face;
    return face;
}

const std::vector<int>& SystemFontRenderer::chainFaces() {
    if (!_chainLoaded) {
        _chainLoaded = true;
        for (const SystemFontLocator::FontFile& file : SystemFontLocator::fallbackChain()) {
            const int face = openFace(file.path, file.faceIndex);
            if (face >= 0) _chain.push_back(face);
        }
    }
    return _chain;
}

int SystemFontRenderer::faceForCharacter(int primary, char32_t character) {
    if (FT_Get_Char_Index(ftFace(_faces[size_t(primary)].face), character) != 0) return primary;
    for (const int face : chainFaces()) {
        if (FT_Get_Char_Index(ftFace(_faces[size_t(face)].face), character) != 0) return face;
    }
    const auto known = _fallbackByCharacter.find(character);
    int face = -1;
    if (known != _fallbackByCharacter.end()) {
        face = known->second;
    } else {
        const SystemFontLocator::FontFile file = SystemFontLocator::fileForCharacter(character);
        if (file.found()) face = openFace(file.path, file.faceIndex);
        if (face >= 0 && FT_Get_Char_Index(ftFace(_faces[size_t(face)].face), character) == 0) face = -1;
        _fallbackByCharacter[character] = face;
    }
    return face >= 0 ? face : primary;
}

bool SystemFontRenderer::setSize(int face, int fontSize) {
    OpenFace& open = _faces[size_t(face)];
    if (open.size == fontSize) return true;
    if (FT_Set_Char_Size(ftFace(open.face), 0, FT_F26Dot6(fontSize) * 64, 72, 72) != 0) return false;
    open.size = fontSize;
    return true;
}

std::string SystemFontRenderer::resolveFontFile(const std::string& fontName) {
    const int face = primaryFace(fontName);
    return face >= 0 ? _faces[size_t(face)].path : std::string();
}

bool SystemFontRenderer::layOut(const std::string& utf8, const std::string& fontName, int fontSize, float maxWidth,
                                float maxHeight, Layout& layout) {
    layout = Layout();
    if (fontSize <= 0) return false;
    std::vector<char32_t> text;
    if (!decode(utf8, text)) return false;
    int primary = primaryFace(fontName);
    if (primary >= 0 && !setSize(primary, fontSize)) primary = systemFace();
    if (primary < 0 || !setSize(primary, fontSize)) return false;

    const FT_Face main = ftFace(_faces[size_t(primary)].face);
    // Characters that a bold font lacks keep the text bold though their face has no bold.
    const bool bold = (main->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const float scale = float(fontSize) / float(main->units_per_EM);
    layout.fontSize = fontSize;
    layout.ascender = float(main->ascender) * scale;
    layout.lineHeight = float(main->height) * scale;
    if (layout.lineHeight <= 0.0f) layout.lineHeight = float(main->ascender - main->descender) * scale;

    // Paragraphs end at line breaks; "\r\n" is one break, and a break at the very end opens no new line.
    std::vector<std::vector<Item>> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (isLineBreak(c)) {
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            if (i + 1 < text.size()) paragraphs.emplace_back();
            continue;
        }
        if (c < 0x20 && c != U'\t') continue;
        if (c == 0x7F) continue;
        const char32_t shown = c == U'\t' ? U' ' : c;
        Item item;
        item.space = isBreakingSpace(c);
        item.breaksAround = breaksAround(c);
        item.face = faceForCharacter(primary, shown);
        FT_Face face = ftFace(_faces[size_t(item.face)].face);
        item.glyph = FT_Get_Char_Index(face, shown);
        item.embolden = bold && item.face != primary && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
        if (setSize(item.face, fontSize) && FT_Load_Glyph(face, item.glyph, FT_LOAD_NO_HINTING) == 0) {
            item.advance = float(face->glyph->linearHoriAdvance) / 65536.0f;
            if (item.embolden) item.advance += float(emboldening(face)) / 64.0f;
        }
        std::vector<Item>& paragraph = paragraphs.back();
        if (!paragraph.empty() && paragraph.back().face == item.face && FT_HAS_KERNING(face)) {
            FT_Vector kern{0, 0};
            if (FT_Get_Kerning(face, paragraph.back().glyph, item.glyph, FT_KERNING_UNFITTED, &kern) == 0) {
                item.kernBefore = float(kern.x) / 64.0f;
            }
        }
        paragraph.push_back(item);
    }

    for (const std::vector<Item>& paragraph : paragraphs) {
        if (paragraph.empty()) {
            layout.lines.emplace_back();
            continue;
        }
        ParagraphBreaker(paragraph, maxWidth).breakInto(layout.lines);
    }

    // Lines below the height limit are cut; the first line always stays.
    const double fitting = std::floor(double(maxHeight) / double(layout.lineHeight) + 1e-6);
    const size_t keep = saturated<size_t>(std::max(1.0, std::min(fitting, double(layout.lines.size()))));
    if (layout.lines.size() > keep) layout.lines.resize(keep);

    for (const Line& line : layout.lines) layout.width = std::max(layout.width, line.width);
    layout.height = float(layout.lines.size()) * layout.lineHeight;
    return true;
}

void SystemFontRenderer::draw(const Layout& layout, float left, float top, float boxWidth, LineAlign align,
                              float outlineWidth, uint8_t* mask, int maskWidth, int maskHeight) {
    const bool outline = outlineWidth > 0.0f;
    FT_Stroker stroker = static_cast<FT_Stroker>(_stroker);
    if (outline) {
        FT_Stroker_Set(stroker, FT_Fixed(std::lround(outlineWidth * 32.0f)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& line = layout.lines[i];
        float lineLeft = left;
        if (align == LineAlign::CENTER) lineLeft += (boxWidth - line.width) / 2.0f;
        if (align == LineAlign::RIGHT) lineLeft += boxWidth - line.width;
        const float baseline = top + float(i) * layout.lineHeight + layout.ascender;
        for (const Glyph& placed : line.glyphs) {
            if (!setSize(placed.face, layout.fontSize)) continue;
            FT_Face face = ftFace(_faces[size_t(placed.face)].face);
            if (FT_Load_Glyph(face, placed.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            if (placed.embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                // Thickened to the right only, within the extra advance.
                const FT_Pos strength = emboldening(face);
                FT_Outline_EmboldenXY(&face->glyph->outline, strength, 0);
                FT_Outline_Translate(&face->glyph->outline, strength / 2, 0);
            }
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
            if (outline && glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Glyph_Stroke(&glyph, stroker, 1);

            // Whole pixels go to the blit, the fraction into the outline, so glyphs sit where the layout put them.
            const float penX = lineLeft + placed.x;
            const float x0 = std::floor(penX), y0 = std::floor(baseline);
            FT_Vector shift{FT_Pos(std::lround((penX - x0) * 64.0f)), -FT_Pos(std::lround((baseline - y0) * 64.0f))};
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &shift, 1) == 0) {
                const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
                blend(mask, maskWidth, maskHeight, bitmap->bitmap, saturatedInt(x0) + bitmap->left,
                      saturatedInt(y0) - bitmap->top);
            }
            FT_Done_Glyph(glyph);
        }
    }
}

} // namespace talvik2d
