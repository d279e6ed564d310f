#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "device/FileUtils.h"
#include "device/linux/FileUtilsApple.h"
#include "runtime/Mat4.h"
#include "runtime/Properties.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

using talvik2d::Properties;
using talvik2d::Quaternion;
using talvik2d::Vec2;
using talvik2d::Vec3;
using talvik2d::Vec4;

namespace {

using Tree = std::unique_ptr<Properties>;

// The tree as one line: "name=value;" per property, "name[id]{...}" per namespace, in file order.
std::string dump(Properties* p) {
    std::string out;
    p->rewind();
    while (const char* name = p->getNextProperty()) {
        const char* value = p->getString();
        out += std::string(name) + "=" + (value ? value : "<null>") + ";";
    }
    while (Properties* nested = p->getNextNamespace()) {
        out += std::string(nested->getNamespace()) + "[" + nested->getId() + "]{" + dump(nested) + "}";
    }
    return out;
}

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        talvik2d::FileUtils::destroyInstance();
        auto* files = static_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance());
        ASSERT_NE(files, nullptr);
        files->setBundlePath(std::string(TALVIK_FIXTURES_DIR) + "/properties");
        std::string pattern = (std::filesystem::temp_directory_path() / "talvik-props-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        _tempDir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(_tempDir, ignored);
        talvik2d::FileUtils::destroyInstance();
    }

    // Writes the text to a file of its own and opens it, with an optional "#path" suffix.
    Tree parse(const std::string& text, const std::string& suffix = "") {
        std::string path = _tempDir + "/file" + std::to_string(++_files) + ".material";
        std::ofstream(path, std::ios::binary) << text;
        return Tree(Properties::createNonRefCounted(path + suffix));
    }

    Tree open(const std::string& url) { return Tree(Properties::createNonRefCounted(url)); }

private:
    std::string _tempDir;
    int _files = 0;
};

TEST_F(PropertiesTest, ReadsNestedNamespacesAndSubstitutesVariables) {
    Tree root = open("sprite.material");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getNamespace(), "");

    std::vector<std::string> top;
    while (Properties* ns = root->getNextNamespace())
        top.push_back(std::string(ns->getNamespace()) + ":" + ns->getId());
    EXPECT_EQ(top, (std::vector<std::string>{"material:base", "material:glow", "material:values"}));

    Properties* pass = root->getNamespace("base")->getNamespace("normal")->getNamespace("0");
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->getNamespace(), "pass");
    Properties* shader = pass->getNamespace("shader", true);
    ASSERT_NE(shader, nullptr);
    // Variables of the root reach namespaces three levels down.
    EXPECT_STREQ(shader->getString("fragmentShader"), "shaders/sprite.frag");
    EXPECT_EQ(shader->getType("u_color"), Properties::Type::VECTOR4);
    Vec4 color;
    EXPECT_TRUE(shader->getVec4("u_color", &color));
    EXPECT_EQ(color, Vec4(1.0f, 0.5f, 0.25f, 1.0f));
    // Variables and namespaces are not properties.
    EXPECT_FALSE(root->exists("tint"));
    EXPECT_FALSE(root->exists("material"));
    EXPECT_FALSE(root->exists(nullptr));
    EXPECT_TRUE(shader->exists("u_color"));
}

