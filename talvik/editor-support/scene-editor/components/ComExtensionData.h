#pragma once

#include <string>

#include "scene/graph/Component.h"

namespace talvik2d {

namespace timeline {
class ActionTimelineData;
}

// The editor data of a node that has no place among its own properties: the action tag that binds the
// node to its timelines and the custom property text. Its hooks tell the scripts nothing.
class ComExtensionData : public Component {
public:
    static const char* const COMPONENT_NAME;

    static ComExtensionData* create();
    static Ref* createInstance();

    bool init() override;
    void onEnter() override {}
    void onExit() override { onRemove(); }
    void onAdd() override {}
    void onRemove() override {}

    virtual void setCustomProperty(const std::string& property) { _customProperty = property; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    // A component made without init has no tag record: reading gives 0, setting makes the record.
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;
    timeline::ActionTimelineData* getTimelineData() const { return _timelineData; }

    ComExtensionData();
    ~ComExtensionData() override;

private:
    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr;
};

} // namespace talvik2d
