// Rich text: markup into elements, rows wrapped by word and by character against widths measured from labels of
// the pinned fonts, the unwrapped layout, links through the URL opener, and a drawn paragraph.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/Application.h"
#include "device/linux/URLOpener.h"
#include "kit/LogCapture.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/LayoutBoxes.h"
#include "widgets/LayoutParameter.h"
#include "widgets/ListView.h"
#include "widgets/RichText.h"
#include "widgets/RichTextMarkup.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using widgetkit::fixture;

namespace {

// Sizes compare by their text, so a failure shows both.
std::string sz(const Size& size) {
    char text[48];
    std::snprintf(text, sizeof text, "%gx%g", size.width, size.height);
    return text;
}

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

std::string hex(const Rgb8Color& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// One line per element: kind, then what the markup decided about it.
std::string describe(RichElement* element) {
    std::ostringstream out;
    switch (element->getType()) {
    case RichElement::Type::TextElement: {
        auto* text = static_cast<RichElementText*>(element);
        out << "text '" << text->getText() << "' " << text->getFontName() << " " << text->getFontSize() << " "
            << hex(text->getColor()) << " flags " << text->getFlags();
        if (!text->getUrl().empty()) out << " url " << text->getUrl();
        break;
    }
    case RichElement::Type::ImageElement: {
        auto* image = static_cast<RichElementImage*>(element);
        out << "img " << image->getFilePath() << " " << image->getWidth() << "x" << image->getHeight() << " "
            << hex(image->getColor());
        break;
    }
    case RichElement::Type::NodeElement:
        out << "node";
        break;
    case RichElement::Type::NewLineElement:
        out << "br " << hex(element->getColor());
        break;
    }
    if (element->getTag() != 0 || element->getOpacity() != 255) out << " tag/opacity changed";
    return out.str();
}

std::vector<std::string> elementsOf(const std::string& markup) {
    RichText* rich = RichText::createWithXML(markup);
    if (!rich) return {"null"};
    std::vector<std::string> out;
    for (RichElement* element : rich->getElements()) out.push_back(describe(element));
    return out;
}

class RichTextTest : public widgetkit::WidgetTest {
protected:
    // The width a label of the text takes in that font, as the rich text makes it.
    static float measure(const std::string& text, const char* font = kSans, float size = 20, uint32_t flags = 0) {
        Label* label = Label::createWithTTF(text, font, size);
        EXPECT_NE(label, nullptr);
        if (!label) return 0;
        if (flags & RichElementText::FLAG_BOLD) label->enableBold();
        return label->getContentSize().width;
    }

    RichText* wrapped(float width, RichText::WrapMode mode = RichText::WrapMode::BY_WORD) {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(width, 200));
        rich->setWrapMode(mode);
        return rich;
    }
    static RichElementText* run(const std::string& text, const char* font = kSans, uint32_t flags = 0,
                                const std::string& url = "") {
        return RichElementText::create(0, Rgb8Color(255, 255, 255), 255, text, font, 20, flags, url);
    }

    // The renderers of the formatted rows, top row first, each as its label text ("[image]" for other nodes).
    static std::vector<std::vector<std::string>> rowsOf(RichText* rich) {
        rich->formatText();
        std::map<float, std::vector<std::pair<float, std::string>>, std::greater<float>> byY;
        for (Node* node : rich->getProtectedChildren()) {
            auto* label = dynamic_cast<Label*>(node);
            byY[node->getPositionY()].push_back({node->getPositionX(), label ? label->getString() : "[image]"});
        }
        std::vector<std::vector<std::string>> rows;
        for (auto& row : byY) {
            std::sort(row.second.begin(), row.second.end());
            rows.emplace_back();
            for (auto& entry : row.second) rows.back().push_back(entry.second);
        }
        return rows;
    }
};

using Rows = std::vector<std::vector<std::string>>;

// ---- markup ----

TEST(RichTextMarkupTest, MarkupBecomesStyledElements) {
    struct Case {
        const char* markup;
        std::vector<std::string> elements;
    } cases[] = {
        {"plain", {"text 'plain' Verdana 12 #ffffff flags 0"}},
        {"<font face=\"Mono\" size=\"20\" color=\"#1a2B3c\">x</font>", {"text 'x' Mono 20 #1a2b3c flags 0"}},
        {"<i><b>a</b>b</i>", {"text 'a' Verdana 12 #ffffff flags 3", "text 'b' Verdana 12 #ffffff flags 1"}},
        {"<u>u</u><del>d</del>", {"text 'u' Verdana 12 #ffffff flags 4", "text 'd' Verdana 12 #ffffff flags 8"}},
        {"<font size=\"20\"><small>s</small></font><big>b</big>",
         {"text 's' Verdana 16 #ffffff flags 0", "text 'b' Verdana 15 #ffffff flags 0"}},
        {"<font color=\"#ff0000\"><a href=\"https://example.test/\">go</a>x</font>",
         {"text 'go' Verdana 12 #0000ff flags 20 url https://example.test/", "text 'x' Verdana 12 #ff0000 flags 0"}},
        // Without an address the link is only blue and underlined.
        {"<a>nowhere</a>", {"text 'nowhere' Verdana 12 #0000ff flags 4"}},
        {"a<br/>b", {"text 'a' Verdana 12 #ffffff flags 0", "br #ffffff", "text 'b' Verdana 12 #ffffff flags 0"}},
        {"<font color=\"#00ff00\"><img src=\"i.png\" width=\"40\"/></font>", {"img i.png 40x-1 #00ff00"}},
        {"<img src=\"i.png\" height=\"7\" width=\"wide\"/><img width=\"3\"/>", {"img i.png -1x7 #ffffff"}},
        // Colours other than "#rrggbb" are white, sizes that are no number are inherited.
        {"<font color=\"#f00\">a</font><font color=\"#gg0000\">b</font><font color=\"red\">c</font>",
         {"text 'a' Verdana 12 #ffffff flags 0", "text 'b' Verdana 12 #ffffff flags 0",
          "text 'c' Verdana 12 #ffffff flags 0"}},
        {"<font size=\"big\">a</font><font size=\"30px\">b</font>",
         {"text 'a' Verdana 12 #ffffff flags 0", "text 'b' Verdana 30 #ffffff flags 0"}},
        // Unknown tags are transparent; text that is only white space between tags is dropped.
        {"<span><b>x</b></span> <q>y</q>",
         {"text 'x' Verdana 12 #ffffff flags 2", "text 'y' Verdana 12 #ffffff flags 0"}},
        {"&lt;b&gt; &#65;&#x42;", {"text '<b> AB' Verdana 12 #ffffff flags 0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(elementsOf(c.markup), c.elements) << c.markup;
}

TEST(RichTextMarkupTest, AnUnknownEntityAfterAKnownOneStaysAsWritten) {
    // The parser alone reads "&amp;&nbsp;" as "&anbsp;".
    EXPECT_EQ(elementsOf("&amp;&nbsp;"), std::vector<std::string>{"text '&&nbsp;' Verdana 12 #ffffff flags 0"});
    EXPECT_EQ(elementsOf("&copy; &#xZZ; &;"),
              std::vector<std::string>{"text '&copy; &#xZZ; &;' Verdana 12 #ffffff flags 0"});
    EXPECT_EQ(elementsOf("<a href=\"https://x.test/?a=1&b;=2\">l</a>"),
              std::vector<std::string>{"text 'l' Verdana 12 #0000ff flags 20 url https://x.test/?a=1&b;=2"});
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;&nbsp;", "&amp;&amp;nbsp;"},
        {"&lt;&gt;&quot;&apos;&#10;&#x1F;", "&lt;&gt;&quot;&apos;&#10;&#x1F;"},
        {"a & b;c &", "a &amp; b;c &amp;"},
        {"<!-- &x; --><![CDATA[&y;]]>&z;", "<!-- &x; --><![CDATA[&y;]]>&amp;z;"},
        {"&#; &#x; &#12a; &;", "&amp;#; &amp;#x; &amp;#12a; &amp;;"},
    };
    for (const Case& c : cases) EXPECT_EQ(MyXMLVisitor::escapeUnknownEntities(c.in), c.out) << c.in;
}

TEST(RichTextMarkupTest, MarkupThatDoesNotParseGivesNull) {
    std::string deep;
    for (int i = 0; i < 101; ++i) deep += "<b>";
    deep += "x";
    for (int i = 0; i < 101; ++i) deep += "</b>";
    std::string fine;
    for (int i = 0; i < 50; ++i) fine += "<i>";
    fine += "y";
    for (int i = 0; i < 50; ++i) fine += "</i>";
    for (const std::string& bad : {std::string("<b>open"), std::string("<b></i>"), std::string("a < b"),
                                   std::string("<b x=1>y</b>"), std::string("<img src=\"a.png\">"), deep}) {
        EXPECT_EQ(RichText::createWithXML(bad), nullptr) << bad.substr(0, 40);
        RichText* rich = RichText::create();
        EXPECT_FALSE(rich->initWithXML(bad));
        EXPECT_TRUE(rich->getElements().empty());
    }
    EXPECT_EQ(elementsOf(fine), std::vector<std::string>{"text 'y' Verdana 12 #ffffff flags 1"});
}

// ---- elements ----

TEST_F(RichTextTest, ElementIndexesOutOfRangeChangeNothing) {
    RichText* rich = RichText::create();
    RichElementText* a = run("a");
    RichElementText* b = run("b");
    rich->pushBackElement(a);
    rich->formatText();
    ASSERT_FALSE(rich->isFormatDirty());
    rich->insertElement(b, 2);
    rich->insertElement(b, -1);
    rich->removeElement(1);
    rich->removeElement(-1);
    EXPECT_FALSE(rich->isFormatDirty());
    ASSERT_EQ(rich->getElements().size(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    rich->insertElement(b, 0);
    EXPECT_EQ(rich->getElements().front(), b);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    rich->removeElement(0);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    rich->formatText();
    rich->setVerticalSpace(4);
    EXPECT_FALSE(rich->isFormatDirty()) << "the vertical space alone rebuilds nothing";
    rich->removeElement(b);
    EXPECT_TRUE(rich->isFormatDirty()) << "removing an element that is not there still marks the rows";
    // A clone of a rich text is a plain widget.
    Widget* copy = rich->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<RichText*>(copy), nullptr);
    EXPECT_EQ(copy->getDescription(), "Widget");
}

// ---- wrapping ----

TEST_F(RichTextTest, WrapsByWordAtWidthsMeasuredFromLabels) {
    const float alpha = measure("alpha"), alphaBeta = measure("alpha beta"), all = measure("alpha beta gamma");
    ASSERT_GT(alpha, 0);
    ASSERT_GT(measure("beta gamma"), alphaBeta) << "the font changed: pick other words";
    struct Case {
        float width;
        Rows rows;
    } cases[] = {
        {all, {{"alpha beta gamma"}}},
        {all - 0.5f, {{"alpha beta"}, {"gamma"}}},
        {alphaBeta, {{"alpha beta"}, {"gamma"}}},
        {alphaBeta - 0.5f, {{"alpha"}, {"beta"}, {"gamma"}}},
        {alpha, {{"alpha"}, {"beta"}, {"gamma"}}},
        // A word wider than an empty row stays whole on it.
        {alpha - 5, {{"alpha"}, {"beta"}, {"gamma"}}},
        {1, {{"alpha"}, {"beta"}, {"gamma"}}},
    };
    for (const Case& c : cases) {
        RichText* rich = wrapped(c.width);
        rich->pushBackElement(run("alpha beta gamma"));
        EXPECT_EQ(rowsOf(rich), c.rows) << "width " << c.width;
    }
    // After other content a word that does not fit moves to the next row whole; punctuation separates.
    const float ab = measure("ab");
    RichText* rich = wrapped(ab + measure("cd") / 2);
    rich->pushBackElement(run("ab"));
    rich->pushBackElement(run("longword"));
    rich->pushBackElement(run("x,y"));
    EXPECT_EQ(rowsOf(rich), (Rows{{"ab"}, {"longword"}, {"x,y"}}));
    rich = wrapped(measure("ab,cd"));
    rich->pushBackElement(run("ab,cd,ef"));
    EXPECT_EQ(rowsOf(rich), (Rows{{"ab,cd"}, {",ef"}}));
    rich = wrapped(measure("ab,cd") - 0.5f);
    rich->pushBackElement(run("ab,cd,ef"));
    EXPECT_EQ(rowsOf(rich), (Rows{{"ab"}, {",cd"}, {",ef"}}));
}

TEST_F(RichTextTest, WrapsByCharacterAtTheLargestPrefixThatFits) {
    const float five = measure("abcde", kMono);
    struct Case {
        float width;
        Rows rows;
    } cases[] = {
        {measure("abcdefgh", kMono), {{"abcdefgh"}}},
        {five, {{"abcde"}, {"fgh"}}},
        {five - 0.5f, {{"abcd"}, {"efgh"}}},
        // Narrower than one character: one a row rather than no end.
        {2, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}}},
        {0, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}}},
    };
    for (const Case& c : cases) {
        RichText* rich = wrapped(c.width, RichText::WrapMode::BY_CHARACTER);
        rich->pushBackElement(run("abcdefgh", kMono));
        EXPECT_EQ(rowsOf(rich), c.rows) << "width " << c.width;
    }
}

