#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/LocalStorage.h"

using namespace talvik2d;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string fileBytes(const std::string& path);

class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/talvik-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        dbPath = dir + "/data.sqlite";
    }
    void TearDown() override {
        localStorageFree();
        localStorageSetLockTimeout(5000);
        chmod(dir.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Whether the file is in the rollback journal's form with nothing beside it: the form at rest.
    bool atRest() const {
        const std::string bytes = fileBytes(dbPath);
        // The header's write and read versions: 1 for the rollback journal, 2 for a log.
        return bytes.size() > 19 && bytes[18] == 1 && bytes[19] == 1 && !std::filesystem::exists(dbPath + "-wal") &&
               !std::filesystem::exists(dbPath + "-shm");
    }

    // Rows of the table as the file holds them, read without the store.
    std::vector<std::pair<std::string, std::string>> rowsOnDisk() {
        std::vector<std::pair<std::string, std::string>> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, value FROM data ORDER BY rowid;", -1, &stmt, nullptr) ==
                SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    auto text = [&](int col) {
                        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
                    };
                    rows.emplace_back(text(0), text(1));
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return rows;
    }

    std::string dir;
    std::string dbPath;
};

std::string get(const std::string& key) {
    std::string out = "<untouched>";
    localStorageGetItem(key, &out);
    return out;
}

TEST_F(LocalStorageTest, HostileTextsRoundTripAsKeysAndValues) {
    const std::vector<std::string> texts = {
        "plain",
        "it's \"quoted\"",
        "'; DROP TABLE data; --",
        "x') OR ('1'='1",
        "SELECT * FROM data; DELETE FROM data;",
        "?1 ?2 :key @value $v",
        std::string("nul\0inside", 10),
        std::string("\0", 1),
        "",
        "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE",
        std::string(200000, 'z'),
    };
    ASSERT_TRUE(localStorageInit(dbPath));
    CaptureStdout();
    for (size_t i = 0; i < texts.size(); ++i) {
        localStorageSetItem("value:" + std::to_string(i), texts[i]);
        localStorageSetItem(texts[i], "key:" + std::to_string(i));
    }
    EXPECT_EQ(GetCapturedStdout(), "");

    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        std::string out;
        ASSERT_TRUE(localStorageGetItem("value:" + std::to_string(i), &out));
        EXPECT_EQ(out, texts[i]);
        ASSERT_TRUE(localStorageGetItem(texts[i], &out));
        EXPECT_EQ(out, "key:" + std::to_string(i));
    }
    // Keys that differ only after a NUL are different keys.
    EXPECT_EQ(get(std::string("nul", 3)), "<untouched>");

    localStorageFree();
    EXPECT_EQ(rowsOnDisk().size(), 2 * texts.size()); // nothing was dropped or deleted by the texts
}

TEST_F(LocalStorageTest, SetReplaceRemoveClear) {
    ASSERT_TRUE(localStorageInit(dbPath));
    CaptureStdout();
    EXPECT_EQ(get("missing"), "<untouched>");
    EXPECT_FALSE(localStorageGetItem("missing", nullptr));

    localStorageSetItem("k", "first");
    localStorageSetItem("k", "second");
    localStorageSetItem("other", "v");
    EXPECT_EQ(get("k"), "second");

    localStorageRemoveItem("k");
    localStorageRemoveItem("k"); // absent now: nothing happens
    EXPECT_EQ(get("k"), "<untouched>");
    EXPECT_EQ(get("other"), "v");

    localStorageClear();
    localStorageClear();
    EXPECT_EQ(get("other"), "<untouched>");
    localStorageSetItem("after", "clear");
    EXPECT_EQ(get("after"), "clear");
    EXPECT_EQ(GetCapturedStdout(), "");

    localStorageSetItem("k", "one");
    localStorageSetItem("k", "two");
    localStorageFree();
    EXPECT_EQ(rowsOnDisk(), (std::vector<std::pair<std::string, std::string>>{{"after", "clear"}, {"k", "two"}}));
}

