#include "scene/text/BMFontConfiguration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "device/FileUtils.h"
#include "runtime/Data.h"

namespace talvik2d {

namespace {
std::map<std::string, BMFontConfiguration*>* s_bmFontConfigurations = nullptr;

// Reads the keys of one text line in order: each key is searched after the previous one; a missing key reads
// as 0 and leaves the position where it was.
class BMFontLineReader {
public:
    explicit BMFontLineReader(const std::string& line) : _line(line) {}

    long integer(const char* key) {
        const char* p = valueOf(key);
        return p ? strtol(p, nullptr, 10) : 0;
    }
    unsigned long unsignedInteger(const char* key) {
        const char* p = valueOf(key);
        if (!p) return 0;
        // A negative id wraps as an unsigned scan would.
        return static_cast<unsigned long>(strtoll(p, nullptr, 10));
    }
    float real(const char* key) {
        const char* p = valueOf(key);
        return p ? strtof(p, nullptr) : 0.0f;
    }
    int16_t short16(const char* key) { return static_cast<int16_t>(integer(key)); }
    const char* valueOf(const char* key) {
        const size_t at = _line.find(key, _position);
        if (at == std::string::npos) return nullptr;
        _position = at + strlen(key);
        return _line.c_str() + _position;
    }

private:
    const std::string& _line;
    size_t _position = 0;
};

bool bmFontBeginsWith(const std::string& line, const char* prefix) {
    return line.compare(0, strlen(prefix), prefix) == 0;
}

uint32_t bmFontU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t bmFontU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
} // namespace

BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, size_t size,
                                                         const std::string& fntFile) {
    auto* config = new (std::nothrow) BMFontConfiguration();
    if (!config) return nullptr;
    if (!config->parse(bytes, size, fntFile)) {
        delete config;
        return nullptr;
    }
    config->autorelease();
    return config;
}

BMFontConfiguration* BMFontConfiguration::loadCached(const std::string& fntFile) {
    if (!s_bmFontConfigurations) s_bmFontConfigurations = new std::map<std::string, BMFontConfiguration*>();
    auto it = s_bmFontConfigurations->find(fntFile);
    if (it != s_bmFontConfigurations->end()) return it->second;
    Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    if (data.isNull()) return nullptr;
    BMFontConfiguration* config = createWithData(data.getBytes(), static_cast<size_t>(data.getSize()), fntFile);
    if (!config) return nullptr;
    config->retain();
    (*s_bmFontConfigurations)[fntFile] = config;
    return config;
}

void BMFontConfiguration::purgeCachedData() {
    if (!s_bmFontConfigurations) return;
    for (auto& entry : *s_bmFontConfigurations) entry.second->release();
    delete s_bmFontConfigurations;
    s_bmFontConfigurations = nullptr;
}

const BitmapGlyph* BMFontConfiguration::findGlyph(uint32_t id) const {
    auto it = _glyphIndex.find(id);
    return it == _glyphIndex.end() ? nullptr : &_glyphs[it->second];
}

bool BMFontConfiguration::parse(const unsigned char* bytes, size_t size, const std::string& fntFile) {
    if (!bytes || size == 0) return false;
    if (size >= 3 && memcmp(bytes, "BMF", 3) == 0) return parseBinaryConfig(bytes, size, fntFile);
    if (bytes[0] == 0) return false;
    parseTextConfig(std::string(reinterpret_cast<const char*>(bytes), size), fntFile);
    return true;
}

void BMFontConfiguration::addGlyph(const BitmapGlyph& glyph) {
    auto it = _glyphIndex.find(glyph.id);
    if (it != _glyphIndex.end()) {
        _glyphs[it->second] = glyph;
    } else {
        _glyphIndex[glyph.id] = _glyphs.size();
        _glyphs.push_back(glyph);
    }
    _characterSet.insert(glyph.id);
}

void BMFontConfiguration::parseTextConfig(const std::string& text, const std::string& fntFile) {
    size_t start = 0;
    // Only segments ending in a line feed are lines; a NUL ends the text as it would a C string.
    const size_t end = std::min(text.size(), text.find('\0'));
    while (start < end) {
        const size_t feed = text.find('\n', start);
        if (feed == std::string::npos || feed >= end) break;
        const std::string line = text.substr(start, feed - start);
        start = feed + 1;
        if (bmFontBeginsWith(line, "info face")) {
            parseInfoLine(line);
        } else if (bmFontBeginsWith(line, "common lineHeight")) {
            _lineHeight = static_cast<int32_t>(BMFontLineReader(line).integer("lineHeight="));
        } else if (bmFontBeginsWith(line, "page id")) {
            parsePageLine(line, fntFile);
        } else if (bmFontBeginsWith(line, "chars c")) {
            // the count of chars is not needed
        } else if (bmFontBeginsWith(line, "char")) {
            parseCharLine(line);
        } else if (bmFontBeginsWith(line, "kerning first")) {
            parseKerningLine(line);
        }
    }
}

