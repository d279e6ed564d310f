#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "device/Device.h"
#include "device/linux/SystemFontLocator.h"
#include "device/linux/SystemFontRenderer.h"
#include "device/linux/ZQEAGLView.h"
#include "kit/LogCapture.h"

using namespace talvik2d;

namespace {

using Align = Device::TextAlign;

// Liberation Mono, which "Courier" maps to: every glyph advances 1229 of 2048 units, lines are 2320 units apart.
double monoAdvance(int size) { return 1229.0 * size / 2048.0; }
double monoLineHeight(int size) { return 2320.0 * size / 2048.0; }
int ceilOf(double v) { return int(std::ceil(v)); }

const char* const kLiberation = "/usr/share/fonts/truetype/liberation/";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Bitmap {
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool inked(int x, int y) const { return at(x, y)[3] > 0; }
};

struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1; // inclusive; -1 when no ink
    int width() const { return right - left + 1; }
};

Bitmap render(const std::string& text, const FontDefinition& definition, Align align) {
    Bitmap bitmap;
    Data data = Device::getTextureDataForText(text.c_str(), definition, align, bitmap.width, bitmap.height,
                                              bitmap.premultiplied);
    EXPECT_FALSE(data.isNull()) << "no bitmap for \"" << text << "\"";
    if (data.isNull()) return Bitmap();
    EXPECT_EQ(data.getSize(), ssize_t(bitmap.width) * bitmap.height * 4);
    bitmap.pixels.assign(data.getBytes(), data.getBytes() + data.getSize());
    return bitmap;
}

FontDefinition courier(int size, Size box = Size()) {
    FontDefinition definition;
    definition.fontName = "Courier";
    definition.fontSize = size;
    definition.boundingSize = box;
    return definition;
}

Ink inkOf(const Bitmap& bitmap) {
    Ink ink;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (!bitmap.inked(x, y)) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (x > ink.right) ink.right = x;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

// Runs of rows that hold ink: one per line of text drawn in letters without ascenders or descenders.
std::vector<std::pair<int, int>> inkBands(const Bitmap& bitmap) {
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < bitmap.height; ++y) {
        bool row = false;
        for (int x = 0; x < bitmap.width && !row; ++x) row = bitmap.inked(x, y);
        if (row && !inBand) bands.emplace_back(y, y);
        if (row) bands.back().second = y;
        inBand = row;
    }
    return bands;
}

Ink inkOfRows(const Bitmap& bitmap, int top, int bottom) {
    Ink ink;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (!bitmap.inked(x, y)) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// ---- size of the bitmap

struct SizeCase {
    const char* text;
    Size box;
    float stroke; // 0: stroke off
    int width;
    int height;
};

TEST(DeviceTextBitmap, BitmapSizeFollowsTextBoxAndStroke) {
    const int size = 20;
    const int line = ceilOf(monoLineHeight(size));
    const int three = ceilOf(monoAdvance(size) * 3);
    const SizeCase cases[] = {
        // A bare text is exactly as large as it measures.
        {"mmm", Size(), 0, three, line},
        {"mmmmmmmmmm", Size(), 0, ceilOf(monoAdvance(size) * 10), line},
        // A box larger than the text gives the box.
        {"mmm", Size(200, 100), 0, 200, 100},
        // Only the width given: the width of the box and the height of the text.
        {"mmm", Size(200, 0), 0, 200, line},
        {"mmm", Size(0, 100), 0, three, 100},
        // A stroke of 1.5 rounds up to 2 on every side.
        {"mmm", Size(), 1.5f, three + 4, line + 4},
        {"mmm", Size(200, 100), 1.5f, 204, 104},
        {"mmm", Size(), 3.0f, three + 6, line + 6},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.box.width) + "x" + std::to_string(c.box.height) +
                     " stroke " + std::to_string(c.stroke));
        FontDefinition definition = courier(size, c.box);
        definition.strokeEnabled = c.stroke > 0;
        definition.lineWidth = c.stroke;
        const Bitmap bitmap = render(c.text, definition, Align::CENTER);
        EXPECT_EQ(bitmap.width, c.width);
        EXPECT_EQ(bitmap.height, c.height);
        EXPECT_TRUE(bitmap.premultiplied);
    }
}