// A store as an earlier build left it: its table data holding the rows, every key bound as a text.
void writeEarlierStore(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    sqlite3* earlier = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &earlier), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(earlier, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const auto& row : rows) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(earlier, "INSERT INTO data VALUES (?, ?);", -1, &insert, nullptr), SQLITE_OK);
        sqlite3_bind_text(insert, 1, row.first.data(), static_cast<int>(row.first.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, row.second.data(), static_cast<int>(row.second.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(earlier);
}

// Earlier builds bound every key as a text: a program's key with surrogate bytes as those bytes, a script's with
// each lone surrogate replaced by U+FFFD. Such a save is found, replaced in its own row and removed for good by the
// key it was made with; a program's key does not reach a script's replaced form.
TEST_F(LocalStorageTest, SavesOfTheEarlierFormAreFoundReplacedAndRemovedByTheirKey) {
    struct Case {
        const char* name;
        std::string key; // as this build is given it
        LocalStorageCaller caller;
        std::string storedKey; // the text the earlier build wrote
        bool found;
    };
    const std::vector<Case> cases = {
        {"a program's key, as the text of its bytes", "k\xED\xA0\x80", LocalStorageCaller::Program, "k\xED\xA0\x80",
         true},
        {"a script's key, its lone surrogate replaced", "x\xED\xA0\x80y\xED\xBF\xBF", LocalStorageCaller::Script,
         "x\xEF\xBF\xBDy\xEF\xBF\xBD", true},
        {"a script's key, as a program wrote its bytes", "\xED\xB0\x80", LocalStorageCaller::Script, "\xED\xB0\x80",
         true},
        {"a program's key never reaches the replaced form", "k\xED\xA0\x80", LocalStorageCaller::Program,
         "k\xEF\xBF\xBD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeEarlierStore(dbPath, {{c.storedKey, "old"}});
        ASSERT_TRUE(localStorageInit(dbPath));
        std::string value = "<untouched>";
        EXPECT_EQ(localStorageGetItem(c.key, &value, c.caller), c.found);
        EXPECT_EQ(value, c.found ? "old" : "<untouched>");
        ASSERT_TRUE(localStorageSetItem(c.key, "new", nullptr, c.caller));
        ASSERT_TRUE(localStorageGetItem(c.key, &value, c.caller));
        EXPECT_EQ(value, "new");
        localStorageFree();
        // Replaced in the row it had (a script's key whose lone surrogates were replaced: in a row of its own, that
        // text being other keys' earlier form too), or, found nowhere, saved beside the other key.
        using Rows = std::vector<std::pair<std::string, std::string>>;
        const bool shared = c.storedKey != c.key;
        const Rows replaced = !c.found ? Rows{{c.storedKey, "old"}, {c.key, "new"}}
                              : shared ? Rows{{c.key, "new"}}
                                       : Rows{{c.storedKey, "new"}};
        EXPECT_EQ(rowsOnDisk(), replaced);
        ASSERT_TRUE(localStorageInit(dbPath));
        ASSERT_TRUE(localStorageRemoveItem(c.key, nullptr, c.caller));
        EXPECT_FALSE(localStorageGetItem(c.key, &value, c.caller));
        localStorageFree();
        const Rows removed = c.found ? Rows{} : Rows{{c.storedKey, "old"}};
        EXPECT_EQ(rowsOnDisk(), removed);
    }
}

// A script's key with a lone surrogate was written by earlier builds as the text with U+FFFD in its place, which is
// the key this build writes for a string holding U+FFFD there. Keys that differ so reach rows of their own in every
// store this build writes (set, read, replaced and removed, across a reopen, in either order), and what an earlier
// build wrote stays found by its keys.
TEST_F(LocalStorageTest, KeysThatDifferInLoneSurrogatesAndReplacementsReachRowsOfTheirOwn) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::string> keys = {
        "name" + fffd,  "name\xED\xA0\x80", "name\xED\xB0\x80", fffd, "\xED\xBF\xBF", "a" + fffd + "b\xED\xA0\x80",
        "a\xED\xA0\x80" "b" + fffd, "a" + fffd + "b" + fffd, "a\xED\xA0\x80" "b\xED\xA0\x80",
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Store {
        const char* name;
        Rows earlier; // what an earlier build wrote; empty: a fresh store
    };
    const std::vector<Store> stores = {
        {"a fresh store", {}},
        {"a store an earlier build wrote", {{"old" + fffd, "earlier's"}, {"plain", "earlier plain"}}},
    };
    auto value = [](const std::string& key) {
        std::string out = "<none>";
        localStorageGetItem(key, &out, LocalStorageCaller::Script);
        return out;
    };
    // Each key reads what was last set under it, or nothing.
    auto expectOwnRows = [&](const std::vector<bool>& set, int round) {
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(value(keys[i]), set[i] ? "v" + std::to_string(i) + "." + std::to_string(round) : "<none>")
                << "key " << i;
    };
    for (const Store& store : stores) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(store.name) + (reversed ? ", keys set from the last" : ""));
            if (store.earlier.empty()) {
                for (const char* suffix : {"", "-journal"}) std::remove((dbPath + suffix).c_str());
            } else {
                writeEarlierStore(dbPath, store.earlier);
            }
            std::vector<size_t> order(keys.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = reversed ? order.size() - 1 - i : i;
            ASSERT_TRUE(localStorageInit(dbPath));
            std::vector<bool> set(keys.size(), false);
            for (int round = 0; round < 2; ++round) {
                for (size_t i : order) {
                    ASSERT_TRUE(localStorageSetItem(keys[i], "v" + std::to_string(i) + "." + std::to_string(round),
                                                    nullptr, LocalStorageCaller::Script));
                    set[i] = true;
                    if (round == 0) expectOwnRows(set, round);
                }
                expectOwnRows(set, round);
                localStorageFree();
                ASSERT_TRUE(localStorageInit(dbPath));
                expectOwnRows(set, round);
            }
            for (size_t i : order) {
                ASSERT_TRUE(localStorageRemoveItem(keys[i], nullptr, LocalStorageCaller::Script));
                set[i] = false;
                expectOwnRows(set, 1);
            }
            if (!store.earlier.empty()) {
                EXPECT_EQ(value("old\xED\xA0\x80"), "earlier's");
                EXPECT_EQ(value("plain"), "earlier plain");
            }
            localStorageFree();
            EXPECT_EQ(rowsOnDisk(), store.earlier);
        }
    }
}

// An earlier build wrote a script's key with a lone surrogate as the text with U+FFFD in its place: the earlier form
// of every key that differs from it only there, and of the key holding U+FFFD itself. A key this build saves through
// such a row gets a row of its own, and the earlier row leaves the list of earlier rows with it: keys set and
// removed afterwards that the row was the earlier form of reach their own rows, never the saved one.
TEST_F(LocalStorageTest, AKeySavedThroughAnEarlierBuildsRowKeepsItAgainstEveryOtherKey) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string high = "a\xED\xA0\x80", low = "a\xED\xB0\x80", replaced = "a" + fffd;
    auto value = [](const std::string& key) {
        std::string out = "<none>";
        localStorageGetItem(key, &out, LocalStorageCaller::Script);
        return out;
    };
    auto set = [](const std::string& key, const std::string& to) {
        return localStorageSetItem(key, to, nullptr, LocalStorageCaller::Script);
    };
    writeEarlierStore(dbPath, {{replaced, "old"}});
    ASSERT_TRUE(localStorageInit(dbPath));
    EXPECT_EQ(value(high), "old");
    ASSERT_TRUE(set(high, "mine"));
    EXPECT_EQ(value(high), "mine");
    ASSERT_TRUE(set(low, "low"));
    EXPECT_EQ(value(high), "mine");
    ASSERT_TRUE(set(replaced, "other"));
    EXPECT_EQ(value(high), "mine");
    EXPECT_EQ(value(low), "low");
    EXPECT_EQ(value(replaced), "other");
    ASSERT_TRUE(localStorageRemoveItem(low, nullptr, LocalStorageCaller::Script));
    ASSERT_TRUE(localStorageRemoveItem(replaced, nullptr, LocalStorageCaller::Script));
    EXPECT_EQ(value(high), "mine");
    localStorageFree();
    // A later run reads it so too: the earlier row is listed no more.
    ASSERT_TRUE(localStorageInit(dbPath));
    EXPECT_EQ(value(high), "mine");
    EXPECT_EQ(value(low), "<none>");
    localStorageFree();
    EXPECT_EQ(rowsOnDisk(), (std::vector<std::pair<std::string, std::string>>{{high, "mine"}}));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int listed = -1;
    sqlite3_exec(
        db, "SELECT count(*) FROM earlier_keys;",
        [](void* out, int, char** columns, char**) {
            *static_cast<int*>(out) = std::atoi(columns[0]);
            return 0;
        },
        &listed, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(listed, 0);
}

TEST_F(LocalStorageTest, FileStorageSurvivesCloseAndReopen) {
    ASSERT_TRUE(localStorageInit(dbPath));
    localStorageSetItem("score", "9001");
    localStorageSetItem("name", "o'brien");
    localStorageFree();
    EXPECT_FALSE(localStorageIsOpen());

    ASSERT_TRUE(localStorageInit(dbPath));
    EXPECT_EQ(get("score"), "9001");
    EXPECT_EQ(get("name"), "o'brien");
}

TEST_F(LocalStorageTest, MemoryStorageDoesNotSurvive) {
    ASSERT_TRUE(localStorageInit(""));
    localStorageSetItem("k", "v");
    EXPECT_EQ(get("k"), "v");
    localStorageFree();
    ASSERT_TRUE(localStorageInit(""));
    EXPECT_EQ(get("k"), "<untouched>");
}

TEST_F(LocalStorageTest, SecondInitKeepsTheFirstStore) {
    const std::string otherPath = dir + "/other.sqlite";
    ASSERT_TRUE(localStorageInit(dbPath));
    EXPECT_TRUE(localStorageInit(otherPath));
    localStorageSetItem("where", "first");
    localStorageFree();

    EXPECT_EQ(rowsOnDisk().size(), 1u);
    std::ifstream other(otherPath);
    EXPECT_FALSE(other.good()); // the second path was never opened
}

TEST_F(LocalStorageTest, FailedOpenLeavesTheStoreClosed) {
    CaptureStdout();
    EXPECT_FALSE(localStorageInit(dir + "/no/such/dir/data.sqlite"));
    EXPECT_EQ(GetCapturedStdout(), "Error in CREATE TABLE\nError initializing DB\n");
    EXPECT_FALSE(localStorageIsOpen());

    // Every operation on the closed store says so; a read finds nothing.
    CaptureStdout();
    localStorageSetItem("k", "v");
    std::string out = "<untouched>";
    EXPECT_FALSE(localStorageGetItem("k", &out));
    EXPECT_EQ(out, "<untouched>");
    localStorageRemoveItem("k");
    localStorageClear();
    EXPECT_EQ(GetCapturedStdout(), "Error in localStorage.setItem()\nError in localStorage.getItem()\n"
                                   "Error in localStorage.removeItem()\nError in localStorage.clear()\n");

    // Closed, not stuck: a good path opens afterwards.
    ASSERT_TRUE(localStorageInit(dbPath));
    localStorageSetItem("k", "v");
    EXPECT_EQ(get("k"), "v");
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of a store file holding rows enough to span many pages.
std::string storeFileWithRows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA page_size=1024; CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);", nullptr, nullptr,
                 nullptr);
    for (int i = 0; i < 60; ++i) {
        const std::string sql =
            "INSERT INTO data VALUES ('key" + std::to_string(i) + "', '" + std::string(300, 'a' + i % 26) + "');";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    std::string bytes = fileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// What the store promises after a damaged file was set aside: said once, the bytes kept beside it, an empty
// store that saves, and a next run that opens it without a word.
// key: one the damaged file held, which the new store must not.
void expectSetAsideAndWorking(const std::string& dbPath, const std::string& reason, const std::string& bytes,
                              const std::function<bool()>& open, const std::string& aside,
                              const std::string& key = "score") {
    CaptureStdout();
    const bool opened = open();
    EXPECT_EQ(GetCapturedStdout(), "local storage: " + dbPath + " could not be read (" + reason +
                                       "); it was set aside as " + aside + " and the store starts empty\n");
    ASSERT_TRUE(opened);
    EXPECT_EQ(fileBytes(aside), bytes);
    CaptureStdout();
    EXPECT_EQ(get(key), "<untouched>");
    std::string why;
    EXPECT_TRUE(localStorageSetItem(key, "007", &why)) << why;
    EXPECT_EQ(get(key), "007");
    localStorageFree();
    EXPECT_TRUE(open());
    EXPECT_EQ(get(key), "007");
    EXPECT_EQ(GetCapturedStdout(), "");
    localStorageFree();
}

// A file that is no readable store (overwritten, truncated, a page overwritten) is set aside under a name
// no earlier one took, said once in the log, and saves work again, in this run and the next.
TEST_F(LocalStorageTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    const std::string good = storeFileWithRows(dbPath);
    ASSERT_GT(good.size(), 8u * 1024);
    std::string pageOverwritten = good;
    for (size_t i = 1024; i < pageOverwritten.size(); ++i) pageOverwritten[i] = static_cast<char>(0xA5 ^ (i * 7));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"garbage", std::string(4096, 'G'), "file is not a database"},
        {"text", "save=level 3\n", "file is not a database"},
        {"truncated", good.substr(0, 3 * 1024), "database disk image is malformed"},
        {"pages overwritten", pageOverwritten, "database disk image is malformed"},
    };
    // An earlier damaged file of that name is never replaced.
    writeBytes(dbPath + ".damaged-1", "from an earlier run");
    int number = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dbPath, c.bytes);
        expectSetAsideAndWorking(dbPath, c.reason, c.bytes, [&] { return localStorageInit(dbPath); },
                                 dbPath + ".damaged-" + std::to_string(number++), "key1");
        EXPECT_EQ(rowsOnDisk(), (std::vector<std::pair<std::string, std::string>>{{"key1", "007"}}));
    }
    EXPECT_EQ(fileBytes(dbPath + ".damaged-1"), "from an earlier run");
    EXPECT_FALSE(std::filesystem::exists(dbPath + ".damaged-" + std::to_string(number)));

    // A good file with the same rows is no damage: read as it is.
    writeBytes(dbPath, good);
    CaptureStdout();
    EXPECT_TRUE(localStorageInit(dbPath));
    EXPECT_EQ(get("key1"), std::string(300, 'b'));
    EXPECT_EQ(GetCapturedStdout(), "");
}

