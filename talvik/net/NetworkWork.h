#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace talvik2d {
namespace network {

// The one registry of a game's network work: every object that can hold a connection, a transfer or a thread
// for the game (an HTTP request, a WebSocket, a downloader) is a member from its construction to its
// destruction, whatever made it (a binding, the Socket.IO client, the assets manager, a remote image). A
// restart ends them as a whole (endAll). Members are made and destroyed on the engine thread.
class NetworkWork {
public:
    // Ends every member, those an ending member makes included: each stops its transfers as abort() does and
    // gives back its connections, threads and share of the NetworkBudget (its threads end soon after, on their
    // own); no callback of an ended member reaches its owner afterwards. Engine thread.
    static void endAll();
    // The members alive now.
    static size_t count();

    // A thread's share of the network work, from the moment work is handed to it (a thread started, a request
    // queued for the client's thread) to the moment it touches nothing of the engine's any more (its last
    // hand-over to the engine thread made). Taken on the engine thread, given back (destroyed) on the worker.
    class ThreadHold {
    public:
        ThreadHold();
        ~ThreadHold();
        ThreadHold(ThreadHold&& other) noexcept : _held(other._held) { other._held = false; }
        ThreadHold& operator=(ThreadHold&& other) noexcept {
            if (this != &other) {
                release();
                _held = other._held;
                other._held = false;
            }
            return *this;
        }
        ThreadHold(const ThreadHold&) = delete;
        ThreadHold& operator=(const ThreadHold&) = delete;
        // Gives the hold back before the destructor would.
        void release();

    private:
        bool _held = true;
    };
    // The holds not given back yet.
    static size_t threads();
    // Ends every member (endAll), then waits until every hold is given back or `most` has passed; true when
    // none is left. The application's end: what the threads read goes after this, up to the process's end.
    static bool endAllAndWait(std::chrono::milliseconds most);

    NetworkWork(const NetworkWork&) = delete;
    NetworkWork& operator=(const NetworkWork&) = delete;

protected:
    NetworkWork();
    virtual ~NetworkWork();
    // Ends this member's work (see endAll); called once, on the engine thread. It may destroy members.
    virtual void endWork() = 0;

private:
    uint64_t _serial;
};

} // namespace network
} // namespace talvik2d
