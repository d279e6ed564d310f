#pragma once

namespace talvik2d {

class Console;

// The engine's printf-style log: one line to standard output, offered to the debug console.
// Safe from any thread; never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The console that log lines are offered to (the director publishes its console here and withdraws it
// before deleting it; withdrawal waits for a log call that is using the console).
void setLogConsole(Console* console);
Console* getLogConsole();

} // namespace talvik2d