// The bytes of a store the statements make, in pages of 512 bytes as a small store keeps them; with
// writeAheadLog, those of the log the last statements left beside it too (the log is read while the
// connection holds it, before its close copies the log into the file).
struct StoreFiles {
    std::string store;
    std::string log;
};
StoreFiles storeFilesOf(const std::string& path, const std::string& statements, const std::string& logged = "") {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, ("PRAGMA page_size=512;" + statements).c_str(), nullptr, nullptr, nullptr);
    StoreFiles files;
    if (!logged.empty()) {
        sqlite3_exec(db, ("PRAGMA wal_checkpoint; PRAGMA wal_autocheckpoint=0;" + logged).c_str(), nullptr, nullptr,
                     nullptr);
        files.log = fileBytes(path + "-wal");
        files.store = fileBytes(path);
    }
    sqlite3_close(db);
    if (logged.empty()) files.store = fileBytes(path);
    for (const char* name : {"", "-wal", "-shm"}) std::remove((path + name).c_str());
    return files;
}

std::string storeOf(const std::string& path, const std::string& statements) {
    return storeFilesOf(path, statements).store;
}

const char* const kTwoRows = "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                             "INSERT INTO data VALUES ('score', '12345'), ('settings', 'on');";

// The store's bytes with the page of its key index zeroed: the table still reads, every lookup fails.
std::string withKeyIndexZeroed(std::string store) {
    const size_t page = 3; // the two rows' table is page 2, its key index page 3
    std::fill(store.begin() + (page - 1) * 512, store.begin() + page * 512, '\0');
    return store;
}

