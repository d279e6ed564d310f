#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/LogCapture.h"
#include "extensions/particle-universe/PUMaterial.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUScriptKeywords.h"
#include "extensions/particle-universe/PUScriptLexer.h"
#include "extensions/particle-universe/PUScriptParser.h"

using namespace talvik2d;

namespace {

// Control bytes spelled out so a dump stays on one line.
std::string visible(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == 0)
            out += "\\0";
        else
            out += static_cast<char>(c);
    }
    return out;
}

// "kind@line[text]" per token, space separated.
std::string tokenDump(const std::string& text) {
    PUScriptTokenList tokens;
    PUScriptTokenizer().tokenize(text, "f", tokens);
    static const char* kinds[] = {"{", "}", ":", "V", "W", "Q", "NL"};
    std::string out;
    for (const PUScriptTokenItem* token : tokens) {
        if (!out.empty()) out += ' ';
        out += std::string(kinds[token->kind]) + "@" + std::to_string(token->line) + "[" + visible(token->text) + "]";
    }
    deletePUScriptTokens(tokens);
    return out;
}

struct LexCase {
    const char* name;
    std::string text;
    const char* dump;
};

class LexerGolden : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerGolden, TokensAsDumped) {
    const LexCase& c = GetParam();
    EXPECT_EQ(tokenDump(c.text), c.dump) << c.name;
}

const LexCase kLexCases[] = {
    {"empty", "", ""},
    {"only line breaks make one token", "\n\n\r\n", "NL@1[\\n]"},
    {"CR LF between words", "a\r\nb", "W@1[a] NL@1[\\r] W@2[b]"},
    {"line comment swallows its break", "x 1 // note\ny 2\n", "W@1[x] W@1[1] W@2[y] W@2[2] NL@2[\\n]"},
    {"dollar alone is a variable", "$ a", "V@1[$] W@1[a]"},
    {"escaped quote inside quotes", "\"a\\\"b\"", "Q@1[\"a\"b\"]"},
    {"other backslashes survive once", "\"a\\\\\\nb\"", "Q@1[\"a\\nb\"]"},
    {"slash at the end gives nothing", "a /", "W@1[a]"},
    {"slash then blank is a word", "/ b", "W@1[/] W@1[b]"},
    {"brace before letters stays in the word", "{word", "W@1[{word]"},
    {"letters before a brace split", "word{", "W@1[word] {@1[{]"},
    {"colon splits words", "a:b c", "W@1[a] :@1[:] W@1[b] W@1[c]"},
    {"slashes inside a word", "a//b", "W@1[a//b]"},
    {"block comment spans lines", "a /* x\ny */ b", "W@1[a] W@2[b]"},
    {"slash star slash closes", "/*/ a", "W@1[a]"},
    {"comment opener right after a block comment", "/* x *// y\nz", "W@2[z]"},
    {"quoted string across lines ends on its last line", "\"a\nb\" c", "Q@2[\"a\\nb\"] W@2[c]"},
    {"NUL bytes are word bytes", std::string("a\0b c", 5), "W@1[a\\0b] W@1[c]"},
    {"high bytes are word bytes", "\xff\xfe x", "W@1[\xff\xfe] W@1[x]"},
    {"variable keeps its dollar", "set $v 3", "W@1[set] V@1[$v] W@1[3]"},
    {"lone quote is a word", "\" x", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, LexerGolden, ::testing::ValuesIn(kLexCases));

TEST(Lexer, OpenQuotePrintsExceptionAndKeepsEarlierTokens) {
    std::string dump;
    const std::string printed = testkit::capturedLog([&] { dump = tokenDump("a b \"open"); });
    EXPECT_EQ(dump, "W@1[a] W@1[b]");
    EXPECT_EQ(printed, "Exception\n");
}

void dumpNode(const PUScriptSyntaxNode* node, std::string& out) {
    static const char* kinds[] = {"var", "set", "w", "import", "q", "{", "}", ":"};
    out += std::string(kinds[node->kind]) + "(" + visible(node->text);
    for (const PUScriptSyntaxNode* child : node->children) {
        out += ' ';
        dumpNode(child, out);
    }
    out += ")";
}

std::string treeDump(const std::string& text, std::string* printed = nullptr) {
    PUScriptTokenList tokens;
    PUScriptTokenizer().tokenize(text, "f", tokens);
    PUScriptSyntaxList nodes;
    const std::string log = testkit::capturedLog([&] { ScriptParser().parse(nodes, tokens); });
    if (printed) *printed = log;
    std::string out;
    for (const PUScriptSyntaxNode* node : nodes) {
        if (!out.empty()) out += ' ';
        dumpNode(node, out);
    }
    deletePUSyntaxNodes(nodes);
    deletePUScriptTokens(tokens);
    return out;
}

struct ParseCase {
    const char* name;
    const char* text;
    const char* tree;
    const char* printed;
};

class ParserGolden : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserGolden, TreeAndMessagesAsDumped) {
    const ParseCase& c = GetParam();
    std::string printed;
    EXPECT_EQ(treeDump(c.text, &printed), c.tree) << c.name;
    EXPECT_EQ(printed, c.printed) << c.name;
}

