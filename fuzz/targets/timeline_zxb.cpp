// Action records of binary scene exports from outside: loaded through the timeline cache (the whole buffer
// verified first), then played 300 frames on a small tree.
#include <cstddef>
#include <cstdint>

#include "TimelineFuzz.h"
#include "editor-support/scene-editor/timeline/TimelineCache.h"
#include "runtime/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::Data bytes;
    bytes.copy(data, static_cast<ssize_t>(size));
    auto* cache = talvik2d::timeline::TimelineCache::getInstance();
    timelinefuzz::play(cache->createFromBinaryBuffer(bytes, "fuzz.zxb"));
    talvik2d::timeline::TimelineCache::destroyInstance();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
