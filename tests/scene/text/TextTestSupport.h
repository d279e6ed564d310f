#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene/SpriteTestSupport.h"

namespace texttest {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

// A small bitmap font made by the tests: glyphs are solid blocks in a 64 x 32 page, so layout arithmetic is
// easy to follow. Every glyph is 8 pixels wide except "i" (4); line height 16, base 12.
struct FntGlyph {
    uint32_t id;
    int x, y, width, height, xOffset, yOffset, xAdvance;
};
struct FntKerning {
    uint32_t first, second;
    int amount;
};
struct FntFixture {
    int fontSize = 16;
    int lineHeight = 16;
    std::string page = "blocks.png";
    std::vector<FntGlyph> glyphs;
    std::vector<FntKerning> kerning;
};

inline FntFixture blockFont() {
    FntFixture f;
    const std::string letters = "ABVWabcdefghjklmnopqrstuvwxyz0123456789.,-!?";
    int x = 0, y = 0;
    for (char c : letters) {
        if (x + 8 > 64) {
            x = 0;
            y += 16;
        }
        f.glyphs.push_back({static_cast<uint32_t>(c), x % 64, y % 32, 8, 12, 0, 2, 8});
        x += 8;
    }
    f.glyphs.push_back({'i', 0, 0, 4, 12, 0, 2, 4});
    f.glyphs.push_back({' ', 0, 0, 0, 0, 0, 0, 6});
    f.kerning.push_back({'A', 'V', -3});
    return f;
}

inline std::string fntText(const FntFixture& f) {
    std::string s = "info face=\"Blocks\" size=" + std::to_string(f.fontSize) +
                    " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 padding=1,2,3,4 spacing=1,1\n";
    s += "common lineHeight=" + std::to_string(f.lineHeight) + " base=12 scaleW=64 scaleH=32 pages=1 packed=0\n";
    s += "page id=0 file=\"" + f.page + "\"\n";
    s += "chars count=" + std::to_string(f.glyphs.size()) + "\n";
    for (const FntGlyph& g : f.glyphs)
        s += "char id=" + std::to_string(g.id) + " x=" + std::to_string(g.x) + " y=" + std::to_string(g.y) +
             " width=" + std::to_string(g.width) + " height=" + std::to_string(g.height) +
             " xoffset=" + std::to_string(g.xOffset) + " yoffset=" + std::to_string(g.yOffset) +
             " xadvance=" + std::to_string(g.xAdvance) + " page=0 chnl=15\n";
    s += "kernings count=" + std::to_string(f.kerning.size()) + "\n";
    for (const FntKerning& k : f.kerning)
        s += "kerning first=" + std::to_string(k.first) + " second=" + std::to_string(k.second) +
             " amount=" + std::to_string(k.amount) + "\n";
    return s;
}

inline void fntPut16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void fntPut32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void fntBlock(std::string& out, int id, const std::string& body) {
    out.push_back(static_cast<char>(id));
    fntPut32(out, static_cast<uint32_t>(body.size()));
    out += body;
}

inline std::string fntInfoBlock(int fontSize) {
    std::string info;
    fntPut16(info, fontSize);
    info += std::string("\x00\x64\x00\x01", 4);             // bits, charset, stretchH
    info.push_back(1);                                      // aa
    info += std::string("\x01\x02\x03\x04\x01\x01\x00", 7); // padding, spacing, outline
    info += "Blocks";
    info.push_back('\0');
    return info;
}

inline std::string fntBinary(const FntFixture& f) {
    std::string s = "BMF";
    s.push_back(3);
    fntBlock(s, 1, fntInfoBlock(f.fontSize));
    std::string common;
    fntPut16(common, f.lineHeight);
    fntPut16(common, 12);
    fntPut16(common, 64);
    fntPut16(common, 32);
    fntPut16(common, 1);
    common += std::string(5, '\0');
    fntBlock(s, 2, common);
    fntBlock(s, 3, f.page + std::string(1, '\0'));
    std::string chars;
    for (const FntGlyph& g : f.glyphs) {
        fntPut32(chars, g.id);
        fntPut16(chars, g.x);
        fntPut16(chars, g.y);
        fntPut16(chars, g.width);
        fntPut16(chars, g.height);
        fntPut16(chars, g.xOffset);
        fntPut16(chars, g.yOffset);
        fntPut16(chars, g.xAdvance);
        chars.push_back(0);
        chars.push_back(15);
    }
    fntBlock(s, 4, chars);
    std::string kerning;
    for (const FntKerning& k : f.kerning) {
        fntPut32(kerning, k.first);
        fntPut32(kerning, k.second);
        fntPut16(kerning, k.amount);
    }
    fntBlock(s, 5, kerning);
    return s;
}

// The page image of the fixture: opaque white blocks on transparent, one pixel of gap around each glyph.
inline testkit::RgbaImage blockFontPage() {
    testkit::RgbaImage image;
    image.width = 64;
    image.height = 32;
    image.pixels.assign(64 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int gx = x % 8, gy = y % 16;
            if (gy < 12) {
                uint8_t* p = &image.pixels[(y * 64 + x) * 4];
                p[0] = p[1] = p[2] = p[3] = (gx < 7 && gy < 11) ? 255 : 0;
            }
        }
    return image;
}

// Writes the fixture's page and its description in the form asked for; returns the ".fnt" path.
inline std::string writeBlockFont(const std::string& name, const FntFixture& f, bool binary) {
    spritetest::writeImage(f.page, blockFontPage());
    return spritetest::writeText(name, binary ? fntBinary(f) : fntText(f));
}

} // namespace texttest
