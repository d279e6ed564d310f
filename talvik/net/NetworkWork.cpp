#include "net/NetworkWork.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace talvik2d {
namespace network {

namespace {

struct NetworkWorkRegistry {
    std::mutex mutex;
    std::map<NetworkWork*, uint64_t> members; // member → its serial, so a reused address is no old member
    uint64_t nextSerial = 1;
    size_t threads = 0; // the ThreadHolds not given back; under mutex
    std::condition_variable threadsEnded;
};

NetworkWorkRegistry& registry() {
    static auto* the = new NetworkWorkRegistry(); // never destroyed: members may outlive static destruction
    return *the;
}

} // namespace

NetworkWork::NetworkWork() {
    NetworkWorkRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    _serial = r.nextSerial++;
    r.members.emplace(this, _serial);
}

NetworkWork::~NetworkWork() {
    NetworkWorkRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.members.erase(this);
}

size_t NetworkWork::count() {
    NetworkWorkRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.members.size();
}

NetworkWork::ThreadHold::ThreadHold() {
    NetworkWorkRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.threads;
}

NetworkWork::ThreadHold::~ThreadHold() { release(); }

void NetworkWork::ThreadHold::release() {
    if (!_held) return;
    _held = false;
    NetworkWorkRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Notified under the lock: a waiter that wakes may let the process end, and the registry is never freed.
    if (--r.threads == 0) r.threadsEnded.notify_all();
}

size_t NetworkWork::threads() {
    NetworkWorkRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.threads;
}

bool NetworkWork::endAllAndWait(std::chrono::milliseconds most) {
    endAll();
    NetworkWorkRegistry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.threadsEnded.wait_for(lock, most, [&r] { return r.threads == 0; });
}

void NetworkWork::endAll() {
    NetworkWorkRegistry& r = registry();
    uint64_t ended = 0; // every member up to this serial has been ended (or was gone)
    // Passes while ending members make new ones (a close that opens another request); bounded, so an owner
    // that makes one at each end cannot hold the restart.
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<std::pair<NetworkWork*, uint64_t>> pending;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            for (const auto& member : r.members) {
                if (member.second > ended) pending.push_back(member);
            }
            if (pending.empty()) return;
            ended = r.nextSerial - 1;
        }
        for (const auto& member : pending) {
            {
                // An earlier member's end may have destroyed this one: only a member still there is ended.
                std::lock_guard<std::mutex> lock(r.mutex);
                const auto found = r.members.find(member.first);
                if (found == r.members.end() || found->second != member.second) continue;
            }
            member.first->endWork();
        }
    }
}

} // namespace network
} // namespace talvik2d
