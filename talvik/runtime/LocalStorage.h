#pragma once

#include <string>

namespace talvik2d {

// Persistent text key/value store in one SQLite file, behind the scripts' local storage. One process-wide
// connection, engine thread only. Keys and values are bound as parameters and may hold any bytes; one holding a
// surrogate's three-byte form (a script string's lone surrogate) is kept as a blob of those bytes, every other
// one as a text, as stores always held them. Other
// processes may use the same file at once (two copies of a game): an operation waits out their locks for up
// to the lock timeout and retries what still comes back busy, so a write is either done or reported failed.

// Opens the store at the path (empty: a private in-memory database). While open, later calls change nothing.
// Returns whether the store is open afterwards; a failed open logs its errors and leaves the store closed.
// The open reads and checks the whole file and its table before it writes anything. A file that is no store
// this can use (not a database, a damaged page or index, a format SQLite does not know, a table data of other
// columns, types or keys) is renamed beside itself to <path>.damaged-<n> (never replacing an earlier one) with
// its journal, write-ahead log and log index as they were, said once in the log, and an empty store starts in
// its place; a folder by the name of one of those three is renamed alone. A folder or disk that refuses the
// writes, or a lock held past the timeout, is no damage and keeps failing them; nor is anything set aside that
// another copy of the game or another program has open. A write-ahead log a killed run left beside another file
// than the one it records it was written for is set aside alone, and a log found at the open is played and removed.
bool localStorageInit(const std::string& fullpath);
// Closes the store; it can be opened again.
void localStorageFree();
bool localStorageIsOpen();

// How long one operation waits for other connections' locks before it fails (5000 ms unless set); applies to
// the open store and to later opens.
void localStorageSetLockTimeout(int milliseconds);

// Who made a key: a script's key holding a lone surrogate was written by earlier builds with U+FFFD in its place,
// a program's as the text of its bytes. A key holding surrogate bytes is looked for in the form this build
// writes, then in those (a replacement keeps the row it finds, unless that row is a script's key with U+FFFD for its
// lone surrogates, the earlier form of other keys too: the save then moves into a row of the key's own; a removal
// removes every form).
enum class LocalStorageCaller { Program, Script };

// Inserts the pair or replaces the value of the key. False when the write was not done, with SQLite's reason
// in why (when given); the failure is logged, except for a script's call, which throws it instead.
bool localStorageSetItem(const std::string& key, const std::string& value, std::string* why = nullptr,
                         LocalStorageCaller caller = LocalStorageCaller::Program);
// True and the value in outItem when the key exists; false otherwise, outItem untouched.
bool localStorageGetItem(const std::string& key, std::string* outItem,
                         LocalStorageCaller caller = LocalStorageCaller::Program);
// Both false, with the reason in why, when nothing was removed for a failure (an absent key is no failure).
bool localStorageRemoveItem(const std::string& key, std::string* why = nullptr,
                            LocalStorageCaller caller = LocalStorageCaller::Program);
bool localStorageClear(std::string* why = nullptr, LocalStorageCaller caller = LocalStorageCaller::Program);

} // namespace talvik2d