// ---- wrapping into lines

struct WrapCase {
    const char* text;
    double boxChars; // box width in character advances; 0: no box
    double boxLines; // box height in line heights; 0: no box
    int lines;       // lines laid out
    int inkedLines;  // bands of ink (empty lines have none)
};

TEST(DeviceTextBitmap, TextWrapsIntoExpectedLines) {
    const int size = 20;
    const WrapCase cases[] = {
        {"mmm nnn uuu", 0, 0, 1, 1},
        // Each word alone: seven characters do not fit in five.
        {"mmm nnn uuu", 5, 0, 3, 3},
        // Two words fit in seven and a half.
        {"mmm nnn uuu", 7.5, 0, 2, 2},
        // A word wider than the box breaks inside.
        {"mmmmmmmmmm", 5.5, 0, 2, 2},
        // Line breaks, an empty line in between, and a final break that opens no line.
        {"mmm\nnnn\r\nuuu", 0, 0, 3, 3},
        {"mmm\n\nnnn", 0, 0, 3, 2},
        {"mmm\n", 0, 0, 1, 1},
        // Lines that do not fit in the box's height are dropped; the first line always stays.
        {"mmm\nnnn\nuuu", 0, 2.5, 2, 2},
        {"mmm\nnnn\nuuu", 0, 0.5, 1, 1},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" box " + std::to_string(c.boxChars) + " chars, " +
                     std::to_string(c.boxLines) + " lines");
        const Size box(float(c.boxChars * monoAdvance(size)), float(c.boxLines * monoLineHeight(size)));
        const Bitmap bitmap =
            render(c.text, courier(size, Size(std::floor(box.width), std::floor(box.height))), Align::TOP_LEFT);
        const int textHeight = ceilOf(c.lines * monoLineHeight(size));
        EXPECT_EQ(bitmap.height, std::max(textHeight, int(std::floor(box.height))));
        EXPECT_EQ(int(inkBands(bitmap).size()), c.inkedLines);
    }
}

TEST(DeviceTextBitmap, WrappedLinesStartAtTheLeftAndBreakInsideLongWords) {
    const int size = 20;
    const double advance = monoAdvance(size);
    const Bitmap bitmap = render("mmmmmmmmmm", courier(size, Size(float(std::floor(advance * 5.5)), 0)), Align::LEFT);
    const auto bands = inkBands(bitmap);
    ASSERT_EQ(bands.size(), 2u);
    // Five characters on each line, both lines starting at the left edge.
    for (const auto& band : bands) {
        const Ink ink = inkOfRows(bitmap, band.first, band.second);
        EXPECT_LE(ink.left, 2);
        EXPECT_NEAR(ink.right + 1, 5 * advance, advance / 2);
    }
}

// ---- alignment

struct AlignCase {
    Align align;
    double dx; // fraction of the free width the ink moves right
    double dy; // fraction of the free height the ink moves down
};

TEST(DeviceTextBitmap, AlignmentMovesInkByTheFreeSpace) {
    const int size = 20;
    const float boxWidth = 300, boxHeight = 100;
    const double freeWidth = boxWidth - 3 * monoAdvance(size);
    const int freeHeight = int(boxHeight) - ceilOf(monoLineHeight(size));
    const Ink home = inkOf(render("mmm", courier(size, Size(boxWidth, boxHeight)), Align::TOP_LEFT));
    ASSERT_GE(home.left, 0);
    const AlignCase cases[] = {
        {Align::TOP_LEFT, 0, 0},    {Align::TOP, 0.5, 0},      {Align::TOP_RIGHT, 1, 0},
        {Align::LEFT, 0, 0.5},      {Align::CENTER, 0.5, 0.5}, {Align::RIGHT, 1, 0.5},
        {Align::BOTTOM_LEFT, 0, 1}, {Align::BOTTOM, 0.5, 1},   {Align::BOTTOM_RIGHT, 1, 1},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE("align 0x" + std::to_string(int(c.align)));
        const Bitmap bitmap = render("mmm", courier(size, Size(boxWidth, boxHeight)), c.align);
        ASSERT_EQ(bitmap.width, int(boxWidth));
        ASSERT_EQ(bitmap.height, int(boxHeight));
        const Ink ink = inkOf(bitmap);
        // Horizontal moves are fractional, so the ink lands within a pixel; vertical starts are whole rows.
        EXPECT_NEAR(ink.left - home.left, c.dx * freeWidth, 1.0);
        EXPECT_NEAR(ink.right - home.right, c.dx * freeWidth, 1.0);
        EXPECT_EQ(ink.top - home.top, int(c.dy * freeHeight));
        EXPECT_EQ(ink.bottom - home.bottom, int(c.dy * freeHeight));
    }
}

