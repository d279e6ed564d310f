#include "net/NetworkWork.h"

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
