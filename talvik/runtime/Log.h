#pragma once

namespace talvik2d {

// Where log lines go besides standard output (the director's debug console is one).
class LogSink {
public:
    virtual ~LogSink() = default;
    // One finished line, with its line feed; called under the log's lock, from any thread.
    virtual void log(const char* text) = 0;
};

// The engine's printf-style log: one line to standard output, offered to the debug console.
// Safe from any thread; never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sink that log lines are offered to (the director publishes its console here and withdraws it
// before deleting it; withdrawal waits for a log call that is using the sink).
void setLogConsole(LogSink* console);
LogSink* getLogConsole();

} // namespace talvik2d