TEST(DeviceTextBitmap, VerticalAlignmentNeedsABoxHeight) {
    const int size = 20;
    const Ink top = inkOf(render("mmm", courier(size, Size(300, 0)), Align::TOP_LEFT));
    const Ink bottom = inkOf(render("mmm", courier(size, Size(300, 0)), Align::BOTTOM_LEFT));
    EXPECT_EQ(bottom.top, top.top);
    EXPECT_EQ(bottom.bottom, top.bottom);
}

TEST(DeviceTextBitmap, LinesAlignEachInsideTheBox) {
    const int size = 20;
    const double advance = monoAdvance(size);
    const float boxWidth = 200;
    const Bitmap bitmap = render("mmmmmm\nmm", courier(size, Size(boxWidth, 0)), Align::RIGHT);
    const auto bands = inkBands(bitmap);
    ASSERT_EQ(bands.size(), 2u);
    const Ink longLine = inkOfRows(bitmap, bands[0].first, bands[0].second);
    const Ink shortLine = inkOfRows(bitmap, bands[1].first, bands[1].second);
    EXPECT_NEAR(longLine.right, shortLine.right, 1);
    EXPECT_NEAR(shortLine.left - longLine.left, 4 * advance, 1.0);
}

// ---- stroke, colours and alpha

FontDefinition boldSans(int size) {
    FontDefinition definition;
    definition.fontName = "Arial-Bold";
    definition.fontSize = size;
    return definition;
}

TEST(DeviceTextBitmap, StrokeWidensTheInkByItsWidth) {
    const int size = 40;
    const float stroke = 4.0f;
    FontDefinition definition = boldSans(size);
    const Ink plain = inkOf(render("HIH", definition, Align::CENTER));
    definition.strokeEnabled = true;
    definition.lineWidth = stroke;
    const Ink stroked = inkOf(render("HIH", definition, Align::CENTER));
    // Half the stroke lies outside every edge.
    EXPECT_NEAR(stroked.width() - plain.width(), stroke, 1.0);
    EXPECT_NEAR((stroked.bottom - stroked.top) - (plain.bottom - plain.top), stroke, 1.0);
    // The stroke margin moves the text down by its size rounded up.
    EXPECT_NEAR(stroked.top - plain.top, std::ceil(stroke) - stroke / 2, 1.0);
}

TEST(DeviceTextBitmap, StrokeMarginLiesAboveTheTextWhichStartsAtTheLeftEdge) {
    const float stroke = 2.5f;
    const int margin = 3;
    FontDefinition definition = boldSans(40);
    const Bitmap plain = render("HIH", definition, Align::TOP_LEFT);
    definition.strokeEnabled = true;
    definition.strokeStyle = Rgb8Color(0, 0, 0);
    definition.lineWidth = stroke;
    const Bitmap stroked = render("HIH", definition, Align::TOP_LEFT);
    ASSERT_EQ(stroked.width, plain.width + 2 * margin);
    ASSERT_EQ(stroked.height, plain.height + 2 * margin);
    // The white fill is the plain text moved down by the margin and not at all to the right.
    for (int y = 0; y < stroked.height; ++y) {
        for (int x = 0; x < stroked.width; ++x) {
            const bool fill = stroked.at(x, y)[0] > 0;
            const int py = y - margin;
            const bool plainInk = x < plain.width && py >= 0 && py < plain.height && plain.inked(x, py);
            ASSERT_EQ(fill, plainInk) << "at " << x << "," << y;
        }
    }
}

