#pragma once

#include "extensions/controls/Control.h"
#include "extensions/controls/ControlUtils.h"

namespace talvik2d {

class Sprite;

namespace extension {

// The saturation and brightness disc of the colour picker, tinted with the hue. Its sprites are children of
// the target node given at initialisation and are not retained by the picker.
class ControlSaturationBrightnessPicker : public Control {
public:
    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);
    ControlSaturationBrightnessPicker();
    ~ControlSaturationBrightnessPicker() override;

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual Vec2 getStartPos() const { return _startPos; }
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    virtual void tintBackgroundForHue(HsvColor colourValue);
    virtual void placeSliderForHsv(HsvColor colourValue);

    int getBoxSize() const { return _boxSize; }
    int getBoxOffset() const { return _boxOffset; }

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

private:
    void moveSliderTo(Vec2 location);
    bool checkSliderPosition(Vec2 location);

    float _saturation = 0;
    float _brightness = 0;
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxOffset = 0;
    int _boxSize = 0;
};

} // namespace extension
} // namespace talvik2d
