#pragma once

#include "extensions/controls/Control.h"
#include "extensions/controls/ControlUtils.h"

namespace talvik2d {

class Sprite;

namespace extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

// The colour picker: a panel with a hue ring and a saturation-brightness disc from the picker's sprite sheet.
// Its node colour follows the picked colour; it sends a value change whenever one of its pickers does.
class ControlColourPicker : public Control {
public:
    static constexpr const char* kSheetPlist = "extensions/ZQControlColourPickerSpriteSheet.plist";
    static constexpr const char* kSheetImage = "extensions/ZQControlColourPickerSpriteSheet.png";

    static ControlColourPicker* create();
    ControlColourPicker();
    ~ControlColourPicker() override;

    bool init() override;
    void setColor(const Rgb8Color& colour) override;
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    const HsvColor& getHsv() const { return _hsv; }

    // Target-action handlers of the inner pickers; a sender of another kind is ignored.
    void hueSliderValueChanged(Ref* sender, int controlEvent);
    void colourSliderValueChanged(Ref* sender, int controlEvent);

private:
    void refreshHueParts();
    void refreshAllParts();
    void showColour();

    HsvColor _hsv{0, 0, 0};
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;
    ControlHuePicker* _huePicker = nullptr;
    Sprite* _background = nullptr;
    // The pickers this one is a target of, held so it can leave them before it goes.
    Vector<Control*> _targetsOn;
};

} // namespace extension
} // namespace talvik2d
