#include "runtime/Log.h"
#include "runtime/LocalStorage.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include <sqlite3.h>

namespace talvik2d {

namespace {

sqlite3* g_db = nullptr;
sqlite3_stmt* g_stmtSelect = nullptr;
sqlite3_stmt* g_stmtRemove = nullptr;
sqlite3_stmt* g_stmtUpdate = nullptr;
sqlite3_stmt* g_stmtClear = nullptr;
bool g_initialized = false;
int g_lockTimeoutMs = 5000;

const char* const kNotOpen = "local storage is not open";

bool succeeded(int code) { return code == SQLITE_OK || code == SQLITE_DONE; }

void finalizeStatements() {
    sqlite3_finalize(g_stmtSelect);
    sqlite3_finalize(g_stmtRemove);
    sqlite3_finalize(g_stmtUpdate);
    sqlite3_finalize(g_stmtClear);
    g_stmtSelect = g_stmtRemove = g_stmtUpdate = g_stmtClear = nullptr;
}

int prepare(const char* sql, sqlite3_stmt** statement) { return sqlite3_prepare_v2(g_db, sql, -1, statement, nullptr); }

// Length-counted binding: texts with NULs are stored whole; SQLite copies them.
int bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // A negative length would make SQLite stop at the first NUL.
    if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

using Clock = std::chrono::steady_clock;
// When the running operation stops waiting for other connections' locks.
Clock::time_point g_giveUp;

bool isBusy(int code) { return (code & 0xff) == SQLITE_BUSY; }

void startWaiting() { g_giveUp = Clock::now() + std::chrono::milliseconds(g_lockTimeoutMs); }

// The busy handler: polls every millisecond until the operation's time is up. A process saving again and
// again leaves the lock free only for moments between its writes; polls spaced wider (SQLite's own timeout
// backs off to 100 ms) keep missing them.
int waitForLock(void*, int) {
    if (Clock::now() >= g_giveUp) return 0;
    sqlite3_sleep(1);
    return 1;
}

// One step of the statement that waits out other connections' locks. Where waiting could deadlock two writers
// SQLite does not call the busy handler and answers busy at once, so a step that still comes back busy is
// reset (letting the other writer finish) and run again, all within the one lock timeout.
int stepWaitingOutLocks(sqlite3_stmt* statement) {
    startWaiting();
    for (;;) {
        const int code = sqlite3_step(statement);
        if (!isBusy(code) || Clock::now() >= g_giveUp) return code;
        sqlite3_reset(statement);
        sqlite3_sleep(1);
    }
}

// Logs the operation's message and gives the reason to a caller who asked; always false.
bool failed(const char* message, const char* reason, std::string* why) {
    log("%s", message);
    if (why) *why = reason;
    return false;
}

// A statement that was bound (bound: the first failing code of the binds) and run once: the first failure
// among the binds, the step and the reset, or SQLITE_DONE.
int runOnce(sqlite3_stmt* statement, int bound) {
    const int stepped = bound == SQLITE_OK ? stepWaitingOutLocks(statement) : bound;
    const int reset = sqlite3_reset(statement);
    return stepped != SQLITE_DONE ? stepped : succeeded(reset) ? SQLITE_DONE : reset;
}

} // namespace

bool localStorageInit(const std::string& fullpath) {
    if (g_initialized) return true;

    const char* path = fullpath.empty() ? ":memory:" : fullpath.c_str();
    // No URI names: the path is only ever a file name.
    int openCode = sqlite3_open_v2(path, &g_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Reading the schema while preparing waits for a writer in another process too.
    if (openCode == SQLITE_OK) sqlite3_busy_handler(g_db, waitForLock, nullptr);
    startWaiting();

    bool createOk = false;
    if (openCode == SQLITE_OK) {
        sqlite3_stmt* create = nullptr;
        const int prepared = prepare("CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", &create);
        const int stepped = prepared == SQLITE_OK ? stepWaitingOutLocks(create) : prepared;
        const int finalized = sqlite3_finalize(create);
        createOk = prepared == SQLITE_OK && stepped == SQLITE_DONE && finalized == SQLITE_OK;
    }
    if (!createOk) log("%s", "Error in CREATE TABLE");

    bool prepareOk = openCode == SQLITE_OK;
    if (prepareOk) {
        prepareOk = prepare("SELECT value FROM data WHERE key=?;", &g_stmtSelect) == SQLITE_OK &&
                    prepare("REPLACE INTO data (key, value) VALUES (?,?);", &g_stmtUpdate) == SQLITE_OK &&
                    prepare("DELETE FROM data WHERE key=?;", &g_stmtRemove) == SQLITE_OK &&
                    prepare("DELETE FROM data;", &g_stmtClear) == SQLITE_OK;
    }
    if (!prepareOk) log("%s", "Error initializing DB");

    // A store that could not be set up stays closed, so a later init can try again.
    if (!createOk || !prepareOk) {
        finalizeStatements();
        sqlite3_close(g_db);
        g_db = nullptr;
        return false;
    }
    g_initialized = true;
    return true;
}

void localStorageFree() {
    if (!g_initialized) return;
    finalizeStatements();
    sqlite3_close(g_db);
    g_db = nullptr;
    g_initialized = false;
}

bool localStorageIsOpen() { return g_initialized; }

void localStorageSetLockTimeout(int milliseconds) { g_lockTimeoutMs = milliseconds > 0 ? milliseconds : 0; }

bool localStorageSetItem(const std::string& key, const std::string& value, std::string* why) {
    const char* message = "Error in localStorage.setItem()";
    if (!g_initialized) return failed(message, kNotOpen, why);
    int bound = bindText(g_stmtUpdate, 1, key);
    if (bound == SQLITE_OK) bound = bindText(g_stmtUpdate, 2, value);
    const int code = runOnce(g_stmtUpdate, bound);
    return code == SQLITE_DONE || failed(message, sqlite3_errstr(code), why);
}

bool localStorageGetItem(const std::string& key, std::string* outItem) {
    if (!g_initialized) {
        log("%s", "Error in localStorage.getItem()");
        return false;
    }
    sqlite3_reset(g_stmtSelect);
    const int bound = bindText(g_stmtSelect, 1, key);
    const int stepCode = bound == SQLITE_OK ? stepWaitingOutLocks(g_stmtSelect) : bound;

    bool found = false;
    if (stepCode == SQLITE_ROW || stepCode == SQLITE_DONE) {
        if (stepCode == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(g_stmtSelect, 0));
            const int size = sqlite3_column_bytes(g_stmtSelect, 0);
            if (outItem) outItem->assign(text ? text : "", text ? static_cast<size_t>(size) : 0);
            found = true;
        }
    } else {
        log("%s", "Error in localStorage.getItem()");
    }
    // Reset now rather than on the next read: an open read statement keeps the file's shared lock.
    sqlite3_reset(g_stmtSelect);
    return found;
}

bool localStorageRemoveItem(const std::string& key, std::string* why) {
    const char* message = "Error in localStorage.removeItem()";
    if (!g_initialized) return failed(message, kNotOpen, why);
    const int code = runOnce(g_stmtRemove, bindText(g_stmtRemove, 1, key));
    return code == SQLITE_DONE || failed(message, sqlite3_errstr(code), why);
}

bool localStorageClear(std::string* why) {
    const char* message = "Error in localStorage.clear()";
    if (!g_initialized) return failed(message, kNotOpen, why);
    const int code = runOnce(g_stmtClear, SQLITE_OK);
    return code == SQLITE_DONE || failed(message, sqlite3_errstr(code), why);
}

} // namespace talvik2d