TEST_F(RichTextTest, CjkTextIsCutBetweenCharacters) {
    // Eight CJK characters of three bytes each, a space and "abc". The pinned fonts have no CJK glyphs, but a label
    // measures each as the same box, which is all the cutting needs.
    const std::string kan = "\xe6\xbc\xa2", ji = "\xe5\xad\x97", ka = "\xe3\x81\x8b", na = "\xe3\x81\xaa",
                      ko = "\xe4\xba\xa4", zi = "\xe3\x81\x98", ri = "\xe3\x82\x8a", bun = "\xe6\x96\x87";
    const std::string line = kan + ji + ka + na + ko + zi + ri + bun + " abc";
    const float three = measure(kan + ji + ka);
    ASSERT_GT(three, measure(kan + ji)) << "CJK characters measure nothing in the pinned font";
    struct Case {
        RichText::WrapMode mode;
        Rows rows;
    } cases[] = {
        // Every CJK character separates words; the space where a row ends is dropped.
        {RichText::WrapMode::BY_WORD, {{kan + ji + ka}, {na + ko + zi}, {ri + bun}, {"abc"}}},
        // A trailing space measures nothing, so it stays on its row.
        {RichText::WrapMode::BY_CHARACTER, {{kan + ji + ka}, {na + ko + zi}, {ri + bun + " "}, {"abc"}}},
    };
    for (const Case& c : cases) {
        RichText* rich = wrapped(three + 0.5f, c.mode);
        rich->pushBackElement(run(line));
        const Rows rows = rowsOf(rich);
        EXPECT_EQ(rows, c.rows) << static_cast<int>(c.mode);
        for (const auto& row : rows)
            for (const std::string& text : row)
                EXPECT_GT(StringUtils::getCharacterCountInUTF8String(text), 0) << "not whole characters: " << text;
    }
}