TEST_F(PropertiesTest, InheritingMaterialMergesItsOwnSettingsOverTheParents) {
    Tree root = open("sprite.material");
    ASSERT_NE(root, nullptr);
    Properties* glow = root->getNamespace("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(dump(glow), "technique[normal]{pass[0]{"
                          "shader[]{fragmentShader=shaders/sprite.frag;u_color=1,0.5,0.25,1;}"
                          "renderState[]{blend=false;blendSrc=SRC_ALPHA;depthTest=false;cullFace=true;}}}"
                          "technique[outline]{pass[0]{}}");
    // The parent itself is untouched.
    Properties* baseState = root->getNamespace("base")->getNamespace("renderState", true);
    ASSERT_NE(baseState, nullptr);
    EXPECT_TRUE(baseState->getBool("blend"));
    EXPECT_FALSE(baseState->exists("cullFace"));
}

TEST_F(PropertiesTest, PathAfterHashSelectsAClone) {
    struct Case {
        const char* url;
        const char* name; // null: no result
        const char* id;
    };
    const Case cases[] = {
        {"sprite.material#glow", "material", "glow"},
        {"sprite.material#base/normal", "technique", "normal"},
        {"sprite.material#glow/outline/0", "pass", "0"},
        {"sprite.material#nothing", nullptr, nullptr},
        {"sprite.material#base/outline", nullptr, nullptr},
        // Each path element is looked up directly inside the previous one only.
        {"sprite.material#normal", nullptr, nullptr},
        {"sprite.material#base/0", nullptr, nullptr},
        {"missing.material#base", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Tree selected = open(c.url);
        if (!c.name) {
            EXPECT_EQ(selected, nullptr);
            continue;
        }
        ASSERT_NE(selected, nullptr);
        EXPECT_STREQ(selected->getNamespace(), c.name);
        EXPECT_STREQ(selected->getId(), c.id);
    }

    // A clone keeps the inherited content, but has no variables: whole-value references give the default.
    Tree glowPass = open("sprite.material#glow/normal/0");
    ASSERT_NE(glowPass, nullptr);
    Properties* shader = glowPass->getNamespace("shader", true);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->getString("fragmentShader", "none"), "none");
    EXPECT_TRUE(glowPass->getNamespace("renderState", true)->getBool("cullFace"));
}

TEST_F(PropertiesTest, UnreadableFileGivesAnEmptyRoot) {
    Tree root = open("missing.material");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNextNamespace(), nullptr);
    EXPECT_EQ(root->getNextProperty(), nullptr);
}

TEST_F(PropertiesTest, TrailingHashSelectsTheFirstNamespaceWithoutId) {
    Tree selected = parse("named x\n{\n a = 1\n}\nfirst\n{\n b = 2\n}\nsecond\n{\n c = 3\n}\n", "#");
    ASSERT_NE(selected, nullptr);
    EXPECT_STREQ(selected->getNamespace(), "first");
    EXPECT_EQ(dump(selected.get()), "b=2;");
}

TEST_F(PropertiesTest, ReadingRules) {
    struct Case {
        const char* what;
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"second = belongs to the value", "a = b = c\n", "a=b = c;"},
        {"nothing after = ends the body", "x = 1\nend =\ny = 2\n", "x=1;"},
        {"a blank after = is an empty value", "x = 1\nend = \ny = 2\n", "x=1;end=;y=2;"},
        {"leading = are skipped", "== k = v\n", "k=v;"},
        {"only = ends the body", "x = 1\n===\ny = 2\n", "x=1;"},
        {"two words are a property", "pass 0\nother thing", "pass=0;other=thing;"},
        {"one word is a property without value", "lonely\nk = v\n", "lonely=;k=v;"},
        {"brace on the next line", "m id : p\n{\n a = 1\n}\nk = v\n", "k=v;m[id]{a=1;}"},
        {"brace at the end of the header", "m id : p {\n a = 1\n}\nk = v\n", "k=v;m[id]{a=1;}"},
        {"body right after a lone brace", "m\n{ a = 1\n}\n", "m[]{a=1;}"},
        {"text after the header brace is ignored", "m id { ignored\n a = 1\n}\n", "m[id]{a=1;}"},
        {"empty header", "m id {}\nk = v\n", "k=v;m[id]{}"},
        {"one-line block with = is a property", "m id { a = 1 }\n", "m id { a=1 };"},
        {"block comment up to a line ending in */", "/* one */\nhidden = 1\nstill */\nshown = 2\n", "shown=2;"},
        {"block comment up to a line beginning with */", "/*\nx = 1\n*/ tail\ny = 2\n", "y=2;"},
        {"line comment", "// c = 1\nd = 2\n", "d=2;"},
        {"no comments after a value", "url = http://x // y\n", "url=http://x // y;"},
        {"quotes and backslashes are plain", "s = \"a\\b\"\n", "s=\"a\\b\";"},
        {"closing line ends the namespace", "m {\n a = 1\n} trailing\nb = 2\n", "b=2;m[]{a=1;}"},
        // The reading position is shared: the root goes on after the line that ended m's body, and the
        // closing brace then ends the root.
        {"early end of a nested body", "m {\n a = 1\n bad =\n b = 2\n}\nc = 3\n", "b=2;m[]{a=1;}"},
        {"carriage returns are white space", "m id\r\n{\r\n a = 1\r\n}\r\n", "m[id]{a=1;}"},
        {"nested namespaces", "a {\n b {\n  c {\n   k = v\n  }\n }\n x = 1\n}\n", "a[]{x=1;b[]{c[]{k=v;}}}"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree root = parse(c.text);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(dump(root.get()), c.tree);
    }
}

TEST_F(PropertiesTest, LongLinesContinueAsFurtherLines) {
    const std::string value(3000, 'x');
    Tree root = parse("k = " + value + "\nnext = 1\n");
    ASSERT_NE(root, nullptr);
    // 2047 characters make the first line; the rest is read as a one-word line.
    EXPECT_EQ(std::string(root->getString("k")), std::string(2043, 'x'));
    EXPECT_STREQ(root->getString(std::string(957, 'x').c_str()), "");
    EXPECT_STREQ(root->getString("next"), "1");
}

TEST_F(PropertiesTest, TypedGetters) {
    Tree root = open("sprite.material");
    ASSERT_NE(root, nullptr);
    Properties* v = root->getNamespace("values");
    ASSERT_NE(v, nullptr);

    EXPECT_EQ(v->getInt("count"), 42);
    EXPECT_EQ(v->getLong("big"), 9000000000L);
    EXPECT_FLOAT_EQ(v->getFloat("ratio"), -2.5f);
    // Reading stops where the format stops matching.
    EXPECT_EQ(v->getInt("ratio"), -2);
    EXPECT_EQ(v->getInt("label"), 0);
    EXPECT_EQ(v->getInt("missing"), 0);
    EXPECT_FLOAT_EQ(v->getFloat("missing"), 0.0f);
    EXPECT_TRUE(v->getBool("flag"));
    EXPECT_FALSE(v->getBool("notFlag", true));
    EXPECT_TRUE(v->getBool("missing", true));
    EXPECT_STREQ(v->getString("label"), "sprite");
    EXPECT_STREQ(v->getString("expr"), "a = b");
    EXPECT_STREQ(v->getString("missing", "fallback"), "fallback");
    EXPECT_EQ(v->getString("missing"), nullptr);
    // Only whole-value references are substituted; a reference as the name reads the variable.
    EXPECT_STREQ(v->getString("tagged"), "prefix ${tint}");
    EXPECT_STREQ(v->getString("tint"), "1,0.5,0.25,1");
    EXPECT_STREQ(v->getString("${tint}"), "1,0.5,0.25,1");
    EXPECT_STREQ(v->getString("${nope}", "d"), "d");

    Vec2 v2(9, 9);
    EXPECT_TRUE(v->getVec2("offset", &v2));
    EXPECT_EQ(v2, Vec2(3, 4));
    EXPECT_FALSE(v->getVec2("count", &v2));
    EXPECT_EQ(v2, Vec2(0, 0));

    Vec3 v3(9, 9, 9);
    EXPECT_TRUE(v->getVec3("position", &v3));
    EXPECT_EQ(v3, Vec3(1, 2, 3));
    EXPECT_FALSE(v->getVec3("missing", &v3));
    EXPECT_EQ(v3, Vec3(0, 0, 0));

    Vec4 v4(9, 9, 9, 9);
    EXPECT_TRUE(v->getVec4("plane", &v4));
    EXPECT_EQ(v4, Vec4(0.5f, 0.25f, 0, 1));
    EXPECT_FALSE(v->getVec4("position", &v4));
    EXPECT_EQ(v4, Vec4(0, 0, 0, 0));
    EXPECT_TRUE(v->getVec4("plane", nullptr));

    talvik2d::Mat4 m;
    EXPECT_TRUE(v->getMat4("transform", &m));
    const float expected[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], expected[i]) << i;
    EXPECT_FALSE(v->getMat4("plane", &m));
    EXPECT_EQ(m, talvik2d::Mat4::IDENTITY);

    Quaternion q;
    EXPECT_TRUE(v->getQuaternionFromAxisAngle("rotation", &q));
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);

    Vec3 rgb(9, 9, 9);
    EXPECT_TRUE(v->getColor("red", &rgb));
    EXPECT_EQ(rgb, Vec3(1, 0, 0));
    Vec4 rgba(9, 9, 9, 9);
    EXPECT_TRUE(v->getColor("halfRed", &rgba));
    EXPECT_EQ(rgba, Vec4(1, 0, 0, 128.0f / 255.0f));
    EXPECT_FALSE(v->getColor("red", &rgba));
    EXPECT_EQ(rgba, Vec4(0, 0, 0, 0));
    EXPECT_FALSE(v->getColor("short", &rgb));
    EXPECT_EQ(rgb, Vec3(0, 0, 0));
}