// A file SQLite reads but the store cannot use is damage as well: a damaged index, a format SQLite does not
// know, a table data the store's reads and writes do not fit. Each made every getItem give nothing and every
// setItem throw, or kept the store from opening at all, in every later run.
TEST_F(LocalStorageTest, AStoreWithADamagedIndexOrOfAnotherFormIsSetAside) {
    const std::string good = storeOf(dbPath, kTwoRows);
    std::string format5 = good;
    format5[47] = 5; // the schema format number, 4 at most
    std::string writeFormat3 = good;
    writeFormat3[18] = 3; // the version that may write the file, 2 at most
    // The first record of the schema page saying its payload takes the most bytes a size can say.
    std::string claim = good;
    const size_t cell = (size_t(uint8_t(claim[108])) << 8) | uint8_t(claim[109]);
    std::fill(claim.begin() + cell, claim.begin() + cell + 9, '\xff');
    const std::string columns = "its table data holds other columns than key and value as texts";
    const std::string keys = "the keys of its table data are not kept one of each";
    auto rows = [](const std::string& table) {
        return table + "INSERT INTO data SELECT 'score', '12345';";
    };
    // What fuzzing found: a store whose schema claims a value longer than SQLite reads, which kept the store from
    // opening in every run. The fuzz input's byte 0 asks for a write-ahead log and four bytes give the store's
    // length, taken up to what follows (here all of it: the store alone, the log empty).
    const std::string found =
        fileBytes(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/localstorage/localstorage-3.bin");
    ASSERT_GT(found.size(), 5u);
    ASSERT_EQ(found[0], 2);
    size_t storeLength = 0;
    for (int i = 0; i < 4; ++i) storeLength |= static_cast<size_t>(uint8_t(found[1 + i])) << (8 * i);
    storeLength = std::min(storeLength, found.size() - 5);
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"key index page zeroed", withKeyIndexZeroed(good), "database disk image is malformed"},
        {"a schema claiming a value longer than SQLite reads (fuzz)", found.substr(5, storeLength),
         "string or blob too big"},
        {"schema format 5", format5, "unsupported file format"},
        {"a newer write format", writeFormat3, "its header asks for a newer SQLite to write it"},
        {"a record claiming gigabytes", claim, "it claims more memory than one value may take"},
        {"other columns", storeOf(dbPath, rows("CREATE TABLE data(k TEXT PRIMARY KEY, v TEXT);")), columns},
        {"a third column", storeOf(dbPath, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT,at INT NOT NULL);"),
         columns},
        // Such a column keeps "007" as 7.
        {"values as numbers", storeOf(dbPath, rows("CREATE TABLE data(key TEXT PRIMARY KEY,value INTEGER);")),
         columns},
        {"keys as numbers", storeOf(dbPath, rows("CREATE TABLE data(key NUMERIC PRIMARY KEY,value TEXT);")), columns},
        {"keys not unique", storeOf(dbPath, rows("CREATE TABLE data(key TEXT,value TEXT);")), keys},
        {"keys unique regardless of case",
         storeOf(dbPath, rows("CREATE TABLE data(key TEXT PRIMARY KEY COLLATE NOCASE,value TEXT);")), keys},
        {"values unique", storeOf(dbPath, rows("CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT UNIQUE);")), keys},
        {"a view", storeOf(dbPath, "CREATE TABLE saves(key TEXT PRIMARY KEY,value TEXT);"
                                   "CREATE VIEW data AS SELECT * FROM saves;"),
         "data is no table"},
        {"a trigger", storeOf(dbPath, std::string(kTwoRows) + "CREATE TRIGGER t AFTER INSERT ON data BEGIN "
                                                              "DELETE FROM data; END;"),
         "its table data has a trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dbPath, c.bytes);
        expectSetAsideAndWorking(dbPath, c.reason, c.bytes, [&] { return localStorageInit(dbPath); },
                                 dbPath + ".damaged-1");
        // A store in write-ahead mode leaves its log and index beside it, and they go aside with it.
        for (const std::string name : {"", ".damaged-1"}) {
            for (const char* companion : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath + name + companion);
        }
    }

    // The same table written by hand, with other spellings of its types and a key index of its own, is a store.
    writeBytes(dbPath, storeOf(dbPath, rows("CREATE TABLE DATA(Key VARCHAR(64) NOT NULL, Value CLOB);"
                                            "CREATE UNIQUE INDEX by_key ON data(key);")));
    CaptureStdout();
    const bool opened = localStorageInit(dbPath);
    const bool saved = localStorageSetItem("settings", "1.50");
    EXPECT_EQ(get("score"), "12345");
    EXPECT_EQ(get("settings"), "1.50");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(std::filesystem::exists(dbPath + ".damaged-1"));
}

// A damaged store in write-ahead mode goes aside with its log as they were: closing the checking connection
// would have copied the log's pages into the file and removed the log.
TEST_F(LocalStorageTest, ADamagedStoreGoesAsideWithItsWriteAheadLogUntouched) {
    const StoreFiles files = storeFilesOf(dbPath, std::string("PRAGMA journal_mode=WAL;") + kTwoRows,
                                          "UPDATE data SET value = 'off' WHERE key = 'settings';");
    ASSERT_FALSE(files.log.empty());
    const std::string damaged = withKeyIndexZeroed(files.store);
    writeBytes(dbPath, damaged);
    writeBytes(dbPath + "-wal", files.log);
    expectSetAsideAndWorking(dbPath, "database disk image is malformed", damaged,
                             [&] { return localStorageInit(dbPath); }, dbPath + ".damaged-1");
    EXPECT_EQ(fileBytes(dbPath + ".damaged-1-wal"), files.log);

    // The log was whole: with the file's key index whole again, the pair reads as the store it was.
    std::filesystem::rename(dbPath + ".damaged-1-wal", dbPath + "-wal");
    writeBytes(dbPath, files.store);
    std::filesystem::remove(dbPath + "-shm");
    ASSERT_TRUE(localStorageInit(dbPath));
    EXPECT_EQ(get("settings"), "off");
}

