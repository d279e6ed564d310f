// Every loader a script reaches, given a file that is not there (or a file that names one that is not there),
// logs one line naming that file, "<loader>: cannot load <path>", and returns what it returned before: a game
// maker sees which file is missing instead of a black screen, and a load that nests other loaders (a sprite
// asking the texture cache, a map asking for its tileset's image) still says it once.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/PlayerRun.h"

namespace {

struct MissingFileRow {
    const char* name;
    const char* call;   // a script expression; its value is logged as null, undefined, a number, truth or "object"
    const char* line;   // the one line the call logs ("{game}" stands for the game's folder)
    const char* result; // what the call gives
};

const MissingFileRow kRows[] = {
    {"sprite", "zq.Sprite.create('res/sprite.png')", "Sprite: cannot load res/sprite.png", "null"},
    {"texture", "director.getTextureCache().addImage('res/texture.png')", "TextureCache: cannot load res/texture.png",
     "null"},
    {"texture async", "director.getTextureCache().addImageAsync('res/async.png', function () {})",
     "TextureCache: cannot load res/async.png", "undefined"},
    {"image", "new zq.Image().initWithImageFile('res/image.png')", "Image: cannot load res/image.png", "false"},
    {"material", "zq.Material.createWithFilename('res/look.material')", "Material: cannot load res/look.material",
     "null"},
    {"shader", "zq.GLProgram.createWithFilenames('res/tint.vsh', 'res/tint.fsh')",
     "GLProgram: cannot load res/tint.vsh", "null"},
    {"cube texture",
     "jsb.TextureCube.create('res/px.png', 'res/nx.png', 'res/py.png', 'res/ny.png', 'res/pz.png', 'res/nz.png')",
     "TextureCube: cannot load res/px.png", "null"},
    {"polygon outline", "jsb.AutoPolygon.generatePolygon('res/outline.png')",
     "AutoPolygon: cannot load res/outline.png", "object"},
    {"sprite sheet", "zq.SpriteFrameCache.getInstance().addSpriteFrames('res/sheet.plist')",
     "SpriteFrameCache: cannot load res/sheet.plist", "undefined"},
    // Classes made on a loader name themselves, not the loader underneath.
    {"billboard", "jsb.BillBoard.create('res/board.png')", "BillBoard: cannot load res/board.png", "null"},
    {"billboard part", "jsb.BillBoard.create('res/board-part.png', {x: 0, y: 0, width: 4, height: 4})",
     "BillBoard: cannot load res/board-part.png", "null"},
    {"physics model",
     "jsb.PhysicsSprite3D.create('res/body.z3b', {mass: 1, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1})})",
     "PhysicsSprite3D: cannot load res/body.z3b", "null"},
    {"physics sprite", "zq.PhysicsSprite.create('res/body.png')", "PhysicsSprite: cannot load res/body.png", "null"},
    // The manager is kept for the next row, whose update() is a failed call of its own; the listener hears the
    // line too.
    {"assets manager", "(hot = new zq.AssetsManager('nope.manifest', here('hot/')))",
     "AssetsManager: cannot load nope.manifest", "object"},
    {"assets manager update", "heardOn(hot, function () { hot.update(); })", "AssetsManager: cannot load nope.manifest",
     "0 AssetsManager: cannot load nope.manifest"},
    {"animations", "zq.AnimationCache.getInstance().addAnimations('res/animations.plist')",
     "AnimationCache: cannot load res/animations.plist", "undefined"},
    {"batch node", "zq.SpriteBatchNode.create('res/batch.png')", "SpriteBatchNode: cannot load res/batch.png", "null"},
    {"tile map", "zq.TMXTiledMap.create('res/none.tmx')", "TMXTiledMap: cannot load res/none.tmx", "null"},
    {"tileset image", "zq.TMXTiledMap.create('res/map.tmx')", "TMXTiledMap: cannot load {game}/res/missing-tiles.png",
     "object"},
    {"particles", "zq.ParticleSystem.create('res/particles.plist')", "ParticleSystem: cannot load res/particles.plist",
     "null"},
    {"particle batch", "zq.ParticleBatchNode.create('res/particle-batch.png')",
     "ParticleBatchNode: cannot load res/particle-batch.png", "object"},
    {"play2d", "jsb.AudioEngine.play2d('res/play.wav')", "AudioEngine: cannot load res/play.wav", "-1"},
    {"preload", "jsb.AudioEngine.preload('res/preload.wav', function () {})",
     "AudioEngine: cannot load res/preload.wav", "undefined"},
    {"effect", "zq.AudioEngine.getInstance().preloadEffect('res/effect.wav')",
     "SimpleAudioEngine: cannot load res/effect.wav", "undefined"},
    {"music", "zq.AudioEngine.getInstance().playMusic('res/music.ogg')", "SimpleAudioEngine: cannot load res/music.ogg",
     "undefined"},
    {"TrueType label",
     "zq.Label.createWithTTF({fontFilePath: 'res/font.ttf', fontSize: 20, outlineSize: 0, glyphs: 0, customGlyphs: '',"
     " distanceFieldEnable: false}, 'text')",
     "Label: cannot load res/font.ttf", "object"},
    {"old TrueType label", "zq.LabelTTF.create('text', 'res/old-font.ttf', 20)",
     "LabelTTF: cannot load res/old-font.ttf", "object"},
    {"bitmap font", "zq.Label.createWithBMFont('res/font.fnt', 'text')", "Label: cannot load res/font.fnt", "null"},
    {"char map", "zq.Label.createWithCharMap('res/charmap.png', 8, 8, 32)", "Label: cannot load res/charmap.png",
     "null"},
    {"label atlas", "zq.LabelAtlas._create('12', 'res/digits.png', 8, 8, 48)", "LabelAtlas: cannot load res/digits.png",
     "null"},
    {"scene export", "zqs.ZXLoader.createNode('res/scene.zxb')", "ZXLoader: cannot load res/scene.zxb", "null"},
    {"JSON scene", "zqs.ZXLoader.createNode('res/scene.json')", "ZXLoader: cannot load res/scene.json", "null"},
    {"timeline", "zqs.ZXLoader.createTimeline('res/timeline.zxb')", "ZXLoader: cannot load res/timeline.zxb", "null"},
    {"attributes", "zqs.ComAttribute.create().parse('res/attributes.json')",
     "ComAttribute: cannot load res/attributes.json", "false"},
    {"armature", "zqs.ArmatureDataManager.getInstance().addArmatureFileInfo('res/hero.json')",
     "ArmatureDataManager: cannot load res/hero.json", "undefined"},
    {"skeleton", "new sp.SkeletonAnimation('res/skeleton.json', 'res/skeleton.atlas')",
     "Skeleton: cannot load res/skeleton.atlas", "object"},
    {"builder file", "zq._Reader.create().load('res/title')", "ZQBReader: cannot load res/title.zqbi", "null"},
    {"3D model", "jsb.Sprite3D.create('res/model.z3b')", "Sprite3D: cannot load res/model.z3b", "null"},
    {"OBJ model", "jsb.Sprite3D.create('res/model.obj')", "Sprite3D: cannot load res/model.obj", "null"},
    {"3D animation", "jsb.Animation3D.create('res/walk.z3b')", "Animation3D: cannot load res/walk.z3b", "null"},
    // A widget names itself, not the sprite, the texture cache or the label beneath; a call that loads several
    // images names the first that failed.
    {"button", "zqui.Button.create('res/button.png', 'res/button-pressed.png')", "Button: cannot load res/button.png",
     "object"},
    {"button image", "zqui.Button.create().loadTextureDisabled('res/button-off.png')",
     "Button: cannot load res/button-off.png", "undefined"},
    {"image view", "zqui.ImageView.create('res/image-view.png')", "ImageView: cannot load res/image-view.png",
     "object"},
    {"slider", "zqui.Slider.create('res/slider-bar.png', 'res/slider-ball.png')",
     "Slider: cannot load res/slider-bar.png", "object"},
    {"slider ball", "zqui.Slider.create().loadSlidBallTextures('res/ball.png', 'res/ball-down.png', '')",
     "Slider: cannot load res/ball.png", "undefined"},
    {"slider progress", "zqui.Slider.create().loadProgressBarTexture('res/progress.png')",
     "Slider: cannot load res/progress.png", "undefined"},
    {"check box", "zqui.CheckBox.create('res/check-back.png', 'res/check-cross.png')",
     "CheckBox: cannot load res/check-back.png", "object"},
    {"check box image", "zqui.CheckBox.create().loadTextureFrontCross('res/check-mark.png')",
     "CheckBox: cannot load res/check-mark.png", "undefined"},
    {"radio button", "zqui.RadioButton.create('res/radio-back.png', 'res/radio-cross.png')",
     "RadioButton: cannot load res/radio-back.png", "object"},
    {"tab header", "zqui.TabHeader.create('tab', 'res/tab-back.png', 'res/tab-cross.png')",
     "TabHeader: cannot load res/tab-back.png", "object"},
    {"loading bar", "zqui.LoadingBar.create('res/loading.png')", "LoadingBar: cannot load res/loading.png", "object"},
    {"layout background", "zqui.Layout.create().setBackGroundImage('res/layout-back.png')",
     "Layout: cannot load res/layout-back.png", "undefined"},
    {"list view background", "zqui.ListView.create().setBackGroundImage('res/list-back.png')",
     "ListView: cannot load res/list-back.png", "undefined"},
    {"nine-slice sprite", "zqui.Scale9Sprite.create('res/nine.png')", "Scale9Sprite: cannot load res/nine.png",
     "object"},
    {"edit box", "zqui.EditBox.create({width: 100, height: 20}, 'res/edit-back.png')",
     "EditBox: cannot load res/edit-back.png", "object"},
    {"bitmap font text", "zqui.TextBMFont.create('12', 'res/text.fnt')", "TextBMFont: cannot load res/text.fnt",
     "object"},
    {"atlas text", "zqui.TextAtlas.create('12', 'res/text-digits.png', 8, 8, '0')",
     "TextAtlas: cannot load res/text-digits.png", "object"},
    {"rich text image",
     "(function () { var r = zqui.RichText.createWithXML('<img src=\"res/rich.png\"/>');"
     " r.ignoreContentAdaptWithSize(true); return r.getContentSize().width; })()",
     "RichText: cannot load res/rich.png", "0"},
    // A full path comes back from the search as it is, found or not.
    {"particles by full path", "zq.ParticleSystem.create('/nowhere/particles.plist')",
     "ParticleSystem: cannot load /nowhere/particles.plist", "null"},
    {"animations by full path", "zq.AnimationCache.getInstance().addAnimations('/nowhere/animations.plist')",
     "AnimationCache: cannot load /nowhere/animations.plist", "undefined"},
    {"sprite sheet by full path", "zq.SpriteFrameCache.getInstance().addSpriteFrames('/nowhere/sheet.plist')",
     "SpriteFrameCache: cannot load /nowhere/sheet.plist", "undefined"},
    {"3D model by full path", "jsb.Sprite3D.create('/nowhere/model.z3b')", "Sprite3D: cannot load /nowhere/model.z3b",
     "null"},
    {"terrain",
     "jsb.Terrain.create({heightMap: 'res/height.png', alphaMap: '', chunkSize: {width: 32, height: 32}, mapHeight: 2,"
     " mapScale: 0.1, detailMap: []}, 0)",
     "Terrain: cannot load res/height.png", "null"},
    {"particle script", "jsb.PUParticleSystem3D.create('res/fire.pu')", "PUParticleSystem3D: cannot load res/fire.pu",
     "null"},
    {"text file", "zq.FileUtils.getInstance().getStringFromFile('res/notes.txt')",
     "FileUtils: cannot load res/notes.txt", ""},
    {"property list", "zq.FileUtils.getInstance().getValueMapFromFile('res/values.plist')",
     "FileUtils: cannot load res/values.plist", "object"},
};

// A map whose one tileset names an image the game does not have.
const char* const kMapWithoutItsImage = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
  <image source="missing-tiles.png" width="16" height="16"/>
 </tileset>
 <layer name="ground" width="2" height="2">
  <data encoding="csv">1,1,1,1</data>
 </layer>
</map>
)";

