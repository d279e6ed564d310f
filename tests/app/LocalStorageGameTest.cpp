// Two players of one game write sys.localStorage at the same moment: every write of both is in the game's store
// afterwards, none is reported done and lost, and a game of another name keeps its saves apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include <sqlite3.h>
#include <unistd.h>

#include "kit/PlayerRun.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWritesEach = 300;

// Waits (a frame at a time, a minute at most) until the other player is up too, then writes its keys one by one and reads them
// back. A write reported as failed is counted, not hidden.
std::string racingMain(const std::string& me, const std::string& other) {
    std::string script = R"JS(
var files = zq.FileUtils.getInstance(), director = zq.Director.getInstance();
var dir = files.getWritablePath(), me = 'ME', other = 'OTHER', count = COUNT;
files.writeStringToFile('up', dir + 'up-' + me);
// By the clock, not by frames: on two busy cores the other player's start can take longer than any count of
// this one's quick frames.
var started = Date.now(), met = false;
function race() {
    met = files.isFileExist(dir + 'up-' + other);
    if (!met && Date.now() - started < 60000) {
        director.getScheduler().performFunctionInTalvikThread(race);
        return;
    }
    var failed = 0, missing = 0, why = '';
    for (var i = 0; i < count; i++) {
        try { sys.localStorage.setItem(me + i, 'value of ' + me + i); }
        catch (e) { failed++; why = ' (' + e.message + ')'; }
    }
    for (var j = 0; j < count; j++)
        if (sys.localStorage.getItem(me + j) !== 'value of ' + me + j) missing++;
    log('race ' + me + ': met ' + met + ', failed ' + failed + ', missing ' + missing + why);
    director.end();
}
race();
)JS";
    for (const auto& [token, text] : {std::pair<std::string, std::string>{"'ME'", "'" + me + "'"},
                                      {"'OTHER'", "'" + other + "'"},
                                      {"COUNT", std::to_string(kWritesEach)}})
        script.replace(script.find(token), token.size(), text);
    return script;
}

// A data folder for the players: in memory where the machine has a memory file system (removed at the end), so
// that the test times the locking and not the disk's syncs (a save syncs twice); else under the test output.
class DataFolder {
public:
    explicit DataFolder(const std::string& name) {
        std::error_code ec;
        _path = fs::path("/dev/shm") / ("talvik-" + std::to_string(::getpid()) + "-" + name);
        _inMemory = fs::create_directories(_path, ec);
        if (!_inMemory) _path = fs::path(testkit::testOutputDir()) / name;
        fs::remove_all(_path, ec);
    }
    ~DataFolder() {
        std::error_code ec;
        if (_inMemory) fs::remove_all(_path, ec);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
    bool _inMemory = false;
};

std::string infoPlist(const std::string& identifier) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" +
           identifier + "</string></dict></plist>\n";
}

// Every row of the store file, read with SQLite directly; empty when the file has none.
std::map<std::string, std::string> rowsOf(const fs::path& store) {
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM data;", -1, &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return rows;
}

TEST(LocalStorageGame, TwoPlayersOfOneGameWritingAtOnceKeepEveryWrite) {
    const DataFolder folder("storage-race-data");
    const fs::path& data = folder.path();
    const testkit::ScopedDataHome home(data);
    // Two copies of one game (the same identifier), each writing its own keys.
    const std::string first = testkit::makeGameFolder(
        "storage-race-first", {{"Info.plist", infoPlist("org.example.race")}, {"main.js", racingMain("A", "B")}});
    const std::string second = testkit::makeGameFolder(
        "storage-race-second", {{"Info.plist", infoPlist("org.example.race")}, {"main.js", racingMain("B", "A")}});

    testkit::PlayerRun runs[2];
    // More frames than the wait can take: each run ends itself (director.end()) once it has written.
    const std::string arguments = "--frames 10000000 --fixed-step 0.0166666667 --size 16x16";
    std::thread other([&] { runs[1] = testkit::runPlayer(TALVIK_PLAYER, second, arguments, 120); });
    runs[0] = testkit::runPlayer(TALVIK_PLAYER, first, arguments, 120);
    other.join();

    const char* names[] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output;
        EXPECT_EQ(testkit::linesWithPrefix(runs[i].output, "race "),
                  std::string("race ") + names[i] + ": met true, failed 0, missing 0\n")
            << runs[i].output;
    }
    const std::map<std::string, std::string> rows = rowsOf(data / "talvik" / "org.example.race" / "data.sqlite");
    EXPECT_EQ(rows.size(), 2u * kWritesEach);
    int absent = 0;
    for (const char* name : names) {
        for (int i = 0; i < kWritesEach; ++i) {
            const std::string key = name + std::to_string(i);
            auto found = rows.find(key);
            if (found == rows.end() || found->second != "value of " + key) ++absent;
        }
    }
    EXPECT_EQ(absent, 0);
}

// A game finds only its own saves: the folder is named from the game, so another game starts empty, and a
// store that every game shared before is left where it was, unread and unchanged.
TEST(LocalStorageGame, EachGameHasItsOwnStore) {
    const DataFolder folder("storage-apart-data");
    const fs::path& data = folder.path();
    const testkit::ScopedDataHome home(data);
    fs::create_directories(data / "talvik");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "talvik" / "data.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                               "INSERT INTO data VALUES ('save', 'shared before');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const char* main = "var before = sys.localStorage.getItem('save');\n"
                       "sys.localStorage.setItem('save', 'mine');\n"
                       "log('apart: ' + before + ' ' + sys.localStorage.getItem('save'));\n"
                       "zq.Director.getInstance().end();\n";
    struct Game {
        const char* folder;
        std::string info; // none: named from the folder
        const char* storeFolder;
    } games[] = {
        {"storage-apart-one", infoPlist("org.example.one"), "org.example.one"},
        {"storage-apart-two", "", "storage-apart-two"},
    };
    for (const Game& game : games) {
        std::map<std::string, std::string> files = {{"main.js", main}};
        if (!game.info.empty()) files["Info.plist"] = game.info;
        const testkit::PlayerRun run =
            testkit::runPlayer(TALVIK_PLAYER, testkit::makeGameFolder(game.folder, files), "--frames 10", 60);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(testkit::linesWithPrefix(run.output, "apart: "), "apart: null mine\n") << game.folder << run.output;
        EXPECT_EQ(rowsOf(data / "talvik" / game.storeFolder / "data.sqlite"),
                  (std::map<std::string, std::string>{{"save", "mine"}}))
            << game.folder;
    }
    EXPECT_EQ(rowsOf(data / "talvik" / "data.sqlite"), (std::map<std::string, std::string>{{"save", "shared before"}}));
}

} // namespace
