#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/TextureAtlas.h"
#include "renderer/TexturedVertex.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/FontAtlasRegistry.h"
#include "scene/text/FontFNT.h"
#include "scene/text/Label.h"
#include "scene/text/TextTestSupport.h"

using namespace talvik2d;
using namespace texttest;

namespace {

class LabelLayoutTest : public spritetest::SpriteGLTest {
protected:
    void SetUp() override {
        spritetest::SpriteGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        fnt = writeBlockFont("layout.fnt", blockFont(), false);
    }
    void purgeCaches() override { FontFNT::purgeCachedData(); }
    std::string fnt;
};

// The block font: glyphs 8 x 12 with yoffset 2 advance 8 ("i" 4 wide), space advance 6 without image, line 16.
struct LayoutCase {
    const char* name;
    std::string text;
    float maxLineWidth; // through setMaxLineWidth (no box)
    Size dimensions;    // through setDimensions
    Label::Overflow overflow;
    bool byChar;
    TextHAlignment h;
    TextVAlignment v;
    int lines;
    std::vector<float> lineWidths;
    Size content;
    // (index, x, y) of placements, y from the top of the first line
    std::vector<std::vector<float>> placements;
    int quads;
    // (quad, top-left x, top-left y, height) of drawn quads in the batch
    std::vector<std::vector<float>> quadChecks;
    float bmFontSize;
};

const Label::Overflow kNone = Label::Overflow::NONE, kClamp = Label::Overflow::CLAMP, kShrink = Label::Overflow::SHRINK,
                      kResize = Label::Overflow::RESIZE_HEIGHT;
const TextHAlignment kLeft = TextHAlignment::LEFT, kCenter = TextHAlignment::CENTER, kRight = TextHAlignment::RIGHT;
const TextVAlignment kTop = TextVAlignment::TOP, kMiddle = TextVAlignment::CENTER, kBottom = TextVAlignment::BOTTOM;

TEST_F(LabelLayoutTest, PlacementsLineWidthsAndSizesFollowTheRules) {
    const std::vector<LayoutCase> cases = {
        {"one line",
         "ab",
         0,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         1,
         {16},
         {16, 16},
         {{0, 0, -2}, {1, 8, -2}},
         2,
         {{0, 0, 14, 12}, {1, 8, 14, 12}},
         16},
        {"word wrap keeps the space on the first line",
         "ab cd",
         28,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         2,
         {16, 16},
         {16, 32},
         {{2, 16, 0}, {3, 0, -18}, {4, 8, -18}},
         4,
         {{2, 0, 14, 12}},
         16},
        {"a long first word stays whole",
         "abcdef",
         20,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         1,
         {48},
         {48, 16},
         {{5, 40, -2}},
         6,
         {},
         16},
        {"character wrap breaks anywhere",
         "abcdef",
         20,
         {},
         kNone,
         true,
         kLeft,
         kTop,
         3,
         {16, 16, 16},
         {16, 48},
         {{2, 0, -18}, {5, 8, -34}},
         6,
         {},
         16},
        {"two line feeds give an empty line",
         "a\n\nb",
         0,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         3,
         {8, 0, 8},
         {8, 48},
         {{3, 0, -34}},
         2,
         {},
         16},
        {"a trailing line feed adds a line",
         "a\n",
         0,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         2,
         {8, 0},
         {8, 32},
         {},
         1,
         {},
         16},
        {"kerning pulls V towards A",
         "AV",
         0,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         1,
         {13},
         {13, 16},
         {{1, 5, -2}},
         2,
         {},
         16},
        {"backspace holds the pen",
         "a\bbc",
         0,
         {},
         kNone,
         false,
         kLeft,
         kTop,
         1,
         {16},
         {16, 16},
         {{2, 8, -2}, {3, 8, -2}},
         3,
         {},
         16},
        {"centred in a box",
         "ab",
         0,
         {40, 40},
         kNone,
         false,
         kCenter,
         kMiddle,
         1,
         {16},
         {40, 40},
         {},
         2,
         {{0, 12, 26, 12}},
         16},
        {"right and bottom",
         "ab",
         0,
         {40, 40},
         kNone,
         false,
         kRight,
         kBottom,
         1,
         {16},
         {40, 40},
         {},
         2,
         {{0, 24, 14, 12}},
         16},
        {"none draws outside the box", "abcd", 0, {20, 0}, kNone, false, kLeft, kTop, 1, {32}, {20, 16}, {}, 4, {}, 16},
        {"clamp hides letters past the width",
         "abcd",
         0,
         {20, 0},
         kClamp,
         false,
         kLeft,
         kTop,
         1,
         {32},
         {20, 16},
         {},
         3,
         {},
         16},
        {"the height cuts the letters below the box",
         "a\nb",
         0,
         {100, 20},
         kNone,
         false,
         kLeft,
         kTop,
         2,
         {8, 8},
         {100, 20},
         {{2, 0, -18}},
         2,
         {{1, 0, 2, 2}},
         16},
        {"shrink steps the size down until it fits",
         "abcd",
         0,
         {16, 16},
         kShrink,
         false,
         kLeft,
         kTop,
         1,
         {18},
         {16, 16},
         {{3, 13.5f, -1.125f}},
         4,
         {},
         9},
        {"resize height follows the text",
         "ab cd",
         0,
         {20, 50},
         kResize,
         false,
         kLeft,
         kTop,
         2,
         {16, 16},
         {20, 32},
         {{3, 0, -18}},
         4,
         {},
         16},
    };
    // A label that only measures lays out the same, without quads; turned back it has them.
    for (bool measuring : {false, true})
        for (const LayoutCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (measuring ? ", measuring only" : ""));
            Label* label = Label::createWithBMFont(fnt, "", c.h);
            ASSERT_NE(label, nullptr);
            label->setMeasuringOnly(measuring);
            label->setVerticalAlignment(c.v);
            label->setLineBreakWithoutSpace(c.byChar);
            label->setOverflow(c.overflow);
            if (c.maxLineWidth > 0) label->setMaxLineWidth(c.maxLineWidth);
            if (c.dimensions.width > 0 || c.dimensions.height > 0)
                label->setDimensions(c.dimensions.width, c.dimensions.height);
            label->setString(c.text);
            // A failed shrink pass lays out again at the next query, as the next visit would.
            label->getContentSize();
            label->getContentSize();
            EXPECT_EQ(label->getStringNumLines(), c.lines);
            EXPECT_EQ(label->getLineWidths(), c.lineWidths);
            EXPECT_TRUE(spritetest::sameSize(c.content, label->getContentSize()));
            EXPECT_FLOAT_EQ(label->getBMFontSize(), c.bmFontSize);
            for (const auto& p : c.placements) {
                const LetterPlacement& placed = label->getLetterPlacements().at(static_cast<size_t>(p[0]));
                EXPECT_TRUE(placed.drawn) << "letter " << p[0];
                EXPECT_FLOAT_EQ(placed.x, p[1]) << "letter " << p[0];
                EXPECT_FLOAT_EQ(placed.y, p[2]) << "letter " << p[0];
            }
            ASSERT_FALSE(label->getPageBatches().empty());
            TextureAtlas* atlas = label->getPageBatches()[0]->getTextureAtlas();
            // A box that shrinks its text needs the quads to find its size.
            const bool shrinks = c.overflow == kShrink && c.dimensions.width > 0;
            EXPECT_EQ(atlas->getTotalQuads(), measuring && !shrinks ? 0 : c.quads);
            if (measuring) {
                label->setMeasuringOnly(false);
                label->getContentSize();
                label->getContentSize();
                EXPECT_EQ(atlas->getTotalQuads(), c.quads);
                EXPECT_TRUE(spritetest::sameSize(c.content, label->getContentSize()));
            }
            for (const auto& q : c.quadChecks) {
                const VertexQuad& quad = atlas->getQuads()[static_cast<size_t>(q[0])];
                EXPECT_FLOAT_EQ(quad.tl.vertices.x, q[1]) << "quad " << q[0];
                EXPECT_FLOAT_EQ(quad.tl.vertices.y, q[2]) << "quad " << q[0];
                EXPECT_FLOAT_EQ(quad.tl.vertices.y - quad.bl.vertices.y, q[3]) << "quad " << q[0];
            }
        }
}

