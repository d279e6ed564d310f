// The local store opened from files a disk could hold. Byte 0 picks what lies in the folder: the store file
// alone (0), the store file with a journal beside it (1) or with a write-ahead log (2); for 1 and 2 the next
// four bytes (little-endian) give the store file's length and the rest is the journal or the log. The store's
// promise, held for every input: in a writable folder it opens; a file it sets aside keeps its bytes (as they
// were, or as SQLite's own recovery of a hot journal left them) and its journal or log beside it; what the
// kept store held reads back by its keys; and what is set reads back, in this run and the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "FuzzInput.h"
#include "runtime/LocalStorage.h"

namespace {

namespace fs = std::filesystem;
using namespace talvik2d;

void expect(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "local store fuzz: broken promise: %s\n", promise);
    std::abort();
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Input {
    std::string store;
    std::string companion; // the journal or the log, or nothing
    const char* suffix = "";
};

Input split(const uint8_t* data, size_t size) {
    Input input;
    if (size == 0) return input;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int mode = data[0] % 3;
    if (mode == 0) {
        input.store = rest;
        return input;
    }
    size_t length = 0;
    for (size_t i = 0; i < 4 && i < rest.size(); ++i) length |= size_t(uint8_t(rest[i])) << (8 * i);
    const std::string files = rest.size() > 4 ? rest.substr(4) : std::string();
    length = std::min(length, files.size());
    input.store = files.substr(0, length);
    input.companion = files.substr(length);
    input.suffix = mode == 1 ? "-journal" : "-wal";
    return input;
}

// The files laid out as the input says, in a folder of their own.
void layOut(const std::string& folder, const Input& input) {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    write(folder + "/data.sqlite", input.store);
    if (*input.suffix) write(folder + "/data.sqlite" + input.suffix, input.companion);
}

// What SQLite itself makes of the same files: the store file after its first read (a hot journal played
// back), and the rows of a table data by text keys.
struct Reference {
    std::string recovered;
    std::vector<std::pair<std::string, std::string>> rows;
};

Reference readAlone(const std::string& folder, const Input& input) {
    layOut(folder, input);
    const std::string path = folder + "/data.sqlite";
    Reference reference;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA integrity_check(1);", nullptr, nullptr, nullptr);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM data WHERE typeof(key) = 'text' LIMIT 64;", -1, &rows,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                auto text = [&](int column) {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
                    return std::string(p ? p : "", p ? size_t(sqlite3_column_bytes(rows, column)) : 0);
                };
                reference.rows.emplace_back(text(0), text(1));
            }
        }
        sqlite3_finalize(rows);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close(db);
    reference.recovered = bytesOf(path);
    return reference;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

bool get(const std::string& key, std::string* value) { return localStorageGetItem(key, value); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where the machine has it: every save is synced to the disk, which would set the pace.
    static const std::string root = [] {
        std::error_code error;
        if (!fs::is_directory("/dev/shm", error)) return fuzzinput::scratchPath("-localstorage");
        const std::string path = "/dev/shm/talvik-fuzz-" + std::to_string(::getpid()) + "-localstorage";
        testkit::removeAtExit(path);
        return path;
    }();
    const std::string folder = root + "/store";
    const Input input = split(data, size);
    const Reference reference = readAlone(root + "/reference", input);

    layOut(folder, input);
    const std::string path = folder + "/data.sqlite";
    localStorageFree();
    expect(localStorageInit(path), "the store opens in a writable folder");

    const std::set<std::string> names = namesIn(folder);
    const bool setAside = names.count("data.sqlite.damaged-1") != 0;
    for (const std::string& name : names) {
        const bool kept = name == "data.sqlite" || name == "data.sqlite-journal" || name == "data.sqlite-wal" ||
                          name == "data.sqlite-shm";
        const bool aside = name == "data.sqlite.damaged-1" || name == "data.sqlite.damaged-1-journal" ||
                           name == "data.sqlite.damaged-1-wal" || name == "data.sqlite.damaged-1-shm";
        expect(kept || aside, "nothing but the store, its companions and one damaged file set aside");
    }
    if (setAside) {
        const std::string aside = bytesOf(folder + "/data.sqlite.damaged-1");
        expect(aside == input.store || aside == reference.recovered, "a damaged file is set aside with its bytes");
        const std::string companion = folder + "/data.sqlite.damaged-1" + input.suffix;
        if (*input.suffix && fs::exists(companion))
            expect(bytesOf(companion) == input.companion, "its journal or log goes beside it as it was");
        if (*input.suffix && !input.companion.empty() && std::string(input.suffix) == "-wal")
            expect(fs::exists(companion), "a damaged store's log goes aside with it");
    } else {
        for (const auto& row : reference.rows) {
            std::string value;
            expect(get(row.first, &value), "what the kept store held is found by its key");
            expect(value == row.second, "what the kept store held reads back");
        }
    }

    // One save of the kept store replaced, then saves of texts a number column would change and of NULs.
    std::vector<std::pair<std::string, std::string>> saves;
    if (!reference.rows.empty() && !setAside) saves.emplace_back(reference.rows.front().first, "replaced");
    saves.insert(saves.end(), {{"k", "v"}, {"007", "007"}, {"1.50", " 1.50"}, {std::string("a\0b", 3), "x"}, {"", ""}});
    std::map<std::string, std::string> expected;
    for (const auto& save : saves) {
        std::string why;
        expect(localStorageSetItem(save.first, save.second, &why), "what is set is saved");
        expected[save.first] = save.second;
    }
    expect(localStorageRemoveItem("k"), "a save is removed");
    expected.erase("k");
    auto readBack = [&] {
        std::string value;
        expect(!get("k", &value), "a removed save is gone");
        for (const auto& save : expected) {
            expect(get(save.first, &value), "what is set is found");
            expect(value == save.second, "what is set reads back");
        }
    };
    readBack();
    localStorageFree();
    expect(localStorageInit(path), "the store opens again");
    expect(!fs::exists(folder + "/data.sqlite.damaged-" + std::string(setAside ? "2" : "1")),
           "the store the last run left is no damage");
    readBack();
    localStorageFree();
    return 0;
}
