// A game's own main.js in the player updates itself through the scripted assets manager against an HTTP peer
// on 127.0.0.1: the new files are found first, in the same run and in the next one; an update with a corrupt
// asset leaves the old version in place; the same script loads remote images through jsb.loadRemoteImg.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"
#include "net/NetTestSupport.h"
#include "runtime/MD5.h"

namespace fs = std::filesystem;

namespace hot_update_game_test {

// Prints what it finds before and after the update, then (when the update completed) three remote images: a
// picture, bytes that are no picture, the picture again (from the cache). Closes the game when done.
const char* const kHotUpdateMain = R"JS(
var files = zq.FileUtils.getInstance();
var director = zq.Director.getInstance();
var store = files.getWritablePath() + "hot/";
function found() {
    return files.getStringFromFile("res/words.txt") + " | " + require("src/level.js").name + " | " +
        (files.isFileExist("src/bonus.js") ? require("src/bonus.js") : "no bonus");
}
// Made first: a stored version's folders go in front of the search paths before anything is loaded.
var manager = new zq.AssetsManager("project.manifest", store);
manager.retain();
log("hot: before " + found());
var codes = [];
var listener = zq.EventListenerAssetsManager.create(manager, function (event) {
    var code = event.getEventCode();
    codes.push(code);
    if (code === 7)
        log("hot: refused " + event.getAssetId());
    if (code === 8 || code === 9 || code === 4 || code === 1 || code === 0) finish(code);
});
director.getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);

function finish(code) {
    // The codes in the order they first came (progress of parallel downloads interleaves), and the count of
    // assets downloaded.
    var firsts = codes.filter(function (c, i) { return codes.indexOf(c) === i; });
    log("hot: codes " + firsts.join(" ") + ", downloaded " + codes.filter(function (c) { return c === 6; }).length);
    log("hot: state " + manager.getState() + ", version " + manager.getLocalManifest().getVersion());
    log("hot: after " + found());
    director.getEventDispatcher().removeListener(listener);
    if (code !== 8) { end(); return; }
    var art = manager.getLocalManifest().getPackageUrl() + "art/";
    remote(art + "picture.png", function () {
        remote(art + "noise.png", function () {
            remote(art + "picture.png", end);
        });
    });
}
function remote(url, next) {
    var returned = false;
    jsb.loadRemoteImg(url, function (ok, texture) {
        log("hot: image " + url.substring(url.lastIndexOf("/") + 1) + " " + ok +
            (ok ? " " + texture.getPixelsWide() + "x" + texture.getPixelsHigh() : "") + (returned ? "" : " early"));
        next();
    });
    returned = true;
}
function end() {
    manager.release();
    close();
}
manager.update();
director.runWithScene(zq.Scene.create());
)JS";

std::string md5Of(const std::string& bytes) {
    talvik2d::MD5 digest;
    digest.update(bytes.data(), bytes.size());
    return digest.finishHex();
}

void writeText(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

struct Version {
    const char* number;
    const char* words;
    const char* level;
};

const Version kOld{"1.0", "old words", "({name: 'level one'})"};
const Version kNew{"2.0", "new words", "({name: 'level two'})"};
const char* const kBonus = "'bonus ' + (6 * 7)";

class HotUpdateGame : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::path(testkit::testOutputDir()) / ("hot-update-" + name);
        fs::remove_all(root);
        served = root / "served";
        game = root / "game";
        writeText(served / "_faults.json", "{}");
        peer = std::make_unique<nettest::PeerProcess>("http_peer.py", std::vector<std::string>{"--root", served});
        ASSERT_GT(peer->port(), 0);
        // The served version 2: two changed files and a new script.
        writeText(served / "version.manifest",
                  "{\"version\":\"2.0\",\"remoteManifestUrl\":\"" + peer->url("/files/project.manifest") + "\"}");
        writeText(served / "project.manifest", manifest(kNew, true));
        writeText(served / "pkg/res/words.txt", kNew.words);
        writeText(served / "pkg/src/level.js", kNew.level);
        writeText(served / "pkg/src/bonus.js", kBonus);
        testkit::RgbaImage picture;
        picture.width = 6;
        picture.height = 4;
        picture.pixels.assign(6 * 4 * 4, 200);
        fs::create_directories(served / "pkg/art");
        ASSERT_TRUE(testkit::writePng((served / "pkg/art/picture.png").string(), picture));
        writeText(served / "pkg/art/noise.png", "\x89PNG but no picture follows");
        // The game as shipped: version 1.
        writeText(game / "main.js", kHotUpdateMain);
        writeText(game / "project.manifest", manifest(kOld, false));
        writeText(game / "res/words.txt", kOld.words);
        writeText(game / "src/level.js", kOld.level);
    }
    std::string manifest(const Version& v, bool withBonus) const {
        std::string assets = "\"words\":{\"md5\":\"" + md5Of(v.words) + "\",\"path\":\"res/words.txt\"}," +
                             "\"level\":{\"md5\":\"" + md5Of(v.level) + "\",\"path\":\"src/level.js\"}";
        if (withBonus) assets += ",\"bonus\":{\"md5\":\"" + md5Of(kBonus) + "\",\"path\":\"src/bonus.js\"}";
        return std::string("{\"version\":\"") + v.number + "\",\"packageUrl\":\"" + peer->url("/files/pkg/") +
               "\",\"remoteManifestUrl\":\"" + peer->url("/files/project.manifest") + "\",\"remoteVersionUrl\":\"" +
               peer->url("/files/version.manifest") + "\",\"assets\":{" + assets + "},\"searchPaths\":[]}";
    }
    testkit::PlayerRun play() {
        return testkit::runPlayer(
            TALVIK_PLAYER, game.string(),
            std::string(testkit::kFramesUntilTheGameCloses) + " --fixed-step 0.0166666667 --size 64x64", 60);
    }
    std::string requests() const { return nettest::readFileText((served / "_requests.log").string()); }

    fs::path root, served, game;
    std::unique_ptr<nettest::PeerProcess> peer;
};

