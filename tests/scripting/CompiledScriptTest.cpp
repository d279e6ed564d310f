// ".jsc" files: the compile tool, the checked container and the fall-back to the source.
#include "ScriptTestFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scripting/js-bindings/manual/ScriptBytecode.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class CompiledScript : public ScriptTest {
protected:
    // Runs talvik-jsc with the scratch folder as its root; returns its exit status.
    int runTool(const std::string& arguments) {
        std::string command = std::string(TALVIK_JSC_TOOL) + " -r '" + _root + "' " + arguments + " > /dev/null 2>&1";
        return std::system(command.c_str());
    }

    std::vector<unsigned char> readBytes(const std::string& relative) {
        std::ifstream in(path(relative), std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void writeBytes(const std::string& relative, const std::vector<unsigned char>& bytes) {
        writeFile(relative, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(CompiledScript, ToolOutputRunsInsteadOfTheSource) {
    writeFile("src/game.js", "var compiledRuns = (typeof compiledRuns === 'number' ? compiledRuns : 0) + 1;\n"
                             "function answer() { return 'compiled:' + compiledRuns; }\nanswer()");
    writeFile("src/lib/util.js", "var utilLoaded = true;");
    ASSERT_EQ(runTool("src"), 0);
    EXPECT_FALSE(readBytes("src/game.jsc").empty());
    EXPECT_FALSE(readBytes("src/lib/util.jsc").empty());
    // The source now says something else: only the compiled form may run.
    writeFile("src/game.js", "'source'");
    startHost();
    EXPECT_EQ(evalToString("require('src/game.js')"), "compiled:1");
    EXPECT_NE(core()->getScript("src/game.js"), nullptr);
    EXPECT_EQ(evalToString("require('src/game.js')"), "compiled:2");
    EXPECT_EQ(core()->getScriptCacheSize(), 1u);
    // Functions of a decoded script keep their source text.
    EXPECT_NE(evalToString("answer.toString()").find("compiledRuns"), std::string::npos);
    // Nothing but the compiled form is needed.
    removeFile("src/lib/util.js");
    EXPECT_TRUE(core()->runScript("src/lib/util.js"));
    EXPECT_TRUE(evalToBool("utilLoaded"));
}

// With -c the inner functions are compiled into the file (bigger), and run like the lazy form's.
TEST_F(CompiledScript, CompiledFunctionsRunLikeLazyOnes) {
    const std::string game = "function outer(n) { function inner(k) { return k * 2 + 1; } return inner(n) + ':' +"
                             " [1, 2].map(function (x) { return x * n; }).join(); }\nouter(3)";
    std::vector<unsigned char> forms[2];
    for (int compiled = 0; compiled < 2; ++compiled) {
        writeFile("game.js", game);
        ASSERT_EQ(runTool(compiled ? "-c game.js" : "game.js"), 0);
        forms[compiled] = readBytes("game.jsc");
        writeFile("game.js", "'source'");
        startHost();
        EXPECT_EQ(evalToString("require('game.js')"), "7:3,6") << compiled;
        EXPECT_EQ(evalToString("outer(5)"), "11:5,10") << compiled;
        core()->cleanup();
        core()->resetRegistrations();
    }
    EXPECT_GT(forms[1].size(), forms[0].size());
}

TEST_F(CompiledScript, ErrorsInCompiledScriptsNameTheScript) {
    writeFile("src/fails.js", "var x = 1;\nthrow new Error('from compiled');");
    ASSERT_EQ(runTool("src/fails.js"), 0);
    removeFile("src/fails.js");
    startHost();
    bool ok = true;
    std::string out = captureLog([&] { ok = core()->runScript("src/fails.js"); });
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("src/fails.js:2:Error: from compiled"), std::string::npos) << out;
}

TEST_F(CompiledScript, ToolRejectsSyntaxErrors) {
    writeFile("bad.js", "var = 1;");
    EXPECT_NE(runTool("bad.js"), 0);
    EXPECT_TRUE(readBytes("bad.jsc").empty());
}

TEST_F(CompiledScript, DamagedCompiledScriptsFallBackToTheSource) {
    writeFile("good.js", "'compiled'");
    ASSERT_EQ(runTool("good.js"), 0);
    std::vector<unsigned char> good = readBytes("good.jsc");
    ASSERT_GT(good.size(), ScriptBytecode::kHeaderSize + 16);
    size_t body = ScriptBytecode::kHeaderSize;

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    auto damaged = [&](const char* name, size_t offset, unsigned char xorMask) {
        std::vector<unsigned char> bytes = good;
        bytes[offset] ^= xorMask;
        cases.push_back({name, bytes});
    };
    damaged("magic", 0, 0x20);
    damaged("version", 4, 0x01);
    damaged("length", 8, 0x01);
    damaged("digest", 16, 0x80);
    damaged("last digest byte", body - 1, 0x01);
    damaged("first body byte", body, 0xFF);
    damaged("middle body byte", body + (good.size() - body) / 2, 0x01);
    damaged("last body byte", good.size() - 1, 0x40);
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.end() - 7)});
    cases.push_back({"header only", std::vector<unsigned char>(good.begin(), good.begin() + body)});
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    cases.push_back({"trailing byte", longer});
    cases.push_back({"plain text", std::vector<unsigned char>({'n', 'o', 'p', 'e'})});
    // A valid container around a body from another library build.
    std::vector<unsigned char> foreign(good.begin() + body, good.end());
    foreign[5] ^= 0x10; // inside the build-id text the stencil starts with
    cases.push_back({"other build", ScriptBytecode::wrap(foreign.data(), foreign.size())});
    // Found by fuzzing: a forged container, and damaged bodies that crashed or stalled the decoder, each
    // behind this build's header (digest unchanged, length set to the body's).
    auto fixture = [](const std::string& name) {
        std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/jsc/" + name, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    cases.push_back({"forged container", fixture("jsc-1.bin")});
    for (const char* name : {"jsc_body-1.bin", "jsc_body-2.bin", "jsc_body-3.bin"}) {
        std::vector<unsigned char> forged(good.begin(), good.begin() + body);
        const std::vector<unsigned char> damagedBody = fixture(name);
        ASSERT_FALSE(damagedBody.empty()) << name;
        forged.insert(forged.end(), damagedBody.begin(), damagedBody.end());
        for (int i = 0; i < 8; ++i)
            forged[8 + size_t(i)] = static_cast<unsigned char>(uint64_t(damagedBody.size()) >> (8 * i));
        cases.push_back({name, forged});
    }

    for (const Case& c : cases) {
        writeBytes("good.jsc", c.bytes);
        writeFile("good.js", std::string("'source:") + c.name + "'");
        startHost();
        std::string value;
        std::string out = captureLog([&] { value = evalToString("require('good.js')"); });
        EXPECT_EQ(value, std::string("source:") + c.name);
        EXPECT_NE(out.find("good.jsc: not a compiled script of this engine build; using the source"), std::string::npos)
            << c.name << ": " << out;
        core()->cleanup();
        core()->resetRegistrations();
    }
    // An empty compiled file counts as absent.
    writeBytes("good.jsc", {});
    startHost();
    EXPECT_EQ(evalToString("require('good.js')"), std::string("source:") + cases.back().name);
}

TEST_F(CompiledScript, ContainerChecks) {
    const unsigned char body[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<unsigned char> wrapped = ScriptBytecode::wrap(body, sizeof body);
    ASSERT_EQ(wrapped.size(), ScriptBytecode::kHeaderSize + sizeof body);
    const unsigned char* out = nullptr;
    size_t size = 0;
    ASSERT_TRUE(ScriptBytecode::unwrap(wrapped.data(), wrapped.size(), &out, &size));
    EXPECT_EQ(size, sizeof body);
    EXPECT_EQ(std::vector<unsigned char>(out, out + size), std::vector<unsigned char>(body, body + sizeof body));
    EXPECT_FALSE(ScriptBytecode::unwrap(nullptr, 0, &out, &size));
    EXPECT_FALSE(ScriptBytecode::unwrap(wrapped.data(), ScriptBytecode::kHeaderSize - 1, &out, &size));
    std::vector<unsigned char> empty = ScriptBytecode::wrap(nullptr, 0);
    EXPECT_FALSE(ScriptBytecode::unwrap(empty.data(), empty.size(), &out, &size));
    // A known SHA-256 value: "abc" split between the build id and the body.
    const unsigned char bc[] = {'b', 'c'};
    unsigned char hash[ScriptBytecode::kDigestSize];
    ASSERT_TRUE(ScriptBytecode::digest("a", bc, sizeof bc, hash));
    const unsigned char abc[ScriptBytecode::kDigestSize] = {
        0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
        0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(std::vector<unsigned char>(hash, hash + sizeof hash), std::vector<unsigned char>(abc, abc + sizeof abc));
}

// Bytes changed behind a recomputed digest of the old form get nowhere: the digest is SHA-256 over the
// engine build id and the body, and the old container version is refused.
TEST_F(CompiledScript, OnlyContainersOfThisBuildAndFormatLoad) {
    const unsigned char body[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<unsigned char> wrapped = ScriptBytecode::wrap(body, sizeof body);
    const unsigned char* out = nullptr;
    size_t size = 0;
    ASSERT_TRUE(ScriptBytecode::unwrap(wrapped.data(), wrapped.size(), &out, &size));
    // A digest over the body alone (no build id) does not pass.
    std::vector<unsigned char> bodyOnly = wrapped;
    ASSERT_TRUE(ScriptBytecode::digest("", body, sizeof body, bodyOnly.data() + 16));
    EXPECT_FALSE(ScriptBytecode::unwrap(bodyOnly.data(), bodyOnly.size(), &out, &size));
    // Neither does a digest for another build.
    std::vector<unsigned char> otherBuild = wrapped;
    ASSERT_TRUE(ScriptBytecode::digest("another build", body, sizeof body, otherBuild.data() + 16));
    EXPECT_FALSE(ScriptBytecode::unwrap(otherBuild.data(), otherBuild.size(), &out, &size));
    // The first format: version 1, a 24-byte header with an FNV-1a 64 digest of the body.
    std::vector<unsigned char> first = {'T', 'J', 'S', 'C', 1, 0, 0, 0, sizeof body, 0, 0, 0, 0, 0, 0, 0};
    uint64_t fnv = 0xcbf29ce484222325ULL;
    for (unsigned char byte : body) fnv = (fnv ^ byte) * 0x100000001b3ULL;
    for (int i = 0; i < 8; ++i) first.push_back(static_cast<unsigned char>(fnv >> (8 * i)));
    first.insert(first.end(), body, body + sizeof body);
    EXPECT_FALSE(ScriptBytecode::unwrap(first.data(), first.size(), &out, &size));

    writeBytes("old.jsc", first);
    writeFile("old.js", "'source'");
    startHost();
    std::string value;
    std::string log = captureLog([&] { value = evalToString("require('old.js')"); });
    EXPECT_EQ(value, "source");
    EXPECT_NE(log.find("old.jsc: not a compiled script of this engine build; using the source"), std::string::npos)
        << log;
}

} // namespace
