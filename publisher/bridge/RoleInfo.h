#pragma once

#include <string>

namespace talvik2d {
namespace publisher {

// The player's current role as the scripts last reported it ("setData"); replaced whole each time, never
// stored. Main thread.
struct RoleInfo {
    std::string ryLv, vipLv, ryUserid, ryUserName, ryServerid, ryServerName, createTime, UserBalance;

    static RoleInfo* shareRoleInfo();
};

} // namespace publisher
} // namespace talvik2d