TEST_F(PropertiesTest, TextParsers) {
    Quaternion q(1, 2, 3, 4);
    EXPECT_TRUE(Properties::parseAxisAngle("0,0,1,90", &q));
    EXPECT_NEAR(q.x, 0.0f, 1e-6);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
    EXPECT_FALSE(Properties::parseAxisAngle("0,0,1", &q));
    EXPECT_EQ(q, Quaternion(0, 0, 0, 1));

    Vec3 rgb;
    EXPECT_TRUE(Properties::parseColor("#00ff80", &rgb));
    EXPECT_EQ(rgb, Vec3(0, 1, 128.0f / 255.0f));
    EXPECT_FALSE(Properties::parseColor("00ff80", &rgb));
    EXPECT_FALSE(Properties::parseColor("#00ff8", &rgb));
    EXPECT_FALSE(Properties::parseColor("#zzzzzz", &rgb));
    EXPECT_EQ(rgb, Vec3(0, 0, 0));

    // Null text fails; a null output only gives the answer.
    EXPECT_FALSE(Properties::parseVec2(nullptr, nullptr));
    EXPECT_TRUE(Properties::parseVec3("1,2,3", nullptr));
    EXPECT_FALSE(Properties::parseColor(static_cast<const char*>(nullptr), static_cast<Vec4*>(nullptr)));
    Vec2 v2;
    EXPECT_FALSE(Properties::parseVec2("1", &v2));
    EXPECT_TRUE(Properties::parseVec2("1.5,-2 trailing", &v2));
    EXPECT_EQ(v2, Vec2(1.5f, -2.0f));
}

