#pragma once

#include <string>

namespace talvik2d {

// Persistent text key/value store in one SQLite file, behind the scripts' local storage. One process-wide
// connection, engine thread only. Keys and values are bound as parameters and may hold any bytes.

// Opens the store at the path (empty: a private in-memory database). While open, later calls change nothing.
// Returns whether the store is open afterwards; a failed open logs its errors and leaves the store closed.
bool localStorageInit(const std::string& fullpath);
// Closes the store; it can be opened again.
void localStorageFree();
bool localStorageIsOpen();

// Inserts the pair or replaces the value of the key.
void localStorageSetItem(const std::string& key, const std::string& value);
// True and the value in outItem when the key exists; false otherwise, outItem untouched.
bool localStorageGetItem(const std::string& key, std::string* outItem);
void localStorageRemoveItem(const std::string& key);
void localStorageClear();

} // namespace talvik2d