TEST_F(LabelLayoutTest, TheLastLinesAdvanceCountsTrailingSpaces) {
    // Letters advance 8, a space 6; the content width ends where the last character starts (a space has no width).
    const struct {
        const char* text;
        float width;
        float advance;
    } cases[] = {
        {"ab", 16, 16}, {"ab ", 16, 22}, {"ab  ", 22, 28}, {" ", 0, 6}, {"a\nb ", 8, 14}, {"ab\n", 16, 0}, {"", 0, 0},
    };
    for (const auto& c : cases) {
        Label* label = Label::createWithBMFont(fnt, c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(label->getLastLineAdvance(), c.advance) << '"' << c.text << '"';
    }
}

// A label of n lines is n line heights and n - 1 spacings high, however its lines were broken; each line starts a
// line height and a spacing below the one before.
TEST_F(LabelLayoutTest, EachSpacingBetweenLinesAddsToTheHeight) {
    const struct {
        const char* name;
        const char* text;
        float maxLineWidth;
        float spacing;
        int lines;
        float height;
        int lastLineLetter; // the first letter of the last line, placed at y = -(lines - 1) * (16 + spacing) - 2
    } cases[] = {
        {"one line has none", "ab", 0, 10, 1, 16, 0},
        {"two lines, one spacing", "ab\ncd", 0, 10, 2, 42, 3},
        {"three lines by line feeds", "a\nb\nc", 0, 10, 3, 68, 4},
        {"wrapped lines count too", "ab cd ef", 28, 5, 3, 58, 6},
        {"an empty line between", "a\n\nb", 0, 7, 3, 62, 3},
        {"a fraction of a point", "a\nb", 0, 2.5f, 2, 34.5f, 2},
        {"a negative spacing draws lines closer", "a\nb\nc", 0, -4, 3, 40, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithBMFont(fnt, "");
        ASSERT_NE(label, nullptr);
        if (c.maxLineWidth > 0) label->setMaxLineWidth(c.maxLineWidth);
        label->setLineSpacing(c.spacing);
        label->setString(c.text);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
        const LetterPlacement& last = label->getLetterPlacements().at(static_cast<size_t>(c.lastLineLetter));
        EXPECT_TRUE(last.drawn);
        EXPECT_FLOAT_EQ(last.y, -static_cast<float>(c.lines - 1) * (16 + c.spacing) - 2);
        // Set after the text, the spacing lays the label out again.
        label->setLineSpacing(0);
        EXPECT_FLOAT_EQ(label->getContentSize().height, 16.0f * static_cast<float>(c.lines));
    }
}

} // namespace
