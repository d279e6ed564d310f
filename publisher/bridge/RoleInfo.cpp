#include "publisher/bridge/RoleInfo.h"

namespace talvik2d {
namespace publisher {

RoleInfo* RoleInfo::shareRoleInfo() {
    static RoleInfo* shared = new RoleInfo();
    return shared;
}

} // namespace publisher
} // namespace talvik2d