TEST_F(RichTextTest, ARunEndingInASpaceKeepsTheSpacesAdvance) {
    // Where "bold" starts when "Go bold" is one label: its first letter's place there less its place alone.
    Label* whole = Label::createWithTTF("Go bold", kSans, 20);
    Label* alone = Label::createWithTTF("bold", kSans, 20);
    ASSERT_TRUE(whole && alone);
    whole->getContentSize();
    alone->getContentSize();
    ASSERT_GE(whole->getLetterPlacements().size(), 4u);
    ASSERT_GE(alone->getLetterPlacements().size(), 1u);
    const float boldStart = whole->getLetterPlacements()[3].x - alone->getLetterPlacements()[0].x;
    ASSERT_GT(boldStart, measure("Go ") + 2) << "the space measures something now: the case shows nothing";

    const std::string markup = std::string("<font face=\"") + kSans + "\" size=\"20\">Go <b>bold</b></font>";
    for (bool wrapping : {true, false}) {
        RichText* rich = RichText::createWithXML(markup);
        ASSERT_NE(rich, nullptr);
        ASSERT_EQ(rich->getElements().size(), 2u);
        if (wrapping) {
            rich->ignoreContentAdaptWithSize(false);
            rich->setContentSize(Size(400, 100));
        }
        EXPECT_EQ(rowsOf(rich), (Rows{{"Go ", "bold"}})) << wrapping;
        const Vector<Node*>& nodes = rich->getProtectedChildren();
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_NEAR(nodes.at(1)->getPositionX(), boldStart, 0.01) << wrapping;
        if (!wrapping) {
            EXPECT_NEAR(rich->getContentSize().width,
                        boldStart + measure("bold", kSans, 20, RichElementText::FLAG_BOLD), 0.01);
        }
    }
    // A run that ends in a letter is as wide as its label.
    RichText* rich = wrapped(400);
    rich->pushBackElement(run("Go"));
    rich->pushBackElement(run(" bold"));
    rich->formatText();
    ASSERT_EQ(rich->getProtectedChildren().size(), 2u);
    EXPECT_EQ(rich->getProtectedChildren().at(1)->getPositionX(), measure("Go"));
}

