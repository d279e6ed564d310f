#pragma once

#include <string>

#include "runtime/Data.h"

namespace talvik2d {

// Reads a whole file by the path exactly as given (no search paths, no decryption).
// A missing, unreadable or empty file gives a null Data.
// Stand-in for the file utilities' whole-file read: callers switch to that once it exists.
Data readLocalFile(const std::string& path);

} // namespace talvik2d
