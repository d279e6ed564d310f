#include "editor-support/scene-editor/components/ComExtensionData.h"

#include <new>

#include "editor-support/scene-editor/timeline/ActionTimeline.h"

namespace talvik2d {

const char* const ComExtensionData::COMPONENT_NAME = "ComExtensionData";

ComExtensionData::ComExtensionData() { _name = COMPONENT_NAME; }

ComExtensionData::~ComExtensionData() { safeRelease(_timelineData); }

ComExtensionData* ComExtensionData::create() {
    auto* component = new (std::nothrow) ComExtensionData();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

Ref* ComExtensionData::createInstance() { return create(); }

bool ComExtensionData::init() {
    timeline::ActionTimelineData* data = timeline::ActionTimelineData::create(0);
    if (!data) return false;
    replaceRetained(_timelineData, data);
    return true;
}

void ComExtensionData::setActionTag(int actionTag) {
    if (!_timelineData) {
        _timelineData = timeline::ActionTimelineData::create(actionTag);
        safeRetain(_timelineData);
        return;
    }
    _timelineData->setActionTag(actionTag);
}

int ComExtensionData::getActionTag() const { return _timelineData ? _timelineData->getActionTag() : 0; }

} // namespace talvik2d