TEST_F(RichTextTest, RowsStackFromTheTopWithImagesNodesAndBreaks) {
    const float wide = measure("one two");
    RichText* rich = wrapped(200);
    rich->setVerticalSpace(5);
    rich->pushBackElement(run("one"));
    rich->pushBackElement(RichElementNewLine::create(0, Rgb8Color(), 255));
    rich->pushBackElement(RichElementImage::create(0, Rgb8Color(), 255, fixture("image_64x32.png")));
    rich->pushBackElement(RichElementImage::create(0, Rgb8Color(), 255, fixture("missing.png")));
    Node* box = Node::create();
    box->setContentSize(Size(150, 10));
    rich->pushBackElement(RichElementCustomNode::create(0, Rgb8Color(), 255, box));
    rich->formatText();
    const Vector<Node*>& nodes = rich->getProtectedChildren();
    ASSERT_EQ(nodes.size(), 3u) << "the image that does not load is skipped";
    const float textHeight = nodes.at(0)->getContentSize().height;
    EXPECT_EQ(nodes.at(0)->getPosition(), Vec2(0, 200 - textHeight - 5)) << "the space is above the first row too";
    EXPECT_EQ(nodes.at(1)->getPosition(), Vec2(0, 200 - textHeight - 5 - 32 - 5));
    EXPECT_EQ(nodes.at(2)->getPosition(), Vec2(0, 200 - textHeight - 5 - 32 - 5 - 10 - 5)) << "150 is past 200 - 64";
    EXPECT_EQ(nodes.at(2), box);
    for (Node* node : nodes) EXPECT_EQ(node->getLocalZOrder(), 1);
    EXPECT_EQ(sz(rich->getContentSize()), sz(Size(200, 200)));
    (void)wide;

    // Formatting again after a change rebuilds from nothing.
    rich->removeElement(0);
    rich->formatText();
    EXPECT_EQ(rich->getProtectedChildren().size(), 2u);
}

