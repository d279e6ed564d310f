// sys.localStorage: round trips, argument errors and persistence across host restarts.
#include "ScriptTestFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>

#include "device/FileUtils.h"
#include "runtime/LocalStorage.h"
#include "scripting/js-bindings/manual/localstorage/js_bindings_system_functions.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class LocalStorageBindings : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Each test gets its own store file under its scratch folder.
        localStorageFree();
        _previousWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_root);
    }

    void TearDown() override {
        ScriptTest::TearDown();
        localStorageFree();
        localStorageSetLockTimeout(5000);
        FileUtils::getInstance()->setWritablePath(_previousWritable);
    }

    void start() {
        core()->addRegistrationCallback(&js_system_register);
        startHost();
    }

    void restart() {
        core()->cleanup();
        core()->resetRegistrations();
        start();
    }

    std::string _previousWritable;
};

TEST_F(LocalStorageBindings, StoresStringsAndNumbersAsText) {
    start();
    EXPECT_EQ(evalToString("String(sys.localStorage.getItem('never set'))"), "null");
    EXPECT_EQ(evalToString("sys.localStorage.setItem('five', 5); var v = sys.localStorage.getItem('five');"
                           "typeof v + ':' + v"),
              "string:5");
    EXPECT_EQ(evalToString("sys.localStorage.setItem(1.5, 'number key'); sys.localStorage.getItem('1.5')"),
              "number key");
    EXPECT_EQ(evalToString("sys.localStorage.setItem('k', 'first'); sys.localStorage.setItem('k', 'second');"
                           "sys.localStorage.getItem('k')"),
              "second");
    EXPECT_EQ(evalToString("sys.localStorage.setItem('quote\\'s', 'caf\\u00e9 \\\"x\\\"');"
                           "sys.localStorage.getItem(\"quote's\")"),
              "caf\xC3\xA9 \"x\"");
    EXPECT_EQ(evalToString("sys.localStorage.removeItem('k'); String(sys.localStorage.getItem('k'))"), "null");
    EXPECT_EQ(evalToString("sys.localStorage.clear();"
                           "[sys.localStorage.getItem('five'), sys.localStorage.getItem('1.5')].join() === ','"),
              "true");
    EXPECT_EQ(evalToString("String(sys.localStorage.getItem('five'))"), "null");
}

// Keys and values with NULs are whole texts: keys differing after a NUL are different keys.
TEST_F(LocalStorageBindings, TextsWithNulsAreKeptWhole) {
    start();
    EXPECT_EQ(evalToString("var s = sys.localStorage; s.setItem('a\\0b', 'first'); s.setItem('a\\0c', 'second');"
                           "s.setItem('a', 'plain'); s.setItem('v', 'x\\0y\\u00e9');"
                           "[s.getItem('a\\0b'), s.getItem('a\\0c'), s.getItem('a'), String(s.getItem('a\\0')),"
                           " s.getItem('v') === 'x\\0y\\u00e9', s.getItem('v').length].join()"),
              "first,second,plain,null,true,4");
    EXPECT_EQ(
        evalToString("s.removeItem('a\\0b'); [String(s.getItem('a\\0b')), s.getItem('a\\0c'), s.getItem('a')].join()"),
        "null,second,plain");
    std::string stored;
    ASSERT_TRUE(localStorageGetItem(std::string("a\0c", 3), &stored));
    EXPECT_EQ(stored, "second");
}