// A folder by the name of the store's journal, write-ahead log or its index made every open fail. It is set
// aside with what it holds, said once, and the store file beside it keeps its rows.
TEST_F(LocalStorageTest, AFolderOfAJournalsNameIsSetAsideAndTheStoreKeepsItsRows) {
    const std::string rollback = storeOf(dbPath, kTwoRows);
    const std::string writeAhead = storeOf(dbPath, std::string("PRAGMA journal_mode=WAL;") + kTwoRows);
    struct Case {
        const char* suffix;
        std::string store; // empty: no store file yet
    };
    const std::vector<Case> cases = {
        {"-journal", rollback}, {"-journal", ""}, {"-wal", rollback}, {"-wal", ""}, {"-shm", writeAhead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.store.empty() ? " alone" : " beside a store"));
        if (!c.store.empty()) writeBytes(dbPath, c.store);
        const std::string folder = dbPath + c.suffix;
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        writeBytes(folder + "/inside", "kept");
        CaptureStdout();
        const bool opened = localStorageInit(dbPath);
        const std::string aside = dbPath + ".damaged-1" + c.suffix;
        EXPECT_EQ(GetCapturedStdout(),
                  "local storage: " + folder + " is no file; it was set aside as " + aside + "\n");
        ASSERT_TRUE(opened);
        EXPECT_EQ(fileBytes(aside + "/inside"), "kept");
        CaptureStdout();
        EXPECT_EQ(get("score"), c.store.empty() ? "<untouched>" : "12345");
        EXPECT_TRUE(localStorageSetItem("score", "9"));
        EXPECT_EQ(get("score"), "9");
        EXPECT_EQ(GetCapturedStdout(), "");
        localStorageFree();
        std::filesystem::remove_all(aside);
        for (const char* name : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(dbPath + name);
    }
}

// What a child process found, for the cases that need their own user or file size bound.
std::string runInChild(bool unprivileged, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // As root every folder is writable; the folder's own bits hold for another user.
        bool ready = true;
        if (unprivileged && geteuid() == 0) ready = setgid(65534) == 0 && setuid(65534) == 0;
        const std::string found = ready ? body() : "cannot drop privileges";
        const ssize_t written = write(fds[1], found.data(), found.size());
        _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string found;
    char chunk[512];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) found.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return found;
}

