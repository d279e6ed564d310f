#include "editor-support/scene-editor/components/ComExtensionData.h"

#include <new>

namespace talvik2d {

const char* const ComExtensionData::COMPONENT_NAME = "ComExtensionData";

ComExtensionData::ComExtensionData() { _name = COMPONENT_NAME; }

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
    _actionTag = 0;
    return true;
}

} // namespace talvik2d
