// Games in the player that do what the engine must survive: sizes and counts past their limits get a refusal
// (false, null, a log line), and calls that used to free what the engine still held are harmless. Each game
// plays on to its last line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/PlayerRun.h"

namespace {

struct Case {
    const char* name;
    const char* mainJs;
    std::vector<std::string> expected; // lines of the output, in any order
};

// One game per test: every case in a function of its own, sharing the director D, its scheduler S and a running
// scene. The last line comes from a later frame: the game must still be playing then.
void playAll(const std::vector<Case>& cases) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string mainJs = "var D = zq.Director.getInstance(), S = D.getScheduler(), scene = new zq.Scene();\n"
                         "D.runWithScene(scene);\n";
    for (const Case& c : cases) mainJs += "(function () {\n" + std::string(c.mainJs) + "\n})();\n";
    mainJs += "S.schedule(function () { log('last line'); }, {}, 0, 0, 0.08, false, 'last line');\n";
    const std::string game =
        testkit::makeGameFolder(std::string("script-safety-") + info->name(), {{"main.js", mainJs}});
    testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 8 --size 32x48", 120);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.contains("\nlast line\n")) << run.output;
    for (const Case& c : cases)
        for (const std::string& line : c.expected)
            EXPECT_TRUE(run.contains(line + "\n")) << c.name << ": no line \"" << line << "\"\n" << run.output;
}

// The name pattern of enumerateChildren goes to a recursive regular-expression compiler and matcher: a
// 100,000-character pattern or name ran them out of stack.
TEST(ScriptSafety, NamePatternsAndNamesPastTheLongestAreRefusedBeforeTheyAreCompiledOrMatched) {
    playAll({
        {"long pattern",
         "var n = new zq.Node(), c = new zq.Node(); c.setName('a'); n.addChild(c); var seen = 0;\n"
         "n.enumerateChildren('a'.repeat(100000), function () { seen++; return false; });\n"
         "n.enumerateChildren('//' + 'a'.repeat(1025), function () { seen++; return false; });\n"
         "log('long patterns matched ' + seen);\n"
         "n.enumerateChildren('a'.repeat(1) + '{1,1}', function () { seen++; return false; });\n"
         "log('short pattern matched ' + seen);\n"
         "n.enumerateChildren('a', zq.CallFunc.create(function () {})); n.enumerateChildren('a', {});\n"
         "log('no callback');",
         {"NamePattern: a pattern of 100000 characters is refused (at most 1024)",
          "NamePattern: a pattern of 1025 characters is refused (at most 1024)", "long patterns matched 0",
          "short pattern matched 1", "no callback"}},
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
TEST(ScriptSafety, ParticleCountsPastTheCapAreRefused) {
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
         "    zq.ParticleSystem.createWithTotalParticles(Infinity) + ' ' +\n"
         "    zq.ParticleSun.createWithTotalParticles(-5));\n"
         "var s = zq.ParticleSystem.createWithTotalParticles(10);\n"
         "s.setTotalParticles(1e9); var a = s.getTotalParticles(); s.setTotalParticles(20);\n"
         "log('totals ' + a + ' ' + s.getTotalParticles());",
         {"made null null null", "ParticleSystem: 2147483647 particles refused (from 0 to 100000)",
          "ParticleSystemQuad: 1000000000 particles refused (from 0 to 100000)", "totals 10 20"}},
    });
}

