#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "device/SAXParser.h"

using namespace talvik2d;

namespace {

// Writes every event as one line: "<name a=1 b=2", "/name", "'text'".
class Recorder : public SAXDelegator {
public:
    std::vector<std::string> events;
    std::vector<void*> contexts;

    void startElement(void* ctx, const char* name, const char** atts) override {
        contexts.push_back(ctx);
        std::string line = std::string("<") + name;
        int count = 0;
        for (; atts[count]; count += 2) line += std::string(" ") + atts[count] + "=" + atts[count + 1];
        EXPECT_EQ(count % 2, 0) << "attributes come in pairs";
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override {
        contexts.push_back(ctx);
        events.push_back(std::string("/") + name);
    }
    void textHandler(void* ctx, const char* s, size_t len) override {
        contexts.push_back(ctx);
        events.push_back("'" + std::string(s, len) + "'");
    }
};

using Events = std::vector<std::string>;

bool parseText(SAXParser& parser, const std::string& xml) { return parser.parse(xml.data(), xml.size()); }

} // namespace

TEST(SAXParser, DeliversEventsInDocumentOrder) {
    struct Case {
        const char* name;
        std::string xml;
        Events expected;
    } cases[] = {
        {"attributes in order", "<e a=\"1\" b=\"2\"/>", {"<e a=1 b=2", "/e"}},
        {"nesting and text",
         "<map v=\"1\"><layer>ab</layer><empty/></map>",
         {"<map v=1", "<layer", "'ab'", "/layer", "<empty", "/empty", "/map"}},
        {"entities are replaced", "<t>a &amp; b &lt;&#65;&gt;</t>", {"<t", "'a & b <A>'", "/t"}},
        {"whitespace is kept", "<t>  x  y </t>", {"<t", "'  x  y '", "/t"}},
        {"CDATA is text", "<t><![CDATA[<raw> & ]]></t>", {"<t", "'<raw> & '", "/t"}},
        {"declaration and comments give nothing",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- head --><r><!-- inside --></r>",
         {"<r", "/r"}},
        {"doctype gives nothing", "<!DOCTYPE plist><plist/>", {"<plist", "/plist"}},
        {"an unknown entity stays text", "<t v=\"a&foo;b\">x&foo;y</t>", {"<t v=a&foo;b", "'x&foo;y'", "/t"}},
        {"references in comments and CDATA are not read",
         "<t><!-- &#0; --><![CDATA[&#0;]]></t>",
         {"<t", "'&#0;'", "/t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        SAXParser parser;
        ASSERT_TRUE(parser.init("UTF-8"));
        parser.setDelegator(&recorder);
        EXPECT_TRUE(parseText(parser, c.xml));
        EXPECT_EQ(recorder.events, c.expected);
        for (void* ctx : recorder.contexts) EXPECT_EQ(ctx, &parser);
    }
}

// The XML library would cut the value at a reference to 0 or write bytes that are no UTF-8.
TEST(SAXParser, RefusesCharacterReferencesToNoCharacter) {
    const char* refused[] = {"<t>a&#0;b</t>",     "<t v=\"a&#x0;b\"/>",  "<t>a&#x;b</t>",           "<t>a&#;b</t>",
                             "<t>a&#xD800;b</t>", "<t>a&#x110000;b</t>", "<t>a&#99999999999;b</t>", "<t>a&#12</t>",
                             "<t>a&#1a;b</t>"};
    for (const char* xml : refused) {
        SCOPED_TRACE(xml);
        Recorder recorder;
        SAXParser parser;
        parser.setDelegator(&recorder);
        EXPECT_FALSE(parseText(parser, xml));
        EXPECT_TRUE(recorder.events.empty());
    }
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parseText(parser, "<t>&#x10FFFF;&#65;&#x41;</t>"));
    EXPECT_EQ(recorder.events, (Events{"<t",
                                       "'\xF4\x8F\xBF\xBF"
                                       "AA'",
                                       "/t"}));
}

TEST(SAXParser, AttributeListEndsWithNull) {
    struct Checker : SAXDelegator {
        std::vector<std::vector<const char*>> lists;
        void startElement(void*, const char*, const char** atts) override {
            std::vector<const char*> copy;
            for (; *atts; ++atts) copy.push_back(*atts);
            lists.push_back(copy);
        }
        void endElement(void*, const char*) override {}
        void textHandler(void*, const char*, size_t) override {}
    } checker;
    SAXParser parser;
    parser.setDelegator(&checker);
    // The strings live only during the callback; only the list lengths are compared afterwards.
    ASSERT_TRUE(parseText(parser, "<a x=\"1\" y=\"2\"><b/></a>"));
    ASSERT_EQ(checker.lists.size(), 2u);
    EXPECT_EQ(checker.lists[0].size(), 4u);
    EXPECT_EQ(checker.lists[1].size(), 0u);
}

TEST(SAXParser, MalformedXmlFailsWithoutEvents) {
    const char* cases[] = {
        "<a><b></a>",           // mismatched end tag
        "<a><b></b>",           // unclosed element
        "<a x=1/>",             // unquoted attribute
        "<a x=\"1\" x=\"2\"/>", // repeated attribute
        "just text",
        "   ",
        "<a></a><",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        Recorder recorder;
        SAXParser parser;
        parser.setDelegator(&recorder);
        EXPECT_FALSE(parser.parse(xml, std::strlen(xml)));
        EXPECT_TRUE(recorder.events.empty());
    }
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    EXPECT_FALSE(parser.parse(nullptr, 10));
    EXPECT_FALSE(parser.parse("<a/>", 0));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(SAXParser, ParsesExactlyTheLengthGiven) {
    const char buffer[] = "<a>12</a>trailing garbage <<<";
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse(buffer, 9));
    EXPECT_EQ(recorder.events, (Events{"<a", "'12'", "/a"}));
    recorder.events.clear();
    EXPECT_FALSE(parser.parse(buffer, 5)) << "cut inside the text";
    EXPECT_TRUE(recorder.events.empty());
}

TEST(SAXParser, WithoutDelegatorOnlyReportsTheResult) {
    SAXParser parser;
    EXPECT_TRUE(parseText(parser, "<a b=\"c\">d</a>"));
    EXPECT_FALSE(parseText(parser, "<a>"));
}

TEST(SAXParser, HandlerMayRunAnotherParser) {
    // A handler that parses an included document with a parser of its own.
    struct Including : Recorder {
        void startElement(void* ctx, const char* name, const char** atts) override {
            Recorder::startElement(ctx, name, atts);
            if (std::string(name) == "include") {
                SAXParser inner;
                inner.setDelegator(this);
                EXPECT_TRUE(parseText(inner, "<inner>x</inner>"));
            }
        }
    } recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    ASSERT_TRUE(parseText(parser, "<outer><include/><after/></outer>"));
    EXPECT_EQ(recorder.events,
              (Events{"<outer", "<include", "<inner", "'x'", "/inner", "/include", "<after", "/after", "/outer"}));
}

TEST(SAXParser, ParsesFiles) {
    const std::string path = testing::TempDir() + "talvik_sax_parser_test.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<plist><key>k</key></plist>";
    }
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse(path));
    EXPECT_EQ(recorder.events, (Events{"<plist", "<key", "'k'", "/key", "/plist"}));

    recorder.events.clear();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "<plist><key>k</plist>";
    }
    EXPECT_FALSE(parser.parse(path));
    std::remove(path.c_str());
    EXPECT_FALSE(parser.parse(path)) << "missing file";
    EXPECT_FALSE(parser.parse(testing::TempDir())) << "a directory";
    EXPECT_TRUE(recorder.events.empty());
}