void BMFontConfiguration::parseInfoLine(const std::string& line) {
    BMFontLineReader reader(line);
    _fontSize = static_cast<int32_t>(reader.integer("size="));
    if (const char* p = reader.valueOf("padding=")) {
        char* next = const_cast<char*>(p);
        for (int i = 0; i < 4; ++i) {
            _padding[i] = static_cast<int32_t>(strtol(next, &next, 10));
            if (*next != ',') break;
            ++next;
        }
    }
}

void BMFontConfiguration::parsePageLine(const std::string& line, const std::string& fntFile) {
    const size_t open = line.find('"');
    if (open == std::string::npos) return;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return;
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(line.substr(open + 1, close - open - 1), fntFile);
}

void BMFontConfiguration::parseCharLine(const std::string& line) {
    BMFontLineReader reader(line);
    BitmapGlyph glyph;
    glyph.id = static_cast<uint32_t>(reader.unsignedInteger("id="));
    glyph.rect.origin.x = reader.real("x=");
    glyph.rect.origin.y = reader.real("y=");
    glyph.rect.size.width = reader.real("width=");
    glyph.rect.size.height = reader.real("height=");
    glyph.xOffset = reader.short16("xoffset=");
    glyph.yOffset = reader.short16("yoffset=");
    glyph.xAdvance = reader.short16("xadvance=");
    addGlyph(glyph);
}

void BMFontConfiguration::parseKerningLine(const std::string& line) {
    BMFontLineReader reader(line);
    const auto first = static_cast<uint32_t>(reader.integer("first="));
    const auto second = static_cast<uint32_t>(reader.integer("second="));
    _kerning[kerningKey(first, second)] = static_cast<int32_t>(reader.integer("amount="));
}

bool BMFontConfiguration::parseBinaryConfig(const unsigned char* bytes, size_t size, const std::string& fntFile) {
    size_t position = 4;
    // Every block is checked against the data before its fields are read at their offsets.
    while (position + 5 <= size) {
        const unsigned char blockId = bytes[position];
        const uint32_t blockSize = bmFontU32(bytes + position + 1);
        position += 5;
        if (blockSize > size - position) break;
        const unsigned char* block = bytes + position;
        switch (blockId) {
        case 1:
            if (blockSize >= 2) _fontSize = static_cast<int16_t>(bmFontU16(block));
            if (blockSize >= 11)
                for (int i = 0; i < 4; ++i) _padding[i] = block[7 + i];
            break;
        case 2:
            if (blockSize >= 2) _lineHeight = bmFontU16(block);
            break;
        case 3: {
            const void* nul = memchr(block, 0, blockSize);
            const size_t length = nul ? static_cast<const unsigned char*>(nul) - block : blockSize;
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(
                std::string(reinterpret_cast<const char*>(block), length), fntFile);
            break;
        }
        case 4:
            for (uint32_t i = 0; i + 20 <= blockSize; i += 20) {
                const unsigned char* r = block + i;
                BitmapGlyph glyph;
                glyph.id = bmFontU32(r);
                glyph.rect = Rect(bmFontU16(r + 4), bmFontU16(r + 6), bmFontU16(r + 8), bmFontU16(r + 10));
                glyph.xOffset = static_cast<int16_t>(bmFontU16(r + 12));
                glyph.yOffset = static_cast<int16_t>(bmFontU16(r + 14));
                glyph.xAdvance = static_cast<int16_t>(bmFontU16(r + 16));
                addGlyph(glyph);
            }
            break;
        case 5:
            for (uint32_t i = 0; i + 10 <= blockSize; i += 10) {
                const unsigned char* r = block + i;
                _kerning[kerningKey(bmFontU32(r), bmFontU32(r + 4))] = static_cast<int16_t>(bmFontU16(r + 8));
            }
            break;
        default:
            break;
        }
        position += blockSize;
    }
    return true;
}

} // namespace talvik2d
