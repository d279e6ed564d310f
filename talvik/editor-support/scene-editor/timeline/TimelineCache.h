#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "runtime/Map.h"

namespace talvik2d {

class Data;
class JsonValue;

namespace sceneexport {
struct NodeAction;
struct TimelineTable;
} // namespace sceneexport

namespace timeline {

class ActionTimeline;
class Frame;
class Timeline;

// Turns the editor's animation exports into action timelines, each file parsed once and kept under the
// name its caller gave; the create operations hand out clones, so every caller plays its own.
class TimelineCache {
public:
    using FrameCreateFunc = std::function<Frame*(const JsonValue& json)>;

    static TimelineCache* getInstance();
    static void destroyInstance();

    ActionTimeline* createFromJsonFile(const std::string& fileName);
    ActionTimeline* createFromJsonContent(const std::string& fileName, const std::string& content);
    ActionTimeline* loadFromJsonFile(const std::string& fileName);
    ActionTimeline* loadFromJsonContent(const std::string& fileName, const std::string& content);

    ActionTimeline* createFromBinaryFile(const std::string& fileName);
    ActionTimeline* createFromBinaryBuffer(const Data& data, const std::string& fileName);
    ActionTimeline* loadFromBinaryFile(const std::string& fileName);
    ActionTimeline* loadFromBinaryBuffer(const Data& data, const std::string& fileName);

    // Converts an editor XML project on the spot; neither cached nor cloned.
    ActionTimeline* createFromXmlForSimulator(const std::string& fileName);

    // The action of a binary export, read after the whole buffer verified; null for bytes that are not
    // a well-formed export.
    ActionTimeline* readActionFromBinary(const uint8_t* bytes, size_t size,
                                         const std::string& fileName = std::string());

    // JSON timelines name the kind of their frames; a kind without a reader yields no timeline.
    void registerFrameReader(const std::string& frameType, const FrameCreateFunc& reader);
    void removeFrameReader(const std::string& frameType) { _frameReaders.erase(frameType); }
    Timeline* loadTimelineFromJson(const JsonValue& json);

    bool isCached(const std::string& fileName) const { return _actions.at(fileName) != nullptr; }

private:
    TimelineCache() = default;

    Timeline* loadTimelineFromBinary(const sceneexport::TimelineTable* table);
    ActionTimeline* cloneOf(ActionTimeline* action);

    std::unordered_map<std::string, FrameCreateFunc> _frameReaders;
    Map<std::string, ActionTimeline*> _actions;
};

} // namespace timeline
} // namespace talvik2d
