#pragma once

#include <cstddef>
#include <string>

namespace talvik2d {
namespace network {

// One bound on what every connection of the process holds of what peers sent: the WebSocket and Socket.IO
// messages being assembled and those waiting for the engine thread, and the HTTP response bodies while they
// arrive. Each connection has its own bound as well; this one keeps many of them together from growing the
// process past it. Any thread.
class NetworkBudget {
public:
    static constexpr size_t kDefaultBytes = size_t(256) << 20;
    // 0: no bound.
    static void setLimit(size_t bytes);
    static size_t getLimit();
    // What the shares hold now, and the most they held since the last resetPeak.
    static size_t held();
    static size_t peak();
    static void resetPeak();
    // "<what> past what the process's connections may hold together (<limit> bytes)": the reason a connection
    // failed on the budget.
    static std::string refusal(const char* what);
};

// A part of the budget held by one owner (a message, a body): taken as its buffers grow, given back when it
// goes. Moves, never copies.
class NetworkBudgetShare {
public:
    NetworkBudgetShare() = default;
    ~NetworkBudgetShare() { release(); }
    NetworkBudgetShare(NetworkBudgetShare&& other) noexcept : _bytes(other._bytes) { other._bytes = 0; }
    NetworkBudgetShare& operator=(NetworkBudgetShare&& other) noexcept;
    NetworkBudgetShare(const NetworkBudgetShare&) = delete;
    NetworkBudgetShare& operator=(const NetworkBudgetShare&) = delete;

    // Holds `bytes` in all: more is taken when it fits the budget (false, nothing taken, when it does not); less
    // gives the rest back.
    bool resize(size_t bytes);
    bool grow(size_t bytes) { return resize(_bytes + bytes); }
    void release() { resize(0); }
    size_t bytes() const { return _bytes; }

private:
    size_t _bytes = 0;
};

} // namespace network
} // namespace talvik2d
