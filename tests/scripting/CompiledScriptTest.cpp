// ".jsc" files: the compile tool, the checked container and the fall-back to the source.
#include "ScriptTestFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "device/FileUtils.h"
#include "device/linux/FileUtilsApple.h"
#include "kit/PlayerRun.h"
#include "scripting/js-bindings/manual/host/JSEngineSetup.h"
#include "scripting/js-bindings/manual/host/ScriptBytecode.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

using Bytes = std::vector<unsigned char>;

void putLittleEndian(Bytes& bytes, size_t offset, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[offset + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A deflated container made by hand around any stored bytes, its digest right for this build.
Bytes deflatedContainer(const Bytes& stored, uint64_t inflatedSize) {
    Bytes out(ScriptBytecode::kHeaderSize);
    std::memcpy(out.data(), "TJSC", 4);
    putLittleEndian(out, 4, ScriptBytecode::kFormatVersion, 4);
    putLittleEndian(out, 8, stored.size(), 8);
    putLittleEndian(out, 16, inflatedSize, 8);
    EXPECT_TRUE(ScriptBytecode::digest(JSEngineSetup::buildIdText(), stored.data(), stored.size(), out.data() + 24));
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

// Raw deflate of the bytes; Z_FULL_FLUSH leaves the stream byte-aligned and with no history, so such a
// piece can be repeated and followed by a final one.
Bytes rawDeflate(const Bytes& bytes, int flush) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 16);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes patterned(size_t size, uint32_t seed) {
    Bytes out(size);
    for (unsigned char& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return out;
}

bool opens(const Bytes& container, Bytes* encoding = nullptr) {
    ScriptBytecode::Encoding opened;
    if (!ScriptBytecode::open(container.data(), container.size(), opened)) return false;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(opened.data()) % 8, 0u);
    if (encoding) encoding->assign(opened.data(), opened.data() + opened.size());
    return true;
}

class CompiledScript : public ScriptTest {
protected:
    // Runs talvik-jsc with the scratch folder as its root; returns its exit status.
    int runTool(const std::string& arguments) {
        std::string command = std::string(TALVIK_JSC_TOOL) + " -r '" + _root + "' " + arguments + " > /dev/null 2>&1";
        return std::system(command.c_str());
    }

    Bytes readBytes(const std::string& relative) {
        std::ifstream in(path(relative), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void writeBytes(const std::string& relative, const Bytes& bytes) {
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

// A bad command line names what is wrong before the usage, and compiles nothing.
TEST_F(CompiledScript, ToolNamesTheBadArgument) {
    writeFile("src/game.js", "1");
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"-x src", "talvik-jsc: no such option: '-x'\nusage: talvik-jsc"},
        {"src -o", "talvik-jsc: -o wants a folder\nusage: talvik-jsc"},
        {"", "talvik-jsc: no path to compile given\nusage: talvik-jsc"},
    };
    for (const Case& c : cases) {
        const testkit::PlayerRun run =
            testkit::runCommand(std::string(TALVIK_JSC_TOOL) + " -r '" + _root + "' " + c.arguments + " 2>&1");
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(readBytes("src/game.jsc").empty()) << c.arguments;
    }
}

// "-r game game" as the Makefile and the README write it: a path from the working folder into the root names the
// same scripts as the path from the root.
TEST_F(CompiledScript, ToolTakesPathsFromTheWorkingFolderInsideTheRoot) {
    writeFile("src/game.js", "'compiled from ' + 'a working-folder path'");
    const std::string fromHere = std::filesystem::relative(path("src")).string();
    ASSERT_FALSE(fromHere.empty());
    ASSERT_NE(fromHere[0], '/');
    ASSERT_EQ(runTool("'" + fromHere + "'"), 0);
    ASSERT_FALSE(readBytes("src/game.jsc").empty());
    writeFile("src/game.js", "'source'");
    startHost();
    EXPECT_EQ(evalToString("require('src/game.js')"), "compiled from a working-folder path");
}

// A hot update puts its folder before the game's: a source it delivers runs instead of the compiled script the
// game shipped under that name, and the order of the folders, not the file's kind, decides.
TEST_F(CompiledScript, ASourceInAnEarlierSearchPathWinsOverACompiledScript) {
    writeFile("ship/src/level.js", "'compiled'");
    ASSERT_EQ(runTool("ship/src"), 0);
    writeFile("ship/src/level.js", "'shipped source'");
    writeFile("update/src/level.js", "'updated source'");
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    struct Restore {
        FileUtils* files;
        std::vector<std::string> paths;
        ~Restore() { files->setSearchPaths(paths); }
    } restore{files, saved};
    startHost();
    files->setSearchPaths({path("update"), path("ship")});
    EXPECT_EQ(evalToString("require('src/level.js')"), "updated source");
    files->setSearchPaths({path("ship"), path("update")});
    EXPECT_EQ(evalToString("require('src/level.js')"), "compiled");
    // The update removed again: the shipped compiled form.
    removeFile("update/src/level.js");
    files->setSearchPaths({path("update"), path("ship")});
    EXPECT_EQ(evalToString("require('src/level.js')"), "compiled");
}

// By default the inner functions are compiled into the file (a bigger encoding); with -l they are left
// to their first call. Both forms are deflated containers and run alike; -c names the default.
TEST_F(CompiledScript, CompiledFunctionsRunLikeLazyOnes) {
    const std::string game = "function outer(n) { function inner(k) { return k * 2 + 1; } return inner(n) + ':' +"
                             " [1, 2].map(function (x) { return x * n; }).join(); }\nouter(3)";
    const char* forms[] = {"game.js", "-l game.js", "-c game.js"};
    Bytes files[3], encodings[3];
    for (int form = 0; form < 3; ++form) {
        writeFile("game.js", game);
        ASSERT_EQ(runTool(forms[form]), 0);
        files[form] = readBytes("game.jsc");
        ASSERT_GT(files[form].size(), ScriptBytecode::kHeaderSize) << forms[form];
        EXPECT_EQ(files[form][4], ScriptBytecode::kFormatVersion) << forms[form];
        EXPECT_TRUE(opens(files[form], &encodings[form])) << forms[form];
        writeFile("game.js", "'source'");
        startHost();
        EXPECT_EQ(evalToString("require('game.js')"), "7:3,6") << forms[form];
        EXPECT_EQ(evalToString("outer(5)"), "11:5,10") << forms[form];
        core()->cleanup();
        core()->resetRegistrations();
    }
    EXPECT_GT(encodings[0].size(), encodings[1].size());
    EXPECT_EQ(files[2], files[0]);
}

// The file back-end over the scratch folder, counting the look-ups of each name.
class CountingFiles : public FileUtilsApple {
public:
    static CountingFiles* install(const std::string& root) {
        auto* files = new CountingFiles();
        files->init();
        files->setBundlePath(root);
        FileUtils::setDelegate(files);
        return files;
    }
    std::string fullPathForFilename(const std::string& filename) override {
        ++lookups[filename];
        return FileUtilsApple::fullPathForFilename(filename);
    }
    std::map<std::string, int> lookups;
};

// A run or a require resolves each of its script's names once, compiled form and source, first run or cached,
// a compiled form that does not decode included (its source runs); the compiled form's miss is the costly one
// (every search path is tried again each time).
TEST_F(CompiledScript, EachRunResolvesItsFileOnce) {
    writeFile("plain.js", "var plainRuns = (typeof plainRuns === 'number' ? plainRuns : 0) + 1; plainRuns");
    writeFile("tool/made.js", "'made'");
    ASSERT_EQ(runTool("tool"), 0);
    writeFile("bad/damaged.js", "'from the source'");
    writeFile("bad/damaged.jsc", "TJSC not a container");
    CountingFiles* files = CountingFiles::install(_root);
    struct Restore {
        ~Restore() { FileUtils::setDelegate(nullptr); }
    } restore;
    startHost();
    struct Case {
        const char* script;
        const char* expected;
        const char* name;
    };
    const Case cases[] = {
        {"require('plain.js')", "1", "plain"},
        {"require('plain.js')", "2", "plain"},
        {"require('tool/made.js')", "made", "tool/made"},
        {"require('tool/made.js')", "made", "tool/made"},
        {"require('bad/damaged.js')", "from the source", "bad/damaged"},
        {"require('bad/damaged.js')", "from the source", "bad/damaged"},
    };
    for (const Case& row : cases) {
        files->lookups.clear();
        EXPECT_EQ(evalToString(row.script), row.expected) << row.script;
        EXPECT_EQ(files->lookups[std::string(row.name) + ".jsc"], 1) << row.script;
        EXPECT_EQ(files->lookups[std::string(row.name) + ".js"], 1) << row.script;
    }
    files->lookups.clear();
    EXPECT_TRUE(core()->runScript("plain.js"));
    EXPECT_EQ(files->lookups["plain.jsc"], 1);
    EXPECT_EQ(files->lookups["plain.js"], 1);
    EXPECT_EQ(evalToInt("plainRuns"), 3);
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
    const Bytes good = readBytes("good.jsc");
    ASSERT_GT(good.size(), ScriptBytecode::kHeaderSize + 16);
    const size_t body = ScriptBytecode::kHeaderSize;
    Bytes encoding;
    ASSERT_TRUE(opens(good, &encoding));
    const Bytes stored = ScriptBytecode::wrapStored(encoding.data(), encoding.size());
    const size_t storedBody = ScriptBytecode::kStoredHeaderSize;

    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto damaged = [&](const char* name, const Bytes& from, size_t offset, unsigned char xorMask) {
        Bytes bytes = from;
        bytes[offset] ^= xorMask;
        cases.push_back({name, bytes});
    };
    auto field = [&](const char* name, size_t offset, uint64_t value) {
        Bytes bytes = good;
        putLittleEndian(bytes, offset, value, 8);
        cases.push_back({name, bytes});
    };
    const uint64_t inflated = encoding.size();
    damaged("magic", good, 0, 0x20);
    damaged("version 2", good, 4, 0x01);
    damaged("version 4", good, 4, 0x07);
    damaged("stored length", good, 8, 0x01);
    field("inflated length one more", 16, inflated + 1);
    field("inflated length one less", 16, inflated - 1);
    field("inflated length zero", 16, 0);
    field("inflated length over the cap", 16, ScriptBytecode::kMaxInflatedSize + 1);
    field("inflated length far over the cap", 16, ~uint64_t(0));
    damaged("digest", good, 24, 0x80);
    damaged("last digest byte", good, body - 1, 0x01);
    damaged("first stored byte", good, body, 0xFF);
    damaged("middle stored byte", good, body + (good.size() - body) / 2, 0x01);
    damaged("last stored byte", good, good.size() - 1, 0x40);
    cases.push_back({"truncated", Bytes(good.begin(), good.end() - 7)});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + body)});
    cases.push_back({"shorter than a header", Bytes(good.begin(), good.begin() + ScriptBytecode::kStoredHeaderSize)});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"trailing byte", longer});
    cases.push_back({"plain text", Bytes({'n', 'o', 'p', 'e'})});
    // The stored form's checks still hold.
    damaged("stored form: version 3", stored, 4, 0x01);
    damaged("stored form: digest", stored, 16, 0x80);
    damaged("stored form: middle body byte", stored, storedBody + (stored.size() - storedBody) / 2, 0x01);
    cases.push_back({"stored form: truncated", Bytes(stored.begin(), stored.end() - 1)});
    // Valid containers around a body from another library build.
    Bytes foreign = encoding;
    foreign[5] ^= 0x10; // inside the build-id text the stencil starts with
    cases.push_back({"other build", ScriptBytecode::wrap(foreign.data(), foreign.size())});
    cases.push_back({"other build, stored", ScriptBytecode::wrapStored(foreign.data(), foreign.size())});
    // Found by fuzzing: a forged container, and damaged bodies that crashed or stalled the decoder, each
    // behind this build's stored-form header (digest unchanged, length set to the body's).
    auto fixture = [](const std::string& name) {
        std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/jsc/" + name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    cases.push_back({"forged container", fixture("jsc-1.bin")});
    for (const char* name : {"jsc_body-1.bin", "jsc_body-2.bin", "jsc_body-3.bin"}) {
        Bytes forged(stored.begin(), stored.begin() + storedBody);
        const Bytes damagedBody = fixture(name);
        ASSERT_FALSE(damagedBody.empty()) << name;
        forged.insert(forged.end(), damagedBody.begin(), damagedBody.end());
        putLittleEndian(forged, 8, damagedBody.size(), 8);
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

// Games shipped with the stored form (version 2) keep loading it.
TEST_F(CompiledScript, StoredContainersStillLoad) {
    writeFile("old.js", "function older(n) { return 'stored:' + n; }\nolder(1)");
    ASSERT_EQ(runTool("old.js"), 0);
    Bytes encoding;
    ASSERT_TRUE(opens(readBytes("old.jsc"), &encoding));
    const Bytes stored = ScriptBytecode::wrapStored(encoding.data(), encoding.size());
    ASSERT_EQ(stored.size(), ScriptBytecode::kStoredHeaderSize + encoding.size());
    EXPECT_EQ(stored[4], ScriptBytecode::kStoredFormatVersion);
    writeBytes("old.jsc", stored);
    writeFile("old.js", "'source'");
    startHost();
    std::string value;
    std::string log = captureLog([&] { value = evalToString("require('old.js')"); });
    EXPECT_EQ(value, "stored:1");
    EXPECT_EQ(evalToString("older(2)"), "stored:2");
    EXPECT_EQ(log.find("not a compiled script"), std::string::npos) << log;
}

// Deflate streams that pass the digest (re-signed here) but do not inflate to exactly the declared
// length are refused without the decoder seeing them.
TEST_F(CompiledScript, DamagedDeflateStreamsAreRefused) {
    const Bytes plain = patterned(5000, 7);
    const Bytes stream = rawDeflate(plain, Z_FINISH);
    ASSERT_GT(stream.size(), 16u);
    Bytes roundTrip;
    ASSERT_TRUE(opens(deflatedContainer(stream, plain.size()), &roundTrip));
    EXPECT_EQ(roundTrip, plain);

    struct Case {
        const char* name;
        Bytes stored;
        uint64_t inflated;
    };
    Bytes reserved = stream;
    reserved[0] |= 0x06; // block type 3 does not exist
    Bytes trailing = stream;
    trailing.push_back(0);
    Bytes unfinished = rawDeflate(plain, Z_SYNC_FLUSH); // all the bytes, but no final block
    const Case cases[] = {
        {"truncated", Bytes(stream.begin(), stream.end() - 3), plain.size()},
        {"first byte only", Bytes(stream.begin(), stream.begin() + 1), plain.size()},
        {"reserved block type", reserved, plain.size()},
        {"bytes after the end", trailing, plain.size()},
        {"no final block", unfinished, plain.size()},
        {"declared one more", stream, plain.size() + 1},
        {"declared one less", stream, plain.size() - 1},
        {"declared half", stream, plain.size() / 2},
        {"declared zero", stream, 0},
        {"declared past any deflate ratio", stream, stream.size() * 1100},
        {"not deflate at all", patterned(64, 3), 1000},
    };
    startHost();
    JSAutoRealm realm(cx(), global());
    for (const Case& c : cases) {
        const Bytes container = deflatedContainer(c.stored, c.inflated);
        EXPECT_FALSE(opens(container)) << c.name;
        EXPECT_EQ(ScriptBytecode::decode(cx(), container.data(), container.size()), nullptr) << c.name;
        EXPECT_FALSE(JS_IsExceptionPending(cx())) << c.name;
    }
}

// A stream that really inflates past the cap is refused before anything is allocated for it; the same
// pieces to a length under the cap open.
TEST_F(CompiledScript, InflatedLengthIsCapped) {
    const size_t piece = size_t(1) << 20;
    const Bytes chunk = patterned(4096, 11);
    Bytes megabyte;
    while (megabyte.size() < piece) megabyte.insert(megabyte.end(), chunk.begin(), chunk.end());
    const Bytes flushed = rawDeflate(megabyte, Z_FULL_FLUSH);
    const Bytes last = rawDeflate(Bytes{1}, Z_FINISH);
    auto streamOf = [&](size_t pieces) {
        Bytes out;
        for (size_t i = 0; i < pieces; ++i) out.insert(out.end(), flushed.begin(), flushed.end());
        out.insert(out.end(), last.begin(), last.end());
        return out;
    };
    Bytes inflated;
    ASSERT_TRUE(opens(deflatedContainer(streamOf(3), 3 * piece + 1), &inflated));
    ASSERT_EQ(inflated.size(), 3 * piece + 1);
    EXPECT_TRUE(std::equal(megabyte.begin(), megabyte.end(), inflated.begin() + 2 * piece));
    EXPECT_EQ(inflated.back(), 1);

    const size_t overCap = ScriptBytecode::kMaxInflatedSize / piece;
    const Bytes big = streamOf(overCap);
    ASSERT_GT(big.size() * 1032, ScriptBytecode::kMaxInflatedSize); // within deflate's ratio: only the cap refuses
    EXPECT_FALSE(opens(deflatedContainer(big, overCap * piece + 1)));
}

TEST_F(CompiledScript, ContainerChecks) {
    struct Case {
        const char* name;
        Bytes body;
    };
    const Case bodies[] = {
        {"one byte", {42}},
        {"nine bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"repeating", Bytes(70000, 0x5a)},
        {"patterned", patterned(100003, 5)},
    };
    for (const Case& c : bodies) {
        const Bytes deflated = ScriptBytecode::wrap(c.body.data(), c.body.size());
        const Bytes stored = ScriptBytecode::wrapStored(c.body.data(), c.body.size());
        ASSERT_EQ(stored.size(), ScriptBytecode::kStoredHeaderSize + c.body.size()) << c.name;
        ASSERT_GT(deflated.size(), ScriptBytecode::kHeaderSize) << c.name;
        EXPECT_EQ(deflated[4], ScriptBytecode::kFormatVersion) << c.name;
        for (const Bytes* container : {&deflated, &stored}) {
            Bytes out;
            ASSERT_TRUE(opens(*container, &out)) << c.name;
            EXPECT_EQ(out, c.body) << c.name;
            for (size_t cut : {size_t(1), container->size() - ScriptBytecode::kStoredHeaderSize + 1, container->size()})
                EXPECT_FALSE(opens(Bytes(container->begin(), container->end() - cut))) << c.name << " cut " << cut;
        }
    }
    const Bytes repeating(70000, 0x5a);
    EXPECT_LT(ScriptBytecode::wrap(repeating.data(), repeating.size()).size(), 1000u);
    ScriptBytecode::Encoding encoding;
    EXPECT_FALSE(ScriptBytecode::open(nullptr, 0, encoding));
    const Bytes empty = ScriptBytecode::wrapStored(nullptr, 0);
    EXPECT_FALSE(opens(empty));
    EXPECT_TRUE(ScriptBytecode::wrap(nullptr, 0).empty());
    // A known SHA-256 value: "abc" split between the build id and the body.
    const unsigned char bc[] = {'b', 'c'};
    unsigned char hash[ScriptBytecode::kDigestSize];
    ASSERT_TRUE(ScriptBytecode::digest("a", bc, sizeof bc, hash));
    const unsigned char abc[ScriptBytecode::kDigestSize] = {
        0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
        0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(Bytes(hash, hash + sizeof hash), Bytes(abc, abc + sizeof abc));
}

// Bytes changed behind a recomputed digest of the wrong kind get nowhere: the digest is SHA-256 over the
// engine build id and the stored bytes, and the first container version is refused.
TEST_F(CompiledScript, OnlyContainersOfThisBuildAndFormatLoad) {
    const unsigned char body[] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Form {
        const char* name;
        Bytes container;
        size_t digestAt;
    };
    const Form forms[] = {
        {"deflated", ScriptBytecode::wrap(body, sizeof body), 24},
        {"stored", ScriptBytecode::wrapStored(body, sizeof body), 16},
    };
    for (const Form& form : forms) {
        ASSERT_TRUE(opens(form.container)) << form.name;
        const size_t start = form.digestAt + ScriptBytecode::kDigestSize;
        const Bytes stored(form.container.begin() + long(start), form.container.end());
        // A digest over the stored bytes alone (no build id) does not pass.
        Bytes bodyOnly = form.container;
        ASSERT_TRUE(ScriptBytecode::digest("", stored.data(), stored.size(), bodyOnly.data() + form.digestAt));
        EXPECT_FALSE(opens(bodyOnly)) << form.name;
        // Neither does a digest for another build.
        Bytes otherBuild = form.container;
        ASSERT_TRUE(
            ScriptBytecode::digest("another build", stored.data(), stored.size(), otherBuild.data() + form.digestAt));
        EXPECT_FALSE(opens(otherBuild)) << form.name;
    }
    // The first format: version 1, a 24-byte header with an FNV-1a 64 digest of the body.
    Bytes first = {'T', 'J', 'S', 'C', 1, 0, 0, 0, sizeof body, 0, 0, 0, 0, 0, 0, 0};
    uint64_t fnv = 0xcbf29ce484222325ULL;
    for (unsigned char byte : body) fnv = (fnv ^ byte) * 0x100000001b3ULL;
    for (int i = 0; i < 8; ++i) first.push_back(static_cast<unsigned char>(fnv >> (8 * i)));
    first.insert(first.end(), body, body + sizeof body);
    EXPECT_FALSE(opens(first));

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
