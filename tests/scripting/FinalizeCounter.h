#pragma once

// A script global "makeSentinel()" whose objects count their finalization: a sentinel captured only by a
// callback shows whether the callback was collected.
#include <jsapi.h>

namespace scripttest {

class FinalizeCounter {
public:
    // Defines makeSentinel on the global and resets the count.
    static void install(JSContext* cx, JS::HandleObject global);
    static int finalized();
};

} // namespace scripttest
