#include "editor-support/scene-editor/timeline/TimelineCache.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "ExportFormat_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "runtime/Data.h"
#include "runtime/Json.h"

namespace talvik2d {
namespace timeline {

using namespace talvik2d::sceneexport;

namespace {

TimelineCache* s_timelineCache = nullptr;

// The tween settings every frame sub-record carries; T is the sub-record's table type.
template <class T> void readFrameBase(Frame* frame, const T* table) {
    frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
    frame->setTween(table->tween());
}

void readEasingData(Frame* frame, const EasingData* easing) {
    if (!easing) return;
    frame->setTweenType(easing->type());
    if (const auto* points = easing->points()) {
        std::vector<float> params;
        params.reserve(points->size() * 2);
        for (const Vec2Struct* point : *points) {
            params.push_back(point->x());
            params.push_back(point->y());
        }
        frame->setEasingParams(params);
    }
}

template <class T> void readTweenedBase(Frame* frame, const T* table) {
    readFrameBase(frame, table);
    readEasingData(frame, table->easingData());
}

std::string textureNameOf(const ResourceData* resource) {
    if (!resource) return std::string();
    FileUtils* files = FileUtils::getInstance();
    const std::string path = exportText(resource->path());
    switch (resource->resourceType()) {
    case 0:
        return !path.empty() && files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
    case 1: {
        const std::string plist = exportText(resource->plistFile());
        return !plist.empty() && files->isFileExist(plist) ? path : std::string();
    }
    default:
        return std::string();
    }
}

Frame* frameFromRecord(const std::string& property, const FrameTable* record) {
    if (!record) return nullptr;
    if (property == "VisibleForFrame") {
        const BoolFrameTable* t = record->boolFrame();
        if (!t) return nullptr;
        VisibleFrame* frame = VisibleFrame::create();
        frame->setVisible(t->value());
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "Position") {
        const PointFrameTable* t = record->pointFrame();
        if (!t) return nullptr;
        PositionFrame* frame = PositionFrame::create();
        if (const Vec2Struct* p = t->position()) frame->setPosition(Vec2(p->x(), p->y()));
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        const ScaleFrameTable* t = record->scaleFrame();
        if (!t) return nullptr;
        const Vec2Struct* v = t->scale();
        Frame* made = nullptr;
        if (property == "Scale") {
            ScaleFrame* frame = ScaleFrame::create();
            if (v) {
                frame->setScaleX(v->x());
                frame->setScaleY(v->y());
            }
            made = frame;
        } else if (property == "RotationSkew") {
            RotationSkewFrame* frame = RotationSkewFrame::create();
            if (v) {
                frame->setSkewX(v->x());
                frame->setSkewY(v->y());
            }
            made = frame;
        } else {
            AnchorPointFrame* frame = AnchorPointFrame::create();
            if (v) frame->setAnchorPoint(Vec2(v->x(), v->y()));
            made = frame;
        }
        readTweenedBase(made, t);
        return made;
    }
    if (property == "CColor") {
        const ColorFrameTable* t = record->colorFrame();
        if (!t) return nullptr;
        ColorFrame* frame = ColorFrame::create();
        if (const ColorStruct* c = t->color()) frame->setColor(Rgb8Color(c->r(), c->g(), c->b()));
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "FrameEvent") {
        const EventFrameTable* t = record->eventFrame();
        if (!t) return nullptr;
        EventFrame* frame = EventFrame::create();
        frame->setEvent(exportText(t->value()));
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "FileData") {
        const TextureFrameTable* t = record->textureFrame();
        if (!t) return nullptr;
        TextureFrame* frame = TextureFrame::create();
        frame->setTextureName(textureNameOf(t->textureFile()));
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "Alpha" || property == "ZOrder") {
        const IntFrameTable* t = record->intFrame();
        if (!t) return nullptr;
        if (property == "Alpha") {
            AlphaFrame* frame = AlphaFrame::create();
            frame->setAlpha(static_cast<uint8_t>(t->value() & 0xff));
            readFrameBase(frame, t);
            return frame;
        }
        ZOrderFrame* frame = ZOrderFrame::create();
        frame->setZOrder(t->value());
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "ActionValue") {
        const InnerActionFrameTable* t = record->innerActionFrame();
        if (!t) return nullptr;
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setInnerActionType(static_cast<InnerActionType>(t->innerActionType()));
        frame->setEnterWithName(true);
        frame->setAnimationName(exportText(t->currentAnimationName()));
        frame->setSingleFrameIndex(t->singleFrameIndex());
        readTweenedBase(frame, t);
        return frame;
    }
    if (property == "BlendFunc") {
        const BlendFrameTable* t = record->blendFrame();
        if (!t) return nullptr;
        BlendFuncFrame* frame = BlendFuncFrame::create();
        if (const BlendFuncStruct* b = t->blendFunc())
            frame->setBlendFunc(BlendFunc{static_cast<unsigned int>(b->src()), static_cast<unsigned int>(b->dst())});
        readFrameBase(frame, t);
        return frame;
    }
    return nullptr;
}

} // namespace

TimelineCache* TimelineCache::getInstance() {
    if (!s_timelineCache) s_timelineCache = new (std::nothrow) TimelineCache();
    return s_timelineCache;
}

void TimelineCache::destroyInstance() {
    delete s_timelineCache;
    s_timelineCache = nullptr;
}

ActionTimeline* TimelineCache::cloneOf(ActionTimeline* action) { return action ? action->clone() : nullptr; }

void TimelineCache::registerFrameReader(const std::string& frameType, const FrameCreateFunc& reader) {
    if (reader) _frameReaders[frameType] = reader;
}

// JSON

ActionTimeline* TimelineCache::createFromJsonFile(const std::string& fileName) {
    ActionTimeline* cached = _actions.at(fileName);
    return cloneOf(cached ? cached : loadFromJsonFile(fileName));
}

ActionTimeline* TimelineCache::createFromJsonContent(const std::string& fileName, const std::string& content) {
    return cloneOf(loadFromJsonContent(fileName, content));
}

ActionTimeline* TimelineCache::loadFromJsonFile(const std::string& fileName) {
    if (ActionTimeline* cached = _actions.at(fileName)) return cached;
    FileUtils* files = FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    return loadFromJsonContent(fileName, content);
}

ActionTimeline* TimelineCache::loadFromJsonContent(const std::string& fileName, const std::string& content) {
    if (ActionTimeline* cached = _actions.at(fileName)) return cached;
    JsonValue document;
    // Text that does not parse reads as an empty document: every value takes its default.
    if (!parseJson(content, &document)) document = JsonValue();
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const JsonValue& action = json->getMember(document, "action");

    ActionTimeline* timeline = ActionTimeline::create();
    if (!timeline) return nullptr;
    timeline->setDuration(json->getInt(action, "duration", 0));
    timeline->setTimeSpeed(json->getFloat(action, "speed", 1.0f));
    const JsonValue& timelines = json->getMember(action, "timelines");
    if (timelines.isArray()) {
        for (const JsonValue& element : timelines.items())
            if (Timeline* t = loadTimelineFromJson(element)) timeline->addTimeline(t);
    }
    _actions.insert(fileName, timeline);
    return timeline;
}

Timeline* TimelineCache::loadTimelineFromJson(const JsonValue& object) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* frameType = json->getString(object, "frameType", nullptr);
    if (!frameType) return nullptr;
    auto reader = _frameReaders.find(frameType);
    if (reader == _frameReaders.end()) return nullptr;
    Timeline* timeline = Timeline::create();
    if (!timeline) return nullptr;
    timeline->setActionTag(json->getInt(object, "actionTag", 0));
    const JsonValue& frames = json->getMember(object, "frames");
    if (frames.isArray()) {
        for (const JsonValue& element : frames.items()) {
            Frame* frame = reader->second(element);
            if (!frame) continue;
            frame->setFrameIndex(static_cast<unsigned int>(json->getInt(element, "frameIndex", 0)));
            frame->setTween(json->getBool(element, "tween", false));
            timeline->addFrame(frame);
        }
    }
    return timeline;
}

// Binary

ActionTimeline* TimelineCache::createFromBinaryFile(const std::string& fileName) {
    return cloneOf(loadFromBinaryFile(fileName));
}

ActionTimeline* TimelineCache::createFromBinaryBuffer(const Data& data, const std::string& fileName) {
    return cloneOf(loadFromBinaryBuffer(data, fileName));
}

ActionTimeline* TimelineCache::loadFromBinaryFile(const std::string& fileName) {
    if (ActionTimeline* cached = _actions.at(fileName)) return cached;
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    return loadFromBinaryBuffer(data, fileName);
}

ActionTimeline* TimelineCache::loadFromBinaryBuffer(const Data& data, const std::string& fileName) {
    if (ActionTimeline* cached = _actions.at(fileName)) return cached;
    if (data.isNull() || data.getSize() <= 0) return nullptr;
    ActionTimeline* action = readActionFromBinary(data.getBytes(), static_cast<size_t>(data.getSize()), fileName);
    if (action) _actions.insert(fileName, action);
    return action;
}

ActionTimeline* TimelineCache::readActionFromBinary(const uint8_t* bytes, size_t size, const std::string& fileName) {
    std::unique_ptr<uint32_t[]> aligned;
    bytes = bytes ? alignedBytes(bytes, size, &aligned) : nullptr;
    if (!bytes || !verifyExportBuffer(bytes, size, fileName)) return nullptr;
    const ExportRoot* root = flatbuffers::GetRoot<ExportRoot>(bytes);

    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    const NodeAction* record = root->action();
    if (record) {
        action->setDuration(record->duration());
        action->setTimeSpeed(record->speed());
    }
    if (const auto* infos = root->animationList()) {
        for (const AnimationInfoTable* info : *infos)
            action->addAnimationInfo(AnimationInfo(exportText(info->name()), info->startIndex(), info->endIndex()));
    }
    if (!record || !record->timelines()) return action;

    // Stepped in the order of their property names, whatever the file's order.
    std::vector<std::pair<std::string, Timeline*>> ordered;
    Vector<Timeline*> keep;
    for (const TimelineTable* table : *record->timelines()) {
        Timeline* timeline = loadTimelineFromBinary(table);
        if (!timeline) continue;
        keep.pushBack(timeline);
        ordered.emplace_back(exportText(table->property()), timeline);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : ordered) action->addTimeline(entry.second);
    return action;
}

Timeline* TimelineCache::loadTimelineFromBinary(const TimelineTable* table) {
    if (!table) return nullptr;
    const std::string property = exportText(table->property());
    if (property.empty()) return nullptr;
    Timeline* timeline = Timeline::create();
    if (!timeline) return nullptr;
    timeline->setActionTag(table->actionTag());
    if (const auto* frames = table->frames()) {
        for (const FrameTable* record : *frames)
            if (Frame* frame = frameFromRecord(property, record)) timeline->addFrame(frame);
    }
    return timeline;
}

ActionTimeline* TimelineCache::createFromXmlForSimulator(const std::string& fileName) {
    EditorXmlConverter* converter = EditorXmlConverter::getInstance();
    // The flag is the converter's for every later conversion: put it back as found.
    const bool wasSimulator = converter->isSimulator();
    converter->setSimulator(true);
    flatbuffers::FlatBufferBuilder* builder = converter->convertFileForSimulator(fileName);
    ActionTimeline* action =
        builder ? readActionFromBinary(builder->GetBufferPointer(), builder->GetSize(), fileName) : nullptr;
    converter->releaseBuilder();
    converter->setSimulator(wasSimulator);
    return action;
}

} // namespace timeline
} // namespace talvik2d
