#pragma once

#include <functional>

#include "widgets/AbstractCheckButton.h"

namespace talvik2d {
namespace ui {

// A two-state box: every touch it accepted flips it when the touch ends, wherever it ends.
class CheckBox : public AbstractCheckButton {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);

    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    std::string getDescription() const override { return "CheckBox"; }

protected:
    CheckBox() = default;

    void dispatchSelectChangedEvent(bool selected) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    ccCheckBoxCallback _checkBoxEventCallback;
};

} // namespace ui
} // namespace talvik2d
