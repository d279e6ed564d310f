#include "runtime/Log.h"
#include "runtime/LocalStorage.h"

#include "device/linux/AtomicFile.h"
#include "device/linux/OwnFiles.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace talvik2d {

namespace {

sqlite3* g_db = nullptr;
sqlite3_stmt* g_stmtSelect = nullptr;
sqlite3_stmt* g_stmtRemove = nullptr;
sqlite3_stmt* g_stmtUpdate = nullptr;
sqlite3_stmt* g_stmtClear = nullptr;
// The earlier forms' statements: they reach only the rows an earlier build wrote (see markEarlierRows).
sqlite3_stmt* g_stmtSelectEarlier = nullptr;
sqlite3_stmt* g_stmtRemoveEarlier = nullptr;
sqlite3_stmt* g_stmtIsEarlier = nullptr;
sqlite3_stmt* g_stmtClaim = nullptr;
// Whether the store tells an earlier build's rows from this build's (false: a store this build could not
// mark, whose every row counts as an earlier build's), and whether any is left.
bool g_marked = false;
bool g_earlierRows = false;
bool g_initialized = false;
int g_lockTimeoutMs = 5000;
// Whether this open has tried the write-ahead log yet.
bool g_logTried = false;
// The open store's file (empty: in memory).
std::string g_storePath;

const char* const kNotOpen = "local storage is not open";

bool succeeded(int code) { return code == SQLITE_OK || code == SQLITE_DONE; }

void finalizeStatements() {
    sqlite3_finalize(g_stmtSelect);
    sqlite3_finalize(g_stmtRemove);
    sqlite3_finalize(g_stmtUpdate);
    sqlite3_finalize(g_stmtClear);
    sqlite3_finalize(g_stmtSelectEarlier);
    sqlite3_finalize(g_stmtRemoveEarlier);
    sqlite3_finalize(g_stmtIsEarlier);
    sqlite3_finalize(g_stmtClaim);
    g_stmtSelect = g_stmtRemove = g_stmtUpdate = g_stmtClear = nullptr;
    g_stmtSelectEarlier = g_stmtRemoveEarlier = g_stmtIsEarlier = g_stmtClaim = nullptr;
}

int prepare(const char* sql, sqlite3_stmt** statement) { return sqlite3_prepare_v2(g_db, sql, -1, statement, nullptr); }

// Whether the text holds a surrogate's own three bytes (0xED, then 0xA0 to 0xBF): how a script's string keeps a
// lone surrogate ("x\ud800y"), which UTF-8 has no form for.
bool holdsSurrogate(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xED && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0)
            return true;
    }
    return false;
}

// Length-counted binding: texts with NULs are stored whole; SQLite copies them. A text holding a surrogate is
// stored as a blob of the same bytes: every earlier store holds texts alone (their lone surrogates were replaced
// before they were written), so the two never meet, and a store of valid texts stays what older players read.
// Reads give a blob's bytes as a text's.
int bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // A negative length would make SQLite stop at the first NUL.
    if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
    if (holdsSurrogate(text))
        return sqlite3_bind_blob(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A key's forms, in the order they are looked for: the one this build writes (bindText), then those an earlier
// build wrote a key holding surrogate bytes in, every key as a text: a program's key as the text of its bytes, a
// script's with each lone surrogate replaced by U+FFFD first. A save made before stays found by its key.
enum class KeyForm { Written, SameBytesText, ReplacedText };

// The key with each surrogate's three bytes (0xED, 0xA0 to 0xBF, one more) as U+FFFD's.
std::string withSurrogatesReplaced(const std::string& key) {
    std::string text;
    text.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        if (i + 2 < key.size() && static_cast<unsigned char>(key[i]) == 0xED &&
            (static_cast<unsigned char>(key[i + 1]) & 0xE0) == 0xA0) {
            text += "\xEF\xBF\xBD";
            i += 2;
        } else {
            text += key[i];
        }
    }
    return text;
}

std::vector<KeyForm> formsOf(const std::string& key, LocalStorageCaller caller) {
    if (!holdsSurrogate(key)) return {KeyForm::Written};
    if (caller == LocalStorageCaller::Script) return {KeyForm::Written, KeyForm::SameBytesText, KeyForm::ReplacedText};
    return {KeyForm::Written, KeyForm::SameBytesText};
}