TEST_F(PropertiesTest, TypeOfAValue) {
    struct Case {
        const char* value;
        Properties::Type type;
    };
    const Case cases[] = {
        {"-5", Properties::Type::NUMBER},        {"5", Properties::Type::NUMBER},
        {"5.", Properties::Type::NUMBER},        {"12.25", Properties::Type::NUMBER},
        {"-.5", Properties::Type::STRING},       {"1e5", Properties::Type::STRING},
        {"1.2.3", Properties::Type::STRING},     {"--1", Properties::Type::STRING},
        {"abc", Properties::Type::STRING},       {"1,2", Properties::Type::VECTOR2},
        {"1,2,3", Properties::Type::VECTOR3},    {"a,b,c,d", Properties::Type::VECTOR4},
        {"1,2,3,4,5", Properties::Type::STRING}, {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", Properties::Type::MATRIX},
    };
    std::string text = "empty = \n${num} = 7\nviaVariable = ${num}\n";
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        text += "k" + std::to_string(i) + " = " + cases[i].value + "\n";
    Tree root = parse(text);
    ASSERT_NE(root, nullptr);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(root->getType(("k" + std::to_string(i)).c_str()), cases[i].type);
    }
    EXPECT_EQ(root->getType("empty"), Properties::Type::STRING);
    EXPECT_EQ(root->getType("viaVariable"), Properties::Type::NUMBER);
    EXPECT_EQ(root->getType("missing"), Properties::Type::NONE);
}