TEST(DeviceTextBitmap, FillLiesOverTheStrokeInTheirColours) {
    FontDefinition definition = boldSans(60);
    definition.fillColor = Rgb8Color(255, 255, 255);
    definition.strokeEnabled = true;
    definition.strokeStyle = Rgb8Color(255, 0, 0);
    definition.lineWidth = 6;
    const Bitmap bitmap = render("I", definition, Align::CENTER);
    int white = 0, red = 0, other = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t* p = bitmap.at(x, y);
            if (p[3] != 255) continue;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                ++white;
            else if (p[0] == 255 && p[1] == 0 && p[2] == 0)
                ++red;
            else
                ++other;
        }
    }
    EXPECT_GT(white, 50);
    EXPECT_GT(red, 50);
    // Opaque pixels between the two are the fill's edge over the stroke: red stays full, green and blue agree.
    EXPECT_GE(white + red, other);

    // Without a stroke no red is anywhere.
    definition.strokeEnabled = false;
    const Bitmap fillOnly = render("I", definition, Align::CENTER);
    for (size_t i = 0; i < fillOnly.pixels.size(); i += 4) {
        ASSERT_EQ(fillOnly.pixels[i + 1], fillOnly.pixels[i]);
        ASSERT_EQ(fillOnly.pixels[i + 2], fillOnly.pixels[i]);
    }
}

struct ColourCase {
    Rgb8Color fill;
    uint8_t fillAlpha;
    bool stroke;
    Rgb8Color strokeColour;
    uint8_t strokeAlpha;
};

TEST(DeviceTextBitmap, PixelsArePremultipliedByCoverageAndAlpha) {
    const ColourCase cases[] = {
        {Rgb8Color(200, 100, 50), 255, false, Rgb8Color(), 255},
        {Rgb8Color(200, 100, 50), 128, false, Rgb8Color(), 255},
        {Rgb8Color(0, 255, 0), 64, true, Rgb8Color(0, 0, 255), 128},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE("fill alpha " + std::to_string(c.fillAlpha) + (c.stroke ? " with stroke" : ""));
        FontDefinition definition = boldSans(60);
        definition.fillColor = c.fill;
        definition.fillAlpha = c.fillAlpha;
        definition.strokeEnabled = c.stroke;
        definition.strokeStyle = c.strokeColour;
        definition.strokeAlpha = c.strokeAlpha;
        definition.lineWidth = c.stroke ? 6.0f : 0.0f;
        const Bitmap bitmap = render("I", definition, Align::CENTER);

        int maxAlpha = 0;
        for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
            const uint8_t* p = &bitmap.pixels[i];
            ASSERT_LE(p[0], p[3]);
            ASSERT_LE(p[1], p[3]);
            ASSERT_LE(p[2], p[3]);
            maxAlpha = std::max(maxAlpha, int(p[3]));
        }
        const auto scaled = [](uint8_t v, double alpha) { return int(std::lround(v * alpha)); };
        if (!c.stroke) {
            // Inside the stem the fill covers fully: its colour scaled by its alpha.
            const uint8_t* inside = bitmap.at(bitmap.width / 2, bitmap.height / 2);
            const double a = c.fillAlpha / 255.0;
            EXPECT_EQ(inside[3], c.fillAlpha);
            EXPECT_NEAR(inside[0], scaled(c.fill.r, a), 1);
            EXPECT_NEAR(inside[1], scaled(c.fill.g, a), 1);
            EXPECT_NEAR(inside[2], scaled(c.fill.b, a), 1);
            EXPECT_EQ(maxAlpha, c.fillAlpha);
            continue;
        }
        // Where fill and stroke both cover, the fill lies over the stroke: alpha a + s(1 - a).
        const double a = c.fillAlpha / 255.0, s = c.strokeAlpha / 255.0;
        EXPECT_EQ(maxAlpha, int(std::lround((a + s * (1 - a)) * 255)));
        for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
            const uint8_t* p = &bitmap.pixels[i];
            if (p[3] != maxAlpha) continue;
            EXPECT_NEAR(p[0], scaled(c.fill.r, a) + scaled(c.strokeColour.r, s * (1 - a)), 1);
            EXPECT_NEAR(p[1], scaled(c.fill.g, a) + scaled(c.strokeColour.g, s * (1 - a)), 1);
            EXPECT_NEAR(p[2], scaled(c.fill.b, a) + scaled(c.strokeColour.b, s * (1 - a)), 1);
            break;
        }
    }
}

