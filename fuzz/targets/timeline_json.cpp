// The "action" object of JSON exports from outside, with frame readers for a few kinds registered: loaded
// through the timeline cache, then played 300 frames on a small tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TimelineFuzz.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/timeline/TimelineCache.h"
#include "runtime/Json.h"

namespace {

void registerReaders(talvik2d::timeline::TimelineCache* cache) {
    using namespace talvik2d::timeline;
    const talvik2d::JsonValueHelper* json = talvik2d::JsonValueHelper::getInstance();
    cache->registerFrameReader("PositionFrame", [json](const talvik2d::JsonValue& v) -> Frame* {
        PositionFrame* frame = PositionFrame::create();
        frame->setX(json->getFloat(v, "x", 0));
        frame->setY(json->getFloat(v, "y", 0));
        frame->setTweenType(json->getInt(v, "tweenType", 0));
        return frame;
    });
    cache->registerFrameReader("EventFrame", [json](const talvik2d::JsonValue& v) -> Frame* {
        EventFrame* frame = EventFrame::create();
        frame->setEvent(json->getString(v, "value", ""));
        return frame;
    });
    cache->registerFrameReader("AlphaFrame", [json](const talvik2d::JsonValue& v) -> Frame* {
        AlphaFrame* frame = AlphaFrame::create();
        frame->setAlpha(static_cast<uint8_t>(json->getInt(v, "alpha", 255)));
        return frame;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* cache = talvik2d::timeline::TimelineCache::getInstance();
    registerReaders(cache);
    const std::string text(reinterpret_cast<const char*>(data), size);
    timelinefuzz::play(cache->createFromJsonContent("fuzz.json", text));
    talvik2d::timeline::TimelineCache::destroyInstance();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