// Variable names are held whole, however long: one of 300 characters is not its own first 255.
TEST_F(PropertiesTest, LongVariableNamesStayWholeAndDistinct) {
    const std::string shortName(255, 'v'), longName(300, 'v');
    Tree root = parse("${" + shortName + "} = short\n${" + longName + "} = long\nviaShort = ${" + shortName +
                      "}\nviaLong = ${" + longName + "}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getString("viaShort"), "short");
    EXPECT_STREQ(root->getString("viaLong"), "long");
    EXPECT_STREQ(root->getString(("${" + longName + "}").c_str()), "long");
}

TEST_F(PropertiesTest, CursorsWalkAndStartOver) {
    Tree root = parse("a = 1\nb = 2\na = 3\nx {\n}\ny {\n}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "x");
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "y");
    EXPECT_EQ(root->getNextNamespace(), nullptr);
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "x");

    // Before the first property there is no current property.
    EXPECT_EQ(root->getString(), nullptr);
    EXPECT_FALSE(root->setString(nullptr, "z"));
    EXPECT_STREQ(root->getNextProperty(), "a");
    EXPECT_STREQ(root->getNextProperty(), "b");
    EXPECT_STREQ(root->getString(), "2");
    EXPECT_TRUE(root->setString(nullptr, "20"));
    EXPECT_EQ(root->getInt(), 20);
    EXPECT_STREQ(root->getNextProperty(), "a");
    EXPECT_STREQ(root->getString(), "3");
    // Look-ups by name take the first of a repeated name.
    EXPECT_STREQ(root->getString("a"), "1");
    EXPECT_EQ(root->getNextProperty(), nullptr);
    EXPECT_EQ(root->getString(), nullptr);
    EXPECT_STREQ(root->getNextProperty(), "a");

    root->rewind();
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "x");
    EXPECT_STREQ(root->getNextProperty(), "a");
}

TEST_F(PropertiesTest, SetStringChangesTheFirstOrAppends) {
    Tree root = parse("k = 1\nk = 2\n");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->setString("k", "3"));
    EXPECT_TRUE(root->setString("n", nullptr));
    EXPECT_TRUE(root->setString("m", "4"));
    EXPECT_EQ(dump(root.get()), "k=3;k=2;n=;m=4;");
}

TEST_F(PropertiesTest, VariablesAreDefinedInTheOutermostNamespaceThatHasThem) {
    Tree root = parse("${shared} = root\n"
                      "outer {\n"
                      " ${local} = outer\n"
                      " inner {\n"
                      "  ${shared} = changed\n"
                      "  ${local} = inner\n"
                      "  ${own} = mine\n"
                      "  a = ${shared}\n"
                      "  b = ${local}\n"
                      "  c = ${own}\n"
                      " }\n"
                      "}\n");
    ASSERT_NE(root, nullptr);
    Properties* outer = root->getNamespace("outer", true);
    Properties* inner = root->getNamespace("inner", true);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(root->getVariable("shared"), "changed");
    EXPECT_STREQ(outer->getVariable("local"), "inner");
    EXPECT_EQ(root->getVariable("local"), nullptr);
    EXPECT_STREQ(root->getVariable("own", "d"), "d");
    EXPECT_STREQ(inner->getVariable("own"), "mine");
    EXPECT_EQ(dump(inner), "a=changed;b=inner;c=mine;");

    inner->setVariable("fresh", nullptr);
    EXPECT_STREQ(inner->getVariable("fresh"), "");
    EXPECT_EQ(outer->getVariable("fresh"), nullptr);
    EXPECT_STREQ(root->getVariable(nullptr, "d"), "d");
}

