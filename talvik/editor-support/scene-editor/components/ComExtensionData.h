#pragma once

#include <string>

#include "scene/graph/Component.h"

namespace talvik2d {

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
    // Held here until the timeline runtime's own holder of the tag exists.
    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }

private:
    ComExtensionData();

    std::string _customProperty;
    int _actionTag = 0;
};

} // namespace talvik2d
