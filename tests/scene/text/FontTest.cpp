#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "runtime/EventCustom.h"
#include "runtime/StringUtils.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "scene/text/BMFontConfiguration.h"
#include "scene/text/DistanceField.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasRegistry.h"
#include "scene/text/FontCharMap.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"
#include "scene/text/TextTestSupport.h"

using namespace talvik2d;
using namespace texttest;

namespace {

class FontTest : public spritetest::SpriteGLTest {
protected:
    void purgeCaches() override { FontFNT::purgeCachedData(); }

    FontAtlas* ttfAtlas(float size, int outline = 0, bool distanceField = false, const char* file = kDejaVuSans) {
        TTFConfig config(file, size, GlyphSet::ON_DEMAND, nullptr, distanceField, outline);
        return FontAtlasRegistry::getFontAtlasTTF(&config);
    }
    static std::u16string u16(const std::string& text) {
        std::u16string out;
        StringUtils::convertUtf8ToUtf16(text, out);
        return out;
    }
};

void expectSameConfiguration(const BMFontConfiguration& a, const BMFontConfiguration& b) {
    EXPECT_EQ(a.getFontSize(), b.getFontSize());
    EXPECT_EQ(a.getLineHeight(), b.getLineHeight());
    EXPECT_EQ(a.getAtlasName(), b.getAtlasName());
    EXPECT_EQ(a.getCharacterSet(), b.getCharacterSet());
    EXPECT_EQ(a.getKerning(), b.getKerning());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.getPadding()[i], b.getPadding()[i]);
    ASSERT_EQ(a.getGlyphs().size(), b.getGlyphs().size());
    for (size_t i = 0; i < a.getGlyphs().size(); ++i) {
        const BitmapGlyph &x = a.getGlyphs()[i], &y = b.getGlyphs()[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_TRUE(x.rect.equals(y.rect)) << "glyph " << x.id;
        EXPECT_EQ(x.xOffset, y.xOffset);
        EXPECT_EQ(x.yOffset, y.yOffset);
        EXPECT_EQ(x.xAdvance, y.xAdvance);
    }
}

TEST_F(FontTest, TextAndBinaryFntGiveEqualDescriptionsAndLetters) {
    for (int fontSize : {16, -16}) {
        FntFixture f = blockFont();
        f.fontSize = fontSize;
        const std::string tag = std::to_string(fontSize);
        const std::string text = writeBlockFont("blocks" + tag + ".fnt", f, false);
        const std::string binary = writeBlockFont("blocks" + tag + "b.fnt", f, true);
        BMFontConfiguration* a = BMFontConfiguration::loadCached(text);
        BMFontConfiguration* b = BMFontConfiguration::loadCached(binary);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->getFontSize(), fontSize);
        EXPECT_EQ(a->getGlyphs().size(), f.glyphs.size());
        EXPECT_EQ(a->getPadding()[1], 2);
        EXPECT_EQ(a->getKerning().at(BMFontConfiguration::kerningKey('A', 'V')), -3);
        expectSameConfiguration(*a, *b);
        // The same file name gives the cached configuration.
        EXPECT_EQ(BMFontConfiguration::loadCached(text), a);

        FontAtlas* atlasA = FontAtlasRegistry::getFontAtlasFNT(text);
        FontAtlas* atlasB = FontAtlasRegistry::getFontAtlasFNT(binary);
        ASSERT_NE(atlasA, nullptr);
        ASSERT_NE(atlasB, nullptr);
        EXPECT_FLOAT_EQ(atlasA->getLineHeight(), 16);
        for (const FntGlyph& g : f.glyphs) {
            LetterDefinition da, db;
            ASSERT_TRUE(atlasA->findLetter(static_cast<char16_t>(g.id), da));
            ASSERT_TRUE(atlasB->findLetter(static_cast<char16_t>(g.id), db));
            EXPECT_FLOAT_EQ(da.u, db.u);
            EXPECT_FLOAT_EQ(da.v, db.v);
            EXPECT_FLOAT_EQ(da.width, db.width);
            EXPECT_FLOAT_EQ(da.offsetY, db.offsetY);
            EXPECT_EQ(da.advanceX, db.advanceX);
            EXPECT_FLOAT_EQ(da.u, static_cast<float>(g.x));
        }
        EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(atlasA));
        EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(atlasB));
    }
}

