#include "widgets/CheckBox.h"

#include <new>

#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace ui {

CheckBox* CheckBox::create() {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    return create(backGround, "", cross, "", "", texType);
}

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

void CheckBox::onTouchEnded(Touch* touch, Event* unusedEvent) {
    // The callbacks below may drop the last reference to this box.
    RetainGuard keep(this);
    setSelected(!_isSelected);
    AbstractCheckButton::onTouchEnded(touch, unusedEvent);
    dispatchSelectChangedEvent(_isSelected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected) {
    RetainGuard keep(this);
    const EventType event = selected ? EventType::SELECTED : EventType::UNSELECTED;
    if (_checkBoxEventCallback) _checkBoxEventCallback(this, event);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(event));
}

void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model) return;
    AbstractCheckButton::copySpecialProperties(model);
    _checkBoxEventCallback = model->_checkBoxEventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

} // namespace ui
} // namespace talvik2d
