#include "runtime/RapidJsonCheck.h"

namespace talvik2d {

void rapidjsonCheckFailed() {
#if defined(TALVIK_TRAP_JSON_CHECKS)
    __builtin_trap();
#else
    throw RapidJsonCheckFailure();
#endif
}

} // namespace talvik2d
