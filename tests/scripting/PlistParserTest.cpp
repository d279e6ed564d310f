// Property lists to script values through JSON text, with strings that must not break the JSON.
#include "ScriptTestFixture.h"

#include <string>

#include "device/SAXParser.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/conversions/__JSPlistDelegator.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

bool refuseConstruction(JSContext*, unsigned, JS::Value*) { return false; }

// Stands in for the generated class of SAXParser ("PlistParser" on zq), then adds the hand-written functions.
void registerPlistParser(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject zq(cx);
    ASSERT_TRUE(jsb_get_or_create_object(cx, global, "zq", &zq));
    JSClass* jsclass = jsb_new_bound_class("PlistParser");
    JS::RootedObject proto(
        cx, JS_InitClass(cx, zq, nullptr, jsclass, &refuseConstruction, 0, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(proto);
    JSBindingType* type = jsb_register_type(typeid(SAXParser).name(), jsclass, proto, nullptr);
    type->isRef = false;
    jsb_register_plist_parser_functions(cx, zq);
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

class PlistParser : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        core()->addRegistrationCallback(&registerPlistParser);
        startHost();
    }

    void setGlobalString(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), std_string_to_jsval(cx(), text));
        ASSERT_TRUE(value.isString()) << name;
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }

    // Parses the text in script and gives the JSON text of the result ("undefined" when there is none).
    std::string parsed(const std::string& text, std::string* log = nullptr) {
        setGlobalString("plistText", text);
        std::string result;
        std::string out = captureLog([&] {
            result = evalToString("var parsed = zq.PlistParser.getInstance().parse(plistText);"
                                  "parsed === undefined ? 'undefined' : JSON.stringify(parsed)");
        });
        if (log) *log = out;
        return result;
    }
};