TEST_F(LocalStorageBindings, ArgumentErrorsStoreNothing) {
    start();
    struct Case {
        const char* call;
        const char* message;
        const char* function;
    } cases[] = {
        {"sys.localStorage.setItem('k', true)", "Error processing arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.setItem('k', null)", "Error processing arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.setItem('k', {})", "Error processing arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.setItem(undefined, 'v')", "Error processing arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.getItem()", "Invalid number of arguments", "JSB_localStorageGetItem"},
        {"sys.localStorage.getItem('k', 'extra')", "Invalid number of arguments", "JSB_localStorageGetItem"},
        {"sys.localStorage.setItem('k')", "Invalid number of arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.removeItem()", "Invalid number of arguments", "JSB_localStorageRemoveItem"},
        {"sys.localStorage.removeItem([])", "Error processing arguments", "JSB_localStorageRemoveItem"},
        {"sys.localStorage.clear(1)", "Invalid number of arguments", "JSB_localStorageClear"},
    };
    for (const Case& c : cases) {
        std::string message;
        std::string out = captureLog([&] { message = thrownMessage(c.call); });
        EXPECT_EQ(message, c.message) << c.call;
        EXPECT_NE(out.find(std::string("Function: ") + c.function), std::string::npos) << c.call << out;
    }
    std::string value;
    EXPECT_FALSE(localStorageGetItem("k", &value)) << value;
}

TEST_F(LocalStorageBindings, FunctionsAreFixedAndSysIsReplaced) {
    writeFile("script/jsb_prepare.js", "var sys = {old: true};");
    start();
    EXPECT_EQ(evalToString("String(sys.old)"), "undefined");
    EXPECT_EQ(evalToString("['getItem', 'setItem', 'removeItem', 'clear'].map(function (name) {"
                           "  var d = Object.getOwnPropertyDescriptor(sys.localStorage, name);"
                           "  return [d.enumerable, d.writable, d.configurable, d.value.length].join(' ');"
                           "}).join()"),
              "true false false 1,true false false 2,true false false 1,true false false 0");
}

// A write the store could not do (another process kept the file locked) is thrown to the script with the
// reason, and told nowhere else; a read that could not be done gives null, as an absent key does.
TEST_F(LocalStorageBindings, AWriteThatWasNotDoneIsThrown) {
    start();
    evalToString("sys.localStorage.setItem('k', 'old')");
    localStorageSetLockTimeout(50);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path("data.sqlite").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"sys.localStorage.setItem('k', 'new')", "Error in localStorage.setItem(): database is locked"},
        {"sys.localStorage.removeItem('k')", "Error in localStorage.removeItem(): database is locked"},
        {"sys.localStorage.clear()", "Error in localStorage.clear(): database is locked"},
    };
    for (const Case& c : cases) {
        std::string message;
        // Told once, in the exception the script catches: no line of the store's or the binding's own.
        const std::string told = captureLog([&] { message = thrownMessage(c.call); });
        EXPECT_EQ(message, c.message) << c.call;
        EXPECT_EQ(told, "") << c.call;
    }
    // A read waits for no writer: it finds what was committed before.
    EXPECT_EQ(evalToString("String(sys.localStorage.getItem('k'))"), "old");
    EXPECT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(evalToString("sys.localStorage.getItem('k')"), "old");
    EXPECT_EQ(evalToString("sys.localStorage.setItem('k', 'new'); sys.localStorage.getItem('k')"), "new");
}

