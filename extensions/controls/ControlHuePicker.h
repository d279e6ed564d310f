#pragma once

#include "extensions/controls/Control.h"

namespace talvik2d {

class Sprite;

namespace extension {

// The hue ring of the colour picker. Its sprites are children of the target node given at initialisation,
// and every position is in that target's space.
class ControlHuePicker : public Control {
public:
    static ControlHuePicker* create(Node* target, Vec2 pos);
    ControlHuePicker();
    ~ControlHuePicker() override;

    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    virtual float getHue() const { return _hue; }
    virtual void setHue(float value);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float value);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual Vec2 getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

private:
    bool checkSliderPosition(Vec2 location);

    float _hue = 0;
    float _huePercentage = 0;
    Sprite* _background = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
};

} // namespace extension
} // namespace talvik2d
