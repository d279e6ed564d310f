#include "runtime/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>


namespace talvik2d {

namespace {
std::atomic<LogSink*> s_console{nullptr};
std::mutex s_consoleMutex;
constexpr size_t kLogBufferSize = 16 * 1024;
} // namespace

void setLogConsole(LogSink* console) {
    std::lock_guard<std::mutex> lock(s_consoleMutex);
    s_console.store(console, std::memory_order_release);
}

LogSink* getLogConsole() { return s_console.load(std::memory_order_acquire); }

void log(const char* format, ...) {
    size_t size = kLogBufferSize;
    char* buf = nullptr;
    int written = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        buf = static_cast<char*>(std::malloc(size));
        if (!buf) return;
        va_list args;
        va_start(args, format);
        // Cut at size - 3 characters so the line feed and terminator always fit.
        written = std::vsnprintf(buf, size - 3, format, args);
        va_end(args);
        if (written >= 0) break;
        std::free(buf);
        buf = nullptr;
        size *= 2;
    }
    if (!buf) return;
    size_t len = static_cast<size_t>(written) < size - 4 ? static_cast<size_t>(written) : size - 4;
    buf[len] = '\n';
    buf[len + 1] = '\0';
    std::fwrite(buf, 1, len + 1, stdout);
    std::fflush(stdout);
    if (s_console.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s_consoleMutex);
        if (LogSink* console = s_console.load(std::memory_order_relaxed)) console->log(buf);
    }
    std::free(buf);
}

} // namespace talvik2d
