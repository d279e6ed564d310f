#pragma once

#include "scene/actions/ActionInterval.h"

namespace talvik2d {

// Moves a progress timer's percentage from its current value to a given one. A target that is not a
// progress timer is left alone.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    ProgressTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _to = 0.0f;
    float _from = 0.0f;
};

// Moves a progress timer's percentage between two given values.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _to = 0.0f;
    float _from = 0.0f;
};

} // namespace talvik2d
