#include "runtime/Limits.h"

#include "runtime/Log.h"

namespace talvik2d {

bool withinLimit(const char* who, const char* what, double count, int64_t most) {
    if (count >= 0 && count <= static_cast<double>(most)) return true;
    log("%s: %.17g %s refused (from 0 to %lld)", who, count, what, static_cast<long long>(most));
    return false;
}

} // namespace talvik2d
