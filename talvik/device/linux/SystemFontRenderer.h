#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvik2d {

// Lays out and rasterises text in system fonts with FreeType, into 8-bit coverage masks. Layout is in pixels
// with one pixel per point; glyphs are unhinted and placed at fractional positions, so a text measures and
// draws the same at every position. Main thread only.
class SystemFontRenderer {
public:
    enum class LineAlign { LEFT, CENTER, RIGHT };

    struct Glyph {
        int face = 0; // index into the renderer's open faces
        unsigned int index = 0;
        float x = 0.0f;        // pen position from the start of the line
        bool embolden = false; // a bold text's glyph from a face that has no bold
    };
    struct Line {
        std::vector<Glyph> glyphs;
        float width = 0.0f;
    };
    // A text broken into lines in one font and size.
    struct Layout {
        std::vector<Line> lines;
        int fontSize = 0;
        float ascender = 0.0f;
        float lineHeight = 0.0f;
        float width = 0.0f;  // widest line
        float height = 0.0f; // lines x line height
    };

    // Null when FreeType cannot be started.
    static SystemFontRenderer* getInstance();
    static void destroyInstance();

    // The font file a name resolves to, the system font standing in for names that lead nowhere; "" when not
    // even the system font can be opened.
    std::string resolveFontFile(const std::string& fontName);

    // Breaks the UTF-8 text into lines of at most maxWidth (at word boundaries, inside a word only when the word
    // alone is wider) and keeps the lines that fit in maxHeight, at least one. False when the text is not valid
    // UTF-8, the size is not positive or no font can be had.
    bool layOut(const std::string& utf8, const std::string& fontName, int fontSize, float maxWidth, float maxHeight,
                Layout& layout);

    // Draws the layout into a mask of maskWidth x maskHeight bytes, rows top first, with the top of the first
    // line at (left, top) and each line aligned inside boxWidth. A positive outlineWidth draws the outline of the
    // glyphs with a line that wide, centred on their edges, instead of filling them.
    void draw(const Layout& layout, float left, float top, float boxWidth, LineAlign align, float outlineWidth,
              uint8_t* mask, int maskWidth, int maskHeight);

    ~SystemFontRenderer();
    SystemFontRenderer(const SystemFontRenderer&) = delete;
    SystemFontRenderer& operator=(const SystemFontRenderer&) = delete;

private:
    SystemFontRenderer() = default;
    bool start();
    // Index of the open face for the file, opening it on first use; -1 when it cannot be opened.
    int openFace(const std::string& path, int faceIndex);
    int primaryFace(const std::string& fontName);
    int systemFace();
    // The open faces of the locator's fallback chain, in its order.
    const std::vector<int>& chainFaces();
    // A face with a glyph for the character: the primary face, else the first of the fallback chain that has it,
    // else any installed face that has it; the primary face when none has it. Measuring and drawing share the
    // layout, so both take each glyph from the same face.
    int faceForCharacter(int primary, char32_t character);
    bool setSize(int face, int fontSize);

    struct OpenFace {
        void* face = nullptr;
        std::string path;
        int size = 0; // the size last set, 0 before
    };

    void* _library = nullptr;
    void* _stroker = nullptr;
    std::vector<OpenFace> _faces;
    std::map<std::pair<std::string, int>, int> _faceByFile;
    std::map<std::string, int> _faceByName;
    std::map<char32_t, int> _fallbackByCharacter;
    int _systemFace = -2; // -2 not looked up yet, -1 none
    std::vector<int> _chain;
    bool _chainLoaded = false;
};

} // namespace talvik2d
