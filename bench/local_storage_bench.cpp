// Opening a game's local store of about 10 MB (54,000 saves of 140 bytes) and closing it again: the open reads
// and checks every page of the file before the first get or set. The file is made once and stays in the page
// cache, as a game's own saves are after its first start.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "RemoveAtExit.h"
#include "runtime/LocalStorage.h"

namespace {

using namespace talvik2d;

constexpr int kRows = 54000;

// The store file, made by SQLite as the store itself writes it; removed at exit.
const std::string& tenMegabyteStore() {
    static const std::string path = [] {
        char pattern[] = "/tmp/talvik-bench-storage-XXXXXX";
        if (!mkdtemp(pattern)) return std::string();
        const std::string folder = pattern;
        testkit::removeAtExit(folder);
        const std::string file = folder + "/data.sqlite";
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT); BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO data VALUES (?, ?);", -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string key = "level:" + std::to_string(i) + ":best";
            const std::string value = "{\"score\":" + std::to_string(i * 37) + ",\"stars\":3,\"path\":\"" +
                                      std::string(100, 'a' + i % 26) + "\"}";
            sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    }();
    return path;
}

void OpenTenMegabyteStore(benchmark::State& state) {
    const std::string& path = tenMegabyteStore();
    if (path.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::string value;
    for (auto _ : state) {
        if (!localStorageInit(path) || !localStorageGetItem("level:12345:best", &value)) {
            state.SkipWithError("the store did not open");
            break;
        }
        localStorageFree();
    }
    state.counters["megabytes"] = double(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(OpenTenMegabyteStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scratch folder on the disk the saves go to (the build's own, not a memory file system), removed at exit.
std::string scratchFolder() {
    char pattern[] = "talvik-bench-saves-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string folder = std::filesystem::absolute(pattern).string();
    testkit::removeAtExit(folder);
    return folder;
}

const std::string kSixtyFourBytes(64, 's');

// One save of 64 bytes: a key set in the store (range 0: one key rewritten; 1: a new key each time).
void SetItemOfSixtyFourBytes(benchmark::State& state) {
    const std::string folder = scratchFolder();
    if (folder.empty() || !localStorageInit(folder + "/data.sqlite")) {
        state.SkipWithError("the store did not open");
        return;
    }
    // An open's first save also turns the store to its log, once a run: the saves after it are what a game pays.
    if (!localStorageSetItem("first", kSixtyFourBytes)) {
        state.SkipWithError("the first save failed");
        localStorageFree();
        return;
    }
    long n = 0;
    for (auto _ : state) {
        const std::string key = state.range(0) ? "level:" + std::to_string(n++) : std::string("level");
        if (!localStorageSetItem(key, kSixtyFourBytes)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    localStorageFree();
}
BENCHMARK(SetItemOfSixtyFourBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same 64 bytes written to a file of their own and synced to the disk, as a game that saves a file a key does.
void SyncedWriteOfSixtyFourBytes(benchmark::State& state) {
    const std::string folder = scratchFolder();
    if (folder.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    long n = 0;
    for (auto _ : state) {
        const std::string name = folder + "/" + (state.range(0) ? "level-" + std::to_string(n++) : std::string("level"));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, kSixtyFourBytes.data(), kSixtyFourBytes.size()) == 64 &&
                        ::fdatasync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) {
            state.SkipWithError("the write failed");
            break;
        }
    }
}
BENCHMARK(SyncedWriteOfSixtyFourBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
