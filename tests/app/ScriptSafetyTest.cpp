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
         "var taken = 0; [zq.CallFunc.create(function () {}), {}].forEach(function (f) {\n"
         "  try { n.enumerateChildren('a', f); taken++; } catch (e) { log(e.name + ': ' + e.message); } });\n"
         "log('no callback ' + taken);",
         {"NamePattern: a pattern of 100000 characters is refused (at most 1024)",
          "NamePattern: a pattern of 1025 characters is refused (at most 1024)", "long patterns matched 0",
          "short pattern matched 1", "no callback 2"}},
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

// Counts that set the work of a frame: a table's cells (a script call each at every reload), the repetitions
// of an action of no duration (all of them in the first frame), the solver's passes, a draw's vertices with no
// array to bound them. 2^31 of any of these hung the player; past their limits they are refused.
TEST(ScriptSafety, CountsThatSetTheWorkOfAFrameAreRefusedPastTheirLimits) {
    playAll({
        {"table cells",
         "var r = [];\n"
         "[2147483647, Infinity, NaN, -5, 1048577, 3].forEach(function (n) {\n"
         "  var asked = 0, t = zq.TableView.create({ numberOfCellsInTableView: function () { return n; },\n"
         "    cellSizeForTable: function () { asked++; return { width: 50, height: 20 }; },\n"
         "    tableCellAtIndex: function (t, i) { return t.dequeueCell() || new zq.TableViewCell(); } },\n"
         "    { width: 50, height: 100 });\n"
         "  t.reloadData(); t.setContentOffset({ x: 0, y: -5 });\n"
         "  r.push(n + ':' + (asked > 0) + ':' + t.getContainer().getContentSize().height + ':' + "
         "!!t.cellAtIndex(0));\n"
         "});\n"
         "log('tables ' + r.join(' '));",
         {"TableView: 2147483647 cells refused (from 0 to 1048576)",
          "TableView: 1048577 cells refused (from 0 to 1048576)",
          "tables 2147483647:false:0:false Infinity:false:0:false NaN:false:0:false -5:false:0:false "
          "1048577:false:0:false "
          "3:true:60:true"}},
        {"repetitions",
         "var calls = 0, made = [], f = function () { calls++; };\n"
         "[2147483647, 4294967296, Infinity, 65537, -1, 65536, 3].forEach(function (n) {\n"
         "  var a = zq.Repeat.create(zq.CallFunc.create(f), n); made.push(n + ':' + (a ? a.getDuration() >= 0 : a));\n"
         "});\n"
         "try { zq.Repeat.create(zq.CallFunc.create(f), NaN); made.push('NaN accepted'); }\n"
         "catch (e) { made.push('NaN refused'); }\n"
         "var n = new zq.Node(); scene.addChild(n); n.runAction(zq.Repeat.create(zq.CallFunc.create(f), 3));\n"
         "var m = new zq.Node(); scene.addChild(m); var again = new zq.Repeat();\n"
         "log('repeats ' + made.join(' ') + ' init ' + again.initWithAction(zq.CallFunc.create(f), 1e10));\n"
         "S.schedule(function () { log('repeated ' + calls); }, n, 0, 0, 0.03, false, 'k');",
         {"Repeat: 2147483647 repetitions refused (from 0 to 65536)",
          "Repeat: 4294967295 repetitions refused (from 0 to 65536)",
          "Repeat: 65537 repetitions refused (from 0 to 65536)",
          "repeats 2147483647:null 4294967296:null Infinity:null 65537:null -1:true 65536:true 3:true NaN refused "
          "init false",
          "repeated 3"}},
        {"solver passes and hash cells",
         "var space = cp.spaceNew(), r = [];\n"
         "[2147483647, -2147483649, 4294967296, Infinity, -Infinity, NaN, 1001, -1, 0, 1000, 12].forEach(function (n) "
         "{\n"
         "  try { cp.spaceSetIterations(space, n); r.push(n + ':' + cp.spaceGetIterations(space)); }\n"
         "  catch (e) { r.push(n + ':' + e.message); } });\n"
         "log('iterations ' + r.join(' '));\n"
         "r = []; [2147483647, 1048577, 1048576].forEach(function (n) {\n"
         "  try { cp.spaceUseSpatialHash(space, 10, n); r.push(n + ':ok'); } catch (e) { r.push(n + ':' + e.message); "
         "} });\n"
         "log('hash cells ' + r.join(' ')); cp.spaceStep(space, 1 / 60); cp.spaceFree(space);",
         {"iterations 2147483647:Value must be at most 1000 -2147483649:Value must be above 0 "
          "4294967296:Value must be at most 1000 Infinity:Value must be at most 1000 -Infinity:Value must be above 0 "
          "NaN:Error processing arguments 1001:Value must be at most 1000 -1:Value must be above 0 "
          "0:Value must be above 0 1000:1000 12:12",
          "hash cells 2147483647:Cell count out of range 1048577:Cell count out of range 1048576:ok"}},
        {"timer firings",
         "var fast = new zq.Node(), slow = new zq.Node(), calls = 0; scene.addChild(fast); scene.addChild(slow);\n"
         "S.schedule(function () { calls++; }, fast, 1e-10, 4294967294, 0, false, 'fast');\n"
         "S.schedule(function () {\n"
         // At most the firing limit an update (a step below the time's precision fires once and drops the rest).
         "  log('timer fired ' + (calls > 0 && calls <= 8 * 65536 ? 'a bounded number of times' : calls));\n"
         "  S.unscheduleAllForTarget(fast); }, slow, 0, 0, 0.03, false, 'slow');",
         {"timer fired a bounded number of times"}},
        {"draw vertices",
         "var r = [];\n"
         "[2147483648, Infinity, 16777217, NaN, -1, 3].forEach(function (n) {\n"
         "  try { gl.drawArrays(1, 1, n); r.push(n + ':' + gl.getError()); }\n"
         "  catch (e) { r.push(n + ':' + e.message); } });\n"
         "log('draws ' + r.join(' '));",
         {"draws 2147483648:Vertex count past the limit: 2147483647, at most 16777216 "
          "Infinity:Vertex count past the limit: 2147483647, at most 16777216 "
          "16777217:Vertex count past the limit: 16777217, at most 16777216 "
          "NaN:Error processing arguments -1:1281 3:0"}},
    });
}

