#include "net/NetworkBudget.h"

#include <atomic>

namespace talvik2d {
namespace network {

namespace {

std::atomic<size_t> s_limit{NetworkBudget::kDefaultBytes};
std::atomic<size_t> s_held{0};
std::atomic<size_t> s_peak{0};

void notePeak(size_t held) {
    size_t peak = s_peak.load();
    while (held > peak && !s_peak.compare_exchange_weak(peak, held)) {
    }
}

} // namespace

void NetworkBudget::setLimit(size_t bytes) { s_limit = bytes; }
size_t NetworkBudget::getLimit() { return s_limit; }
size_t NetworkBudget::held() { return s_held; }
size_t NetworkBudget::peak() { return s_peak; }
void NetworkBudget::resetPeak() { s_peak = s_held.load(); }

std::string NetworkBudget::refusal(const char* what) {
    return std::string(what) + " past what the process's connections may hold together (" + std::to_string(getLimit()) +
           " bytes)";
}

NetworkBudgetShare& NetworkBudgetShare::operator=(NetworkBudgetShare&& other) noexcept {
    if (this != &other) {
        release();
        _bytes = other._bytes;
        other._bytes = 0;
    }
    return *this;
}

bool NetworkBudgetShare::resize(size_t bytes) {
    if (bytes <= _bytes) {
        s_held.fetch_sub(_bytes - bytes);
        _bytes = bytes;
        return true;
    }
    const size_t more = bytes - _bytes;
    const size_t limit = s_limit;
    size_t held = s_held.load();
    // Taken only whole and only within the limit, however many threads take at once.
    do {
        if (limit && (held > limit || more > limit - held)) return false;
    } while (!s_held.compare_exchange_weak(held, held + more));
    notePeak(held + more);
    _bytes = bytes;
    return true;
}

} // namespace network
} // namespace talvik2d
