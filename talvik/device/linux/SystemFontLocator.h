#pragma once

#include <string>
#include <vector>

namespace talvik2d {

// Finds the font file behind a system font name. Names that games use for the phone's fonts map to Debian's
// fonts-liberation, fonts-dejavu-core and fonts-wqy-microhei through a fixed table first, so a text renders the same on
// every machine; other names go to fontconfig, which must know the family itself (its nearest substitute does not
// count, so an unknown name falls back to the system font rather than to whatever a machine has installed).
class SystemFontLocator {
public:
    struct FontFile {
        std::string path;
        int faceIndex = 0;
        bool found() const { return !path.empty(); }
    };

    // The file of a font: a name of a font file (".ttf", ".otf", ".ttc") the search paths find, or that is a path
    // to one, is that file;
    // otherwise its directories and extension are removed and the name looked up by table, then fontconfig.
    // A style after the family ("Courier-Bold", "Arial-BoldItalicMT", "Times New Roman Italic") picks the face.
    // Nothing found: an empty path.
    static FontFile find(const std::string& name);
    // Whether the name is a font file's (".ttf", ".otf", ".ttc", in any case) rather than a family's.
    static bool isFontFileName(const std::string& name);

    // The font used when a name leads nowhere: DejaVu Sans, or fontconfig's sans-serif face without it.
    static FontFile systemFont();

    // The table entry alone, without looking at the disk: the file the name maps to, or "" when the table does
    // not know the family.
    static std::string tablePath(const std::string& name);

    // The faces asked, in order, for a character the chosen font lacks: the system font, then the Chinese face
    // (WenQuanYi Micro Hei). Fixed files, so a text looks the same on every machine that has the packages.
    static std::vector<FontFile> fallbackChain();

    // A face of an installed font that has a glyph for the character (fontconfig), for characters that no face
    // of the chain has; an empty path when none has it.
    static FontFile fileForCharacter(char32_t character);

    // The name without directories and extension: "fonts/Marker Felt.ttf" gives "Marker Felt".
    static std::string baseName(const std::string& name);
};

} // namespace talvik2d