TEST_F(FontTest, TextFntLinesAreReadByTheirBeginning) {
    FntFixture f = blockFont();
    std::string text = fntText(f);
    // A long line and a page name far beyond the old fixed buffers; a last line without a line feed.
    text += "comment " + std::string(2000, 'x') + "\n";
    text += "char id=300 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n";
    text += "chars count=999 id=500\n";
    text += "char id=66 x=9 y=9 width=9 height=9 xoffset=9 yoffset=9 xadvance=9"; // lost: no line feed
    BMFontConfiguration* config = BMFontConfiguration::createWithData(
        reinterpret_cast<const unsigned char*>(text.data()), text.size(), spritetest::outputPath("lines.fnt"));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getGlyphs().size(), f.glyphs.size() + 1);
    EXPECT_EQ(config->getCharacterSet().count(500), 0u);
    ASSERT_NE(config->findGlyph(300), nullptr);
    EXPECT_EQ(config->findGlyph(300)->xAdvance, 7);
    EXPECT_TRUE(config->findGlyph(300)->rect.equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(config->findGlyph('B')->xAdvance, 8);

    const std::string longName(600, 'p');
    const std::string page = "page id=0 file=\"" + longName + ".png\"\n";
    BMFontConfiguration* named = BMFontConfiguration::createWithData(
        reinterpret_cast<const unsigned char*>(page.data()), page.size(), "/fonts/x.fnt");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getAtlasName(), "/fonts/" + longName + ".png");
}

// Each hostile input either fails or loads what its well-formed part holds; none reads out of bounds.
TEST_F(FontTest, HostileFntInputsLoadOrFailCleanly) {
    const FntFixture f = blockFont();
    const std::string good = fntBinary(f);
    std::string hugeChars = "BMF\x03";
    fntBlock(hugeChars, 2, std::string("\x10\x00", 2));
    hugeChars.push_back(4);
    fntPut32(hugeChars, 0xFFFFFFF0u); // claims far more than there is
    hugeChars += std::string(40, '\x01');
    std::string shortBlocks = "BMF\x03";
    fntBlock(shortBlocks, 1, std::string("\x05", 1));  // info of 1 byte
    fntBlock(shortBlocks, 2, std::string());           // common of 0
    fntBlock(shortBlocks, 4, std::string(19, '\x02')); // not one whole record
    fntBlock(shortBlocks, 5, std::string(9, '\x02'));
    fntBlock(shortBlocks, 3, std::string(300, 'n')); // a name without its NUL
    std::string unknown = "BMF\x03";
    fntBlock(unknown, 9, std::string(7, 'z'));
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        size_t glyphs;
    };
    const std::vector<Case> cases = {
        {"empty", "", false, 0},
        {"NUL first", std::string("\0info face", 10), false, 0},
        {"header only", "BMF", true, 0},
        {"truncated in a block header", good.substr(0, 6), true, 0},
        {"truncated inside the chars", good.substr(0, good.size() - 30), true, 0},
        {"whole", good, true, f.glyphs.size()},
        {"huge chars size", hugeChars, true, 0},
        {"blocks too small for their fields", shortBlocks, true, 0},
        {"unknown block", unknown, true, 0},
        {"text with a quote never closed", "page id=0 file=\"abc\nchar id=65 x=1\n", true, 1},
        {"text keys missing", "char\ncommon lineHeight\ninfo face padding=1,\nkerning first\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of exactly the case's bytes, so the sanitizer sees any read past its end.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[c.bytes.size() + 1]);
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        BMFontConfiguration* config = BMFontConfiguration::createWithData(bytes.get(), c.bytes.size(), "/f/h.fnt");
        EXPECT_EQ(config != nullptr, c.loads);
        if (config) {
            EXPECT_EQ(config->getGlyphs().size(), c.glyphs);
        }
    }
    // A truncated chars block is dropped whole: the data ends inside it.
    BMFontConfiguration* truncated = BMFontConfiguration::createWithData(
        reinterpret_cast<const unsigned char*>(good.data()), good.size() - 30, "/f/t.fnt");
    ASSERT_NE(truncated, nullptr);
    EXPECT_TRUE(truncated->getGlyphs().empty());
    EXPECT_EQ(truncated->getLineHeight(), 16);
}

