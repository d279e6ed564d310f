#include "device/linux/SystemFontLocator.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "device/FileUtils.h"

namespace talvik2d {

namespace {

enum Style { REGULAR = 0, BOLD = 1, ITALIC = 2, BOLD_ITALIC = 3 };

struct TableFamily {
    std::initializer_list<const char*> keys;
    const char* family; // the Debian family, asked of fontconfig when the packaged file is not where expected
    const char* directory;
    const char* files[4]; // by Style
};

const char* const kLiberation = "/usr/share/fonts/truetype/liberation/";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/";

// Keys are family names lower-cased with spaces, hyphens and underscores removed.
const TableFamily kTable[] = {
    {{"arial", "helvetica", "helveticaneue", "liberationsans", "sansserif", "sans"},
     "Liberation Sans",
     kLiberation,
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {{"timesnewroman", "times", "timesroman", "liberationserif", "serif"},
     "Liberation Serif",
     kLiberation,
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {{"courier", "couriernew", "liberationmono", "monospace", "mono"},
     "Liberation Mono",
     kLiberation,
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
    {{"arialnarrow", "helveticanarrow", "liberationsansnarrow"},
     "Liberation Sans Narrow",
     kLiberation,
     {"LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow-Bold.ttf", "LiberationSansNarrow-Italic.ttf",
      "LiberationSansNarrow-BoldItalic.ttf"}},
    {{"dejavusans", "thonburi"},
     "DejaVu Sans",
     kDejaVu,
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {{"dejavuserif"},
     "DejaVu Serif",
     kDejaVu,
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {{"dejavusansmono"},
     "DejaVu Sans Mono",
     kDejaVu,
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
    // One face for every style: the collection's first face is the proportional one.
    {{"wenquanyimicrohei"},
     "WenQuanYi Micro Hei",
     kWenQuanYi,
     {"wqy-microhei.ttc", "wqy-microhei.ttc", "wqy-microhei.ttc", "wqy-microhei.ttc"}},
};

const TableFamily& systemFamily() { return kTable[4]; }
const TableFamily& ideographFamily() { return kTable[7]; }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string normalise(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == ' ' || c == '-' || c == '_') continue;
        out += char(std::tolower(c));
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// PostScript names carry a vendor tag: "ArialMT", "TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT".
std::string withoutVendorTag(const std::string& key) {
    for (const char* tag : {"psmt", "mt", "ps"}) {
        const std::string t(tag);
        if (key.size() > t.size() && endsWith(key, t)) return key.substr(0, key.size() - t.size());
    }
    return key;
}

bool sameFamily(const std::string& a, const std::string& b) {
    const std::string na = normalise(a), nb = normalise(b);
    return na == nb || withoutVendorTag(na) == withoutVendorTag(nb);
}

struct ParsedName {
    std::string family;
    int style = REGULAR;
};

int styleOf(const std::string& words) {
    const std::string s = lower(words);
    int style = REGULAR;
    if (s.find("bold") != std::string::npos) style |= BOLD;
    if (s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos) style |= ITALIC;
    return style;
}

const TableFamily* tableFamily(const std::string& family) {
    const std::string key = normalise(family);
    const std::string untagged = withoutVendorTag(key);
    for (const TableFamily& entry : kTable) {
        for (const char* k : entry.keys) {
            if (key == k || untagged == k) return &entry;
        }
    }
    return nullptr;
}

ParsedName parse(const std::string& name) {
    ParsedName parsed;
    const std::string base = SystemFontLocator::baseName(name);
    // A whole name the table knows ("sans-serif") is a family of its own.
    if (tableFamily(base)) {
        parsed.family = base;
        return parsed;
    }
    // PostScript form: family, hyphen, style.
    const size_t hyphen = base.find('-');
    std::string family = base;
    if (hyphen != std::string::npos && hyphen > 0) {
        family = base.substr(0, hyphen);
        parsed.style = styleOf(base.substr(hyphen + 1));
    }
    // Full-name form: trailing style words.
    for (;;) {
        const size_t space = family.find_last_of(' ');
        if (space == std::string::npos || space == 0) break;
        const std::string word = lower(family.substr(space + 1));
        if (word != "bold" && word != "italic" && word != "oblique" && word != "regular") break;
        parsed.style |= styleOf(word);
        family.erase(space);
        while (!family.empty() && family.back() == ' ') family.pop_back();
    }
    parsed.family = family;
    return parsed;
}

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool hasFontExtension(const std::string& name) {
    const std::string l = lower(name);
    return endsWith(l, ".ttf") || endsWith(l, ".otf") || endsWith(l, ".ttc");
}

std::string tableFile(const TableFamily& entry, int style) { return std::string(entry.directory) + entry.files[style]; }

// fontconfig's best scalable face for the family in the style. With requireFamily only a face of that very
// family counts; with a character (not 0) only a face that has a glyph for it.
SystemFontLocator::FontFile fontconfigMatch(const std::string& family, int style, bool requireFamily,
                                            char32_t character = 0) {
    SystemFontLocator::FontFile result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (character != 0) {
        FcCharSet* wanted = FcCharSetCreate();
        if (!wanted) {
            FcPatternDestroy(pattern);
            return result;
        }
        FcCharSetAddChar(wanted, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &status);
    FcPatternDestroy(pattern);
    if (!match) return result;

    bool accepted = !requireFamily;
    FcChar8* matched = nullptr;
    for (int i = 0; !accepted && FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch; ++i) {
        accepted = sameFamily(reinterpret_cast<const char*>(matched), family);
    }
    FcCharSet* has = nullptr;
    if (accepted && character != 0) {
        accepted =
            FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has && FcCharSetHasChar(has, character);
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (accepted && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        result.path = reinterpret_cast<const char*>(file);
        result.faceIndex = index;
    }
    FcPatternDestroy(match);
    return result;
}

} // namespace

std::string SystemFontLocator::baseName(const std::string& name) {
    std::string base = name;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    // A leading dot is part of the name, not an extension.
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

std::string SystemFontLocator::tablePath(const std::string& name) {
    const ParsedName parsed = parse(name);
    const TableFamily* entry = tableFamily(parsed.family);
    return entry ? tableFile(*entry, parsed.style) : std::string();
}

bool SystemFontLocator::isFontFileName(const std::string& name) { return hasFontExtension(name); }

SystemFontLocator::FontFile SystemFontLocator::find(const std::string& name) {
    if (hasFontExtension(name)) {
        // A game's own font file is found by the search paths, as its other files are.
        const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
        if (!path.empty() && isFile(path)) return FontFile{path, 0};
        if (isFile(name)) return FontFile{name, 0};
    }
    const ParsedName parsed = parse(name);
    if (parsed.family.empty()) return FontFile{};
    if (const TableFamily* entry = tableFamily(parsed.family)) {
        const std::string path = tableFile(*entry, parsed.style);
        if (isFile(path)) return FontFile{path, 0};
        // The package may keep its files elsewhere on this machine.
        FontFile file = fontconfigMatch(entry->family, parsed.style, true);
        if (file.found()) return file;
    }
    return fontconfigMatch(parsed.family, parsed.style, true);
}

SystemFontLocator::FontFile SystemFontLocator::systemFont() {
    const std::string path = tableFile(systemFamily(), REGULAR);
    if (isFile(path)) return FontFile{path, 0};
    FontFile file = fontconfigMatch(systemFamily().family, REGULAR, true);
    if (file.found()) return file;
    return fontconfigMatch("sans-serif", REGULAR, false);
}

std::vector<SystemFontLocator::FontFile> SystemFontLocator::fallbackChain() {
    std::vector<FontFile> chain;
    const FontFile system = systemFont();
    if (system.found()) chain.push_back(system);
    const TableFamily& ideographs = ideographFamily();
    const std::string path = tableFile(ideographs, REGULAR);
    FontFile file = isFile(path) ? FontFile{path, 0} : fontconfigMatch(ideographs.family, REGULAR, true);
    if (file.found() && (chain.empty() || chain[0].path != file.path)) chain.push_back(file);
    return chain;
}

SystemFontLocator::FontFile SystemFontLocator::fileForCharacter(char32_t character) {
    return fontconfigMatch("sans-serif", REGULAR, false, character);
}

} // namespace talvik2d