const ParseCase kParseCases[] = {
    {"only newlines", "\n\n", "", ""},
    {"property", "a 1 2\n", "w(a w(1) w(2))", ""},
    {"object with body", "system s\n{\n x 1\n}\n", "w(system w(s) {({ w(x w(1))) }(}))", ""},
    {"brace on a later line", "t\n\n\n{\n}\n", "w(t {({) }(}))", ""},
    {"close brace right after a value", "t {\n x 1 }\n y 2\n", "w(t {({ w(x w(1))) }(})) w(y w(2))", ""},
    {"header colon keeps its words", "e a : b c {\n}", "w(e w(a) :(: w(b) w(c)) {({) }(}))", ""},
    {"quoted import target and source unquoted", "import \"a\" from \"b\"\n", "import(import q(a) q(b))", ""},
    {"word after set on the same line starts a statement", "set $v 1 w 2\n", "set(set var($v) w(1)) w(w w(2))", ""},
    {"stray close brace at the top", "}\n", "}(})", ""},
    {"quoted first token skipped", "\"q\" a\n", "w(a)", ""},
    {"unfinished import at the end is dropped", "import", "",
     "Except,expected import target at line :1,ScriptParser::parse"},
    {"import without source is dropped", "import a b", "", "expected import source at line :1,ScriptParser::parse"},
    {"set without variable", "set x 1\n", "set(set var(x) w(1))", "Exception"},
    {"set without value is dropped", "set $v", "", "expected variable value at line 1 ScriptParser::parse\n"},
    {"colon without identifier", "a :\n{\n}", "w(a :(:) {({) }(}))",
     "expected object identifier at line 1 ScriptParser::parse\n"},
    {"missing closing brace keeps the open nodes", "a {\n b {\n c 1\n", "w(a {({ w(b {({ w(c w(1))))))", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserGolden, ::testing::ValuesIn(kParseCases));

TEST(Parser, NestingPastTheLimitEndsTheParse) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "a {\n";
    const std::string tree = treeDump(deep);
    // One level adds two nodes (word and brace); the tree stops at the limit instead of growing with the text.
    EXPECT_LE(std::count(tree.begin(), tree.end(), '('), static_cast<long>(kPUScriptMaxDepth) + 1);
    EXPECT_GT(std::count(tree.begin(), tree.end(), '('), 100);
}

void dumpAbstract(const PUAbstractNode* node, std::string& out) {
    switch (node->kind) {
    case AN_ATOM:
        out += "'" + static_cast<const PUAtomAbstractNode*>(node)->value + "'";
        return;
    case AN_PROPERTY: {
        auto* p = static_cast<const PUPropertyAbstractNode*>(node);
        out += "P(" + p->name;
        for (const PUAbstractNode* v : p->values) {
            out += ' ';
            dumpAbstract(v, out);
        }
        out += ")";
        return;
    }
    case AN_OBJECT: {
        auto* o = static_cast<const PUObjectAbstractNode*>(node);
        out += "O(" + o->className + " name=" + o->name + " [";
        bool first = true;
        for (const PUAbstractNode* v : o->values) {
            if (!first) out += ' ';
            first = false;
            dumpAbstract(v, out);
        }
        out += "]";
        for (const PUAbstractNode* c : o->children) {
            out += ' ';
            dumpAbstract(c, out);
        }
        out += ")";
        return;
    }
    }
}

std::string abstractDump(const std::string& text, const std::string& path) {
    bool first = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileText(text, path, first);
    if (!nodes) return "null";
    std::string out;
    for (const PUAbstractNode* node : *nodes) {
        if (!out.empty()) out += ' ';
        dumpAbstract(node, out);
    }
    return out;
}

struct CompileCase {
    const char* name;
    const char* text;
    const char* tree;
};

class CompilerGolden : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompilerGolden, AbstractTreeAsDumped) {
    const CompileCase& c = GetParam();
    EXPECT_EQ(abstractDump(c.text, std::string("mem/golden/") + c.name), c.tree);
}