TEST_F(FontTest, FntAtlasFailsWithoutGlyphsOrLineHeightAndScalesFromSizeZero) {
    FntFixture f = blockFont();
    f.lineHeight = 0;
    const std::string noHeight = writeBlockFont("noheight.fnt", f, false);
    EXPECT_EQ(FontAtlasRegistry::getFontAtlasFNT(noHeight), nullptr);
    EXPECT_EQ(FontAtlasRegistry::entryCount(), 0u);

    f = blockFont();
    f.fontSize = 0;
    const std::string sizeZero = writeBlockFont("size0.fnt", f, false);
    FontFNT* font = FontFNT::create(sizeZero);
    ASSERT_NE(font, nullptr);
    font->setFontSize(24); // against a description of size 0: scale 1
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 16);
    atlas->release();

    f = blockFont();
    f.page = "missing-page.png";
    const std::string noPage = spritetest::writeText("nopage.fnt", fntText(f));
    EXPECT_EQ(FontFNT::create(noPage), nullptr);
}

TEST_F(FontTest, FntKerningArrayGivesThePairAmounts) {
    const std::string file = writeBlockFont("kern.fnt", blockFont(), false);
    FontFNT* font = FontFNT::create(file);
    ASSERT_NE(font, nullptr);
    int count = 0;
    std::unique_ptr<int[]> kerning(font->getHorizontalKerning(u16("AVA"), count));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], -3);
    EXPECT_EQ(kerning[2], 0);
    EXPECT_EQ(font->getHorizontalKerning(u"", count), nullptr);
}

TEST_F(FontTest, CharMapCellsAreReadRowByRow) {
    const std::string image = spritetest::writeImage("charmap.png", spritetest::gradientImage(128));
    Texture2D* texture = cache()->addImage(image);
    ASSERT_NE(texture, nullptr);
    FontAtlas* atlas = FontAtlasRegistry::getFontAtlasCharMap(texture, 16, 32, 48);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->letterCount(), 32u); // 8 per row, 4 rows of 128 / 32
    LetterDefinition d;
    ASSERT_TRUE(atlas->findLetter(56, d));
    EXPECT_FLOAT_EQ(d.u, 0);
    EXPECT_FLOAT_EQ(d.v, 32);
    EXPECT_EQ(d.advanceX, 16);
    EXPECT_FALSE(atlas->findLetter(48 + 32, d));
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 32);
    EXPECT_EQ(FontAtlasRegistry::getFontAtlasCharMap(texture, 16, 32, 48), atlas);
    atlas->release();
    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(atlas));

    for (auto size : {std::make_pair(0, 32), std::make_pair(16, -1)}) {
        EXPECT_EQ(FontAtlasRegistry::getFontAtlasCharMap(texture, size.first, size.second, 48), nullptr);
    }

    const std::string plist = spritetest::writeText(
        "charmap.plist",
        spritetest::plist::document(spritetest::plist::dict({{"textureFilename", spritetest::plist::str("charmap.png")},
                                                             {"itemWidth", spritetest::plist::integer(32)},
                                                             {"itemHeight", spritetest::plist::integer(64)},
                                                             {"firstChar", spritetest::plist::integer(65)}})));
    FontAtlas* fromPlist = FontAtlasRegistry::getFontAtlasCharMap(plist);
    ASSERT_NE(fromPlist, nullptr);
    EXPECT_EQ(fromPlist->letterCount(), 8u);
    EXPECT_TRUE(fromPlist->findLetter('E', d));
    EXPECT_FLOAT_EQ(d.v, 64);
    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(fromPlist));
}