std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(MissingFiles, EachLoaderNamesTheFileItCannotLoadInOneLine) {
    std::string script = R"JS(var director = zq.Director.getInstance();
var scene = new zq.Scene();
director.runWithScene(scene);
function shown(value) {
    if (value === null || value === undefined || typeof value !== 'object') return String(value);
    return 'object';
}
var hot = null;
function here(folder) {
    return zq.FileUtils.getInstance().fullPathForFilename('main.js').replace(/main\.js$/, folder);
}
// The code and message the manager's listener hears while the call runs.
function heardOn(manager, call) {
    var heard = [];
    var listener = zq.EventListenerAssetsManager.create(manager, function (event) {
        heard.push(event.getEventCode() + ' ' + event.getMessage());
    });
    director.getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
    call();
    director.getEventDispatcher().removeListener(listener);
    return heard.join(', ');
}
)JS";
    for (const MissingFileRow& row : kRows)
        script += std::string("log('row: ") + row.name + "');\nlog('gives: ' + shown(" + row.call + "));\n";
    script += "log('row: end');\n";
    const std::string game =
        testkit::makeGameFolder("missing-files", {{"main.js", script}, {"res/map.tmx", kMapWithoutItsImage}});
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 3 --size 64x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // What each row logged: the lines between its mark and the next, but the sound system's start-up line.
    std::vector<std::vector<std::string>> logged;
    std::vector<std::string> names;
    for (const std::string& line : outputLines(run.output)) {
        if (line.rfind("row: ", 0) == 0) {
            names.push_back(line.substr(5));
            logged.emplace_back();
        } else if (!logged.empty() && line.rfind("Audio: no sound device", 0) != 0) {
            logged.back().push_back(line);
        }
    }
    ASSERT_EQ(names.size(), std::size(kRows) + 1) << run.output;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const MissingFileRow& row = kRows[i];
        SCOPED_TRACE(row.name);
        ASSERT_EQ(names[i], row.name);
        std::string line = row.line;
        const size_t folder = line.find("{game}");
        if (folder != std::string::npos) line.replace(folder, 6, game);
        const std::vector<std::string> expected = {line, std::string("gives: ") + row.result};
        EXPECT_EQ(logged[i], expected) << run.output;
    }
}

