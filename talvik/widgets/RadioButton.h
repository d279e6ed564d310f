#pragma once

#include <functional>
#include <vector>

#include "runtime/Vector.h"
#include "widgets/AbstractCheckButton.h"

namespace talvik2d {
namespace ui {

class RadioButtonGroup;

// A check button that touch can only switch on; a group makes a set of them exclusive.
class RadioButton : public AbstractCheckButton {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    static RadioButton* create();
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    std::string getDescription() const override { return "RadioButton"; }
    RadioButtonGroup* getGroup() const { return _group; }

protected:
    RadioButton() = default;
    ~RadioButton() override;

    void releaseUpEvent() override;
    void dispatchSelectChangedEvent(bool selected) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    ccRadioButtonCallback _radioButtonEventCallback;
    void setGroup(RadioButtonGroup* group);

    // Not owned; cleared by the group when the button leaves it or the group dies.
    RadioButtonGroup* _group = nullptr;

    friend class RadioButtonGroup;
};

// Keeps at most one of its radio buttons selected and reports each change. The buttons are not its children.
class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECTION_CHANGED = 0 };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    static RadioButtonGroup* create();
    ~RadioButtonGroup() override;

    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }
    virtual int getSelectedButtonIndex() const;
    // Index forms outside 0 .. count - 1 do nothing.
    virtual void setSelectedButton(int index);
    virtual void setSelectedButton(RadioButton* radioButton);
    virtual void setSelectedButtonWithoutEvent(int index);
    virtual void setSelectedButtonWithoutEvent(RadioButton* radioButton);
    virtual void addRadioButton(RadioButton* radioButton);
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();
    ssize_t getNumberOfRadioButtons() const { return _radioButtons.size(); }
    RadioButton* getRadioButtonByIndex(int index) const;
    void setAllowedNoSelection(bool allowedNoSelection);
    bool isAllowedNoSelection() const { return _allowedNoSelection; }
    std::string getDescription() const override { return "RadioButtonGroup"; }

protected:
    RadioButtonGroup() = default;

    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onChangedRadioButtonSelect(RadioButton* radioButton);
    void deselect();
    // A clone of a listed button leaves with the clone: the group forgets a selection that dies.
    void forgetButton(RadioButton* radioButton);

    Vector<RadioButton*> _radioButtons;
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
    RadioButton* _selectedRadioButton = nullptr;
    bool _allowedNoSelection = false;
    // Every button whose group link names this group (listed or cloned from one), not owned.
    std::vector<RadioButton*> _members;

    friend class RadioButton;
};

} // namespace ui
} // namespace talvik2d