TEST_F(FontTest, CacheSharesByKeyAndCountsReferences) {
    FontAtlas* a = ttfAtlas(12.001f);
    ASSERT_NE(a, nullptr);
    FontAtlas* b = ttfAtlas(12.004f);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    FontAtlas* df = ttfAtlas(12, 0, true);
    EXPECT_NE(df, a);
    FontAtlas* dfOutline = ttfAtlas(12, 2, true);
    EXPECT_EQ(FontAtlasRegistry::findCached(std::string("12.00 2 ") + kDejaVuSans), dfOutline);

    {
        FontAtlas stranger(a->getFont());
        EXPECT_FALSE(FontAtlasRegistry::releaseFontAtlas(&stranger));
        EXPECT_EQ(stranger.getReferenceCount(), 1u);
    }
    EXPECT_FALSE(FontAtlasRegistry::releaseFontAtlas(nullptr));

    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(b));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    const size_t before = FontAtlasRegistry::entryCount();
    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(a));
    EXPECT_EQ(FontAtlasRegistry::entryCount(), before - 1);
    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(df));
    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(dfOutline));
    EXPECT_EQ(FontAtlasRegistry::entryCount(), 0u);
    EXPECT_EQ(FontFreeType::cachedFontDataCount(), 0u);
}

TEST_F(FontTest, LongFileNamesKeepWholeKeys) {
    // Two paths equal for their first 300 characters name different fonts.
    const std::string dir = spritetest::outputPath(std::string(150, 'd')) + "/" + std::string(150, 'e');
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    const std::string mono = dir + "/mono.ttf", sans = dir + "/sans.ttf";
    ASSERT_EQ(std::system(("cp " + std::string(kLiberationMono) + " '" + mono + "'").c_str()), 0);
    ASSERT_EQ(std::system(("cp " + std::string(kDejaVuSans) + " '" + sans + "'").c_str()), 0);
    FontAtlas* a = ttfAtlas(12, 0, false, mono.c_str());
    FontAtlas* b = ttfAtlas(12, 0, false, sans.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(static_cast<FontFreeType*>(b->getFont())->getFontName(), sans);
    FontAtlasRegistry::releaseFontAtlas(a);
    FontAtlasRegistry::releaseFontAtlas(b);
}

// Closing the font library while an outlined font is still held: the font goes blank, and its stroker (which
// the library does not own) is freed with it rather than leaked.
TEST_F(FontTest, ClosingTheLibraryBlanksHeldFontsAndFreesTheirStrokers) {
    FontFreeType* outlined = FontFreeType::create(kDejaVuSans, 14, GlyphSet::ON_DEMAND, nullptr, false, 2);
    ASSERT_NE(outlined, nullptr);
    EXPECT_GT(outlined->getFontAscender(), 0);
    FontFreeType::shutdownFreeType();
    EXPECT_EQ(outlined->getFontAscender(), 0);
    outlined->release();
}

TEST_F(FontTest, PurgeSendsTheEventsAndKeepsCountsBalanced) {
    const std::string fnt = writeBlockFont("purge.fnt", blockFont(), false);
    FontAtlas* bitmap = FontAtlasRegistry::getFontAtlasFNT(fnt);
    FontAtlas* held = ttfAtlas(14);    // held by someone who ignores the events
    FontAtlas* swapped = ttfAtlas(15); // given back and taken again as a label does
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(swapped, nullptr);
    EXPECT_TRUE(held->prepareLetters(u"abc"));

    std::vector<std::string> events;
    FontAtlas* fresh = nullptr;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* e) {
        events.push_back("purge");
        if (e->getUserData() == swapped) {
            EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(swapped));
        }
    });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* e) {
        events.push_back("reset");
        if (e->getUserData() == swapped) fresh = ttfAtlas(15);
    });
    FontAtlasRegistry::purgeCachedData();
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);

    EXPECT_EQ(events, (std::vector<std::string>{"purge", "reset", "purge", "reset"}));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isPurged());
    EXPECT_EQ(ttfAtlas(15), fresh); // the fresh atlas stays cached
    EXPECT_EQ(FontAtlasRegistry::getFontAtlasFNT(fnt), bitmap);
    EXPECT_TRUE(held->isPurged());
    EXPECT_FALSE(held->prepareLetters(u"xyz")); // nothing to write into
    EXPECT_EQ(held->letterCount(), 0u);

    EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(held)); // still releasable: no leak
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(fresh));
        EXPECT_TRUE(FontAtlasRegistry::releaseFontAtlas(bitmap));
    }
    EXPECT_EQ(FontAtlasRegistry::entryCount(), 0u);
}