// A store this build wrote, opened where it may only be read (a read-only folder and file): its keys stay distinct
// there too, its rows being told from an earlier build's as where it may be written.
TEST_F(LocalStorageTest, KeysStayDistinctInAStoreThatCanOnlyBeRead) {
    ASSERT_TRUE(localStorageInit(dbPath));
    ASSERT_TRUE(localStorageSetItem("name\xEF\xBF\xBD", "this build's", nullptr, LocalStorageCaller::Script));
    localStorageFree();
    ASSERT_EQ(chmod(dbPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const std::string found = runInChild(true, [this] {
        if (!localStorageInit(dbPath)) return std::string("not open");
        std::string lone = "<none>", own = "<none>";
        localStorageGetItem("name\xED\xA0\x80", &lone, LocalStorageCaller::Script);
        localStorageGetItem("name\xEF\xBF\xBD", &own, LocalStorageCaller::Script);
        localStorageFree();
        return "lone=" + lone + " own=" + own;
    });
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(found, "lone=<none> own=this build's");
}

// A folder the game may not write to and a disk with no room keep failing the save, with the reason and
// nothing lost: they are no damage, and no file is set aside for them.
TEST_F(LocalStorageTest, AReadOnlyFolderAndAFullDiskStillFailTheSave) {
    // A store this build opened before: its first open marks the rows of the earlier build.
    writeBytes(dbPath, storeFileWithRows(dbPath));
    ASSERT_TRUE(localStorageInit(dbPath));
    localStorageFree();
    const std::string good = fileBytes(dbPath);
    std::remove(dbPath.c_str());
    struct Case {
        const char* name;
        std::string bytes;
        bool readOnlyFolder;
        const char* found; // what the child saw: init, setItem and its reason
    };
    const std::vector<Case> cases = {
        {"read-only folder", good, true, "init=1 set=0 attempt to write a readonly database"},
        {"read-only folder, damaged file", std::string(4096, 'G'), true, "init=0 set=0 local storage is not open"},
        {"full disk", good, false, "init=1 set=0 disk I/O error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dbPath, c.bytes);
        chmod(dbPath.c_str(), 0666);
        ASSERT_EQ(chmod(dir.c_str(), c.readOnlyFolder ? 0555 : 0777), 0);
        const std::string found = runInChild(c.readOnlyFolder, [&] {
            const bool opened = localStorageInit(dbPath);
            if (!c.readOnlyFolder) {
                // No byte more fits in any file.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit none = {0, 0};
                setrlimit(RLIMIT_FSIZE, &none);
            }
            std::string why;
            const bool saved = localStorageSetItem("key1", "lost", &why);
            localStorageFree();
            return "init=" + std::to_string(opened) + " set=" + std::to_string(saved) + " " + why;
        });
        EXPECT_EQ(found, c.found);
        chmod(dir.c_str(), 0700);
        EXPECT_EQ(fileBytes(dbPath), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(dbPath + ".damaged-1"));
    }
}

// While the store is open its saves go to a write-ahead log, synced once a commit; closed, the file is in the
// rollback journal's form with nothing beside it, which every earlier build reads and a folder made read-only
// since still opens. A run killed after its save keeps it, and the next run's close puts the file back in that
// form.
TEST_F(LocalStorageTest, TheFileAtRestIsInTheJournalsFormAndAKilledRunsSavesStay) {
    ASSERT_TRUE(localStorageInit(dbPath));
    ASSERT_TRUE(localStorageSetItem("closed", "kept"));
    localStorageFree();
    EXPECT_TRUE(atRest());
    // The child ends without closing the store, as a killed run does.
    EXPECT_EQ(runInChild(false, [this] {
                  return localStorageInit(dbPath) && localStorageSetItem("killed", "kept") ? "saved" : "not saved";
              }),
              "saved");
    EXPECT_FALSE(atRest()) << "the killed run's saves were in no log";
    ASSERT_TRUE(localStorageInit(dbPath));
    EXPECT_EQ(get("closed"), "kept");
    EXPECT_EQ(get("killed"), "kept");
    localStorageFree();
    EXPECT_TRUE(atRest());
    EXPECT_EQ(rowsOnDisk(), (std::vector<std::pair<std::string, std::string>>{{"closed", "kept"}, {"killed", "kept"}}));
}

TEST_F(LocalStorageTest, ReadsDoNotHoldTheFileLocked) {
    ASSERT_TRUE(localStorageInit(dbPath));
    localStorageSetItem("k", "v");
    EXPECT_EQ(get("k"), "v");

    // Another connection can write at once: the store's read finished with its statement reset.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO data VALUES ('outside', 'writer');", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(get("outside"), "writer");
}

// Another connection to the file (another copy of the game) holding the write lock until released.
class OtherWriter {
public:
    explicit OtherWriter(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
        // Exclusive: the store can neither read nor write until the commit.
        _locked = sqlite3_exec(_db, "BEGIN EXCLUSIVE; REPLACE INTO data VALUES ('outside', 'writer');", nullptr,
                               nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherWriter() {
        release();
        sqlite3_close(_db);
    }
    bool locked() const { return _locked; }
    bool release() {
        if (!_locked) return false;
        _locked = false;
        return sqlite3_exec(_db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* _db = nullptr;
    bool _locked = false;
};

// While it lives, counts the sleeps of SQLite's default file system: the store sleeps only while it waits out
// another connection's lock. Installed after every connection is open, it serves sqlite3_sleep alone.
class SleepWatch {
public:
    SleepWatch() {
        s_base = sqlite3_vfs_find(nullptr);
        s_sleeps = 0;
        _shim = *s_base;
        _shim.zName = "talvik-sleep-watch";
        _shim.xSleep = [](sqlite3_vfs*, int microseconds) {
            ++s_sleeps;
            return s_base->xSleep(s_base, microseconds);
        };
        sqlite3_vfs_register(&_shim, 1);
    }
    ~SleepWatch() { sqlite3_vfs_unregister(&_shim); }
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;
    int sleeps() const { return s_sleeps; }

private:
    static inline sqlite3_vfs* s_base = nullptr;
    static inline std::atomic<int> s_sleeps{0};
    sqlite3_vfs _shim{};
};

struct Operation {
    const char* name;
    std::function<bool(std::string* why)> run; // false when the store reported the operation failed
    const char* message;                       // what the store logs when it fails
};

std::vector<Operation> operations() {
    return {
        {"set", [](std::string* why) { return localStorageSetItem("k", "new", why); },
         "Error in localStorage.setItem()\n"},
        {"remove", [](std::string* why) { return localStorageRemoveItem("k", why); },
         "Error in localStorage.removeItem()\n"},
        {"clear", [](std::string* why) { return localStorageClear(why); }, "Error in localStorage.clear()\n"},
    };
}

// A write lock held for a moment by another process is waited out: every operation is done. A read waits for
// nothing: it finds what was committed before the other's write, and the other's once that is committed.
TEST_F(LocalStorageTest, AnotherConnectionsLockIsWaitedOut) {
    ASSERT_TRUE(localStorageInit(dbPath));
    // Generous: the lock goes once the operation is seen waiting, however slowly this machine gets there.
    localStorageSetLockTimeout(60000);
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        ASSERT_TRUE(localStorageSetItem("k", "old"));
        OtherWriter other(dbPath);
        ASSERT_TRUE(other.locked());
        SleepWatch watch;
        std::atomic<bool> done{false};
        // The lock goes only once the operation waits for it (or has given up).
        std::thread releaser([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (watch.sleeps() == 0 && !done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(other.release());
        });
        CaptureStdout();
        std::string why;
        EXPECT_TRUE(operation.run(&why)) << why;
        done = true;
        releaser.join();
        EXPECT_GT(watch.sleeps(), 0) << "it waited for the lock";
        EXPECT_EQ(GetCapturedStdout(), "");
    }
    {
        ASSERT_TRUE(localStorageSetItem("k", "old"));
        OtherWriter other(dbPath);
        ASSERT_TRUE(other.locked());
        SleepWatch watch;
        CaptureStdout();
        EXPECT_EQ(get("k"), "old");
        EXPECT_EQ(get("outside"), "<untouched>");
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(watch.sleeps(), 0) << "a read waited for a writer";
        EXPECT_TRUE(other.release());
        EXPECT_EQ(get("outside"), "writer");
    }
    localStorageFree();
    // The clear came after the third writer's commit, the read after the fourth's.
    EXPECT_EQ(rowsOnDisk(), (std::vector<std::pair<std::string, std::string>>{{"k", "old"}, {"outside", "writer"}}));
}

// A lock that outlasts the timeout fails the operation: reported with SQLite's reason, logged, and nothing
// written; the store works again once the lock is gone.
TEST_F(LocalStorageTest, AWriteLockedOutPastTheTimeoutIsReportedNotDone) {
    ASSERT_TRUE(localStorageInit(dbPath));
    ASSERT_TRUE(localStorageSetItem("k", "old"));
    localStorageSetLockTimeout(50);
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        OtherWriter other(dbPath);
        ASSERT_TRUE(other.locked());
        CaptureStdout();
        std::string why;
        EXPECT_FALSE(operation.run(&why));
        EXPECT_EQ(why, "database is locked");
        EXPECT_EQ(GetCapturedStdout(), operation.message);
        // A read waits for no writer: it finds what was committed before the other's write.
        CaptureStdout();
        EXPECT_EQ(get("k"), "old");
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_TRUE(other.release());
        EXPECT_EQ(get("k"), "old");
    }
    EXPECT_TRUE(localStorageSetItem("k", "new"));
    localStorageFree();
    auto rows = rowsOnDisk();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"k", "new"}, {"outside", "writer"}}));

    // A closed store fails every write the same way.
    for (const Operation& operation : operations()) {
        std::string why;
        CaptureStdout();
        EXPECT_FALSE(operation.run(&why)) << operation.name;
        EXPECT_EQ(GetCapturedStdout(), operation.message);
        EXPECT_EQ(why, "local storage is not open");
    }
}

// Another copy of the game (a process of its own) goes on saving while this one closes: the close neither waits
// for it nor loses any of its saves, and the last copy to close puts the file back in its form at rest.
TEST_F(LocalStorageTest, ACopyClosingWhileAnotherSavesLosesNoneOfTheOthersSaves) {
    constexpr int kBefore = 200, kAfter = 200;
    ASSERT_TRUE(localStorageInit(dbPath));
    ASSERT_TRUE(localStorageSetItem("mine", "kept"));
    int started[2], closed[2], report[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(closed), 0);
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child's own connection: the parent's is closed first, from the child's side too.
        localStorageFree();
        std::string found = "saved";
        if (!localStorageInit(dbPath)) found = "not open";
        fcntl(closed[0], F_SETFL, O_NONBLOCK);
        char byte = 0;
        int i = 0;
        for (; found == "saved" && (i < kBefore || read(closed[0], &byte, 1) != 1); ++i) {
            if (!localStorageSetItem("other" + std::to_string(i), "v" + std::to_string(i))) found = "a save failed";
            if (i == kBefore - 1 && write(started[1], "s", 1) != 1) found = "no pipe";
            if (i > 1000000) found = "never told of the close";
        }
        for (const int end = i + kAfter; found == "saved" && i < end; ++i) {
            if (!localStorageSetItem("other" + std::to_string(i), "v" + std::to_string(i))) found = "a save failed";
        }
        localStorageFree();
        found += " " + std::to_string(i);
        const ssize_t written = write(report[1], found.data(), found.size());
        _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    close(report[1]);
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1) << "the other copy never saved";
    {
        SleepWatch watch;
        localStorageFree();
        EXPECT_EQ(watch.sleeps(), 0) << "the close waited for the other copy";
    }
    ASSERT_EQ(write(closed[1], "c", 1), 1);
    std::string found;
    char chunk[64];
    for (ssize_t got; (got = read(report[0], chunk, sizeof chunk)) > 0;) found.append(chunk, static_cast<size_t>(got));
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {started[0], started[1], closed[0], closed[1], report[0]}) close(fd);
    ASSERT_EQ(found.rfind("saved ", 0), 0u) << found;
    const int saves = std::stoi(found.substr(6));
    EXPECT_GE(saves, kBefore + kAfter);
    const auto rows = rowsOnDisk();
    EXPECT_EQ(rows.size(), static_cast<size_t>(saves) + 1);
    int wrong = 0;
    for (const auto& [key, value] : rows) {
        if (key == "mine" ? value != "kept" : key.rfind("other", 0) != 0 || value != "v" + key.substr(5)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(atRest());
}

// A folder the game may not write to, a disk with no room and another copy's lock held past the timeout refuse
// the open: they are no damage. The open fails (so every save throws), and nothing is set aside or changed.
TEST_F(LocalStorageTest, AFolderADiskOrALockThatRefuseTheOpenSetNothingAside) {
    const std::string rollback = storeOf(dbPath, kTwoRows);
    const std::string writeAhead = storeOf(dbPath, std::string("PRAGMA journal_mode=WAL;") + kTwoRows);
    enum Refusal { ReadOnlyFolder, FullDisk, HeldLock };
    struct Case {
        const char* name;
        Refusal refusal;
        std::string store;         // empty: no store file yet
        const char* folder = "";   // a folder by this companion's name beside the store
    };
    const std::vector<Case> cases = {
        {"read-only folder, no store yet", ReadOnlyFolder, ""},
        {"read-only folder, a store in write-ahead mode", ReadOnlyFolder, writeAhead},
        {"read-only folder, a journal's folder", ReadOnlyFolder, rollback, "-journal"},
        {"full disk, no store yet", FullDisk, ""},
        {"another copy's lock", HeldLock, rollback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.store.empty()) writeBytes(dbPath, c.store);
        chmod(dbPath.c_str(), 0666);
        if (*c.folder) {
            ASSERT_TRUE(std::filesystem::create_directory(dbPath + c.folder));
        }
        ASSERT_EQ(chmod(dir.c_str(), c.refusal == ReadOnlyFolder ? 0555 : 0777), 0);
        auto open = [&] {
            if (c.refusal == FullDisk) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit none = {0, 0};
                setrlimit(RLIMIT_FSIZE, &none);
            }
            const bool opened = localStorageInit(dbPath);
            std::string why;
            const bool saved = localStorageSetItem("score", "lost", &why);
            localStorageFree();
            return "init=" + std::to_string(opened) + " set=" + std::to_string(saved) + " " + why;
        };
        std::string found;
        if (c.refusal == HeldLock) {
            OtherWriter other(dbPath);
            ASSERT_TRUE(other.locked());
            localStorageSetLockTimeout(50);
            CaptureStdout();
            found = open();
            EXPECT_EQ(GetCapturedStdout(), "Error in CREATE TABLE\nError initializing DB\n"
                                           "Error in localStorage.setItem()\n");
        } else {
            found = runInChild(c.refusal == ReadOnlyFolder, open);
        }
        EXPECT_EQ(found, "init=0 set=0 local storage is not open");
        chmod(dir.c_str(), 0700);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        if (!c.store.empty() || c.refusal == FullDisk) expected.push_back(dbPath);
        if (*c.folder) expected.push_back(dbPath + c.folder);
        EXPECT_EQ(names, expected);
        // A full disk leaves the file it made empty; the other copy commits its own write as it lets go.
        if (c.refusal != HeldLock) {
            EXPECT_EQ(fileBytes(dbPath), c.store);
        }
        // Once the folder, the disk or the lock lets it, the same files open: the store was whole.
        localStorageSetLockTimeout(5000);
        CaptureStdout();
        const bool reopened = localStorageInit(dbPath);
        const std::string reopenLog = GetCapturedStdout();
        ASSERT_TRUE(reopened) << reopenLog;
        EXPECT_EQ(get("score"), c.store.empty() ? "<untouched>" : "12345");
        localStorageFree();
        std::filesystem::remove_all(dbPath + ".damaged-1" + c.folder);
        for (const char* name : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(dbPath + name);
    }
}

// Another program (a tool, an earlier build) has the store open in the log's form when a link to a file of the
// user's is put at the log's name: the store removes the link but cannot read the pair, and sets nothing aside (the
// other program still writes the file); the user's file keeps its bytes and the other's saves stay.
TEST_F(LocalStorageTest, AStoreAnotherProgramHasOpenIsNeverSetAside) {
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        // A store an earlier build opened, saving.
        char byte = 0;
        bool ok = localStorageInit(dbPath);
        for (int i = 0; ok && i < 50; ++i) ok = localStorageSetItem("before" + std::to_string(i), "theirs");
        ok = ok && write(ready[1], "r", 1) == 1 && read(go[0], &byte, 1) == 1;
        ok = ok && localStorageSetItem("after", "theirs");
        localStorageFree();
        _exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const std::string users = dir + "/user.txt", usersBytes(4096, 'u');
    writeBytes(users, usersBytes);
    ASSERT_EQ(symlink(users.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(rename((dir + "/link").c_str(), (dbPath + "-wal").c_str()), 0);
    CaptureStdout();
    EXPECT_FALSE(localStorageInit(dbPath));
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("cannot be set aside: " + dbPath + " is open in another copy of the game or another program"),
              std::string::npos)
        << said;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.sqlite", "data.sqlite-shm", "data.sqlite-wal", "user.txt"}));
    EXPECT_EQ(fileBytes(users), usersBytes);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    ASSERT_TRUE(localStorageInit(dbPath));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(get("before" + std::to_string(i)), "theirs");
    EXPECT_EQ(get("after"), "theirs");
}

// The default VFS with the files it opens watched: their syncs counted, and a step of the test's
// own run where a connection resolves a database's name, just before SQLite's own VFS looks at it.
class FileWatch {
public:
    FileWatch() {
        s_base = sqlite3_vfs_find(nullptr);
        s_syncs = 0;
        s_methods = {};
        _shim = *s_base;
        _shim.zName = "talvik-file-watch";
        _shim.szOsFile = sizeof(Watched);
        _shim.xOpen = &open;
        _shim.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            if (s_resolving) s_resolving(name);
            return s_base->xFullPathname(s_base, name, size, out);
        };
        sqlite3_vfs_register(&_shim, 1);
    }
    ~FileWatch() {
        sqlite3_vfs_unregister(&_shim);
        s_resolving = nullptr;
    }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Of any of the connection's files.
    static int syncs() { return s_syncs; }
    static inline std::function<void(const char* name)> s_resolving;

private:
    struct Watched {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<Watched*>(file)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        Watched* watched = reinterpret_cast<Watched*>(file);
        watched->base.pMethods = nullptr;
        watched->real = static_cast<sqlite3_file*>(sqlite3_malloc(s_base->szOsFile));
        if (!watched->real) return SQLITE_NOMEM;
        std::memset(watched->real, 0, static_cast<size_t>(s_base->szOsFile));
        const int code = s_base->xOpen(s_base, name, watched->real, flags, outFlags);
        if (!watched->real->pMethods) {
            sqlite3_free(watched->real);
            return code;
        }
        if (!s_methods.iVersion) fillMethods(watched->real->pMethods);
        watched->base.pMethods = &s_methods;
        return code;
    }

    static void fillMethods(const sqlite3_io_methods* base) {
        s_real = base;
        s_methods = *base;
        s_methods.xClose = [](sqlite3_file* file) {
            sqlite3_file* inner = real(file);
            const int code = inner->pMethods->xClose(inner);
            sqlite3_free(inner);
            return code;
        };
        s_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return s_real->xRead(real(f), b, n, at); };
        s_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            return s_real->xWrite(real(f), b, n, at);
        };
        s_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return s_real->xTruncate(real(f), size); };
        s_methods.xSync = [](sqlite3_file* f, int flags) {
            ++s_syncs;
            return s_real->xSync(real(f), flags);
        };
        s_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return s_real->xFileSize(real(f), size); };
        s_methods.xLock = [](sqlite3_file* f, int level) { return s_real->xLock(real(f), level); };
        s_methods.xUnlock = [](sqlite3_file* f, int level) { return s_real->xUnlock(real(f), level); };
        s_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) { return s_real->xCheckReservedLock(real(f), out); };
        s_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) { return s_real->xFileControl(real(f), op, arg); };
        s_methods.xSectorSize = [](sqlite3_file* f) { return s_real->xSectorSize(real(f)); };
        s_methods.xDeviceCharacteristics = [](sqlite3_file* f) { return s_real->xDeviceCharacteristics(real(f)); };
        s_methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return s_real->xShmMap(real(f), region, size, extend, out);
        };
        s_methods.xShmLock = [](sqlite3_file* f, int at, int n, int flags) { return s_real->xShmLock(real(f), at, n, flags); };
        s_methods.xShmBarrier = [](sqlite3_file* f) { s_real->xShmBarrier(real(f)); };
        s_methods.xShmUnmap = [](sqlite3_file* f, int drop) { return s_real->xShmUnmap(real(f), drop); };
        s_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return s_real->xFetch(real(f), at, n, out);
        };
        s_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) { return s_real->xUnfetch(real(f), at, p); };
    }

    static inline sqlite3_vfs* s_base = nullptr;
    static inline const sqlite3_io_methods* s_real = nullptr;
    static inline sqlite3_io_methods s_methods{};
    static inline std::atomic<int> s_syncs{0};
    sqlite3_vfs _shim{};
};

