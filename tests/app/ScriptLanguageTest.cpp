// The language in the player: the engine's standard globals do what the language says, values of the
// language's own kinds given to bindings are script errors, and Math.random repeats under --seed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/PlayerRun.h"

namespace {

struct Row {
    const char* name;
    const char* expression; // its value is logged as "lang: NAME = VALUE"; a throw as "lang: NAME threw MESSAGE"
    const char* expected;
};

// Every row in one game, each in its own try; the last line comes from a later frame, so the game still plays.
testkit::PlayerRun playRows(const std::string& name, const std::vector<Row>& rows, const std::string& later = "") {
    std::string mainJs = "function row(name, f) {\n"
                         "  try { log('lang: ' + name + ' = ' + String(f())); }\n"
                         "  catch (e) { log('lang: ' + name + ' threw ' + (e && e.message)); }\n"
                         "}\n";
    for (const Row& r : rows)
        mainJs += "row('" + std::string(r.name) + "', function () { return " + r.expression + "; });\n";
    mainJs += later;
    mainJs += "zq.Director.getInstance().getScheduler().schedule(function () { log('last line'); }, {}, 0, 0, 0.05,"
              " false, 'last line');\n";
    const std::string game = testkit::makeGameFolder("script-language-" + name,
                                                     {{"main.js", mainJs}, {"other.js", "var otherRan = true;"}});
    return testkit::runPlayer(TALVIK_PLAYER, game, "--frames 6 --size 32x32", 120);
}

void expectRows(const testkit::PlayerRun& run, const std::vector<Row>& rows) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.contains("\nlast line\n")) << run.output;
    for (const Row& r : rows)
        EXPECT_TRUE(run.contains("lang: " + std::string(r.name) + " " + r.expected + "\n"))
            << r.name << ": wants \"" << r.expected << "\"\n"
            << testkit::linesWithPrefix(run.output, "lang: " + std::string(r.name) + " ");
}

// A tiny module exporting add(i32, i32): the header, a type, a function, its export and its code.
const char* const kWasmAdd = "new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 7, 1, 96, 2, 127, 127, 1, 127, 3, 2, 1,"
                             " 0, 7, 7, 1, 3, 97, 100, 100, 0, 0, 10, 9, 1, 7, 0, 32, 0, 32, 1, 106, 11])";

TEST(ScriptLanguage, StandardGlobalsDoWhatTheLanguageSays) {
    const std::string wasm = std::string("new WebAssembly.Instance(new WebAssembly.Module(") + kWasmAdd +
                             ")).exports.add(2, 40)";
    const std::vector<Row> rows = {
        {"Proxy", "new Proxy({}, {get: function (t, k) { return k + '!'; }}).hi", "= hi!"},
        {"revoked Proxy", "(function () { var r = Proxy.revocable({}, {}); r.revoke(); return r.proxy.x; })()",
         "threw illegal operation attempted on a revoked proxy"},
        {"Reflect", "Reflect.ownKeys({a: 1, [Symbol.iterator]: 2}).length + ',' + Reflect.has({b: 1}, 'b')",
         "= 2,true"},
        {"Symbol", "typeof Symbol.asyncIterator + ',' + Symbol('s').description + ',' + Symbol.for('k').toString()",
         "= symbol,s,Symbol(k)"},
        {"generator", "[...(function* () { var x = yield 1; yield* [2, 3]; })()].join()", "= 1,2,3"},
        {"generator return", "(function () { var g = (function* () { try { yield 1; } finally { return 'f'; } })();"
                             " g.next(); return g.return(5).value; })()",
         "= f"},
        {"typed arrays", "new Float32Array([1.5, 2]).map(function (x) { return x * 2; }).join() + ','"
                         " + new DataView(new Uint8Array([1, 2]).buffer).getUint16(0)",
         "= 3,4,258"},
        {"BigInt", "(2n ** 64n).toString() + ',' + BigInt64Array.of(-1n)[0] + ',' + typeof 1n", "= 18446744073709551616,-1,bigint"},
        {"BigInt mixed", "1n + 1", "threw can't convert BigInt to number"},
        {"Intl", "new Intl.NumberFormat('en-US').format(1234.5) + ',' + ['b', 'a'].sort(new Intl.Collator('en').compare)",
         "= 1,234.5,a,b"},
        {"WebAssembly", wasm.c_str(), "= 42"},
        // Left out on purpose (the README says why): shared memory and its atomics without threads, and weak
        // references whose clearing needs the host's clean-up jobs.
        {"SharedArrayBuffer", "typeof SharedArrayBuffer + ',' + typeof Atomics", "= undefined,undefined"},
        {"WeakRef", "typeof WeakRef + ',' + typeof FinalizationRegistry", "= undefined,undefined"},
        {"import", "typeof import('other.js').then", "= function"},
    };
    // import()'s promise is rejected with a reason that says how scripts load, and the file never runs.
    const testkit::PlayerRun run =
        playRows("globals", rows,
                 "import('other.js').then(function () { log('lang: import resolved'); },\n"
                 "    function (e) { log('lang: import rejected: ' + e.message + ', ' + typeof otherRan); });\n");
    expectRows(run, rows);
    EXPECT_TRUE(run.contains("lang: import rejected: import() is not supported: scripts are classic scripts, loaded"
                             " with require(path), undefined\n"))
        << run.output;
}

