#include "runtime/Console.h"

#include <cstdarg>
#include <cstdio>

#include <sys/socket.h>

namespace talvik2d {

Console::Console() { FD_ZERO(&_read_set); }

Console::~Console() {
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
}

void Console::log(const char* text) {
    if (!_sendDebugStrings.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.emplace_back(text);
}

std::vector<std::string> Console::takeQueuedLines() {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    std::vector<std::string> out;
    out.swap(_DebugStrings);
    return out;
}

size_t Console::queuedLineCount() {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    return _DebugStrings.size();
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buf[16386];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return;
    size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    (void)::send(fd, buf, len, MSG_NOSIGNAL);
}

void Console::sendPrompt(int fd) { (void)::send(fd, "> ", 2, MSG_NOSIGNAL); }

void Console::addCommand(const Command& cmd) { _commands[cmd.name] = cmd; }

} // namespace talvik2d