// A save is acknowledged only once it is on the disk: each one syncs the write-ahead log it is committed to before
// it returns (a power cut right after loses none), as the rollback journal's form did.
TEST_F(LocalStorageTest, EverySaveIsSyncedToTheDiskBeforeItReturns) {
    FileWatch watch;
    ASSERT_TRUE(localStorageInit(dbPath));
    // The first save turns the store to its log.
    ASSERT_TRUE(localStorageSetItem("first", "1"));
    ASSERT_TRUE(std::filesystem::exists(dbPath + "-wal"));
    const struct Step {
        const char* name;
        std::function<bool()> run;
    } steps[] = {
        {"set", [] { return localStorageSetItem("k", "v"); }},
        {"replace", [] { return localStorageSetItem("k", std::string(3000, 'w')); }},
        {"clear", [] { return localStorageClear(); }},
        {"set after the clear", [] { return localStorageSetItem("k", "v"); }},
        {"remove", [] { return localStorageRemoveItem("k"); }},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            const int before = FileWatch::syncs();
            ASSERT_TRUE(step.run());
            EXPECT_GE(FileWatch::syncs(), before + 1) << "acknowledged before the disk had it";
        }
    }
    localStorageFree();
}

// SQLite is told never to follow a symbolic link at the store's name: one planted while the store opens, after
// the links there were removed, is refused, and the file it points to is neither read nor written.
TEST_F(LocalStorageTest, ALinkPlantedWhileTheStoreOpensIsNeverFollowed) {
    const std::string outside = dir + "/outside.sqlite";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(outside.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                                   "INSERT INTO data VALUES ('outside', 'the user''s');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string outsideBytes = fileBytes(outside);
    FileWatch watch;
    int planted = 0;
    FileWatch::s_resolving = [&](const char* name) {
        if (name == dbPath && planted++ == 0) {
            ASSERT_EQ(::symlink(outside.c_str(), dbPath.c_str()), 0);
        }
    };
    CaptureStdout();
    const bool opened = localStorageInit(dbPath);
    std::string value;
    const bool read = opened && localStorageGetItem("outside", &value);
    const bool saved = opened && localStorageSetItem("later", "mine");
    localStorageFree();
    GetCapturedStdout();
    EXPECT_EQ(planted, 1) << "no link was planted";
    EXPECT_FALSE(read) << "the file the link points to was read";
    EXPECT_TRUE(fileBytes(outside) == outsideBytes) << "the file the link points to was written (saved: " << saved << ")";
}

} // namespace
