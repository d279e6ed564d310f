#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/Ref.h"

namespace talvik2d {

class Font;
class FontFreeType;
class Texture2D;

// Where one UTF-16 unit's glyph lies and how it moves the pen.
struct LetterDefinition {
    float u = 0, v = 0;             // top-left in its texture, points
    float width = 0, height = 0;    // image size, points
    float offsetX = 0, offsetY = 0; // pixels; offsetY downwards from the line top
    int32_t textureIndex = 0;
    bool valid = false;
    int32_t advanceX = 0; // pixels
};

// The glyph store of one font: letter definitions and the textures holding their images. TrueType atlases grow
// page by page as labels ask for new letters; bitmap-font and char-map atlases are filled once.
class FontAtlas : public Ref {
public:
    static const int kPageWidth = 512;
    static const int kPageHeight = 512;
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    explicit FontAtlas(Font* font);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    void putTexture(int64_t index, Texture2D* texture);
    Texture2D* textureAt(int64_t index) const;
    const std::map<int64_t, Texture2D*>& getTextures() const { return _pages; }

    void putLetter(char16_t unit, const LetterDefinition& definition);
    // False when absent; otherwise the definition is copied out and its valid flag returned.
    bool findLetter(char16_t unit, LetterDefinition& outDefinition) const;
    size_t letterCount() const { return _letters.size(); }

    void setLineHeight(float height) { _lineHeight = height; }
    float getLineHeight() const { return _lineHeight; }
    void scaleLetters(float scale);

    // Renders the letters of the text not yet in the atlas (TrueType fonts only); false when nothing was added.
    bool prepareLetters(const std::u16string& text);
    // Drops every page and letter and tells the labels through the purge and reset events.
    void purgePages();

    Font* getFont() const { return _font; }
    bool isPurged() const { return _purged; }
    int getCurrentPage() const { return _currentPage; }
    void setAntiAlias(bool antialias) { _antialias = antialias; }
    bool isAntiAlias() const { return _antialias; }

private:
    // The new units of the text mapped to the face's glyph codes (empty for an unsupported encoding).
    std::vector<std::pair<char16_t, uint32_t>> newCharacters(const std::u16string& text);
    void convertUTF16ToGB2312(const std::u16string& units, std::vector<std::pair<char16_t, uint32_t>>& out);
    Texture2D* newPageTexture() const;
    void uploadRows(int fromRow, int rowCount);
    void openNextPage(int& startY);

    std::map<int64_t, Texture2D*> _pages;
    std::unordered_map<char16_t, LetterDefinition> _letters;
    float _lineHeight = 0;
    Font* _font = nullptr;
    FontFreeType* _freeTypeFont = nullptr;
    std::vector<unsigned char> _pageData;
    int _bytesPerPixel = 1;
    int _currentPage = 0;
    int _penX = 0, _penY = 0;
    int _rowHeight = 0;
    int _glyphMargin = 0;
    int _edgeExtend = 2;
    int _ascender = 0;
    void* _gb2312Converter = nullptr;
    bool _antialias = true;
    bool _purged = false;
};

} // namespace talvik2d