// Values of the language's own kinds where a binding wants a number, a string, a native object, a function or
// its `this`: each is a script error the caller can catch, never a crash (but a callable proxy, a function).
TEST(ScriptLanguage, BindingsRefuseTheLanguagesOwnKindsOfValues) {
    struct Value {
        const char* name;
        const char* text;
    };
    const Value values[] = {
        {"generator", "(function* () { yield 1; })()"},
        {"proxy", "new Proxy({}, {})"},
        {"revoked", "(function () { var r = Proxy.revocable({}, {}); r.revoke(); return r.proxy; })()"},
        {"function proxy", "new Proxy(function () {}, {})"},
        {"symbol", "Symbol('s')"},
        {"bigint", "10n"},
    };
    struct Site {
        const char* name;
        const char* call; // V is the value
    };
    const Site sites[] = {
        {"number", "new zq.Node().setRotation(V)"},
        {"integer", "new zq.Node().setTag(V)"},
        {"string", "new zq.Node().setName(V)"},
        {"file", "zq.Sprite.create(V)"},
        {"point", "new zq.Node().setPosition(V)"},
        {"native", "new zq.Node().addChild(V)"},
        {"action", "new zq.Node().runAction(V)"},
        {"function", "zq.Director.getInstance().getScheduler().schedule(V, {}, 0, 0, 0, false, 'key')"},
        {"this", "zq.Node.prototype.getName.call(V)"},
    };
    std::vector<Row> rows;
    std::vector<std::string> names, expressions;
    names.reserve(std::size(values) * std::size(sites));
    expressions.reserve(names.capacity());
    for (const Value& v : values)
        for (const Site& s : sites) {
            names.push_back(std::string(v.name) + " as " + s.name);
            std::string call = s.call;
            call.replace(call.find('V'), 1, std::string("(") + v.text + ")");
            expressions.push_back("(" + call + ", 'no error')");
        }
    // What the language can call is a function to the bindings: a callable proxy is taken where a function goes.
    for (size_t i = 0; i < names.size(); ++i)
        rows.push_back({names[i].c_str(), expressions[i].c_str(),
                        names[i] == "function proxy as function" ? "= no error" : "threw"});
    const testkit::PlayerRun run = playRows("bindings", rows);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.contains("\nlast line\n")) << run.output;
    for (const Row& r : rows)
        EXPECT_TRUE(run.contains("lang: " + std::string(r.name) + " " + r.expected))
            << r.name << ": wants \"" << r.expected << "\"\n"
            << testkit::linesWithPrefix(run.output, "lang: " + std::string(r.name) + " ");
}

// Math.random under --seed: one seed, one sequence, run after run; another seed, another; no seed, a new one
// each run. Every value is in [0, 1).
TEST(ScriptLanguage, MathRandomRepeatsUnderASeed) {
    const std::string game = testkit::makeGameFolder(
        "script-language-random",
        {{"main.js", "var v = []; for (var i = 0; i < 8; i++) v.push(Math.random());\n"
                     "log('random: ' + v.join(' '));\n"
                     "log('random: in range ' + v.every(function (x) { return x >= 0 && x < 1; }));\n"}});
    auto draws = [&](const std::string& arguments) {
        const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 1 --size 16x16 " + arguments, 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string lines = testkit::linesWithPrefix(run.output, "random: ");
        EXPECT_NE(lines.find("random: in range true\n"), std::string::npos) << arguments << ": " << lines;
        return lines;
    };
    const std::string five = draws("--seed 5");
    EXPECT_EQ(draws("--seed 5"), five);
    EXPECT_NE(draws("--seed 6"), five);
    EXPECT_NE(draws(""), draws(""));
}

} // namespace