const CompileCase kCompileCases[] = {
    {"three-word header", "emitter Box third {\n}\n", "O(emitter name=Box ['third'])"},
    {"quoted second token", "emitter \"Box\" {\n}\n", "O(emitter name= ['Box'])"},
    {"colon header loses its names", "technique a : b {\n}\n", "O(technique name=a [':'])"},
    {"colon in a property line", "t {\n p : q\n}\n", "O(t name= [] P(p P(: 'q')))"},
    {"single word statement is an atom", "t {\n lone\n}\n", "O(t name= [] 'lone')"},
    {"import and set are properties", "import a from b\nset $v 2\n", "P(import 'a' 'b') P(set '$v' '2')"},
    {"empty body has no children", "s n {\n}\n", "O(s name=n [])"},
    {"nested objects", "system s {\n technique t {\n  emitter Point {\n   emission_rate 5\n  }\n }\n}\n",
     "O(system name=s [] O(technique name=t [] O(emitter name=Point [] P(emission_rate '5'))))"},
    {"only comments", "// a\n/* b */\n", "null"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CompilerGolden, ::testing::ValuesIn(kCompileCases));

std::string writeTemp(const std::string& name, const std::string& text) {
    const std::string path = testkit::testOutputDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(Compiler, ReadsAFileOncePerPath) {
    const std::string path = writeTemp("pu_once.pu", "system s {\n}\n");
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    const unsigned int before = compiler->fileReadCount();
    bool first = false;
    const PUAbstractNodeList* a = compiler->compile(path, first);
    EXPECT_TRUE(first);
    const PUAbstractNodeList* b = compiler->compile(path, first);
    EXPECT_FALSE(first);
    EXPECT_EQ(a, b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size(), 1u);
    EXPECT_EQ(compiler->fileReadCount(), before + 1);
}

TEST(Compiler, CommentOnlyFileCachesNothingAndIsReadAgain) {
    const std::string path = writeTemp("pu_comments.pu", "// nothing\n");
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    const unsigned int before = compiler->fileReadCount();
    for (int i = 0; i < 2; ++i) {
        bool first = false;
        EXPECT_EQ(compiler->compile(path, first), nullptr);
        EXPECT_TRUE(first);
    }
    EXPECT_EQ(compiler->fileReadCount(), before + 2);
}

TEST(Compiler, FileWithNulBytesIsReadWhole) {
    const std::string path = writeTemp("pu_nul.pu", std::string("a\0b 1\nsecond 2\n", 15));
    bool first = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(path, first);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->size(), 2u);
    EXPECT_EQ(static_cast<const PUPropertyAbstractNode*>(nodes->front())->name, std::string("a\0b", 3));
    EXPECT_EQ(static_cast<const PUPropertyAbstractNode*>(nodes->back())->name, "second");
}

TEST(Compiler, CloneCopiesTheTreeWithNewParents) {
    bool first = false;
    const PUAbstractNodeList* nodes =
        PUScriptCompiler::getInstance()->compileText("o n v {\n p 1\n}\n", "mem/clone", first);
    ASSERT_NE(nodes, nullptr);
    auto* object = static_cast<PUObjectAbstractNode*>(nodes->front());
    auto* material = new PUMaterial();
    object->context = material;
    object->children.front()->context = material;
    std::unique_ptr<PUAbstractNode> copy(object->cloneNode());
    object->context = nullptr; // the cached tree outlives the material
    object->children.front()->context = nullptr;
    auto* cloned = static_cast<PUObjectAbstractNode*>(copy.get());
    EXPECT_EQ(cloned->context, material); // objects keep their context, other nodes start without one
    ASSERT_EQ(cloned->children.size(), 1u);
    EXPECT_EQ(cloned->children.front()->parent, cloned);
    EXPECT_EQ(cloned->children.front()->context, nullptr);
    EXPECT_EQ(cloned->values.front()->parent, cloned);
    std::string dump;
    dumpAbstract(cloned, dump);
    EXPECT_EQ(dump, "O(o name=n ['v'] P(p '1'))");
    material->release();
}

TEST(Keywords, SlotsMatchExactlyAndCaseSensitively) {
    EXPECT_EQ(puKeyword(0), "group_mask");
    EXPECT_EQ(puKeyword(422), "scene_node_position");
    EXPECT_EQ(puKeyword(KW_POINT), puKeyword(KW_POINT_2));
    EXPECT_EQ(KW_POINT, 40);
    EXPECT_EQ(KW_POINT_2, 245);
    EXPECT_EQ(KW_EMITTER, 85);
    EXPECT_EQ(PU_KEYWORD_COUNT, 423);
    EXPECT_TRUE(puIs("emitter", KW_EMITTER));
    EXPECT_FALSE(puIs("Emitter", KW_EMITTER));
    EXPECT_FALSE(puIs("", 500)); // empty slots are never compared against
    EXPECT_EQ(puKeyword(999), "");
}

} // namespace