// Other counts a script hands over: curve segments, atlas capacities, array lengths, repeated texts.
TEST(ScriptSafety, SegmentsCapacitiesArrayLengthsAndRepeatedTextsPastTheirLimitsAreRefused) {
    playAll({
        {"draw node segments",
         "var d = zq.DrawNode.create(), c = {r: 1, g: 1, b: 1, a: 1}, o = {x: 0, y: 0}, e = {x: 9, y: 9};\n"
         "d.drawCircle(o, 10, 0, 4294967295, false, c); d.drawQuadBezier(o, e, o, 65537, c);\n"
         "d.drawCubicBezier(o, e, o, e, 100000, c); d.drawSolidCircle(o, 4, 0, 65536, c);\n"
         "d.drawCircle(o, 10, 0, 0, true, c); log('drawn');",
         {"DrawNode: 4294967295 segments refused (from 0 to 65536)",
          "DrawNode: 65537 segments refused (from 0 to 65536)", "DrawNode: 100000 segments refused (from 0 to 65536)",
          "drawn"}},
        {"atlas capacity",
         "var t = zq.RenderTexture.create(4, 4).getSprite().getTexture();\n"
         "var made = [2147483648, 262145, 262144, 29].map(function (n) {\n"
         "  return !!zq.SpriteBatchNode.createWithTexture(t, n); });\n"
         "log('batches ' + made.join());",
         {"TextureAtlas: 2147483647 quads refused (from 0 to 262144)",
          "TextureAtlas: 262145 quads refused (from 0 to 262144)", "batches false,false,true,true"}},
        {"array length",
         "var holes = []; holes.length = 4294967295; var d = zq.DrawNode.create();\n"
         "try { d.drawSolidPoly(holes, 3, {r: 1, g: 0, b: 0, a: 1}); log('drawn'); } catch (e) { log(e.message); }\n"
         "var sparse = []; sparse.length = 1000000; sparse[0] = {x: 1, y: 1};\n"
         "try { d.drawSolidPoly(sparse, 1, {r: 1, g: 0, b: 0, a: 1}); log('drawn'); } catch (e) { log(e.message); }",
         {"Script array: 4294967295 elements refused (from 0 to 1048576)",
          "js_talvik2dx_DrawNode_drawSolidPoly : Error processing arguments"}},
        {"password text",
         "var t = zq.TextFieldTTF.create('name', 'Arial', 12); t.setSecureTextEntry(true);\n"
         "t.setPasswordTextStyle('*'.repeat(1 << 20)); t.setString('ab');\n"
         "t.setPasswordTextStyle('#'); t.setString('abc');\n"
         "log('text ' + t.getString() + ' ' + t.getCharCount());",
         {"TextFieldTTF: 2097152 bytes of password text refused (from 0 to 1048576)", "text abc 3"}},
    });
}

// A script removes what an engine object keeps as its own child, or updates the scheduler from one of the
// scheduler's own callbacks (the player exited in the middle of the game).
TEST(ScriptSafety, InternalChildrenRemovedAndNestedSchedulerUpdatesAreHarmless) {
    playAll({
        {"label internals",
         "var t = zq.LabelTTF.create('ttf', 'Arial', 12), b = zq.LabelBMFont.create();\n"
         "scene.addChild(t); scene.addChild(b); t.removeAllChildren(); b.removeAllChildren();\n"
         "S.schedule(function () {\n"
         "  t.setFlippedY(true); t.setString('again'); b.setString('bm');\n"
         "  log('labels ' + t.getString() + ' ' + b.getString() + ' ' + t.getChildrenCount());\n"
         "}, t, 0, 0, 0.03, false, 'k');",
         {"labels again bm 0"}},
        {"default camera",
         "var s = new zq.Scene(); s.retain(); s.removeChild(s.getDefaultCamera(), true);\n"
         "S.schedule(function () {\n"
         "  D.setProjection(0); D.setProjection(1);\n"
         "  log('camera ' + (s.getDefaultCamera() !== null) + ' ' + s.getChildrenCount()); s.release();\n"
         "}, s, 0, 0, 0.03, false, 'k');",
         {"camera true 0"}},
        {"network methods on other objects",
         "var n = new zq.Node(), r = [];\n"
         "[[WebSocket.prototype.send, ['x']], [WebSocket.prototype.close, []], [XMLHttpRequest.prototype.open,\n"
         "  ['GET', 'http://127.0.0.1:9/']], [XMLHttpRequest.prototype.send, []], [SocketIO.prototype.emit,\n"
         "  ['e', 'x']]].forEach(function (c) {\n"
         "  try { c[0].apply(n, c[1]); r.push('ran'); } catch (e) { r.push('refused'); } });\n"
         "log('network ' + r.join());",
         {"network refused,refused,refused,refused,refused"}},
        {"nested scheduler update",
         "var a = new zq.Node(), b = new zq.Node(), calls = 0; scene.addChild(a); scene.addChild(b);\n"
         "a.update = function () { if (++calls !== 2) return; b.unscheduleUpdate(); S.update(0); };\n"
         "b.update = function () {}; a.scheduleUpdate(); b.scheduleUpdate();\n"
         "S.schedule(function () { if (calls === 1) log('updates ' + calls); }, a, 0, 0, 0, false, 'k');",
         {"Scheduler::update: called from inside its own update; ignored", "updates 1"}},
    });
}

} // namespace
