#include "runtime/Log.h"
#include "runtime/LocalStorage.h"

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

} // namespace

bool localStorageInit(const std::string& fullpath) {
    if (g_initialized) return true;

    const char* path = fullpath.empty() ? ":memory:" : fullpath.c_str();
    // No URI names: the path is only ever a file name.
    int openCode = sqlite3_open_v2(path, &g_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);

    bool createOk = false;
    if (openCode == SQLITE_OK) {
        sqlite3_stmt* create = nullptr;
        const int prepared = prepare("CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", &create);
        const int stepped = sqlite3_step(create);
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

void localStorageSetItem(const std::string& key, const std::string& value) {
    if (!g_initialized) {
        log("%s", "Error in localStorage.setItem()");
        return;
    }
    // Each code on its own: or-ing them lets an error hide behind SQLITE_DONE's bits.
    const bool ok = bindText(g_stmtUpdate, 1, key) == SQLITE_OK && bindText(g_stmtUpdate, 2, value) == SQLITE_OK &&
                    sqlite3_step(g_stmtUpdate) == SQLITE_DONE;
    const int reset = sqlite3_reset(g_stmtUpdate);
    if (!ok || !succeeded(reset)) log("%s", "Error in localStorage.setItem()");
}

bool localStorageGetItem(const std::string& key, std::string* outItem) {
    if (!g_initialized) {
        log("%s", "Error in localStorage.getItem()");
        return false;
    }
    sqlite3_reset(g_stmtSelect);
    const int bound = bindText(g_stmtSelect, 1, key);
    const int stepCode = bound == SQLITE_OK ? sqlite3_step(g_stmtSelect) : bound;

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

void localStorageRemoveItem(const std::string& key) {
    if (!g_initialized) {
        log("%s", "Error in localStorage.removeItem()");
        return;
    }
    const bool ok = bindText(g_stmtRemove, 1, key) == SQLITE_OK && sqlite3_step(g_stmtRemove) == SQLITE_DONE;
    const int reset = sqlite3_reset(g_stmtRemove);
    if (!ok || !succeeded(reset)) log("%s", "Error in localStorage.removeItem()");
}

void localStorageClear() {
    if (!g_initialized) {
        log("%s", "Error in localStorage.clear()");
        return;
    }
    // A finished statement resets itself on its next step.
    if (!succeeded(sqlite3_step(g_stmtClear))) log("%s", "Error in localStorage.clear()");
}

} // namespace talvik2d