TEST_F(PropertiesTest, InheritedNamespacesKeepResolvingVariables) {
    // The derived namespace's nested namespaces are replaced during inheritance; copies made of them
    // still look variables up through their old enclosing namespaces.
    Tree root = parse("${v} = value\n"
                      "m base {\n"
                      " t one {\n"
                      "  p x {\n"
                      "   fromBase = ${v}\n"
                      "  }\n"
                      " }\n"
                      "}\n"
                      "m derived : base {\n"
                      " t one {\n"
                      "  p x {\n"
                      "   fromDerived = ${v}\n"
                      "  }\n"
                      "  p y {\n"
                      "   added = ${v}\n"
                      "  }\n"
                      " }\n"
                      "}\n"
                      "m last : derived {\n"
                      " t one {\n"
                      "  p z {\n"
                      "   more = ${v}\n"
                      "  }\n"
                      " }\n"
                      "}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(dump(root->getNamespace("derived")), "t[one]{p[x]{fromBase=value;fromDerived=value;}p[y]{added=value;}}");
    EXPECT_EQ(dump(root->getNamespace("last")),
              "t[one]{p[x]{fromBase=value;fromDerived=value;}p[y]{added=value;}p[z]{more=value;}}");
}

TEST_F(PropertiesTest, ParentNestedInsideTheDerivedNamespace) {
    Tree root = parse("m d : inside {\n"
                      " own = 1\n"
                      " n inside {\n"
                      "  k = v\n"
                      "  q {\n"
                      "   deep = 1\n"
                      "  }\n"
                      " }\n"
                      "}\n");
    ASSERT_NE(root, nullptr);
    // d takes the content of its own child, then its own settings; the child itself is replaced.
    EXPECT_EQ(dump(root->getNamespace("d")), "k=v;own=1;q[]{deep=1;}n[inside]{k=v;q[]{deep=1;}}");
}

TEST_F(PropertiesTest, InheritanceCyclesAreRefusedWithALogLine) {
    testing::internal::CaptureStdout();
    Tree root = open("cycle.material");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(out.find("inherits from 'loop' in a cycle"), std::string::npos) << out;
    EXPECT_NE(out.find("in a cycle"), std::string::npos) << out;

    // A namespace naming itself keeps its own content.
    EXPECT_EQ(dump(root->getNamespace("loop")), "own=loop;");
    // Around the cycle each namespace keeps its own settings and takes what the others offer.
    const std::pair<const char*, const char*> ownSettings[] = {{"first", "a"}, {"second", "b"}, {"third", "c"}};
    for (const auto& [id, key] : ownSettings) {
        SCOPED_TRACE(id);
        Properties* ns = root->getNamespace(id);
        ASSERT_NE(ns, nullptr);
        EXPECT_STREQ(ns->getString(key), id);
        ASSERT_NE(ns->getNamespace("t"), nullptr);
        EXPECT_EQ(ns->getNamespace("t")->getInt("fromFirst"), 1);
    }
    // Inheritance outside the cycle is unaffected.
    Properties* child = root->getNamespace("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(dump(child), "colour=#00ff00;depth=2;");
    Vec3 colour;
    EXPECT_TRUE(child->getColor("colour", &colour));
    EXPECT_EQ(colour, Vec3(0, 1, 0));

    // Selecting inside such a file works too.
    testing::internal::CaptureStdout();
    Tree second = open("cycle.material#second");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->getString("b"), "second");
}

TEST_F(PropertiesTest, NamespaceLookUpByIdOrNameAndDepth) {
    Tree root = open("sprite.material");
    ASSERT_NE(root, nullptr);
    // Depth first: base's own pass comes before glow's.
    Properties* pass = root->getNamespace("0");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass, root->getNamespace("base")->getNamespace("normal")->getNamespace("0"));
    EXPECT_EQ(root->getNamespace("0", false, false), nullptr);
    EXPECT_EQ(root->getNamespace("technique", true), root->getNamespace("normal"));
    EXPECT_EQ(root->getNamespace("material", false), nullptr);
    EXPECT_EQ(root->getNamespace(nullptr), nullptr);
}

// Texts found by fuzzing: deep nesting and inheritance that copied namespaces without end.
TEST_F(PropertiesTest, HostileNestingAndInheritanceAreBounded) {
    const std::string dir = std::string(TALVIK_FIXTURES_DIR) + "/fuzz/properties/";
    testing::internal::CaptureStdout();
    Tree deep(Properties::createNonRefCounted(dir + "properties-1.bin"));
    const std::string deepLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(deep, nullptr);
    EXPECT_NE(deepLog.find("deeper than 64 levels; refused"), std::string::npos) << deepLog;

    for (const char* name : {"properties-2.bin", "properties-3.bin"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        Tree tree(Properties::createNonRefCounted(dir + name));
        const std::string out = testing::internal::GetCapturedStdout();
        // A namespace inheriting through copies of itself ends as a cycle and keeps its own content.
        ASSERT_NE(tree, nullptr);
        EXPECT_NE(out.find("'second') inherits from 'third' in a cycle"), std::string::npos) << out;
        Properties* second = tree->getNamespace("second");
        ASSERT_NE(second, nullptr);
    }
}

} // namespace