// A file that is there but cannot be read whole (cut short, its bytes overwritten) is named in one line as a
// missing one is, under the loader the script called, with the reason; what a particle script held before the
// fault is loaded.
std::string sampleBytes(const std::string& relative) {
    const std::string bytes = testkit::fileBytes(std::string(TALVIK_FIXTURES_DIR) + "/../../samples/" + relative);
    EXPECT_FALSE(bytes.empty()) << relative;
    return bytes;
}

// Every fifth byte past the first few replaced by a fixed pattern.
std::string scrambled(std::string bytes) {
    for (size_t i = 8; i < bytes.size(); i += 5) bytes[i] = static_cast<char>((i * 151 + 89) & 0xFF);
    return bytes;
}

TEST(DamagedFiles, EachLoaderNamesTheFileItCannotReadInOneLineWithTheReason) {
    const std::string fire = sampleBytes("particles/res/scripts/fire.pu");
    const std::string model = sampleBytes("model-viewer/res/cube.z3b");
    const std::string scene = sampleBytes("editor-scene/res/title.zxb");
    const std::string map = sampleBytes("editor-scene/res/strip.tmx");
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::map<std::string, std::string> files = {
        // Cut inside the first technique's first emitter: its quota, material and renderer came before.
        {"res/scripts/cut.pu", fire.substr(0, 400)},
        {"res/scripts/noise.pu", noise},
        {"res/scripts/fire.pu", fire},
        {"res/cut.z3b", model.substr(0, model.size() / 2)},
        {"res/scrambled.z3b", scrambled(model)},
        {"res/cut.zxb", scene.substr(0, scene.size() / 2)},
        {"res/scrambled.zxb", scrambled(scene)},
        {"res/cut.tmx", map.substr(0, 200)},
    };
    const MissingFileRow rows[] = {
        {"particle script cut short",
         "(function () { var s = jsb.PUParticleSystem3D.create('res/scripts/cut.pu');"
         " return s.getChildrenCount() + ' ' + s.getChildren()[0].getParticleQuota(); })()",
         "PUParticleSystem3D: cannot load res/scripts/cut.pu: line 16: the file ends inside the body opened on line 13",
         "1 300"},
        {"particle script of noise", "jsb.PUParticleSystem3D.create('res/scripts/noise.pu').getChildrenCount()",
         "PUParticleSystem3D: cannot load res/scripts/noise.pu: line 1: a statement outside any object", "0"},
        {"model cut short", "jsb.Sprite3D.create('res/cut.z3b')",
         "Sprite3D: cannot load res/cut.z3b: not a model it reads, or damaged", "null"},
        {"model overwritten", "jsb.Sprite3D.create('res/scrambled.z3b')",
         "Sprite3D: cannot load res/scrambled.z3b: not a model it reads, or damaged", "null"},
        {"editor export cut short", "zqs.ZXLoader.createNode('res/cut.zxb')",
         "ZXLoader: cannot load res/cut.zxb: not an editor export, or damaged", "null"},
        {"editor export overwritten", "zqs.ZXLoader.createNode('res/scrambled.zxb')",
         "ZXLoader: cannot load res/scrambled.zxb: not an editor export, or damaged", "null"},
        {"map cut short", "zq.TMXTiledMap.create('res/cut.tmx')", "TMXTiledMap: cannot load res/cut.tmx: XML rejected: ",
         "null"},
    };
    std::string script = "zq.Director.getInstance().runWithScene(new zq.Scene());\n"
                         "function shown(v) { return v !== null && typeof v === 'object' ? 'object' : String(v); }\n"
                         "log('whole: ' + jsb.PUParticleSystem3D.create('res/scripts/fire.pu').getChildrenCount());\n";
    for (const MissingFileRow& row : rows)
        script += std::string("log('row: ") + row.name + "');\nlog('gives: ' + shown(" + row.call + "));\n";
    script += "log('row: end');\n";
    std::map<std::string, std::string> game = files;
    game["main.js"] = script;
    const testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, testkit::makeGameFolder("damaged-files", game), "--frames 2 --size 32x32", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The whole script loads both its systems without a line.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "whole: "), "whole: 2\n") << run.output;
    EXPECT_FALSE(run.contains("cannot load res/scripts/fire.pu")) << run.output;
    std::vector<std::vector<std::string>> logged;
    for (const std::string& line : outputLines(run.output)) {
        if (line.rfind("row: ", 0) == 0) logged.emplace_back();
        else if (!logged.empty() && line.rfind("Audio: no sound device", 0) != 0) logged.back().push_back(line);
    }
    ASSERT_EQ(logged.size(), std::size(rows) + 1) << run.output;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_EQ(logged[i].size(), 2u) << run.output;
        EXPECT_EQ(logged[i][0].substr(0, std::strlen(rows[i].line)), rows[i].line) << run.output;
        EXPECT_EQ(logged[i][1], std::string("gives: ") + rows[i].result) << run.output;
    }
}