TEST_F(PlistParser, BuildsValuesOfDictionariesArraysAndScalars) {
    struct Case {
        std::string body;
        std::string json;
    } cases[] = {
        {"<dict><key>a</key><string>x</string><key>b</key><integer>3</integer><key>c</key><true/>"
         "<key>d</key><array><real>1.5</real><real>2</real></array></dict>",
         R"({"a":"x","b":3,"c":true,"d":[1.5,2]})"},
        {"<dict/>", "{}"},
        {"<array></array>", "[]"},
        {"<array>\n  <false/>\n  <integer>-7</integer>\n  <real>-0.5e3</real>\n  <dict>\n    <key>k</key>\n"
         "    <array/>\n  </dict>\n</array>",
         R"([false,-7,-500,{"k":[]}])"},
        // Blanks inside a value stay; JSON allows them around a number.
        {"<dict><key> spaced </key><string>  two  </string><key>n</key><integer> 7 </integer></dict>",
         R"({" spaced ":"  two  ","n":7})"},
        // A line break inside a string comes back as one space.
        {"<dict><key>text</key><string>line one\nline two</string></dict>", R"({"text":"line one line two"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(plist(c.body)), c.json) << c.body;
}

TEST_F(PlistParser, StringsWithJsonSyntaxComeBackUnchanged) {
    struct Case {
        const char* xml;      // the string as written in the property list
        std::string expected; // the UTF-8 text the script must get
    } cases[] = {
        {"say &quot;hi&quot;", "say \"hi\""},
        {"back\\slash\\", "back\\slash\\"},
        {"trailing \\", "trailing \\"},
        {"\\\"", "\\\""},
        {"\",\"injected\":\"", "\",\"injected\":\""},
        {"}]", "}]"},
        {"tab\there", "tab\there"},
        {"cr&#13;here", "cr\rhere"},
        {"\\u0041 is not A", "\\u0041 is not A"},
        {"line&#x2028;separator", "line\xE2\x80\xA8separator"},
        {"paragraph&#x2029;separator", "paragraph\xE2\x80\xA9separator"},
        {"&lt;/string&gt; &amp; more", "</string> & more"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xF0\x9F\x8E\xAE"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The same text as a key and as a value.
        std::string body = std::string("<dict><key>") + c.xml + "</key><string>" + c.xml +
                           "</string><key>after</key><integer>1</integer></dict>";
        setGlobalString("expected", c.expected);
        std::string json = parsed(plist(body));
        EXPECT_NE(json, "undefined") << c.xml;
        EXPECT_EQ(evalToString("var keys = Object.keys(parsed); [keys.length, keys[0] === expected, "
                               "parsed[expected] === expected, parsed.after].join()"),
                  "2,true,true,1")
            << c.xml << " -> " << json;
    }
}

TEST_F(PlistParser, ControlCharactersAreEscaped) {
    // Every control character but the line feed, written as character references.
    std::string xml;
    std::string expected;
    for (int c = 1; c < 0x20; ++c) {
        if (c == '\n') continue;
        xml += "&#" + std::to_string(c) + ";";
        expected += static_cast<char>(c);
    }
    setGlobalString("expected", expected);
    EXPECT_EQ(parsed(plist("<array><string>" + xml + "</string></array>")).empty(), false);
    EXPECT_TRUE(evalToBool("Array.isArray(parsed) && parsed.length === 1 && parsed[0] === expected"));
    // The separators that end lines in script source are written as escapes, not raw.
    __JSPlistDelegator* delegator = __JSPlistDelegator::getInstance();
    ASSERT_NE(delegator, nullptr);
    EXPECT_EQ(delegator->parse(plist("<array><string>a&#x2028;b&#x2029;&#9;&#1;\\&quot;</string></array>")),
              R"(["a\u2028b\u2029\t\u0001\\\""])");
}

TEST_F(PlistParser, TextThatIsNotJsonGivesUndefinedAndLogsTheParseError) {
    const char* bodies[] = {
        "<dict><key>when</key><date>2024-01-01T00:00:00Z</date></dict>",
        "<dict><key>n</key><integer>+1</integer></dict>",
        "<dict><key>n</key><integer>0x10</integer></dict>",
        "<dict><key>n</key><real>.5</real></dict>",
        "<dict><key>n</key><integer></integer></dict>",
        // Number text is never copied into the structure.
        "<dict><key>n</key><integer>1,\"injected\":true</integer></dict>",
        "<array><integer>1]</integer></array>",
        "<dict><key>unclosed</key>",
    };
    for (const char* body : bodies) {
        std::string log;
        EXPECT_EQ(parsed(plist(body), &log), "undefined") << body;
        EXPECT_NE(log.find("js_PlistParser_parse : parse error"), std::string::npos) << body << log;
        EXPECT_FALSE(JS_IsExceptionPending(cx()));
    }
    std::string log;
    EXPECT_EQ(parsed("", &log), "undefined");
    EXPECT_NE(log.find("js_PlistParser_parse : parse error"), std::string::npos) << log;
}

TEST_F(PlistParser, CharacterReferencesInNumbersCannotInjectStructure) {
    // Entities are decoded before the number check, so they are checked like any other text.
    EXPECT_EQ(parsed(plist("<dict><key>n</key><integer>1&#44;&#34;x&#34;:2</integer></dict>")), "undefined");
    EXPECT_EQ(parsed(plist("<dict><key>n</key><integer>12</integer></dict>")), R"({"n":12})");
}

TEST_F(PlistParser, OneInstanceAndParseWorksOnAnyObject) {
    EXPECT_TRUE(evalToBool("zq.PlistParser.getInstance() === zq.PlistParser.getInstance()"));
    EXPECT_TRUE(evalToBool("zq.PlistParser.getInstance() instanceof zq.PlistParser"));
    compactingGC();
    EXPECT_TRUE(evalToBool("var first = zq.PlistParser.getInstance(); first === zq.PlistParser.getInstance()"));
    setGlobalString("plistText", plist("<array><integer>4</integer></array>"));
    EXPECT_EQ(evalToString("JSON.stringify(zq.PlistParser.prototype.parse.call({}, plistText))"), "[4]");
    EXPECT_EQ(evalToString("JSON.stringify(zq.PlistParser.prototype.parse.call(null, plistText))"), "[4]");
}

TEST_F(PlistParser, ArgumentErrors) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"zq.PlistParser.getInstance().parse()",
         "js_PlistParser_parse : wrong number of arguments: 0, was expecting 1"},
        {"zq.PlistParser.getInstance().parse('a', 'b')",
         "js_PlistParser_parse : wrong number of arguments: 2, was expecting 1"},
        {"zq.PlistParser.getInstance().parse({})", "Error processing arguments"},
        {"zq.PlistParser.getInstance().parse(null)", "Error processing arguments"},
    };
    for (const Case& c : cases) {
        std::string message;
        std::string out = captureLog([&] { message = thrownMessage(c.call); });
        EXPECT_EQ(message, c.message) << c.call;
        EXPECT_NE(out.find("Function: js_PlistParser_parse"), std::string::npos) << c.call;
    }
}

TEST_F(PlistParser, ObjectsSurviveARestart) {
    EXPECT_TRUE(evalToBool("zq.PlistParser.getInstance() instanceof zq.PlistParser"));
    core()->cleanup();
    core()->resetRegistrations();
    core()->addRegistrationCallback(&registerPlistParser);
    startHost();
    EXPECT_TRUE(evalToBool("zq.PlistParser.getInstance() instanceof zq.PlistParser"));
    EXPECT_EQ(parsed(plist("<dict><key>k</key><true/></dict>")), R"({"k":true})");
}

} // namespace