TEST_F(HotUpdateGame, AnUpdateCompletesAndItsFilesAreFoundFirstThenAndAfterARestart) {
    const testkit::ScopedDataHome data(root / "data");
    testkit::PlayerRun run = play();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Progress (5), the new version (3, after the version file and after the manifest), three assets downloaded
    // (6), the completion (8).
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "hot: "), "hot: before old words | level one | no bonus\n"
                                                             "hot: codes 5 3 6 8, downloaded 3\n"
                                                             "hot: state 10, version 2.0\n"
                                                             "hot: after new words | level two | bonus 42\n"
                                                             "hot: image picture.png true 6x4\n"
                                                             "hot: image noise.png false\n"
                                                             "hot: image picture.png true 6x4\n")
        << run.output;
    // The second picture came from the cache: one fetch of it.
    const std::string log = requests();
    EXPECT_EQ(log.find("GET pkg/art/picture.png"), log.rfind("GET pkg/art/picture.png")) << log;
    EXPECT_NE(log.find("GET pkg/art/picture.png"), std::string::npos) << log;
    // The files live in the storage folder, the shipped ones are untouched.
    const fs::path store = root / "data" / "talvik" / "game" / "hot";
    EXPECT_EQ(nettest::readFileText((store / "res/words.txt").string()), kNew.words);
    EXPECT_EQ(nettest::readFileText((game / "res/words.txt").string()), kOld.words);

    // The next start finds the stored version first, before asking anything, and is up to date (4).
    run = play();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "hot: "), "hot: before new words | level two | bonus 42\n"
                                                             "hot: codes 5 4, downloaded 0\n"
                                                             "hot: state 10, version 2.0\n"
                                                             "hot: after new words | level two | bonus 42\n")
        << run.output;
}

TEST_F(HotUpdateGame, AnUpdateWithACorruptAssetLeavesTheOldVersionThenARetryCompletes) {
    const testkit::ScopedDataHome data(root / "data");
    // The level script arrives changed: its digest does not match.
    writeText(served / "_faults.json", "{\"pkg/src/level.js\": {\"flip\": true}}");
    testkit::PlayerRun run = play();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string lines = testkit::linesWithPrefix(run.output, "hot: ");
    EXPECT_NE(lines.find("hot: refused level\n"), std::string::npos) << run.output;
    // Nothing of version 2 shows, not even the files that did arrive intact.
    EXPECT_NE(lines.find("hot: state 11, version 1.0\n"
                         "hot: after old words | level one | no bonus\n"),
              std::string::npos)
        << run.output;
    // The two intact files downloaded, the update failed (9) last.
    EXPECT_NE(lines.find(" 9, downloaded 2\n"), std::string::npos) << run.output;
    EXPECT_EQ(lines.find("hot: image"), std::string::npos) << run.output;
    const fs::path store = root / "data" / "talvik" / "game" / "hot";
    EXPECT_FALSE(fs::exists(store / "src/level.js"));
    EXPECT_FALSE(fs::exists(store / "res/words.txt"));

    // With the fault gone the next start completes the update.
    writeText(served / "_faults.json", "{}");
    run = play();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string again = testkit::linesWithPrefix(run.output, "hot: ");
    EXPECT_NE(again.find("hot: before old words | level one | no bonus\n"), std::string::npos) << run.output;
    EXPECT_NE(again.find("hot: state 10, version 2.0\n"
                         "hot: after new words | level two | bonus 42\n"),
              std::string::npos)
        << run.output;
}

} // namespace hot_update_game_test