// ---- failures

TEST(DeviceTextBitmap, NothingToDrawGivesEmptyDataAndLeavesOutputs) {
    struct FailCase {
        const char* text;
        FontDefinition definition;
    };
    FontDefinition zeroSize = courier(0);
    FontDefinition tooWide = courier(20, Size(3.0e9f, 10));
    const FailCase cases[] = {
        {nullptr, courier(20)}, {"", courier(20)},   {"\xC3\x28 broken", courier(20)}, // not UTF-8
        {"mmm", zeroSize},      {"\n", courier(20)},                                   // nothing wide
        {"mmm", tooWide},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        int width = -7, height = -9;
        bool premultiplied = false;
        Data data = Device::getTextureDataForText(c.text, c.definition, Align::CENTER, width, height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -9);
        EXPECT_FALSE(premultiplied);
    }
}

// A font size or a box from a file could ask for gigabytes: a bitmap past 4096 x 4096 pixels is not made.
TEST(DeviceTextBitmap, BitmapsPastTheirPixelBudgetAreRefusedWithALogLine) {
    struct BudgetCase {
        const char* text;
        FontDefinition definition;
        bool made;
    };
    const BudgetCase cases[] = {
        {"W", courier(12000), false},                // one glyph, 14,000 pixels a line
        {"m", courier(20, Size(4097, 4096)), false}, // an empty box one column past
        {"m", courier(20, Size(4096, 4096)), true},
        {"m", courier(20, Size(16384, 1024)), true}, // a long side is no fault
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.definition.fontSize));
        int width = -7, height = -9;
        bool premultiplied = false;
        Data data;
        const std::string log = testkit::capturedLog([&] {
            data = Device::getTextureDataForText(c.text, c.definition, Align::TOP_LEFT, width, height, premultiplied);
        });
        EXPECT_EQ(data.isNull(), !c.made);
        EXPECT_EQ(log.find("refused") != std::string::npos, !c.made) << log;
        if (c.made) {
            EXPECT_EQ(data.getSize(), ssize_t(width) * height * 4);
            EXPECT_EQ(width, int(c.definition.boundingSize.width));
        } else {
            EXPECT_EQ(width, -7);
            EXPECT_EQ(height, -9);
        }
    }
}

// ---- fonts

struct TableCase {
    const char* name;
    std::string file; // "" when the table does not know the family
};

TEST(SystemFontLocator, FixedTableMapsNamesToDebianFonts) {
    const std::string lib = kLiberation, dv = kDejaVu;
    const TableCase cases[] = {
        {"Arial", lib + "LiberationSans-Regular.ttf"},
        {"ArialMT", lib + "LiberationSans-Regular.ttf"},
        {"Arial-BoldMT", lib + "LiberationSans-Bold.ttf"},
        {"Arial-BoldItalicMT", lib + "LiberationSans-BoldItalic.ttf"},
        {"Helvetica", lib + "LiberationSans-Regular.ttf"},
        {"Helvetica-Oblique", lib + "LiberationSans-Italic.ttf"},
        {"Helvetica Neue", lib + "LiberationSans-Regular.ttf"},
        {"Times New Roman", lib + "LiberationSerif-Regular.ttf"},
        {"TimesNewRomanPSMT", lib + "LiberationSerif-Regular.ttf"},
        {"TimesNewRomanPS-BoldMT", lib + "LiberationSerif-Bold.ttf"},
        {"Times", lib + "LiberationSerif-Regular.ttf"},
        {"Times-Roman", lib + "LiberationSerif-Regular.ttf"},
        {"Courier", lib + "LiberationMono-Regular.ttf"},
        {"Courier-Bold", lib + "LiberationMono-Bold.ttf"},
        {"Courier New", lib + "LiberationMono-Regular.ttf"},
        {"Courier New Bold Italic", lib + "LiberationMono-BoldItalic.ttf"},
        {"courier new", lib + "LiberationMono-Regular.ttf"},
        {"sans-serif", lib + "LiberationSans-Regular.ttf"},
        {"DejaVu Sans", dv + "DejaVuSans.ttf"},
        {"DejaVu Sans-Bold", dv + "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans Mono", dv + "DejaVuSansMono.ttf"},
        {"Thonburi", dv + "DejaVuSans.ttf"},
        {"WenQuanYi Micro Hei", kWenQuanYi},
        {"WenQuanYiMicroHei-Bold", kWenQuanYi},
        {"fonts/Courier.ttf", lib + "LiberationMono-Regular.ttf"},
        {"Marker Felt", ""},
        {"fonts/Marker Felt.ttf", ""},
        {"", ""},
    };
    for (const TableCase& c : cases) {
        EXPECT_EQ(SystemFontLocator::tablePath(c.name), c.file) << c.name;
    }
}