std::string hostileMarkup() {
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/richtext_markup/eight-elements-at-font-size-3000",
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The labels of one rich text together cover a bounded glyph area: eight letters at font size 3,000 in 208
// bytes took 585 MB, though each label alone is capped. What fits is made, in order; the rest is left out.
TEST_F(RichTextTest, TheLabelsOfOneRichTextShareOneGlyphArea) {
    std::string ordinary;
    for (int i = 0; i < 8; ++i) ordinary += "<font size=\"24\">Word </font>";
    const struct {
        std::string markup;
        size_t labels;
        bool logged;
    } cases[] = {
        {hostileMarkup(), 1, true},
        {ordinary, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup.substr(0, 40));
        RichText* rich = RichText::createWithXML(c.markup);
        ASSERT_NE(rich, nullptr);
        const std::string log = testkit::capturedLog([&] { rich->formatText(); });
        size_t labels = 0;
        for (Node* node : rich->getProtectedChildren()) labels += dynamic_cast<Label*>(node) != nullptr;
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(log.find("RichText: text elements past") != std::string::npos, c.logged) << log;
    }
}

TEST_F(RichTextTest, FollowingTheRendererSizeLaysOutUnwrapped) {
    RichText* rich = RichText::create();
    ASSERT_TRUE(rich->isIgnoreContentAdaptWithSize());
    rich->pushBackElement(run("first"));
    rich->pushBackElement(RichElementNewLine::create(0, Rgb8Color(), 255));
    RichElementImage* image = RichElementImage::create(0, Rgb8Color(0, 255, 0), 128, fixture("image_64x32.png"));
    image->setWidth(128);
    rich->pushBackElement(image);
    rich->pushBackElement(run("after"));
    rich->formatText();
    const Vector<Node*>& nodes = rich->getProtectedChildren();
    ASSERT_EQ(nodes.size(), 3u);
    const float first = measure("first"), after = measure("after");
    const float textHeight = nodes.at(0)->getContentSize().height;
    auto* sprite = dynamic_cast<Sprite*>(nodes.at(1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1);
    EXPECT_EQ(sz(sprite->getContentSize()), sz(Size(128, 32)));
    EXPECT_EQ(sprite->getColor(), Rgb8Color(0, 255, 0));
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(nodes.at(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(nodes.at(1)->getPosition(), Vec2(0, -textHeight)) << "later rows go below the first";
    EXPECT_EQ(nodes.at(2)->getPosition(), Vec2(128, -textHeight));
    EXPECT_FLOAT_EQ(rich->getContentSize().width, first + 128 + after);
    EXPECT_FLOAT_EQ(rich->getContentSize().height, textHeight + std::max(32.0f, textHeight));

    // Switching to a custom size wraps at the next format.
    rich->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(rich->isFormatDirty());
}

// A rich text has its size before it is drawn: when made from markup, after its elements change, and when a
// layout asks for it, so the row after it goes below it and not over it.
TEST_F(RichTextTest, ItsSizeIsKnownBeforeItIsDrawn) {
    const std::string markup = std::string("<font face=\"") + kSans + "\" size=\"20\">A title<br/>in two rows</font>";
    // What formatting makes of it, asked for explicitly.
    RichText* twin = RichText::createWithXML(markup);
    ASSERT_NE(twin, nullptr);
    twin->ignoreContentAdaptWithSize(true);
    twin->formatText();
    const Size real = twin->getContentSize();
    ASSERT_GT(real.height, 30) << "two rows of 20-point text";
    ASSERT_GT(real.width, 0);

    // Asked at once after it is made and after each change.
    RichText* asked = RichText::createWithXML(markup);
    ASSERT_NE(asked, nullptr);
    asked->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(sz(asked->getContentSize()), sz(real)) << "made from markup";
    asked->pushBackElement(RichElementNewLine::create(0, Rgb8Color(255, 255, 255), 255));
    asked->pushBackElement(run("a third row"));
    EXPECT_GT(asked->getContentSize().height, real.height) << "after an element was added";
    const int made = static_cast<int>(asked->getElements().size()) - 2;
    asked->removeElement(made + 1);
    asked->removeElement(made);
    EXPECT_EQ(sz(asked->getContentSize()), sz(real)) << "after elements were removed";
    // A wrapped text sized after it was first asked wraps at its new width.
    RichText* narrow = RichText::createWithXML(markup);
    narrow->ignoreContentAdaptWithSize(false);
    narrow->setContentSize(Size(1000, 100));
    const size_t wide = rowsOf(narrow).size();
    narrow->setContentSize(Size(real.width / 2, 100));
    EXPECT_GT(rowsOf(narrow).size(), wide) << "rows rebuilt for the new width";

    // Laid out by each container before any frame is drawn: the second row starts where the text ends.
    enum class Container { VBox, ListView, HBox, RelativeBox };
    const struct {
        const char* name;
        Container container;
    } cases[] = {{"vertical box", Container::VBox},
                 {"vertical list view", Container::ListView},
                 {"horizontal box", Container::HBox},
                 {"relative box, below the text", Container::RelativeBox}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichText* rich = RichText::createWithXML(markup);
        ASSERT_NE(rich, nullptr);
        rich->ignoreContentAdaptWithSize(true);
        rich->setName("title");
        Widget* second = Widget::create();
        second->ignoreContentAdaptWithSize(false);
        second->setContentSize(Size(40, 10));
        second->setAnchorPoint(Vec2(0, 0));
        rich->setAnchorPoint(Vec2(0, 0));
        const Size box(400, 200);
        switch (c.container) {
        case Container::VBox:
        case Container::HBox: {
            Layout* layout = c.container == Container::VBox ? static_cast<Layout*>(VBox::create(box))
                                                            : static_cast<Layout*>(HBox::create(box));
            layout->addChild(rich);
            layout->addChild(second);
            layout->forceDoLayout();
            break;
        }
        case Container::ListView: {
            ListView* list = ListView::create();
            list->setDirection(ScrollView::Direction::VERTICAL);
            list->setContentSize(box);
            list->pushBackCustomItem(rich);
            list->pushBackCustomItem(second);
            list->doLayout();
            list->getInnerContainer()->doLayout();
            break;
        }
        case Container::RelativeBox: {
            RelativeBox* layout = RelativeBox::create(box);
            auto* top = RelativeLayoutParameter::create();
            top->setAlign(RelativeLayoutParameter::Align::PARENT_TOP_LEFT);
            top->setRelativeName("title");
            rich->setLayoutParameter(top);
            auto* below = RelativeLayoutParameter::create();
            below->setAlign(RelativeLayoutParameter::Align::BELOW_LEFT);
            below->setRelativeToWidgetName("title");
            second->setLayoutParameter(below);
            layout->addChild(rich);
            layout->addChild(second);
            layout->forceDoLayout();
            break;
        }
        }
        EXPECT_EQ(sz(rich->getContentSize()), sz(real));
        if (c.container == Container::HBox) {
            EXPECT_FLOAT_EQ(second->getPositionX(), rich->getPositionX() + real.width);
        } else {
            EXPECT_FLOAT_EQ(second->getPositionY() + 10, rich->getPositionY())
                << "the second row's top is the text's bottom";
            EXPECT_FLOAT_EQ(rich->getPositionY() + real.height, 200) << "the text's top is the container's";
        }
    }

    // The first frame draws them apart: the layout that runs before the text's own draw has its size.
    VBox* shown = VBox::create(Size(400, 200));
    RichText* title = RichText::createWithXML(markup);
    title->ignoreContentAdaptWithSize(true);
    Widget* row = Widget::create();
    row->ignoreContentAdaptWithSize(false);
    row->setContentSize(Size(40, 10));
    shown->addChild(title);
    shown->addChild(row);
    scene->addChild(shown);
    drawFrame(scene);
    EXPECT_FLOAT_EQ(row->getTopBoundary(), title->getBottomBoundary());
    EXPECT_FLOAT_EQ(title->getBottomBoundary(), 200 - real.height);
}

TEST_F(RichTextTest, FilesMarkupNamesThatAreNoFontOrImageAreLeftOut) {
    // Markup may name any file: what does not decode as a font or an image makes no renderer.
    const std::string notAnImage = fixture("sheet.plist");
    for (const std::string& markup :
         {"<font face=\"" + notAnImage + "\">text in no font</font><img src=\"" + notAnImage + "\"/>",
          std::string("<img src=\"/dev/null\"/><img src=\"../../../../etc/passwd\" width=\"9\"/><font face=\"") +
              kSans + "\" size=\"0\">zero</font><font face=\"" + kSans + "\" size=\"-3\">negative</font>"}) {
        RichText* rich = RichText::createWithXML(markup);
        ASSERT_NE(rich, nullptr);
        for (bool unwrapped : {true, false}) {
            rich->ignoreContentAdaptWithSize(unwrapped);
            rich->setContentSize(Size(100, 100));
            rich->formatText();
            for (Node* node : rich->getProtectedChildren()) {
                auto* label = dynamic_cast<Label*>(node);
                EXPECT_NE(label, nullptr) << "no image decodes here";
                if (label) {
                    EXPECT_EQ(label->getTTFConfig().fontFilePath.find("sheet"), std::string::npos);
                }
            }
        }
    }
}

// ---- links ----

// The application object links reach the URL opener through.
class LinkTestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class RichTextLinkTest : public RichTextTest {
protected:
    void SetUp() override {
        RichTextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!Application::getInstance()) application = std::make_unique<LinkTestApplication>();
        saved = URLOpener::getProgram();
        char pattern[] = "/tmp/richtext-links-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        log = dir + "/opened";
        const std::string opener = dir + "/opener";
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> \"" << log << "\"\n";
        script.close();
        chmod(opener.c_str(), 0755);
        URLOpener::setProgram(opener);
    }
    void TearDown() override {
        URLOpener::setProgram(saved);
        application.reset();
        if (!dir.empty()) {
            std::remove(log.c_str());
            std::remove((dir + "/opener").c_str());
            rmdir(dir.c_str());
        }
        RichTextTest::TearDown();
    }

    // What the opener was given once it has run as often as expected and once more for a last open of our own.
    // The openers run on their own: one started wrongly before the last shows in the count or the lines.
    std::multiset<std::string> opened(size_t expected) {
        const std::string sentinel = "https://sentinel.test/";
        EXPECT_TRUE(Application::getInstance()->openURL(sentinel));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::multiset<std::string> lines;
        while (std::chrono::steady_clock::now() < deadline) {
            lines.clear();
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);) lines.insert(line);
            if (lines.size() > expected && lines.count("1 " + sentinel)) {
                lines.erase("1 " + sentinel);
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the opener ran " << lines.size() << " times";
        return lines;
    }

    void endTouches(const std::vector<Vec2>& points) {
        std::vector<Touch> touches(points.size());
        std::vector<Touch*> pointers;
        for (size_t i = 0; i < points.size(); ++i) {
            touches[i].setTouchInfo(static_cast<int>(i), points[i].x,
                                    static_cast<float>(design.frameHeight()) - points[i].y);
            pointers.push_back(&touches[i]);
        }
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches(pointers);
            director->getEventDispatcher()->dispatchEvent(&event);
        }
    }

    std::string saved, dir, log;
    std::unique_ptr<LinkTestApplication> application;
};

TEST_F(RichTextLinkTest, EachTouchEndingOnALinkOpensItOnce) {
    RichText* rich =
        RichText::createWithXML(std::string("<font face=\"") + kSans +
                                "\" size=\"20\"><a href=\"https://example.test/a?b=1&amp;c=2\">link</a>"
                                " plain <a href=\"javascript:alert(1)\">js</a><a href=\"file:///etc/passwd\">"
                                "f</a><a>none</a></font>");
    ASSERT_NE(rich, nullptr);
    rich->setAnchorPoint(Vec2(0, 0));
    rich->setPosition(Vec2(10, 100));
    scene->addChild(rich);
    frame();
    const Vector<Node*>& nodes = rich->getProtectedChildren();
    ASSERT_EQ(nodes.size(), 5u);
    auto centre = [&](int i) {
        const Node* node = nodes.at(i);
        return Vec2(10 + node->getPositionX() + node->getContentSize().width / 2,
                    100 + node->getPositionY() + node->getContentSize().height / 2);
    };
    tap(centre(0));
    tap(centre(1));
    tap(centre(2));
    tap(centre(3));
    tap(centre(4));
    tap(Vec2(5, 5));
    endTouches({centre(0), centre(0), centre(1)});
    EXPECT_EQ(opened(3),
              (std::multiset<std::string>{"1 https://example.test/a?b=1&c=2", "1 https://example.test/a?b=1&c=2",
                                          "1 https://example.test/a?b=1&c=2"}));
}

// ---- drawn ----

TEST_F(RichTextTest, AParagraphWithBoldUnderlineAndAnImageDraws) {
    const std::string face = std::string("<font face=\"") + kSans + "\" size=\"16\" color=\"#ffff00\">";
    // A label does not measure trailing spaces: the spaces lead the runs.
    RichText* rich =
        RichText::createWithXML(face + "Go<b> bold</b><u> under</u> <img src=\"" + fixture("image_64x32.png") +
                                "\" width=\"24\" height=\"16\"/>" + " and wrap</font>");
    ASSERT_NE(rich, nullptr);
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(150, 48));
    rich->setAnchorPoint(Vec2(0, 0));
    rich->setPosition(Vec2(5, 5));
    scene->addChild(rich);
    frame();
    const testkit::RgbaImage frameImage = readFrame();
    testkit::RgbaImage crop;
    crop.width = 160;
    crop.height = 58;
    for (int y = frameImage.height - 58; y < frameImage.height; ++y) {
        const uint8_t* row = &frameImage.pixels[static_cast<size_t>(y) * frameImage.width * 4];
        crop.pixels.insert(crop.pixels.end(), row, row + 160 * 4);
    }
    EXPECT_TRUE(testkit::matchesGoldenImage("richtext_paragraph_160x58", crop, 8, 0.01));
}

} // namespace