// Every string keeps its UTF-16 code units, lone surrogates too (a name cut inside an emoji): as keys and values,
// in this run and the next. Valid texts stay the UTF-8 texts every store held, so a store written before reads as
// it was and older players read what this one writes; a string with a lone surrogate is a blob of its bytes.
TEST_F(LocalStorageBindings, EveryCodeUnitComesBackInThisRunAndTheNext) {
    {
        sqlite3* earlier = nullptr;
        ASSERT_EQ(sqlite3_open(path("data.sqlite").c_str(), &earlier), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(earlier,
                               "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                               "INSERT INTO data VALUES ('earlier', 'caf\xC3\xA9 \xF0\x9F\x8E\xAE \xEF\xBF\xBD');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(earlier);
    }
    start();
    const char* const texts = "var s = sys.localStorage, texts = ['x\\ud800y', '\\udc00', '\\ud800', '\\udc00\\ud800',"
                              " 'a\\0\\udbff', '\\ud83c\\udfae', 'caf\\u00e9', '\\ufffd', '',"
                              " new Array(50001).join('\\ud800') + 'z', '\\ud83c'.repeat(3) + '\\udfae'];"
                              "function mismatches() { var bad = [];"
                              "  texts.forEach(function (t, i) {"
                              "    if (s.getItem('v' + i) !== t) bad.push('v' + i);"
                              "    if (s.getItem(t) !== 'k' + i) bad.push('k' + i); });"
                              "  return bad.join(); }";
    EXPECT_EQ(evalToString(std::string(texts) + "; s.getItem('earlier') === 'caf\\u00e9 \\ud83c\\udfae \\ufffd'"),
              "true");
    EXPECT_EQ(evalToString("texts.forEach(function (t, i) { s.setItem('v' + i, t); s.setItem(t, 'k' + i); });"
                           "mismatches()"),
              "");
    restart();
    EXPECT_EQ(evalToString(std::string(texts) + "; mismatches()"), "");

    // How the file holds them, read by SQLite alone.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path("data.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    struct Row {
        const char* key;
        const char* type;
        std::string bytes;
    };
    const Row rows[] = {
        {"v0", "blob", "x\xED\xA0\x80y"},
        {"v1", "blob", "\xED\xB0\x80"},
        {"v5", "text", "\xF0\x9F\x8E\xAE"},
        {"v6", "text", "caf\xC3\xA9"},
        {"v7", "text", "\xEF\xBF\xBD"},
        {"earlier", "text", "caf\xC3\xA9 \xF0\x9F\x8E\xAE \xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        sqlite3_stmt* select = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(value), value FROM data WHERE key = ?;", -1, &select, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(select, 1, row.key, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), row.type);
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 1));
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(select, 1))), row.bytes);
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
}

TEST_F(LocalStorageBindings, ValuesSurviveHostRestarts) {
    start();
    evalToString("sys.localStorage.setItem('progress', 'level 3'); sys.localStorage.setItem('gone', 'x');"
                 "sys.localStorage.removeItem('gone');");
    EXPECT_TRUE(std::filesystem::exists(path("data.sqlite")));

    // The host closes the store when it stops and its registration opens it again.
    core()->cleanup();
    EXPECT_FALSE(localStorageIsOpen());
    core()->resetRegistrations();
    start();
    EXPECT_TRUE(localStorageIsOpen());
    EXPECT_EQ(evalToString("sys.localStorage.getItem('progress')"), "level 3");
    EXPECT_EQ(evalToString("String(sys.localStorage.getItem('gone'))"), "null");

    // Writing after a restart works and survives the next one.
    evalToString("sys.localStorage.setItem('progress', 'level 4')");
    restart();
    EXPECT_EQ(evalToString("sys.localStorage.getItem('progress')"), "level 4");
    // A restart with the store still open (something else reopened it) keeps the same store.
    restart();
    EXPECT_EQ(evalToString("sys.localStorage.getItem('progress')"), "level 4");
}

// A store file that is no database (overwritten between runs) is set aside at the start and saves work: they
// were thrown as "not open" in that run and every later one.
TEST_F(LocalStorageBindings, SavesWorkAfterTheStoreFileWasOverwritten) {
    {
        std::ofstream garbage(path("data.sqlite"), std::ios::binary);
        garbage << std::string(2048, '\x7f');
    }
    const std::string said = captureLog([&] { start(); });
    EXPECT_NE(said.find("set aside as " + path("data.sqlite.damaged-1")), std::string::npos) << said;
    EXPECT_EQ(evalToString("sys.localStorage.setItem('progress', 'level 5'); sys.localStorage.getItem('progress')"),
              "level 5");
    restart();
    EXPECT_EQ(evalToString("sys.localStorage.getItem('progress')"), "level 5");
    EXPECT_EQ(std::filesystem::file_size(path("data.sqlite.damaged-1")), 2048u);
}

} // namespace