// A particle file whose texture is also embedded in it loads without a line when the texture's file is not
// there (the file is only its first choice); one that embeds nothing names the file.
const char* const kParticlesWith = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
 <key>maxParticles</key><integer>10</integer>
 <key>duration</key><real>-1</real>
 <key>particleLifespan</key><real>1</real>
 <key>textureFileName</key><string>%s</string>
 %s
</dict></plist>
)";

std::string particleFile(const std::string& texture, bool embedded) {
    const std::string data = embedded ? "<key>textureImageData</key><string>eJzrDPBz5+WS4mJgYOD19HAJAtJMIMzBBiSLtvGq"
                                        "ACk+TxfHkIo5yT/4WXkM2Bj6m/g/2iwNCwTKMHi6+rmsc0poAgCurA7J</string>"
                                      : "";
    std::string text = kParticlesWith;
    text.replace(text.find("%s"), 2, texture);
    text.replace(text.find("%s"), 2, data);
    return text;
}

TEST(MissingFiles, ATextureTheParticleFileEmbedsIsNotNamedAndOneItDoesNotIs) {
    const std::string game = testkit::makeGameFolder(
        "missing-particle-texture",
        {{"main.js", "var director = zq.Director.getInstance();\n"
                     "director.runWithScene(new zq.Scene());\n"
                     "log('particles: embedded ' + (zq.ParticleSystem.create('res/embedded.plist') !== null));\n"
                     "log('particles: without ' + (zq.ParticleSystem.create('res/without.plist') !== null));\n"},
         {"res/embedded.plist", particleFile("spark.png", true)},
         {"res/without.plist", particleFile("flare.png", false)}});
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 2 --size 64x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "particles: "),
              "particles: embedded true\nparticles: without true\n")
        << run.output;
    EXPECT_FALSE(run.contains("spark.png")) << run.output;
    EXPECT_TRUE(run.contains("ParticleSystem: cannot load res/flare.png\n")) << run.output;
}