int bindKey(sqlite3_stmt* statement, int index, const std::string& key, KeyForm form) {
    if (form == KeyForm::Written) return bindText(statement, index, key);
    if (key.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
    const std::string text = form == KeyForm::SameBytesText ? key : withSurrogatesReplaced(key);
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
// A script's call is told of the failure once, by the exception its binding throws.
bool failed(const char* message, const char* reason, std::string* why,
            LocalStorageCaller caller = LocalStorageCaller::Program) {
    if (caller != LocalStorageCaller::Script) log("%s", message);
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

// Runs the steps (each giving SQLITE_DONE when done) as one transaction: all of them or none. SQLITE_DONE, or the
// first failing code.
int inOneTransaction(const std::function<int()>& steps) {
    startWaiting();
    int code;
    while (isBusy(code = sqlite3_exec(g_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr)) &&
           Clock::now() < g_giveUp)
        sqlite3_sleep(1);
    if (code != SQLITE_OK) return code;
    code = steps();
    if (code == SQLITE_DONE) {
        // Readers of other connections may hold the file a while yet.
        startWaiting();
        while (isBusy(code = sqlite3_exec(g_db, "COMMIT;", nullptr, nullptr, nullptr)) && Clock::now() < g_giveUp)
            sqlite3_sleep(1);
        if (code == SQLITE_OK) return SQLITE_DONE;
    }
    sqlite3_exec(g_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return code;
}

// Codes that say the file's bytes are no store this can use (not a database, a damaged page, a schema or
// format SQLite cannot read, a value longer than any SQLite reads), as opposed to a folder, a disk or a lock
// that refuses: only those make the file be set aside. Before anything is written, the statements run on the
// file's own content only, so an error there is the file's.
bool isDamage(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_ERROR || code == SQLITE_TOOBIG;
}

// The reason a damaged file gives in the log: SQLite's own words for a format or schema it cannot use, its
// code's text otherwise.
std::string damageReason(int code) {
    if ((code & 0xff) == SQLITE_ERROR && g_db) return sqlite3_errmsg(g_db);
    return sqlite3_errstr(code);
}

void closeDatabase() {
    finalizeStatements();
    sqlite3_close(g_db);
    g_db = nullptr;
}

// Runs the statement to its end, handing each row to the visitor; the first failing code, or SQLITE_DONE.
int eachRow(const char* sql, const std::function<void(sqlite3_stmt*)>& visit, const char* parameter = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int code = prepare(sql, &statement);
    if (code == SQLITE_OK && parameter) code = sqlite3_bind_text(statement, 1, parameter, -1, SQLITE_TRANSIENT);
    if (code == SQLITE_OK) {
        while ((code = stepWaitingOutLocks(statement)) == SQLITE_ROW) visit(statement);
    }
    sqlite3_finalize(statement);
    return code;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? text : "";
}

bool sameName(const std::string& a, const char* b) { return sqlite3_stricmp(a.c_str(), b) == 0; }

// Whether a column of that declared type keeps a text as it was given: SQLite's affinity rules, under which
// an INTEGER, REAL or NUMERIC column turns "007" into 7.
bool keepsTexts(const std::string& declared) {
    std::string type = declared;
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&type](const char* word) { return type.find(word) != std::string::npos; };
    if (has("INT")) return false;
    return has("CHAR") || has("CLOB") || has("TEXT") || has("BLOB") || type.empty();
}

// Checks that an existing table data is the one the store reads and writes: the columns key and value, both
// keeping texts, no trigger, and every unique index holding the key compared byte for byte, one of them the
// key alone (so that a REPLACE removes only the row of the same key). SQLITE_DONE when it is (or when there is
// no such table yet); SQLITE_CORRUPT with the reason in why when not; another code when the file could not be
// read.
int checkTable(std::string* why) {
    bool table = false;
    bool other = false; // a view or an index named data
    bool trigger = false;
    int code = eachRow("SELECT type FROM sqlite_schema WHERE name = 'data' COLLATE NOCASE OR "
                       "(type = 'trigger' AND tbl_name = 'data' COLLATE NOCASE);",
                       [&](sqlite3_stmt* row) {
                           const std::string type = columnText(row, 0);
                           table = table || type == "table";
                           trigger = trigger || type == "trigger";
                           other = other || (type != "table" && type != "trigger");
                       });
    if (code != SQLITE_DONE || (!table && !other && !trigger)) return code;
    if (other || trigger) {
        *why = other ? "data is no table" : "its table data has a trigger";
        return SQLITE_CORRUPT;
    }
    int columns = 0;
    bool usable = true;
    code = eachRow("SELECT name, type, hidden FROM pragma_table_xinfo('data');", [&](sqlite3_stmt* row) {
        const std::string name = columnText(row, 0);
        usable = usable && (sameName(name, "key") || sameName(name, "value")) && keepsTexts(columnText(row, 1)) &&
                 sqlite3_column_int(row, 2) == 0;
        ++columns;
    });
    if (code != SQLITE_DONE) return code;
    if (!usable || columns != 2) {
        *why = "its table data holds other columns than key and value as texts";
        return SQLITE_CORRUPT;
    }
    std::vector<std::pair<std::string, bool>> uniques; // each unique index and whether it is partial
    code = eachRow("SELECT name, partial FROM pragma_index_list('data') WHERE \"unique\";", [&](sqlite3_stmt* row) {
        uniques.emplace_back(columnText(row, 0), sqlite3_column_int(row, 1) != 0);
    });
    bool keyAlone = false;
    for (size_t i = 0; i < uniques.size() && code == SQLITE_DONE; ++i) {
        int keyColumns = 0;
        bool holdsKey = false;
        code = eachRow(
            "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key;",
            [&](sqlite3_stmt* row) {
                ++keyColumns;
                holdsKey = holdsKey || (sameName(columnText(row, 0), "key") && sameName(columnText(row, 1), "BINARY"));
            },
            uniques[i].first.c_str());
        usable = usable && holdsKey;
        keyAlone = keyAlone || (holdsKey && keyColumns == 1 && !uniques[i].second);
    }
    if (code != SQLITE_DONE) return code;
    if (!usable || !keyAlone) {
        *why = "the keys of its table data are not kept one of each";
        return SQLITE_CORRUPT;
    }
    return SQLITE_DONE;
}

// Reads and checks every page of the file (its b-trees, free list and the index against the table):
// SQLITE_DONE when whole, SQLITE_CORRUPT when SQLite finds anything wrong (its findings span lines; the log
// gives the code's one).
int checkWholeFile() {
    std::string found;
    const int code = eachRow("PRAGMA integrity_check(1);", [&found](sqlite3_stmt* row) { found = columnText(row, 0); });
    return code != SQLITE_DONE || found == "ok" ? code : SQLITE_CORRUPT;
}

// A header that asks for a newer SQLite to write the file opens it read-only even where the file may be
// written: every save would fail. A file the game may not write (its mode, a read-only mount) is no damage.
int checkWritable(const char* path, std::string* why) {
    if (sqlite3_db_readonly(g_db, "main") != 1 || ::access(path, W_OK) != 0) return SQLITE_DONE;
    *why = "its header asks for a newer SQLite to write it";
    return SQLITE_CORRUPT;
}

// Whether a block far larger than any store's statement needs can be had now.
bool hasMemoryToSpare() {
    void* room = sqlite3_malloc64(uint64_t(16) << 20);
    sqlite3_free(room);
    return room != nullptr;
}

struct OpenResult {
    bool open = false;
    bool createFailed = false; // the failure came before the statements were prepared
    int damage = SQLITE_OK;    // a code of isDamage when the file is no store this can use
    std::string reason;        // the damage's reason for the log
};

// An earlier build wrote a script's key holding a lone surrogate with U+FFFD in its place: the very key this
// build writes for a string holding U+FFFD there. So that keys which differ never reach one row, the earlier forms
// are looked for only among the rows an earlier build wrote: the keys that may be such a form (texts holding
// U+FFFD or a byte 0xED) are listed once, in a table of their own, when this build first opens the store. The
// table data keeps the shape every build reads. True when the store is marked (now or before); false when it
// cannot be (a file or folder the game may not write), and every row counts as an earlier build's.
bool markEarlierRows() {
    auto marked = [] {
        bool present = false;
        const int code = eachRow("SELECT 1 FROM sqlite_schema WHERE name = 'earlier_keys' COLLATE NOCASE;",
                                 [&present](sqlite3_stmt*) { present = true; });
        return code == SQLITE_DONE && present;
    };
    if (marked()) return true;
    if (sqlite3_db_readonly(g_db, "main") == 1) return false;
    // Another copy of the game may mark it meanwhile: looked at again inside the transaction.
    inOneTransaction([&marked] {
        if (marked()) return SQLITE_DONE;
        const int made = sqlite3_exec(g_db,
                                      "CREATE TABLE earlier_keys(key TEXT PRIMARY KEY);"
                                      "INSERT INTO earlier_keys SELECT key FROM data WHERE typeof(key) = 'text' AND "
                                      "(instr(CAST(key AS BLOB), x'EFBFBD') > 0 OR instr(CAST(key AS BLOB), x'ED') > 0);",
                                      nullptr, nullptr, nullptr);
        return made == SQLITE_OK ? SQLITE_DONE : made;
    });
    return marked();
}

// Opens the database, checks the whole file and its table before writing anything (SQLite reads pages only
// when asked, so a damaged page would show only at the first get or set that reaches it), makes the table and
// prepares the statements. Closed again on failure; a damaged file's write-ahead log is then left as it was.
OpenResult openDatabase(const char* path) {
    OpenResult result;
    // No URI names: the path is only ever a file name, and a link in it is refused (removeLinksAtTheNames takes
    // those at the store's names away first; the folder's are resolved).
    int code = sqlite3_open_v2(path, &g_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Reading the schema while preparing waits for a writer in another process too.
    if (code == SQLITE_OK) sqlite3_busy_handler(g_db, waitForLock, nullptr);
    startWaiting();
    std::string finding;
    if (code == SQLITE_OK) code = checkWholeFile();
    if (code == SQLITE_DONE) code = checkTable(&finding);
    if (code == SQLITE_DONE) code = checkWritable(path, &finding);
    if (code == SQLITE_DONE) {
        sqlite3_stmt* create = nullptr;
        code = prepare("CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", &create);
        if (code == SQLITE_OK) code = stepWaitingOutLocks(create);
        const int finalized = sqlite3_finalize(create);
        if (code == SQLITE_DONE && finalized != SQLITE_OK) code = finalized;
    }
    result.createFailed = code != SQLITE_DONE;
    if (code == SQLITE_DONE) {
        g_marked = markEarlierRows();
        const char* const earlier = " AND EXISTS (SELECT 1 FROM earlier_keys WHERE key=?1)";
        const std::string selectEarlier = std::string("SELECT value FROM data WHERE key=?1") + (g_marked ? earlier : "");
        const std::string removeEarlier = std::string("DELETE FROM data WHERE key=?1") + (g_marked ? earlier : "");
        const char* const statements[] = {"SELECT value FROM data WHERE key=?;",
                                          "REPLACE INTO data (key, value) VALUES (?,?);",
                                          "DELETE FROM data WHERE key=?;",
                                          "DELETE FROM data;",
                                          selectEarlier.c_str(),
                                          removeEarlier.c_str(),
                                          g_marked ? "SELECT 1 FROM earlier_keys WHERE key=?;" : nullptr,
                                          g_marked ? "DELETE FROM earlier_keys WHERE key=?;" : nullptr};
        sqlite3_stmt** const targets[] = {&g_stmtSelect,        &g_stmtUpdate,        &g_stmtRemove,
                                          &g_stmtClear,         &g_stmtSelectEarlier, &g_stmtRemoveEarlier,
                                          &g_stmtIsEarlier,     &g_stmtClaim};
        for (size_t i = 0; i < 8 && code == SQLITE_DONE; ++i) {
            const int prepared = statements[i] ? prepare(statements[i], targets[i]) : SQLITE_OK;
            if (prepared != SQLITE_OK) code = prepared;
        }
        g_earlierRows = true;
        if (code == SQLITE_DONE && g_marked) {
            bool any = false;
            code = eachRow("SELECT 1 FROM earlier_keys LIMIT 1;", [&any](sqlite3_stmt*) { any = true; });
            g_earlierRows = any;
        }
    }
    result.open = code == SQLITE_DONE;
    if (result.open) return result;
    if (isDamage(code)) {
        result.damage = code;
        result.reason = finding.empty() ? damageReason(code) : finding;
    }
    // Closing would otherwise copy a write-ahead log's pages into the file and remove the log.
    if (g_db) sqlite3_db_config(g_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    closeDatabase();
    // A record claiming gigabytes (past what SQLite ever allocates for one value) is answered as out of memory.
    // With memory to spare once the connection is gone, the claim was the file's.
    if ((code & 0xff) == SQLITE_NOMEM && hasMemoryToSpare()) {
        result.damage = code;
        result.reason = "it claims more memory than one value may take";
    }
    return result;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// What SQLite keeps beside the store file: a journal left behind would be played into a new store, and a
// folder of one of those names makes every open fail.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

// Renames path + first to path.damaged-<n> + first, n the first number that no earlier damaged file took for
// itself or its companions, then path + each further suffix there is to the same number: the one road by which
// the store moves its files. None moves while another open has any of them (another copy of the game, or any
// program's SQLite): the store is theirs too. The name taken goes to aside; false with the reason in why when
// the first could not be moved.
bool setAside(const std::string& path, const std::vector<std::string>& suffixes, std::string* aside,
              std::string* why) {
    for (const std::string& suffix : suffixes) {
        if (isStoreFileInUse(path + suffix)) {
            *why = path + suffix + " is open in another copy of the game or another program";
            return false;
        }
    }
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = path + ".damaged-" + std::to_string(n);
        bool taken = exists(candidate);
        for (const char* companion : kCompanions) taken = taken || exists(candidate + companion);
        if (taken) continue;
        // The store's names are its own by its record: never a file at the free name replaced.
        std::string refused;
        if (!renameOwnIfFreePath(path + suffixes.front(), candidate + suffixes.front(), Whose::RECORDED, &refused)) {
            if (errno == EEXIST) continue;
            *why = refused;
            return false;
        }
        for (size_t i = 1; i < suffixes.size(); ++i) {
            if (exists(path + suffixes[i]))
                renameOwnIfFreePath(path + suffixes[i], candidate + suffixes[i], Whose::RECORDED);
        }
        *aside = candidate + suffixes.front();
        return true;
    }
    *why = "no free name beside it";
    return false;
}

// The name of the record on a write-ahead log (an extended attribute) of the file it was written for.
constexpr char kLogOfFile[] = "user.talvik.store-file";

// The file at the path (not followed) by its device, node and birth (where the file system keeps it: a node
// removed and taken again by another file is told apart); empty when no regular file is there.
std::string identityOf(const std::string& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &status) != 0 ||
        !S_ISREG(status.stx_mode))
        return {};
    std::string identity = std::to_string(status.stx_dev_major) + ":" + std::to_string(status.stx_dev_minor) + ":" +
                           std::to_string(status.stx_ino);
    if (status.stx_mask & STATX_BTIME)
        identity += ":" + std::to_string(status.stx_btime.tv_sec) + "." + std::to_string(status.stx_btime.tv_nsec);
    return identity;
}

// SQLite plays a write-ahead log it finds into whatever file stands at the store's name: nothing in the log says
// which file it was written for. The store records that on each log it writes in (stampTheLog).
void stampTheLog(const std::string& path) {
    const std::string identity = identityOf(path);
    if (!identity.empty()) ::lsetxattr((path + "-wal").c_str(), kLogOfFile, identity.data(), identity.size(), 0);
}

// A log that a run cut short left (nobody has the store open), recorded as written for another file than the one now
// at the store's name (a backup restored there, or none at all, the store removed), is set aside with its shared
// memory, said once, and the file opens as it is. A log with no record (another program's, or on a file system
// that keeps none) is played as before.
void setAsideALogOfAnotherFile(const std::string& path) {
    const std::string logName = path + "-wal";
    char recorded[256];
    const ssize_t size = ::lgetxattr(logName.c_str(), kLogOfFile, recorded, sizeof recorded);
    if (size < 0 || std::string(recorded, static_cast<size_t>(size)) == identityOf(path)) return;
    std::string aside;
    std::string why;
    if (isStoreFileInUse(path) || !setAside(path, {"-wal", "-shm"}, &aside, &why)) return;
    log("local storage: %s was written for another file than %s; it was set aside as %s", logName.c_str(),
        path.c_str(), aside.c_str());
}

// A companion name that holds something other than a file (a folder) is set aside on its own: the store file
// beside it may be whole.
void setAsideCompanionsThatAreNoFiles(const std::string& path) {
    for (const char* companion : kCompanions) {
        const std::string name = path + companion;
        struct stat info;
        if (::stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
        std::string aside;
        std::string why;
        if (setAside(path, {companion}, &aside, &why)) {
            log("local storage: %s is no file; it was set aside as %s", name.c_str(), aside.c_str());
        } else {
            log("local storage: %s is no file and cannot be set aside: %s", name.c_str(), why.c_str());
        }
    }
}

// The path with its folder's links resolved: the game's folders may be reached through links the user made, and
// SQLite refuses any link on the way once told not to follow the store's own.
std::string withFolderResolved(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return path;
    std::string resolved = real;
    std::free(real);
    if (resolved != "/") resolved += '/';
    return resolved + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// A symbolic link at the store's name or a companion's would have SQLite read and write the file it points to,
// wherever that is (and one at the journal's name, refused when opened, would keep the store from opening). It
// goes as a name, said once, and the store goes on in a file of its own, as every writer of the engine does.
void removeLinksAtTheNames(const std::string& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const std::string name = path + suffix;
        struct stat info;
        if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) continue;
        std::string why;
        if (removeOwnPath(name, Whose::RECORDED, &why)) {
            log("local storage: %s was a symbolic link; it was removed and the store keeps a file of its own there",
                name.c_str());
        } else {
            log("local storage: %s is a symbolic link and cannot be removed: %s", name.c_str(), why.c_str());
        }
    }
}

// A copy of the game with the store open holds its file, and in the log's form the log and its shared memory too,
// each marked (guardDatabaseFiles): one of those that no copy holds beside others held was put at its name since
// (another program's file, or a link), and opening the store so would mix two files or two logs in one. The other
// copy may be taking up or closing the log just now: the open waits for the marks to agree as for a lock.
bool aFileWasReplacedUnderAnotherCopy(const std::string& path) {
    auto held = [&path](const char* suffix) { return isStoreFileInUse(path + suffix, true); };
    startWaiting();
    for (;;) {
        const bool store = held(""), log = held("-wal"), shared = held("-shm");
        if ((!store && !log && !shared) || (store && log == shared)) return false;
        if (Clock::now() >= g_giveUp) return true;
        sqlite3_sleep(5);
    }
}

// The log's pages into the file and the log's files gone, unless another copy of the game has the store open: the
// change is then refused at once, not waited for.
void backToTheRollbackJournal() {
    std::string mode;
    eachRow("PRAGMA journal_mode;", [&mode](sqlite3_stmt* row) { mode = columnText(row, 0); });
    if (mode != "wal") return;
    sqlite3_busy_handler(g_db, nullptr, nullptr);
    sqlite3_exec(g_db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_busy_handler(g_db, waitForLock, nullptr);
}

} // namespace

bool localStorageInit(const std::string& givenPath) {
    if (g_initialized) return true;

    const std::string fullpath = givenPath.empty() ? givenPath : withFolderResolved(givenPath);
    // A log left by a run cut short, which no other copy has open: played into the file and removed below.
    bool logLeft = false;
    if (!fullpath.empty()) {
        removeLinksAtTheNames(fullpath);
        setAsideCompanionsThatAreNoFiles(fullpath);
        setAsideALogOfAnotherFile(fullpath);
        if (aFileWasReplacedUnderAnotherCopy(fullpath)) {
            log("local storage: %s, its log or its shared memory was replaced while another copy of the game has the "
                "store open; the store is left as it is and stays closed",
                fullpath.c_str());
            return false;
        }
        logLeft = exists(fullpath + "-wal") && !isStoreFileInUse(fullpath + "-shm") && !isStoreFileInUse(fullpath);
    }
    const char* path = fullpath.empty() ? ":memory:" : fullpath.c_str();
    OpenResult opened = openDatabase(path);
    if (opened.damage != SQLITE_OK && !fullpath.empty()) {
        // A file that is no store this can use (overwritten, truncated, a damaged page, a format or a table of
        // another kind) would refuse every save in this run and every later one. It is kept under another name
        // and the store starts empty.
        std::string aside;
        std::string why;
        if (setAside(fullpath, {"", "-journal", "-wal", "-shm"}, &aside, &why)) {
            log("local storage: %s could not be read (%s); it was set aside as %s and the store starts empty",
                fullpath.c_str(), opened.reason.c_str(), aside.c_str());
            opened = openDatabase(path);
        } else {
            log("local storage: %s could not be read (%s) and cannot be set aside: %s", fullpath.c_str(),
                opened.reason.c_str(), why.c_str());
            return false;
        }
    }
    // A store that could not be set up stays closed, so a later init can try again.
    if (!opened.open) {
        if (opened.createFailed) log("%s", "Error in CREATE TABLE");
        log("%s", "Error initializing DB");
        return false;
    }
    // Played and removed when no other copy has it open; else (shared, or a store the open copied) it is this
    // file's log from now on.
    if (logLeft) backToTheRollbackJournal();
    if (!fullpath.empty() && exists(fullpath + "-wal")) stampTheLog(fullpath);
    g_storePath = fullpath;
    g_initialized = true;
    return true;
}

void localStorageFree() {
    if (!g_initialized) return;
    // Back to the rollback journal (see useWriteAheadLog) by the last copy of the game to close: the log's pages go
    // into the file and the log's files go. While another copy still has the store open the change is refused at
    // once, not waited for (that copy turns it back at its own close); a folder made read-only since refuses it
    // too. SQLite plays a log left so, or by a killed run, at the next open.
    backToTheRollbackJournal();
    g_logTried = false;
    closeDatabase();
    g_initialized = false;
}

bool localStorageIsOpen() { return g_initialized; }

void localStorageSetLockTimeout(int milliseconds) { g_lockTimeoutMs = milliseconds > 0 ? milliseconds : 0; }

namespace {

// Looks the key up in one form: SQLITE_ROW with the value in out (when given), SQLITE_DONE when no row has it, or
// the failure.
int selectForm(const std::string& key, KeyForm form, std::string* out) {
    sqlite3_stmt* const select = form == KeyForm::Written ? g_stmtSelect : g_stmtSelectEarlier;
    sqlite3_reset(select);
    const int bound = bindKey(select, 1, key, form);
    const int stepCode = bound == SQLITE_OK ? stepWaitingOutLocks(select) : bound;
    if (stepCode == SQLITE_ROW && out) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const int size = sqlite3_column_bytes(select, 0);
        out->assign(text ? text : "", text ? static_cast<size_t>(size) : 0);
    }
    // Reset now rather than on the next read: an open read statement keeps the file's shared lock.
    sqlite3_reset(select);
    return stepCode;
}

// Whether this build's write of the key (a text, as it writes it) takes over a row an earlier build wrote, which
// the earlier forms of other keys reach: only a key holding U+FFFD can be such a form. SQLITE_ROW when it does.
int takesOverAnEarlierRow(const std::string& key) {
    if (!g_marked || !g_earlierRows || holdsSurrogate(key) || key.find("\xEF\xBF\xBD") == std::string::npos)
        return SQLITE_DONE;
    sqlite3_reset(g_stmtIsEarlier);
    const int bound = bindText(g_stmtIsEarlier, 1, key);
    const int code = bound == SQLITE_OK ? stepWaitingOutLocks(g_stmtIsEarlier) : bound;
    sqlite3_reset(g_stmtIsEarlier);
    return code;
}

// A save is a commit to a write-ahead log, synced once, instead of the rollback journal's four syncs (the journal,
// its header, the file, the folder). Taken at the first write, so that a store only read never changes, and left
// at the close (localStorageFree): at rest the file is in the rollback journal's form, which a folder made
// read-only since can still open (a log needs its shared-memory file beside the store) and every earlier build
// reads. A folder or a disk that refuses the log's files keeps the rollback journal.
void useWriteAheadLog() {
    if (g_logTried) return;
    g_logTried = true;
    if (sqlite3_db_readonly(g_db, "main") == 1) return;
    startWaiting();
    std::string mode;
    eachRow("PRAGMA journal_mode=WAL;", [&mode](sqlite3_stmt* row) { mode = columnText(row, 0); });
    if (mode != "wal") return;
    // A read makes the log's files: recorded before any save goes into it.
    if (!g_storePath.empty() && eachRow("SELECT 1 FROM data LIMIT 1;", [](sqlite3_stmt*) {}) == SQLITE_DONE)
        stampTheLog(g_storePath);
    // Synced at every commit: a save outlives a power cut, as with the journal.
    sqlite3_exec(g_db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
}

} // namespace

bool localStorageSetItem(const std::string& key, const std::string& value, std::string* why,
                         LocalStorageCaller caller) {
    const char* message = "Error in localStorage.setItem()";
    if (!g_initialized) return failed(message, kNotOpen, why, caller);
    useWriteAheadLog();
    // A save an earlier build made in another form is replaced in its own row, not joined by a second one.
    KeyForm form = KeyForm::Written;
    const std::vector<KeyForm> forms = formsOf(key, caller);
    if (forms.size() > 1) {
        int found = selectForm(key, KeyForm::Written, nullptr);
        for (size_t i = 1; i < forms.size() && found == SQLITE_DONE; ++i) {
            found = selectForm(key, forms[i], nullptr);
            if (found == SQLITE_ROW) form = forms[i];
        }
        if (found != SQLITE_ROW && found != SQLITE_DONE) return failed(message, sqlite3_errstr(found), why, caller);
    }
    auto replace = [&] {
        int bound = bindKey(g_stmtUpdate, 1, key, form);
        if (bound == SQLITE_OK) bound = bindText(g_stmtUpdate, 2, value);
        return runOnce(g_stmtUpdate, bound);
    };
    if (form == KeyForm::ReplacedText) {
        // That text is the earlier form of every key that differs from this one only in its lone surrogates: the
        // save goes into a row of the key's own, and the earlier row, off the list, goes with it.
        const KeyForm earlierForm = form;
        form = KeyForm::Written;
        const int code = inOneTransaction([&] {
            int done = runOnce(g_stmtRemoveEarlier, bindKey(g_stmtRemoveEarlier, 1, key, earlierForm));
            if (done == SQLITE_DONE && g_stmtClaim)
                done = runOnce(g_stmtClaim, bindKey(g_stmtClaim, 1, key, earlierForm));
            return done == SQLITE_DONE ? replace() : done;
        });
        return code == SQLITE_DONE || failed(message, sqlite3_errstr(code), why, caller);
    }
    const int earlier = form == KeyForm::Written ? takesOverAnEarlierRow(key) : SQLITE_DONE;
    if (earlier != SQLITE_ROW && earlier != SQLITE_DONE) return failed(message, sqlite3_errstr(earlier), why, caller);
    // The row becomes this build's: no other key's earlier form reaches it afterwards.
    const int code = earlier == SQLITE_DONE ? replace() : inOneTransaction([&] {
        const int claimed = runOnce(g_stmtClaim, bindText(g_stmtClaim, 1, key));
        return claimed == SQLITE_DONE ? replace() : claimed;
    });
    return code == SQLITE_DONE || failed(message, sqlite3_errstr(code), why, caller);
}

bool localStorageGetItem(const std::string& key, std::string* outItem, LocalStorageCaller caller) {
    if (!g_initialized) {
        log("%s", "Error in localStorage.getItem()");
        return false;
    }
    for (KeyForm form : formsOf(key, caller)) {
        const int code = selectForm(key, form, outItem);
        if (code == SQLITE_ROW) return true;
        if (code != SQLITE_DONE) {
            log("%s", "Error in localStorage.getItem()");
            return false;
        }
    }
    return false;
}

bool localStorageRemoveItem(const std::string& key, std::string* why, LocalStorageCaller caller) {
    const char* message = "Error in localStorage.removeItem()";
    if (!g_initialized) return failed(message, kNotOpen, why, caller);
    useWriteAheadLog();
    // Every form the key was saved in goes (one left would be found again), an earlier form only from a row an
    // earlier build wrote.
    for (KeyForm form : formsOf(key, caller)) {
        sqlite3_stmt* const remove = form == KeyForm::Written ? g_stmtRemove : g_stmtRemoveEarlier;
        const int code = runOnce(remove, bindKey(remove, 1, key, form));
        if (code != SQLITE_DONE) return failed(message, sqlite3_errstr(code), why, caller);
    }
    return true;
}

bool localStorageClear(std::string* why, LocalStorageCaller caller) {
    const char* message = "Error in localStorage.clear()";
    if (!g_initialized) return failed(message, kNotOpen, why, caller);
    useWriteAheadLog();
    const int code = runOnce(g_stmtClear, SQLITE_OK);
    return code == SQLITE_DONE || failed(message, sqlite3_errstr(code), why, caller);
}

} // namespace talvik2d
