#include "widgets/RadioButton.h"

#include <algorithm>
#include <new>

#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace ui {

// ---- RadioButton ----

RadioButton* RadioButton::create() {
    auto* button = new (std::nothrow) RadioButton();
    if (button && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureResType texType) {
    auto* button = new (std::nothrow) RadioButton();
    if (button &&
        button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    return create(backGround, "", cross, "", "", texType);
}

RadioButton::~RadioButton() { setGroup(nullptr); }

void RadioButton::setGroup(RadioButtonGroup* group) {
    if (_group == group) return;
    if (_group) _group->forgetButton(this);
    _group = group;
    if (_group) _group->_members.push_back(this);
}

Widget* RadioButton::createCloneInstance() { return RadioButton::create(); }

void RadioButton::releaseUpEvent() {
    // The callbacks may drop the last reference to this button.
    RetainGuard keep(this);
    AbstractCheckButton::releaseUpEvent();
    if (!_isSelected) {
        setSelected(true);
        dispatchSelectChangedEvent(true);
    }
}

void RadioButton::dispatchSelectChangedEvent(bool selected) {
    RetainGuard keep(this);
    const EventType event = selected ? EventType::SELECTED : EventType::UNSELECTED;
    if (_radioButtonEventCallback) _radioButtonEventCallback(this, event);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(event));
    if (selected && _group) _group->onChangedRadioButtonSelect(this);
}

void RadioButton::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<RadioButton*>(widget);
    if (!model) return;
    AbstractCheckButton::copySpecialProperties(model);
    _radioButtonEventCallback = model->_radioButtonEventCallback;
    _editorEventCallback = model->_editorEventCallback;
    setGroup(model->_group);
}

// ---- RadioButtonGroup ----

RadioButtonGroup* RadioButtonGroup::create() {
    auto* group = new (std::nothrow) RadioButtonGroup();
    if (group && group->init()) {
        group->autorelease();
        return group;
    }
    delete group;
    return nullptr;
}

RadioButtonGroup::~RadioButtonGroup() {
    _radioButtonGroupEventCallback = nullptr;
    _selectedRadioButton = nullptr;
    for (RadioButton* member : _members) member->_group = nullptr;
    _members.clear();
    _radioButtons.clear();
}

Widget* RadioButtonGroup::createCloneInstance() { return RadioButtonGroup::create(); }

void RadioButtonGroup::forgetButton(RadioButton* radioButton) {
    _members.erase(std::remove(_members.begin(), _members.end(), radioButton), _members.end());
    if (_selectedRadioButton == radioButton) _selectedRadioButton = nullptr;
}

void RadioButtonGroup::addRadioButton(RadioButton* radioButton) {
    if (!radioButton) return;
    radioButton->setGroup(this);
    _radioButtons.pushBack(radioButton);
    if (!_allowedNoSelection && !_selectedRadioButton) setSelectedButtonWithoutEvent(radioButton);
}

void RadioButtonGroup::removeRadioButton(RadioButton* radioButton) {
    const ssize_t index = _radioButtons.getIndex(radioButton);
    if (!radioButton || index < 0) return;
    RetainGuard keep(radioButton);
    if (radioButton == _selectedRadioButton) deselect();
    // Only the first entry goes; the link stays while the button is listed again further on.
    _radioButtons.erase(index);
    if (!_radioButtons.contains(radioButton)) radioButton->setGroup(nullptr);
    if (!_allowedNoSelection && !_selectedRadioButton && !_radioButtons.empty()) setSelectedButtonWithoutEvent(0);
}

void RadioButtonGroup::removeAllRadioButtons() {
    while (!_radioButtons.empty()) removeRadioButton(_radioButtons.at(0));
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const {
    if (index < 0 || index >= _radioButtons.size()) return nullptr;
    return _radioButtons.at(index);
}

int RadioButtonGroup::getSelectedButtonIndex() const {
    if (!_selectedRadioButton) return -1;
    return static_cast<int>(_radioButtons.getIndex(_selectedRadioButton));
}

void RadioButtonGroup::setSelectedButton(int index) {
    RadioButton* button = getRadioButtonByIndex(index);
    if (!button) return;
    setSelectedButton(button);
}

void RadioButtonGroup::setSelectedButton(RadioButton* radioButton) {
    RetainGuard keep(this);
    setSelectedButtonWithoutEvent(radioButton);
    onChangedRadioButtonSelect(_selectedRadioButton);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index) {
    RadioButton* button = getRadioButtonByIndex(index);
    if (!button) return;
    setSelectedButtonWithoutEvent(button);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* radioButton) {
    if (!_allowedNoSelection && !radioButton) return;
    if (_selectedRadioButton == radioButton) return;
    if (!radioButton) {
        deselect();
        return;
    }
    if (!_radioButtons.contains(radioButton)) return;
    RetainGuard keep(radioButton);
    deselect();
    _selectedRadioButton = radioButton;
    radioButton->setSelected(true);
}

void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton) {
    RetainGuard keep(this);
    if (_selectedRadioButton != radioButton) {
        deselect();
        _selectedRadioButton = radioButton;
    }
    if (_radioButtonGroupEventCallback) {
        const int index = _selectedRadioButton ? static_cast<int>(_radioButtons.getIndex(radioButton)) : -1;
        _radioButtonGroupEventCallback(_selectedRadioButton, index, EventType::SELECTION_CHANGED);
    }
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(EventType::SELECTION_CHANGED));
}

void RadioButtonGroup::deselect() {
    RadioButton* selected = _selectedRadioButton;
    if (!selected) return;
    RetainGuard keep(selected);
    selected->setSelected(false);
    selected->dispatchSelectChangedEvent(false);
    _selectedRadioButton = nullptr;
}

void RadioButtonGroup::setAllowedNoSelection(bool allowedNoSelection) {
    _allowedNoSelection = allowedNoSelection;
    if (!_allowedNoSelection && !_selectedRadioButton && !_radioButtons.empty()) setSelectedButton(_radioButtons.at(0));
}

void RadioButtonGroup::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<RadioButtonGroup*>(widget);
    if (!model) return;
    _radioButtonGroupEventCallback = model->_radioButtonGroupEventCallback;
    _editorEventCallback = model->_editorEventCallback;
    _selectedRadioButton = model->_selectedRadioButton;
    _allowedNoSelection = model->_allowedNoSelection;
    _radioButtons.clear();
    for (RadioButton* button : model->_radioButtons) _radioButtons.pushBack(button);
    // The buttons keep naming the model; a selection the clone shares must still be forgotten if it dies.
    if (_selectedRadioButton && !_radioButtons.contains(_selectedRadioButton)) _selectedRadioButton = nullptr;
}

} // namespace ui
} // namespace talvik2d