// The older TrueType label takes a font file where a system font's name goes: a file of the game's is found by
// the search paths (here a folder the game adds), so the label is set in that font, as one of its full path.
TEST(MissingFiles, TheOlderLabelFindsTheGamesFontFileByTheSearchPaths) {
    const std::string font = testkit::fileBytes("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf");
    ASSERT_FALSE(font.empty());
    const std::string script =
        "var director = zq.Director.getInstance();\n"
        "var scene = new zq.Scene();\n"
        "director.runWithScene(scene);\n"
        "function width(font) {\n"
        "    var label = zq.LabelTTF.create('Wide iii WWW', font, 30);\n"
        "    scene.addChild(label);\n"
        "    return label.getContentSize().width;\n"
        "}\n"
        "var files = zq.FileUtils.getInstance();\n"
        "files.addSearchPath(files.fullPathForFilename('main.js').replace(/main\\.js$/, 'fonts'));\n"
        "log('font: found ' + (files.fullPathForFilename('title.ttf') !== ''));\n"
        "var game = width('title.ttf'), full = width(files.fullPathForFilename('title.ttf'));\n"
        "var system = width('DejaVu Sans');\n"
        "log('font: the same as its full path ' + (game === full));\n"
        "log('font: not the system font ' + (game !== system));\n";
    const std::string game =
        testkit::makeGameFolder("label-font-file", {{"main.js", script}, {"fonts/title.ttf", font}});
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 2 --size 64x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "font: "),
              "font: found true\nfont: the same as its full path true\nfont: not the system font true\n")
        << run.output;
    EXPECT_FALSE(run.contains("cannot load")) << run.output;
}

} // namespace