TEST(SystemFontLocator, BaseNameDropsDirectoriesAndExtension) {
    EXPECT_EQ(SystemFontLocator::baseName("fonts/Marker Felt.ttf"), "Marker Felt");
    EXPECT_EQ(SystemFontLocator::baseName("a/b/Arial"), "Arial");
    EXPECT_EQ(SystemFontLocator::baseName("Courier-Bold"), "Courier-Bold");
    EXPECT_EQ(SystemFontLocator::baseName(".SystemFont"), ".SystemFont");
}

TEST(SystemFontRenderer, NamesResolveToFilesWithTheSystemFontAsFallback) {
    SystemFontRenderer* renderer = SystemFontRenderer::getInstance();
    ASSERT_NE(renderer, nullptr);
    const std::string lib = kLiberation, dv = kDejaVu;
    EXPECT_EQ(renderer->resolveFontFile("Courier-Bold"), lib + "LiberationMono-Bold.ttf");
    EXPECT_EQ(renderer->resolveFontFile("Times New Roman"), lib + "LiberationSerif-Regular.ttf");
    // A font file given by path loads as it is.
    EXPECT_EQ(renderer->resolveFontFile(dv + "DejaVuSerif-Bold.ttf"), dv + "DejaVuSerif-Bold.ttf");
    // Unknown names, and paths to files that are not there, fall back to the system font.
    EXPECT_EQ(renderer->resolveFontFile("Marker Felt"), dv + "DejaVuSans.ttf");
    EXPECT_EQ(renderer->resolveFontFile("fonts/Marker Felt.ttf"), dv + "DejaVuSans.ttf");
    EXPECT_EQ(renderer->resolveFontFile(""), dv + "DejaVuSans.ttf");
}

TEST(DeviceTextBitmap, SameFontBySameBitmap) {
    FontDefinition byName;
    byName.fontName = "DejaVu Serif";
    byName.fontSize = 24;
    FontDefinition byPath = byName;
    byPath.fontName = std::string(kDejaVu) + "DejaVuSerif.ttf";
    const Bitmap a = render("Pinned", byName, Align::CENTER);
    const Bitmap b = render("Pinned", byPath, Align::CENTER);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.pixels, b.pixels);

    FontDefinition unknown = byName;
    unknown.fontName = "Marker Felt";
    FontDefinition system = byName;
    system.fontName = "DejaVu Sans";
    EXPECT_EQ(render("Pinned", unknown, Align::CENTER).pixels, render("Pinned", system, Align::CENTER).pixels);
    // A different face really draws differently.
    EXPECT_NE(render("Pinned", unknown, Align::CENTER).pixels, a.pixels);
}