// Every capacity a script gives a batch node, an atlas or a particle store: 2^31, the bound and one past it. Past
// the bound the class refuses it (false or null, a log line) before anything is reserved, and an init that was
// refused says so: a particle batch node's init took 2^31 children's room (16 GB) after its atlas refused it and
// answered true.
TEST(ScriptSafety, CapacitiesPastTheirBoundsAreRefusedBeforeAnythingIsReserved) {
    playAll({
        {"batch nodes and atlases",
         "var t = zq.RenderTexture.create(4, 4).getSprite().getTexture(), r = [];\n"
         "[2147483648, 262145, 262144].forEach(function (n) {\n"
         "  r.push(n + ':' + [!!zq.ParticleBatchNode.createWithTexture(t, n),\n"
         "    new zq.ParticleBatchNode().initWithTexture(t, n), new zq.ParticleBatchNode().initWithFile('none.png', "
         "n),\n"
         "    new zq.SpriteBatchNode().initWithTexture(t, n), !!zq.SpriteBatchNode.createWithTexture(t, n),\n"
         "    new zq.AtlasNode().initWithTexture(t, 2, 2, n)].join());\n"
         "});\n"
         "log('capacities ' + r.join(' '));",
         {"TextureAtlas: 2147483647 quads refused (from 0 to 262144)",
          "TextureAtlas: 262145 quads refused (from 0 to 262144)",
          "capacities 2147483648:true,false,false,false,false,false 262145:true,false,false,false,false,false "
          "262144:true,true,true,true,true,true"}},
        {"particle stores",
         "var r = [];\n"
         "[2147483648, 100001, 100000].forEach(function (n) {\n"
         "  r.push(n + ':' + [!!zq.ParticleSystem.createWithTotalParticles(n),\n"
         "    new zq.ParticleSystem().initWithTotalParticles(n), new zq.ParticleData().init(n)].join());\n"
         "});\n"
         "log('stores ' + r.join(' '));",
         {"ParticleSystem: 2147483647 particles refused (from 0 to 100000)",
          "ParticleData: 100001 particles refused (from 0 to 100000)",
          "stores 2147483648:false,false,false 100001:false,false,false 100000:true,true,true"}},
    });
}

