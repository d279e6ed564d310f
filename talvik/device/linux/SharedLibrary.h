#pragma once

#include <string>

namespace talvik2d {

// Libraries the engine opens at run time and keeps for the rest of the process. What only some games use (the
// network libraries) is opened when a game first needs it, so that a start-up does not load and relocate it.
namespace SharedLibrary {

// The library opened by its file name (a soname is looked up as the dynamic loader does), or null with the
// loader's reason in *error.
void* open(const char* fileName, std::string* error);

// The address of the named symbol of an opened library, or null with the loader's reason in *error.
void* symbol(void* library, const char* name, std::string* error);

// For a library the engine cannot go on without once a game asked for it: as open and symbol, but a library or
// symbol that is missing ends the process with a message naming it (as the dynamic loader would have at start-up).
void* require(const char* fileName);
void* requireSymbol(void* library, const char* fileName, const char* name);

// The folder of the running program, with its trailing '/' ("" when it cannot be read).
std::string programFolder();

// Where a module of the engine's own lies: beside the program, in a "lib" folder beside it, or in the "lib"
// folder beside the program's folder (an installed tree), the first that holds the file; the path of the
// build that made it when none does (a program run from its build tree).
std::string findModule(const std::string& fileName, const std::string& buildPath,
                       const std::string& programDir = programFolder());

} // namespace SharedLibrary

} // namespace talvik2d
