#include "publisher/bridge/PublisherLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/Log.h"

namespace talvik2d {
namespace publisher {

namespace {
std::atomic<bool> s_usedByGame{false};

bool askedForInEnvironment() {
    const char* value = std::getenv("TALVIK_PUBLISHER_LOG");
    return value && *value && std::strcmp(value, "0") != 0;
}
} // namespace

void markUsedByGame() { s_usedByGame.store(true, std::memory_order_relaxed); }

bool usedByGame() { return s_usedByGame.load(std::memory_order_relaxed); }

void log(const char* format, ...) {
    if (!usedByGame() && !askedForInEnvironment()) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length >= 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        talvik2d::log("%s", text.data());
    }
    va_end(again);
}

} // namespace publisher
} // namespace talvik2d