TEST(DeviceTextBitmap, CharactersTheFontLacksComeFromAnotherFont) {
    // Liberation Mono has no snowman; DejaVu Sans has one.
    const std::string snowman = "\xE2\x98\x83";
    FontDefinition sans;
    sans.fontName = "DejaVu Sans";
    sans.fontSize = 40;
    const Ink borrowed = inkOf(render(snowman, courier(40), Align::TOP_LEFT));
    const Ink own = inkOf(render(snowman, sans, Align::TOP_LEFT));
    // The lines keep the metrics of the chosen font, so only the width is the borrowed glyph's own.
    EXPECT_NEAR(borrowed.width(), own.width(), 1);
    // A character no font has is drawn as the font's missing-glyph box, not as the snowman.
    const Ink missing = inkOf(render("\xF4\x8F\xBF\xBD", courier(40), Align::TOP_LEFT));
    EXPECT_GT(std::abs(missing.width() - own.width()), 4);

    EXPECT_TRUE(SystemFontLocator::fileForCharacter(0x2603).found());
    EXPECT_FALSE(SystemFontLocator::fileForCharacter(0x10FFFD).found());
}

TEST(DeviceTextBitmap, ChineseTextInALatinFontTakesTheChineseFace) {
    // Latin fonts of the table and the system font have no Chinese characters: the chain's Chinese face draws
    // them, whatever other fonts the machine has, at the width it gives them itself.
    const std::string chain[] = {std::string(kDejaVu) + "DejaVuSans.ttf", kWenQuanYi};
    const std::vector<SystemFontLocator::FontFile> files = SystemFontLocator::fallbackChain();
    ASSERT_EQ(files.size(), 2u);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].path, chain[i]);

    FontDefinition chinese;
    chinese.fontName = kWenQuanYi;
    chinese.fontSize = 24;
    const std::string text = "服务器错误";
    const Bitmap own = render(text, chinese, Align::TOP_LEFT);
    // A bold font's text stays bold: each borrowed glyph is thickened by a 24th of the size, its advance with it.
    const struct {
        const char* font;
        int extra; // pixels of width beyond the Chinese face's own
    } cases[] = {{"Courier", 0},     {"Helvetica", 0},      {"Arial", 0},
                 {"Marker Felt", 0}, {"Helvetica-Bold", 5}, {"Courier-Bold", 5}};
    for (const auto& c : cases) {
        FontDefinition latin = chinese;
        latin.fontName = c.font;
        const Bitmap borrowed = render(text, latin, Align::TOP_LEFT);
        // Five full-width glyphs of 24 points: about 120 wide, one line.
        EXPECT_EQ(borrowed.width, own.width + c.extra) << c.font;
        EXPECT_NEAR(inkOf(borrowed).width(), inkOf(own).width() + c.extra, 1) << c.font;
        EXPECT_GT(inkOf(borrowed).width(), 5 * 20) << c.font;
    }
}

TEST(DeviceTextBitmap, SizesDoNotLeakBetweenTexts) {
    // Faces are shared between sizes and fonts: each text is drawn at its own size.
    FontDefinition small = courier(20);
    FontDefinition large = courier(40);
    const Bitmap first = render("mmm", small, Align::CENTER);
    const Bitmap big = render("mmm", large, Align::CENTER);
    const Bitmap again = render("mmm", small, Align::CENTER);
    EXPECT_EQ(big.width, ceilOf(3 * monoAdvance(40)));
    EXPECT_EQ(first.width, again.width);
    EXPECT_EQ(first.pixels, again.pixels);
}

// ---- density

TEST(Device, DensityDefaultsAndCanBeSet) {
    EXPECT_EQ(Device::getDPI(), Device::DEFAULT_DPI);
    EXPECT_EQ(Device::DEFAULT_DPI, 163);
    Device::setDPI(326);
    EXPECT_EQ(Device::getDPI(), 326);
    Device::setDPI(0);
    EXPECT_EQ(Device::getDPI(), 163);
}

TEST(Device, DensityIsTheScreenScaleTimesThePhoneBaseWorkedOutOnce) {
    const struct {
        float scale;
        int dpi;
    } cases[] = {{1.0f, 163}, {2.0f, 326}, {3.0f, 489}, {1.5f, 244}};
    for (const auto& c : cases) {
        ZQEAGLView::setMainScreenScale(c.scale);
        Device::setDPI(0); // forget the density, as a new process would
        EXPECT_EQ(Device::getDPI(), c.dpi) << c.scale;
        ZQEAGLView::setMainScreenScale(1.0f);
        EXPECT_EQ(Device::getDPI(), c.dpi) << "kept from the first call";
    }
    Device::setDPI(0);
}

} // namespace