// A character-map text of more letters than an atlas holds: the atlas refused the room and the label wrote
// the quads anyway, past the atlas (a heap overflow); a sprite batch that could not grow counted its quads twice.
TEST(ScriptSafety, CharacterMapTextsPastTheAtlasLimitAreNeverWrittenPastIt) {
    playAll({
        {"label atlas",
         "var t = zq.RenderTexture.create(8, 8).getSprite().getTexture();\n"
         "var l = new zq.LabelAtlas(); l.initWithString('123', t, 2, 2, 48); scene.addChild(l);\n"
         "var r = [];\n"
         "[262145, 1 << 20, 262144, 7].forEach(function (n) {\n"
         "  l.setString('0'.repeat(n)); l.setColor({ r: 9, g: 9, b: 9 }); r.push(n + ':' + l.getString().length); });\n"
         "log('label atlas ' + r.join(' '));",
         {"TextureAtlas: 262145 quads refused (from 0 to 262144)",
          "TextureAtlas: 1048576 quads refused (from 0 to 262144)",
          "label atlas 262145:3 1048576:3 262144:262144 7:7"}},
        {"character-map labels",
         "var png = '" TALVIK_FIXTURES_DIR "/editor/face.png';\n"
         "var a = zqui.TextAtlas.create('0', png, 2, 2, '0'); scene.addChild(a);\n"
         "a.setString('0'.repeat(262145)); a.setColor({ r: 1, g: 2, b: 3 });\n"
         "var l = zq.Label.createWithCharMap(png, 2, 2, 48); scene.addChild(l);\n"
         "l.setString('0'.repeat(300000)); l.setColor({ r: 1, g: 2, b: 3 }); l.setOpacity(7);\n"
         "l.setString('0'.repeat((1 << 20) + 1));\n"
         "log('char map labels ' + a.getString().length + ' ' + l.getString().length);",
         {"Label: 1 letters past the 262144 quads of an atlas not drawn",
          "Label: 37856 letters past the 262144 quads of an atlas not drawn",
          "Label: 1048577 bytes of text refused (from 0 to 1048576)", "char map labels 262145 300000"}},
    });
}

// Array lengths and sizes that other modules took as they came: a plain array of 2^32 - 1 holes had the gl
// vector forms allocate 16 GB and the studio and 3D physics lists walk four billion elements; a render texture
// allocated its cleared pixels (8 GB at 46341 x 46341) before GL could refuse the size.
TEST(ScriptSafety, ArrayLengthsAndTextureSizesOfEveryModuleAreBoundedBeforeTheyAreAllocated) {
    playAll({
        {"hole arrays",
         "var holes = []; holes.length = 4294967295; var r = [];\n"
         "[function () { gl.uniform1fv(-1, 1, holes); }, function () { gl.uniform4iv(-1, 1, holes); },\n"
         " function () { jsb.Physics3DShape.createConvexHull(holes, 0); },\n"
         " function () { zqs.ContourData.create().vertextList = holes; },\n"
         " function () { zqs.TextureData.create().contourDataList = holes; },\n"
         " function () { zqs.PositionFrame.create().setEasingParams(holes); }].forEach(function (f) {\n"
         "  try { var v = f(); r.push('ran ' + v); } catch (e) { r.push('refused'); } });\n"
         "log('hole arrays ' + r.join());",
         {"Script array: 4294967295 elements refused (from 0 to 1048576)",
          "hole arrays refused,refused,refused,refused,refused,refused"}},
        {"render texture sizes",
         "var r = [];\n"
         "[[46341, 46341], [2147483647, 1], [1, Infinity], [16385, 2], [-1, 5], [16384, 1], [4, 4]].forEach(function "
         "(s) {\n"
         "  r.push(s.join('x') + ':' + !!zq.RenderTexture.create(s[0], s[1])); });\n"
         "log('render textures ' + r.join(' '));",
         {"RenderTexture: 46341 x 46341 at scale 1 is bigger than the supported 16384 x 16384",
          "render textures 46341x46341:false 2147483647x1:false 1xInfinity:false 16385x2:false -1x5:false "
          "16384x1:true 4x4:true"}},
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
