#include "runtime/Log.h"
#include "runtime/LocalStorage.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Codes that say the file's bytes are no readable database, as opposed to a folder, a disk or a lock that
// refuses: only those make the file be set aside.
bool isDamage(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

void closeDatabase() {
    finalizeStatements();
    sqlite3_close(g_db);
    g_db = nullptr;
}

struct OpenResult {
    bool createOk = false;
    bool prepareOk = false;
    int damage = SQLITE_OK; // a code of isDamage when the file could not be read as a database
};

// Opens the database, makes the table, prepares the statements and reads the whole table once (SQLite reads
// pages only when asked, so a truncated or overwritten page shows first here). Closed again on failure.
OpenResult openDatabase(const char* path) {
    OpenResult result;
    // No URI names: the path is only ever a file name.
    const int openCode = sqlite3_open_v2(path, &g_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Reading the schema while preparing waits for a writer in another process too.
    if (openCode == SQLITE_OK) sqlite3_busy_handler(g_db, waitForLock, nullptr);
    startWaiting();
    auto noteDamage = [&result](int code) {
        if (result.damage == SQLITE_OK && isDamage(code)) result.damage = code;
    };
    if (openCode == SQLITE_OK) {
        sqlite3_stmt* create = nullptr;
        const int prepared = prepare("CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", &create);
        const int stepped = prepared == SQLITE_OK ? stepWaitingOutLocks(create) : prepared;
        const int finalized = sqlite3_finalize(create);
        result.createOk = prepared == SQLITE_OK && stepped == SQLITE_DONE && finalized == SQLITE_OK;
        noteDamage(stepped);
    }
    result.prepareOk = openCode == SQLITE_OK;
    if (result.prepareOk) {
        const char* const statements[] = {"SELECT value FROM data WHERE key=?;",
                                          "REPLACE INTO data (key, value) VALUES (?,?);", "DELETE FROM data WHERE key=?;",
                                          "DELETE FROM data;"};
        sqlite3_stmt** const targets[] = {&g_stmtSelect, &g_stmtUpdate, &g_stmtRemove, &g_stmtClear};
        for (size_t i = 0; i < 4 && result.prepareOk; ++i) {
            const int code = prepare(statements[i], targets[i]);
            result.prepareOk = code == SQLITE_OK;
            noteDamage(code);
        }
    }
    if (result.createOk && result.prepareOk) {
        // Every row's key and value, so no page of the table goes unread; a lock held past the timeout is no
        // damage and leaves the store open as before.
        sqlite3_stmt* probe = nullptr;
        int code = prepare("SELECT sum(length(key) + length(value)) FROM data;", &probe);
        if (code == SQLITE_OK) code = stepWaitingOutLocks(probe);
        sqlite3_finalize(probe);
        noteDamage(code);
    }
    if (!result.createOk || !result.prepareOk || result.damage != SQLITE_OK) closeDatabase();
    return result;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Moves from to the free name to without ever replacing a file there; false with errno set otherwise.
bool moveToFreeName(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
    // Folders without hard links (some removable storage): the name was checked free just before.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Renames the damaged file to path.damaged-<n>, n the first number no earlier damaged file took, with its
// journal files beside it (a journal left behind would be played into the new store). The name taken goes
// to aside; false with the reason in why when the file could not be moved.
bool setAside(const std::string& path, std::string* aside, std::string* why) {
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = path + ".damaged-" + std::to_string(n);
        if (exists(candidate)) continue;
        if (!moveToFreeName(path, candidate)) {
            if (errno == EEXIST) continue;
            *why = std::strerror(errno);
            return false;
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            if (exists(path + suffix)) ::rename((path + suffix).c_str(), (candidate + suffix).c_str());
        }
        *aside = candidate;
        return true;
    }
    *why = "no free name beside it";
    return false;
}

} // namespace

bool localStorageInit(const std::string& fullpath) {
    if (g_initialized) return true;

    const char* path = fullpath.empty() ? ":memory:" : fullpath.c_str();
    OpenResult opened = openDatabase(path);
    if (opened.damage != SQLITE_OK && !fullpath.empty()) {
        // A file that is no database (overwritten, truncated) would refuse every save in this run and every
        // later one. It is kept under another name and the store starts empty.
        std::string aside;
        std::string why;
        if (setAside(fullpath, &aside, &why)) {
            log("local storage: %s could not be read (%s); it was set aside as %s and the store starts empty",
                fullpath.c_str(), sqlite3_errstr(opened.damage), aside.c_str());
            opened = openDatabase(path);
        } else {
            log("local storage: %s could not be read (%s) and cannot be set aside: %s", fullpath.c_str(),
                sqlite3_errstr(opened.damage), why.c_str());
        }
    }
    if (!opened.createOk) log("%s", "Error in CREATE TABLE");
    if (!opened.prepareOk) log("%s", "Error initializing DB");
    // A store that could not be set up stays closed, so a later init can try again.
    if (!opened.createOk || !opened.prepareOk || opened.damage != SQLITE_OK) return false;
    g_initialized = true;
    return true;
}

void localStorageFree() {
    if (!g_initialized) return;
    closeDatabase();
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
