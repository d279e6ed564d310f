#pragma once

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
