// Sizes and counts that scripts hand the engine are bounded before they reach an allocation or a loop: games
// in the player that ask for too much get a refusal (false, null, a log line) and play on to their last line.
#include <gtest/gtest.h>

#include <string>

#include "kit/PlayerRun.h"

namespace {

struct Case {
    const char* name;
    const char* mainJs;
    std::vector<std::string> expected; // lines of the output, in any order
};

void playAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string game = testkit::makeGameFolder(std::string("script-bounds-") + c.name,
                                                         {{"main.js", std::string(c.mainJs) + "\nlog('last line');\n"}});
        testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 2 --size 32x48", 120);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_TRUE(run.contains("\nlast line\n")) << c.name << "\n" << run.output;
        for (const std::string& line : c.expected)
            EXPECT_TRUE(run.contains(line + "\n")) << c.name << ": no line \"" << line << "\"\n" << run.output;
    }
}

// The name pattern of enumerateChildren goes to a recursive regular-expression compiler and matcher: a
// 100,000-character pattern or name ran them out of stack.
TEST(ScriptBounds, NamePatternsAndNamesPastTheLongestAreRefusedBeforeTheyAreCompiledOrMatched) {
    playAll({
        {"long pattern",
         "var n = new zq.Node(), c = new zq.Node(); c.setName('a'); n.addChild(c); var seen = 0;\n"
         "n.enumerateChildren('a'.repeat(100000), function () { seen++; return false; });\n"
         "n.enumerateChildren('//' + 'a'.repeat(1025), function () { seen++; return false; });\n"
         "log('long patterns matched ' + seen);\n"
         "n.enumerateChildren('a'.repeat(1) + '{1,1}', function () { seen++; return false; });\n"
         "log('short pattern matched ' + seen);",
         {"NamePattern: a pattern of 100000 characters is refused (at most 1024)",
          "NamePattern: a pattern of 1025 characters is refused (at most 1024)", "long patterns matched 0",
          "short pattern matched 1"}},
        {"long name",
         "var n = new zq.Node(), c = new zq.Node(), d = new zq.Node(); n.addChild(c); n.addChild(d);\n"
         "c.setName('x'.repeat(100000)); d.setName('x'.repeat(1024)); var seen = [];\n"
         "n.enumerateChildren('.*', function (m) { seen.push(m.getName().length); return false; });\n"
         "log('matched names of ' + seen.join());",
         {"matched names of 1024"}},
    });
}

// Particle counts: NaN is no number, negatives, infinities and counts past the cap are refused before the
// 26 arrays and the quads are allocated (2^31 particles asked for 206 GB; Infinity ran for minutes).
TEST(ScriptBounds, ParticleCountsPastTheCapAreRefused) {
    playAll({
        {"particle data",
         "var p = new zq.ParticleData(), r = [];\n"
         "[1, 100000, 100001, 2147483648, Infinity, -1, -Infinity, 4].forEach(function (n) {\n"
         "  r.push(n + ':' + p.init(n) + ':' + p.getMaxCount()); });\n"
         "try { p.init(NaN); r.push('NaN accepted'); } catch (e) { r.push('NaN: ' + e.message); }\n"
         "log(r.join(' '));",
         {"1:true:1 100000:true:100000 100001:false:100000 2147483648:false:100000 Infinity:false:100000 "
          "-1:false:100000 -Infinity:false:100000 4:true:4 NaN: js_talvik2dx_ParticleData_init : Error "
          "processing arguments",
          "ParticleData: 2147483647 particles refused (from 0 to 100000)"}},
        {"particle systems",
         "log('made ' + zq.ParticleFire.createWithTotalParticles(2147483648) + ' ' +\n"
         "    zq.ParticleSystemQuad.createWithTotalParticles(Infinity) + ' ' +\n"
         "    zq.ParticleSystem.createWithTotalParticles(-5));\n"
         "var s = zq.ParticleSystemQuad.createWithTotalParticles(10);\n"
         "s.setTotalParticles(1e9); var a = s.getTotalParticles(); s.setTotalParticles(20);\n"
         "log('totals ' + a + ' ' + s.getTotalParticles());",
         {"made null null null", "ParticleSystem: 2147483647 particles refused (from 0 to 100000)",
          "ParticleSystemQuad: 1000000000 particles refused (at most 100000)", "totals 10 20"}},
    });
}

} // namespace