TEST_F(FontTest, TrueTypeAtlasRendersOnDemandAndOpensPages) {
    FontAtlas* atlas = ttfAtlas(12);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->prepareLetters(u"Hi there"));
    EXPECT_FALSE(atlas->prepareLetters(u"Hi there"));
    LetterDefinition space;
    ASSERT_TRUE(atlas->findLetter(' ', space));
    EXPECT_FLOAT_EQ(space.width, 0);
    EXPECT_GT(space.advanceX, 0);
    LetterDefinition h;
    ASSERT_TRUE(atlas->findLetter('H', h));
    EXPECT_GT(h.width, 2);
    EXPECT_EQ(atlas->getTextures().size(), 1u);
    EXPECT_EQ(atlas->textureAt(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
    FontAtlasRegistry::releaseFontAtlas(atlas);

    // Large glyphs fill page 0 and open page 1.
    FontAtlas* big = ttfAtlas(110);
    ASSERT_NE(big, nullptr);
    std::u16string many;
    for (char16_t c = 'A'; c <= 'Z'; ++c) many.push_back(c);
    for (char16_t c = 'a'; c <= 'z'; ++c) many.push_back(c);
    for (char16_t c = '0'; c <= '9'; ++c) many.push_back(c);
    EXPECT_TRUE(big->prepareLetters(many));
    EXPECT_GE(big->getTextures().size(), 2u);
    int onPageOne = 0;
    for (char16_t c : many) {
        LetterDefinition d;
        ASSERT_TRUE(big->findLetter(c, d));
        EXPECT_LE(d.v + d.height, 512.0f);
        EXPECT_LE(d.u + d.width, 512.0f);
        onPageOne += d.textureIndex == 1;
    }
    EXPECT_GT(onPageOne, 0);
    FontAtlasRegistry::releaseFontAtlas(big);

    // A glyph larger than a page is refused, not written past the page.
    FontAtlas* huge = ttfAtlas(700);
    ASSERT_NE(huge, nullptr);
    huge->prepareLetters(u"W.");
    LetterDefinition w, dot;
    EXPECT_FALSE(huge->findLetter('W', w));
    EXPECT_TRUE(huge->findLetter('.', dot));
    FontAtlasRegistry::releaseFontAtlas(huge);
}

TEST_F(FontTest, OutlineAtlasHasTwoBytePagesAndTallerLines) {
    FontAtlas* plain = ttfAtlas(20);
    FontAtlas* outlined = ttfAtlas(20, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_FLOAT_EQ(outlined->getLineHeight(), plain->getLineHeight() + 4);
    EXPECT_EQ(outlined->textureAt(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);
    plain->prepareLetters(u"O");
    outlined->prepareLetters(u"O");
    LetterDefinition p, o;
    ASSERT_TRUE(plain->findLetter('O', p));
    ASSERT_TRUE(outlined->findLetter('O', o));
    EXPECT_NEAR(o.width, p.width + 4, 1.0f);
    EXPECT_EQ(o.advanceX, p.advanceX);
    FontAtlasRegistry::releaseFontAtlas(plain);
    FontAtlasRegistry::releaseFontAtlas(outlined);
}

TEST_F(FontTest, TrueTypeKerningArrayStartsWithZero) {
    TTFConfig config("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 40);
    FontAtlas* atlas = FontAtlasRegistry::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    int count = 0;
    std::unique_ptr<int[]> kerning(atlas->getFont()->getHorizontalKerning(u"AV", count));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_LT(kerning[1], 0);
    EXPECT_EQ(atlas->getFont()->getHorizontalKerning(u"", count), nullptr);
    FontAtlasRegistry::releaseFontAtlas(atlas);
}

TEST_F(FontTest, TrueTypeKerningAskedAgainIsTheSameAndBelongsToItsSize) {
    // Pairs are remembered per font: asked again they give the face's amounts, and another size its own.
    const char* const file = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
    TTFConfig small(file, 40), large(file, 80);
    FontAtlas* smallAtlas = FontAtlasRegistry::getFontAtlasTTF(&small);
    FontAtlas* largeAtlas = FontAtlasRegistry::getFontAtlasTTF(&large);
    ASSERT_TRUE(smallAtlas && largeAtlas);
    const std::u16string text = u"AVAVT\u00c0V.Yo";
    auto kerningOf = [&text](FontAtlas* atlas) {
        int count = 0;
        std::unique_ptr<int[]> kerning(atlas->getFont()->getHorizontalKerning(text, count));
        EXPECT_EQ(count, static_cast<int>(text.size()));
        return kerning ? std::vector<int>(kerning.get(), kerning.get() + count) : std::vector<int>();
    };
    const std::vector<int> first = kerningOf(smallAtlas);
    ASSERT_EQ(first.size(), text.size());
    EXPECT_EQ(kerningOf(smallAtlas), first);
    const std::vector<int> larger = kerningOf(largeAtlas);
    ASSERT_EQ(larger.size(), text.size());
    EXPECT_EQ(kerningOf(largeAtlas), larger);
    EXPECT_LT(first[1], 0) << "A then V";
    EXPECT_LT(larger[1], first[1]) << "twice the size, more kerning";
    EXPECT_EQ(first[1], first[3]) << "the same pair at another place";
    FontAtlasRegistry::releaseFontAtlas(smallAtlas);
    FontAtlasRegistry::releaseFontAtlas(largeAtlas);
}

TEST_F(FontTest, UnusableFontFilesGiveNoAtlas) {
    const std::string junk = spritetest::writeText("junk.ttf", "not a font at all");
    EXPECT_EQ(ttfAtlas(12, 0, false, junk.c_str()), nullptr);
    EXPECT_EQ(ttfAtlas(12, 0, false, "/no/such/font.ttf"), nullptr);
    EXPECT_EQ(FontFreeType::cachedFontDataCount(), 0u);
}

TEST(DistanceFieldTest, FieldIsShiftedAndSignedAroundTheContour) {
    const int w = 8, h = 8;
    std::vector<unsigned char> square(w * h, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) square[y * w + x] = 255;
    std::unique_ptr<unsigned char[]> field(makeDistanceField(square.data(), w, h));
    const int fw = w + 6, fh = h + 6;
    auto at = [&](int x, int y) { return static_cast<int>(field[y * fw + x]); };
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_LT(at(x, y), 128) << x << "," << y;
    for (int y = h; y < fh; ++y) EXPECT_LT(at(fw / 2, y), 128);
    EXPECT_GT(at(3 + 3, 3), 128);                      // inside the square (shifted 3 right)
    EXPECT_GT(at(3 + 3, 3), at(3 + 2, 3));             // falls towards the edge
    EXPECT_EQ(at(0, fh - 1), 0);                       // far outside clamps
    EXPECT_NEAR(at(3 + 2, 3) + at(3 + 1, 3), 256, 40); // edge pixels sit on either side of 128
}

} // namespace
